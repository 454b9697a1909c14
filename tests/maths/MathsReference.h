// SPDX-License-Identifier: GPL-3.0-or-later
// References for the engine's own maths (engine/Maths.h), shared by the
// sampled sweeps in tests/maths and the full sweeps in bench/maths:
//   referenceExpf(x)  e^x correctly rounded to float, from the C library's
//                     double exp and, where that lies too near a rounding
//                     boundary to decide, its long double expl;
//   the arguments the engine passes to its powers, as today's build forms
//   them (the C library's pow of those arguments is today's result).
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace twmathref {

// Where a reference could not decide (never seen: the sweeps fail on it).
struct Undecided {};

// Nearest float to v (v >= 0, with relative error at most err), or
// Undecided when the midpoint between two floats lies within that error.
template <typename Real>
float roundChecked(Real v, Real err, bool& decided) {
  decided = true;
  const float f = static_cast<float>(v);
  // 0 and infinity from the reference itself: e^x beyond the double range,
  // far beyond the float one.
  if (v == 0 || std::isinf(v)) return f;
  if (std::isinf(f)) {
    const Real mid = Real(std::numeric_limits<float>::max()) + Real(0x1p103);
    decided = std::fabs(v - mid) > err * v;
    return f;
  }
  const float up = std::nextafter(f, std::numeric_limits<float>::infinity());
  const float down = std::nextafter(f, 0.0f);
  for (const float other : {up, down}) {
    if (other == f) continue;
    const Real mid = (Real(f) + Real(other)) / 2;
    if (std::fabs(v - mid) <= err * v) decided = false;
  }
  return f;
}

inline float referenceExpf(float x, bool& decided) {
  if (std::isnan(x)) {
    decided = true;
    return x;
  }
  const double d = std::exp(double(x));  // within 1 ulp of double
  float f = roundChecked(d, 0x1p-51, decided);
  if (decided) return f;
  const long double l = std::exp(static_cast<long double>(x));
  if (std::numeric_limits<long double>::digits < 64) return f;  // undecided
  return roundChecked(l, 0x1p-61L, decided);
}

// The argument the soft limiter passes for a follower level l > 0.6.
inline float limiterArgument(float level) { return (0.0f - (level - 0.6f)) * 20.0f; }

// The powers as the engine forms their arguments.
constexpr float kCentRatio = 1.0005777895f;
constexpr float kNoteDetuneBase = 1.0005778074f;
inline double noteDetuneBase() { return double(kNoteDetuneBase); }
inline double noteDetuneExponent(int detune) { return double(detune); }  // -128..127
inline double bendExponent(int msb, int lsb) {
  const float bend = ((float(msb) + float(lsb) / 128.0f) / 128.0f) * 2.0f - 1.0f;
  return double((0.0f - bend) * 200.0f);
}
inline double noiseGainExponent(float v) { return double((1.0f - v) * -8.0f); }
inline double detune2Exponent(float v) { return double(1200.0f * v); }

inline uint32_t bitsOf(float f) { return std::bit_cast<uint32_t>(f); }
inline float floatOf(uint32_t b) { return std::bit_cast<float>(b); }

}  // namespace twmathref
