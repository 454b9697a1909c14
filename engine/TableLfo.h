// SPDX-License-Identifier: GPL-3.0-or-later
// TableLfo: wavetable LFO with a 32-bit phase accumulator and a 257-point
// triangle (0, up to 1 at a quarter, 0 at half, -1 at three quarters, 0),
// read with linear interpolation.
//   TableLfo(float sampleRate)  phase 0, triangle, rate 1 Hz
//   setRate(float hertz)        phase increment per sample
//   tick() -> float             value at the current phase, then advance
// Audio thread, except setRate, which may come from the parameter thread:
// the increment is a Relaxed value.
#pragma once

#include <cstdint>

#include "Relaxed.h"

class TableLfo final {
 public:
  explicit TableLfo(float sampleRate);
  virtual ~TableLfo() = default;
  TableLfo(const TableLfo&) = delete;
  TableLfo& operator=(const TableLfo&) = delete;

  void setRate(float hertz);

  float tick() {
    const uint32_t index = phase >> 24;
    const float fraction = static_cast<float>(phase & 0xFFFFFFu) * 5.9604645e-8f;  // 2^-24
    phase += static_cast<uint32_t>(increment);  // wraps modulo 2^32
    return table[index] + (table[index + 1] - table[index]) * fraction;
  }

  // Plain state.
  float sampleRate;
  uint32_t phase = 0;
  Relaxed<uint32_t> increment{0};
  float table[257];
};
