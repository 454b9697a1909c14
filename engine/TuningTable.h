// SPDX-License-Identifier: GPL-3.0-or-later
// A note-frequency table: the pitch of each MIDI key and whether it sounds.
// The engine plays from its own noteFrequency; the plug-in keeps one of
// these per instance and copies its frequencies into the engine between
// blocks. Plain data, no allocation: any thread.
#pragma once

#include <cstdint>

// The equal-tempered table: 6.875 Hz three semitones up for key 0, then one
// semitone per key, in double, each entry rounded to single precision. Key 69
// is 440 Hz.
inline void fillEqualTemperament(float (&table)[128]) {
  const double r = 1.059463094359;
  double x = 6.875 * r * r * r;
  for (int i = 0; i < 128; ++i) {
    table[i] = static_cast<float>(x);
    x = x * r;
  }
}

// Every tuning keeps its keys inside the equal table's range (keys 0 and
// 127), so the string lines hold every note at every rate they do today.
constexpr float kLowestKeyHz = 0x1.05a026p+3f;   // 8.1757994
constexpr float kHighestKeyHz = 0x1.87fed4p+13f;  // 12543.854

// A frequency held to that range (NaN gives the lowest).
inline float heldKeyFrequency(double hz) {
  if (!(hz > double(kLowestKeyHz))) return kLowestKeyHz;
  if (hz > double(kHighestKeyHz)) return kHighestKeyHz;
  return static_cast<float>(hz);
}

struct TuningTable {
  float frequency[128];
  // False for a key the keyboard mapping leaves out: its note-ons are
  // ignored. Its frequency stays a valid one.
  bool sounds[128];

  void setEqual() {
    fillEqualTemperament(frequency);
    for (bool& s : sounds) s = true;
  }
  bool operator==(const TuningTable&) const = default;
};
