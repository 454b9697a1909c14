// SPDX-License-Identifier: GPL-3.0-or-later
// NoiseTable: a fixed table of uniform random values read in a loop.
//   NoiseTable(int count)   draws count uniform values (at least one) from the
//                           constructing thread's RandomSource, in index order
//   next() -> float         values[position], then position advances and wraps
// Construction allocates; next() does not. Audio thread after construction.
#pragma once

#include <memory>

class NoiseTable final {
 public:
  explicit NoiseTable(int count);
  virtual ~NoiseTable() = default;
  NoiseTable(const NoiseTable&) = delete;
  NoiseTable& operator=(const NoiseTable&) = delete;

  float next() {
    const float v = values[position];
    if (++position >= count) position = 0;
    return v;
  }

  // Plain state.
  int position = 0;
  int count;
  std::unique_ptr<float[]> values;
};
