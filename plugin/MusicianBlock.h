// SPDX-License-Identifier: GPL-3.0-or-later
// The musician's settings as the block a bank chunk carries after its 32
// records when any of them is on (a bank chunk without it has them all off):
//
//   offset  size  content
//   0       4     "TWMU"
//   4       4     version, 1 (little-endian, as every number here)
//   8       4     P, the bytes of the records that follow
//   12      P     records: a four-letter tag, its byte count, its bytes
//   12+P    4     CRC-32 (IEEE 802.3) of bytes 0 to 12+P-1
//
// Records: SUST (1 byte, 1 = sustain pedal on), PROG (int32, the current
// program), TKND (1 byte: 0 equal, 1 Scala, 2 table), TNAM (the tuning's
// name), TSCL and TKBM (the Scala texts as loaded), TTAB (for a tuning that
// came as MIDI Tuning Standard messages: 128 float frequencies, then 128
// bytes, 1 for a key that sounds). Unknown records are skipped. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TuningTable.h"

enum class TuningKind : uint8_t { kEqual = 0, kScala = 1, kTable = 2 };

struct MusicianRecord {
  bool sustain = false;
  int32_t program = 0;
  TuningKind kind = TuningKind::kEqual;
  std::string name, scl, kbm;
  TuningTable table{};
  bool anyOn() const { return sustain || kind != TuningKind::kEqual; }
};

constexpr size_t kMusicianBlockHeader = 12;

void appendMusicianBlock(const MusicianRecord& record, std::vector<uint8_t>& out);
// Checks the framing, the version, the checksum and every record's size;
// false leaves out untouched. Texts are not parsed here.
bool readMusicianBlock(const uint8_t* data, size_t size, MusicianRecord& out);
