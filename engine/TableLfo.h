// SPDX-License-Identifier: GPL-3.0-or-later
// TableLfo: wavetable LFO with a 32-bit phase accumulator and a 257-point
// triangle (0, up to 1 at a quarter, 0 at half, -1 at three quarters, 0),
// read with linear interpolation.
//   TableLfo(float sampleRate)  phase 0, triangle, rate 1 Hz
//   setRate(float hertz)        phase increment per sample
//   tick() -> float             value at the current phase, then advance
//   step(phase, increment)      the same on plain state (the engine's lanes
//                               keep the phases side by side, VoiceLanes.h)
// Audio thread, except setRate, which may come from the parameter thread:
// the increment is a Relaxed value, which the lanes read once a block.
#pragma once

#include <cstdint>

#include "Relaxed.h"

// The triangle every LFO reads.
struct LfoTriangle {
  float table[257];
  constexpr LfoTriangle() : table() {
    for (int i = 0; i < 64; ++i) {
      table[i] = static_cast<float>(i) / 64.0f;
      table[64 + i] = static_cast<float>(64 - i) / 64.0f;
      table[128 + i] = static_cast<float>(-i) / 64.0f;
      table[192 + i] = static_cast<float>(i - 64) / 64.0f;
    }
    table[256] = 0.0f;
  }
};
inline constexpr LfoTriangle kLfoTriangle{};

class TableLfo final {
 public:
  explicit TableLfo(float sampleRate);
  virtual ~TableLfo() = default;
  TableLfo(const TableLfo&) = delete;
  TableLfo& operator=(const TableLfo&) = delete;

  void setRate(float hertz);

  static float step(uint32_t& phase, uint32_t increment) {
    const uint32_t index = phase >> 24;
    const float fraction = static_cast<float>(phase & 0xFFFFFFu) * 5.9604645e-8f;  // 2^-24
    phase += increment;  // wraps modulo 2^32
    const float* table = kLfoTriangle.table;
    return table[index] + (table[index + 1] - table[index]) * fraction;
  }
  float tick() { return step(phase, increment); }

  // Plain state.
  float sampleRate;
  uint32_t phase = 0;
  Relaxed<uint32_t> increment{0};
  float table[257];  // a copy of kLfoTriangle.table
};
