// SPDX-License-Identifier: GPL-3.0-or-later
// The transport the render host shows a plug-in through audioMasterGetTime:
// playing from the song's start, the song's tempo at each block, 4/4.
#pragma once

#include <cstdint>
#include <vector>

#include "MidiFile.h"
#include "vst2abi.h"

namespace twr {

class SongClock {
 public:
  SongClock(const MidiSong& song, int sampleRate);
  // The time info at `frame` (the first frame of a block).
  VstTimeInfo at(uint64_t frame) const;

 private:
  struct Mark {
    uint64_t frame;
    double ppq;  // quarter notes at `frame`
    double bpm;  // from `frame` on
  };
  std::vector<Mark> marks_;  // by frame, the first at frame 0
  int rate_;
};

}  // namespace twr
