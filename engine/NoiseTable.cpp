// SPDX-License-Identifier: GPL-3.0-or-later
#include "NoiseTable.h"

#include "RandomSource.h"

// A count below 1 would leave nothing to read; the table keeps one value.
NoiseTable::NoiseTable(int n) : count(n < 1 ? 1 : n), values(new float[count]) {
  for (int i = 0; i < count; ++i) values[i] = RandomSource::uniform();
}
