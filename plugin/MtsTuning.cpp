// SPDX-License-Identifier: GPL-3.0-or-later
#include "MtsTuning.h"

#include "Maths.h"

namespace {

constexpr uint8_t kNonRealTime = 0x7E, kRealTime = 0x7F, kTuning = 0x08;
constexpr uint8_t kBulkDump = 0x01, kSingleNote = 0x02, kBankDump = 0x04, kBankSingleNote = 0x07;
constexpr size_t kDumpKeysBytes = 128 * 3;

// One key's three-byte frequency word: the equal-tempered semitone below,
// then a 14-bit fraction of a semitone. 7F 7F 7F leaves the key as it is.
void applyWord(const uint8_t* w, int key, TuningTable& t) {
  if (w[0] == 0x7F && w[1] == 0x7F && w[2] == 0x7F) return;
  const double semitones = double(w[0]) + double((w[1] << 7) | w[2]) / 16384.0;
  t.frequency[key] = heldKeyFrequency(440.0 * twmath::pow(2.0, (semitones - 69.0) / 12.0));
  t.sounds[key] = true;
}

bool dataBytes(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] & 0x80) return false;
  return true;
}

}  // namespace

MtsResult applyMtsMessage(const uint8_t* m, size_t size, TuningTable& table, char (&name)[17]) {
  // F0, universal ID, device, sub-ID 1 (tuning), sub-ID 2.
  if (!m || size < 5 || m[0] != 0xF0 || (m[1] != kNonRealTime && m[1] != kRealTime) ||
      m[3] != kTuning)
    return MtsResult::kNotTuning;
  const uint8_t form = m[4];
  const bool realTime = m[1] == kRealTime;
  const bool dump = !realTime && (form == kBulkDump || form == kBankDump);
  const bool single = (realTime && (form == kSingleNote || form == kBankSingleNote)) ||
                      (!realTime && form == kBankSingleNote);
  if (!dump && !single) return MtsResult::kNotTuning;
  // Everything up to F7 must be data bytes, and F7 must end the message.
  if (m[size - 1] != 0xF7 || !dataBytes(m + 1, size - 2)) return MtsResult::kRefused;
  const uint8_t* body = m + 5;
  const size_t bodySize = size - 6;  // without the header and F7
  if (dump) {
    // [bank] program, 16 name bytes, 128 words, checksum.
    const size_t head = form == kBankDump ? 2 : 1;
    if (bodySize != head + 16 + kDumpKeysBytes + 1) return MtsResult::kRefused;
    uint8_t sum = 0;
    for (size_t i = 1; i < size - 2; ++i) sum ^= m[i];
    if ((sum & 0x7F) != m[size - 2]) return MtsResult::kRefused;
    for (int i = 0; i < 16; ++i) {
      const uint8_t c = body[head + size_t(i)];
      name[i] = c >= 0x20 && c < 0x7F ? char(c) : ' ';
    }
    name[16] = 0;
    const uint8_t* words = body + head + 16;
    for (int key = 0; key < 128; ++key) applyWord(words + 3 * key, key, table);
    return MtsResult::kApplied;
  }
  // [bank] program, count, then count entries of key and word.
  const size_t head = form == kBankSingleNote ? 2 : 1;
  if (bodySize < head + 1) return MtsResult::kRefused;
  const size_t count = body[head];
  if (bodySize != head + 1 + 4 * count) return MtsResult::kRefused;
  const uint8_t* entry = body + head + 1;
  for (size_t i = 0; i < count; ++i, entry += 4) applyWord(entry + 1, entry[0], table);
  return MtsResult::kApplied;
}
