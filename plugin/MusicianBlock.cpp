// SPDX-License-Identifier: GPL-3.0-or-later
#include "MusicianBlock.h"

#include <cstring>

#include "ScalaTuning.h"

namespace {

// Turns a MusicianRecord into a self-checking block of bytes and back. Writing appends a header,
// tagged records and a checksum, and fills in the payload size once the records are there. Reading
// checks the header, the size and the checksum before it walks the records, and hands over the
// result only when all of them pass. Both sides build numbers byte by byte, so the block is the
// same on any machine's byte order.
constexpr uint32_t kVersion = 1;

// The first letter goes in the lowest byte, so put32 writes the letters in reading order: "TWMU"
// is 0x554D5754 and is stored as 54 57 4D 55.
constexpr uint32_t tag(const char (&t)[5]) {
  return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
         uint32_t(uint8_t(t[3])) << 24;
}
constexpr uint32_t kMagic = tag("TWMU"), kSustain = tag("SUST"), kProgram = tag("PROG"),
                   kKind = tag("TKND"), kName = tag("TNAM"), kScl = tag("TSCL"),
                   kKbm = tag("TKBM"), kTable = tag("TTAB");
// 640 bytes: the frequencies fill 0 to 511, the sounding flags 512 to 639.
constexpr size_t kTableBytes = 128 * 4 + 128;

uint32_t crc32(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // 0 - (c & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void putRecord(std::vector<uint8_t>& out, uint32_t t, const void* data, size_t n) {
  put32(out, t);
  put32(out, uint32_t(n));
  const auto* b = static_cast<const uint8_t*>(data);
  out.insert(out.end(), b, b + n);
}

}  // namespace

// out may already hold other data, so offsets count from start. With equal tuning the payload is 9
// + 12 + 9 = 30 bytes and the block 46.
void appendMusicianBlock(const MusicianRecord& r, std::vector<uint8_t>& out) {
  const size_t start = out.size();
  put32(out, kMagic);
  put32(out, kVersion);
  put32(out, 0);  // payload size, below
  const uint8_t sustain = r.sustain ? 1 : 0, kind = uint8_t(r.kind);
  uint8_t program[4];
  for (int i = 0; i < 4; ++i) program[i] = uint8_t(uint32_t(r.program) >> (8 * i));
  putRecord(out, kSustain, &sustain, 1);
  putRecord(out, kProgram, program, 4);
  putRecord(out, kKind, &kind, 1);
  if (r.kind != TuningKind::kEqual) putRecord(out, kName, r.name.data(), r.name.size());
  if (r.kind == TuningKind::kScala) {
    putRecord(out, kScl, r.scl.data(), r.scl.size());
    putRecord(out, kKbm, r.kbm.data(), r.kbm.size());
  }
  if (r.kind == TuningKind::kTable) {
    uint8_t table[kTableBytes];
    for (int k = 0; k < 128; ++k) {
      uint32_t bits;
      std::memcpy(&bits, &r.table.frequency[k], 4);
      for (int i = 0; i < 4; ++i) table[4 * k + i] = uint8_t(bits >> (8 * i));
      table[512 + k] = r.table.sounds[k] ? 1 : 0;
    }
    putRecord(out, kTable, table, kTableBytes);
  }
  const uint32_t payload = uint32_t(out.size() - start - kMusicianBlockHeader);
  for (int i = 0; i < 4; ++i) out[start + 8 + size_t(i)] = uint8_t(payload >> (8 * i));
  // Comes last, since the checksum also covers the payload size just filled in.
  put32(out, crc32(out.data() + start, out.size() - start));
}

bool readMusicianBlock(const uint8_t* data, size_t size, MusicianRecord& out) {
  if (!data || size < kMusicianBlockHeader + 4) return false;
  if (get32(data) != kMagic || get32(data + 4) != kVersion) return false;
  const uint32_t payload = get32(data + 8);
  // The size test above keeps this subtraction from wrapping. The match must be exact: trailing
  // bytes are refused too.
  if (payload != size - kMusicianBlockHeader - 4) return false;
  if (crc32(data, size - 4) != get32(data + size - 4)) return false;
  // Records missing from the block keep the defaults set here; of a repeated record the last one
  // counts.
  MusicianRecord r;
  const uint8_t* p = data + kMusicianBlockHeader;
  const uint8_t* end = p + payload;
  bool haveTable = false;
  while (p != end) {
    if (size_t(end - p) < 8) return false;
    const uint32_t t = get32(p), n = get32(p + 4);
    p += 8;
    // Compares with the bytes left instead of forming p + n, which could point past the buffer for
    // a huge n.
    if (n > size_t(end - p)) return false;
    const char* text = reinterpret_cast<const char*>(p);
    if (t == kSustain || t == kKind) {
      // The length is tested before the value is read. The limit 2 is the last TuningKind, so the
      // cast below yields a named kind.
      if (n != 1 || p[0] > (t == kSustain ? 1 : 2)) return false;
      if (t == kSustain) r.sustain = p[0] == 1;
      else r.kind = TuningKind(p[0]);
    } else if (t == kProgram) {
      if (n != 4) return false;
      r.program = int32_t(get32(p));
    } else if (t == kName || t == kScl || t == kKbm) {
      if (n > kMaxTuningTextBytes) return false;
      (t == kName ? r.name : t == kScl ? r.scl : r.kbm).assign(text, n);
    } else if (t == kTable) {
      if (n != kTableBytes) return false;
      for (int k = 0; k < 128; ++k) {
        const uint32_t bits = get32(p + 4 * k);
        std::memcpy(&r.table.frequency[k], &bits, 4);
        r.table.sounds[k] = p[512 + k] != 0;
      }
      haveTable = true;
    }
    p += n;
  }
  // Tested after the loop because the kind and the table may come in either order.
  if (r.kind == TuningKind::kTable && !haveTable) return false;
  out = std::move(r);
  return true;
}
