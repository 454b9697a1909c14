// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScaleEntry.h"

#include <cstring>

// Derives degree counts, offsets and pitch-class sets from one slot's running sums, which end at
// the first zero.
int degreeCount(const ScaleEntry& e) {
  int n = 0;
  while (n < kScaleSteps && e.steps[n] != 0) ++n;
  return n;
}

int degreeOffset(const ScaleEntry& e, int k) { return k <= 0 ? 0 : e.steps[k - 1]; }

unsigned pitchClassMask(const ScaleEntry& e, int root) {
  int r = ((root % 12) + 12) % 12;
  unsigned mask = 1u << r;
  int n = degreeCount(e);
  // The last sum, where the scale closes, is not added.
  for (int k = 0; k + 1 < n; ++k) mask |= 1u << ((r + e.steps[k]) % 12);
  return mask;
}

void clearScaleEntry(ScaleEntry& e) { std::memset(&e, 0, sizeof e); }
