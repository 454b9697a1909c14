// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in chord table. Row numbers are the values sent to the chord
// machine's chord parameter, so they never change.
#pragma once

inline constexpr int kNumChordTypes = 53;  // row 0 "none" is never chosen
inline constexpr int kMaxChordTones = 6;

struct ChordType {
  const char* name;
  int count;                          // 1-6 tones
  signed char tones[kMaxChordTones];  // semitones above the root, plus 1
};

extern const ChordType kChordTypes[kNumChordTypes];
