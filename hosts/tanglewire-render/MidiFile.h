// SPDX-License-Identifier: GPL-3.0-or-later
// Standard MIDI File reader (formats 0 and 1): channel and system-exclusive
// (F0) messages with their
// absolute tick, the tempo map, and the conversion of ticks to sample frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "UInt128.h"

namespace twr {

struct MidiEvent {
  uint64_t tick = 0;   // absolute time in file ticks
  uint32_t track = 0;  // index of the track chunk it came from
  uint8_t bytes[3] = {0, 0, 0};
  uint8_t size = 0;    // 2 or 3 for a channel message, 0 for a system-exclusive one
  std::vector<uint8_t> sysex;  // F0 and the event's bytes (a complete message ends in F7)
};

struct TempoChange {
  uint64_t tick = 0;
  uint32_t microsPerQuarter = 500000;
};

struct MidiSong {
  int format = 0;
  int trackCount = 0;           // track chunks read
  bool smpte = false;           // division in SMPTE frames instead of quarter notes
  int ticksPerQuarter = 0;      // when !smpte
  int framesPerSecondX100 = 0;  // when smpte: 2400, 2500, 2997 or 3000
  int ticksPerFrame = 0;        // when smpte
  std::vector<MidiEvent> events;    // sorted by tick; file order kept for equal ticks
  std::vector<TempoChange> tempos;  // sorted by tick; empty means 120 bpm throughout
  uint64_t endTick = 0;             // latest end of any track
};

// Files larger than this are refused before parsing.
constexpr size_t kMaxMidiFileBytes = 64u << 20;

// Parses a complete file image. On failure returns false with a one-line
// reason in `error` and leaves `song` unspecified.
bool parseMidi(const uint8_t* data, size_t size, MidiSong& song, std::string& error);

// Reads and parses a file from disk.
bool readMidiFile(const std::string& path, MidiSong& song, std::string& error);

// Maps ticks to sample frames at a fixed rate in exact integer arithmetic: a
// tick maps to the frame that holds its instant (the time rounded down).
class TempoMap {
 public:
  TempoMap(const MidiSong& song, int sampleRate);
  uint64_t frameAt(uint64_t tick) const;
  double secondsAt(uint64_t tick) const;

 private:
  struct Segment {
    uint64_t tick;
    UInt128 scaledStart;  // elapsed time at `tick`, in microseconds x ticks per quarter
    uint32_t microsPerQuarter;
  };
  UInt128 scaledTime(uint64_t tick) const;  // PPQ files only
  std::vector<Segment> segments_;
  bool smpte_;
  int ticksPerQuarter_;
  int framesPerSecondX100_;
  int ticksPerFrame_;
  int rate_;
};

}  // namespace twr
