// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI Tuning Standard messages for tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

// The three-byte frequency word of a pitch in semitones (69: 440 Hz).
inline std::vector<uint8_t> mtsWord(double semitones) {
  const int whole = int(std::floor(semitones));
  const int frac = int(std::lround((semitones - whole) * 16384.0));
  return {uint8_t(whole), uint8_t(frac >> 7), uint8_t(frac & 0x7F)};
}

// A bulk tuning dump (with a bank: the form 08 04) named by 16 characters:
// key k at k + offset semitones (at most 127.9), key 0 left as it is
// (7F 7F 7F); its checksum right.
inline std::vector<uint8_t> mtsBulkDump(const char* name16, double offset, bool bank = false) {
  std::vector<uint8_t> m = {0xF0, 0x7E, 0x7F, 0x08, uint8_t(bank ? 0x04 : 0x01)};
  if (bank) m.push_back(0);
  m.push_back(3);  // tuning program
  for (int i = 0; i < 16; ++i) m.push_back(uint8_t(name16[i]));
  for (int k = 0; k < 128; ++k) {
    const std::vector<uint8_t> w =
        k == 0 ? std::vector<uint8_t>{0x7F, 0x7F, 0x7F} : mtsWord(std::fmin(k + offset, 127.9));
    m.insert(m.end(), w.begin(), w.end());
  }
  uint8_t sum = 0;
  for (size_t i = 1; i < m.size(); ++i) sum ^= m[i];
  m.push_back(sum & 0x7F);
  m.push_back(0xF7);
  return m;
}
