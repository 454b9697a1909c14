// SPDX-License-Identifier: GPL-3.0-or-later
// PeakFollower: peak level follower with separate attack and release
// coefficients and a floor of 1e-13, so a decaying level never reaches the
// denormal range.
//   PeakFollower()          level 0, attack 0, release 0.9999
//   setAttack(c), setRelease(c)
//   tick(x) -> float        follow |x|, return the new level (>= 1e-13)
//   level() -> float        current level
//   reset()                 level = 0
// Audio thread.
#pragma once

#include <cmath>

class PeakFollower final {
 public:
  static constexpr float kFloor = 1e-13f;

  PeakFollower() = default;

  virtual void setAttack(float c) { attackCoef = c; }
  virtual void setRelease(float c) { releaseCoef = c; }

  virtual float tick(float x) {
    const float a = std::fabs(x);
    if (a > value)
      value = (value - a) * attackCoef + a;
    else
      value = value * releaseCoef;
    if (value < kFloor) value = kFloor;
    return value;
  }

  virtual float level() const { return value; }
  virtual void reset() { value = 0.0f; }
  // Declared after the operations so that they keep vtable slots 0..4.
  virtual ~PeakFollower() = default;

  // Plain state.
  float value = 0.0f;  // the followed level
  float attackCoef = 0.0f;
  float releaseCoef = 0.9999f;
};
