// SPDX-License-Identifier: GPL-3.0-or-later
#include "HostTime.h"

#include <algorithm>
#include <cmath>

namespace twr {

// Turns the song's tempo changes into marks of frame, quarter note and tempo, from which at()
// works out the time info of a block. Without usable quarter-note timing the single 120 bpm mark
// remains.
SongClock::SongClock(const MidiSong& song, int sampleRate) : rate_(sampleRate) {
  marks_.push_back({0, 0.0, 120.0});
  if (song.smpte || song.ticksPerQuarter <= 0) return;  // SMPTE time: 120 bpm stands
  TempoMap map(song, sampleRate);
  for (const TempoChange& t : song.tempos) {
    const Mark m{map.frameAt(t.tick), double(t.tick) / song.ticksPerQuarter,
                 60e6 / double(t.microsPerQuarter ? t.microsPerQuarter : 500000)};
    // A tempo at frame 0 replaces the default, so the first mark stays at frame 0 and at() finds
    // one for any frame.
    if (m.frame == 0) marks_.front() = m;
    else marks_.push_back(m);
  }
}

VstTimeInfo SongClock::at(uint64_t frame) const {
  const auto after = std::upper_bound(marks_.begin(), marks_.end(), frame,
                                      [](uint64_t f, const Mark& k) { return f < k.frame; });
  const Mark* m = &*(after - 1);
  VstTimeInfo t{};
  t.samplePos = double(frame);
  t.sampleRate = rate_;
  t.nanoSeconds = double(frame) / rate_ * 1e9;
  t.tempo = m->bpm;
  // At 120 bpm and 48000 Hz, 24000 frames past a mark add 0.5 * 120 / 60 = 1 quarter note.
  t.ppqPos = m->ppq + double(frame - m->frame) / rate_ * m->bpm / 60.0;
  t.barStartPos = std::floor(t.ppqPos / 4.0) * 4.0;
  t.timeSigNumerator = 4;
  t.timeSigDenominator = 4;
  t.flags = kVstTransportPlaying | kVstNanosValid | kVstPpqPosValid | kVstTempoValid |
            kVstBarsValid | kVstTimeSigValid;
  if (frame == 0) t.flags |= kVstTransportChanged;
  return t;
}

}  // namespace twr
