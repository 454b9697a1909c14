// SPDX-License-Identifier: GPL-3.0-or-later
// One slot of the scale table and what is derived from it.
#pragma once

#include <cstddef>

inline constexpr int kNumScaleSlots = 1000;
inline constexpr int kScaleSteps = 12;
inline constexpr int kScaleNameSize = 512;

struct ScaleEntry {
  // steps[j]: running sum of the first j + 1 numbers of the scale's line,
  // the end of step j in semitones above the root; 0 after the last number.
  int steps[kScaleSteps];
  char name[kScaleNameSize];  // NUL-terminated
};

// Number of leading non-zero steps (0 = empty slot).
int degreeCount(const ScaleEntry& e);

// Offset of degree k above the root: 0 for k = 0, steps[k - 1] after that.
int degreeOffset(const ScaleEntry& e, int k);

// Pitch-class set for root r (0-11) as a 12-bit mask (bit p = class p). An
// empty slot holds the root alone.
unsigned pitchClassMask(const ScaleEntry& e, int root);

void clearScaleEntry(ScaleEntry& e);
