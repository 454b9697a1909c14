// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's own exponential and power, the same code on every platform,
// so no maths library shapes a sample (only + - * /, floor and fabs, which
// IEEE makes exact).
//   twmath::expf(x)   single-precision e^x, correctly rounded for every
//                     float x (proved by sweeps in tests/maths and
//                     bench/maths).
//   twmath::pow(x, y) double-precision x^y for x > 0, from a double-double
//                     evaluation rounded once (a relative error near 2^-100
//                     before that rounding), so it gives the correctly
//                     rounded double wherever a result is not within that
//                     error of a rounding boundary. x <= 0 or NaN gives NaN;
//                     results below the smallest normal double are flushed
//                     towards zero without correct rounding.
// All inline: any thread, no allocation, no state, no system call.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace twmath {

// Double-double arithmetic: a value hi + lo with |lo| <= half an ulp of hi.
struct Dd {
  double hi, lo;
};

namespace detail {

constexpr Dd twoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

constexpr Dd fastTwoSum(double a, double b) {  // needs |a| >= |b| or a == 0
  const double s = a + b;
  return {s, b - (s - a)};
}

// Dekker's product without fused multiply-add: a*b exactly as hi + lo.
constexpr Dd twoProd(double a, double b) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double p = a * b;
  const double ca = kSplit * a, cb = kSplit * b;
  const double ah = ca - (ca - a), al = a - ah;
  const double bh = cb - (cb - b), bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

constexpr Dd add(Dd a, Dd b) {
  const Dd s = twoSum(a.hi, b.hi);
  const Dd t = twoSum(a.lo, b.lo);
  Dd r = fastTwoSum(s.hi, s.lo + t.hi);
  return fastTwoSum(r.hi, r.lo + t.lo);
}

constexpr Dd mul(Dd a, Dd b) {
  const Dd p = twoProd(a.hi, b.hi);
  return fastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

constexpr Dd mul(Dd a, double b) {
  const Dd p = twoProd(a.hi, b);
  return fastTwoSum(p.hi, p.lo + a.lo * b);
}

constexpr Dd div(Dd a, Dd b) {
  const double q1 = a.hi / b.hi;
  const Dd r1 = add(a, mul(b, -q1));
  const double q2 = r1.hi / b.hi;
  const Dd r2 = add(r1, mul(b, -q2));
  const double q3 = r2.hi / b.hi;
  return add(fastTwoSum(q1, q2), Dd{q3, 0.0});
}

// ln 2 in three parts (together 160 bits).
constexpr double kLn2a = 0x1.62e42fefa39efp-1;
constexpr double kLn2b = 0x1.abc9e3b39803fp-56;
constexpr double kLn2c = 0x1.7b57a079a1934p-111;
constexpr double kInvLn2 = 0x1.71547652b82fep+0;

// 2^k for k in [-1022, 1023].
inline double pow2(int k) {
  return std::bit_cast<double>(static_cast<uint64_t>(k + 1023) << 52);
}

// Taylor coefficients 1/n! (n = 0..24) and atanh coefficients 1/(2j+1)
// (j = 0..21) as double-double, computed by the compiler with the same
// arithmetic.
struct DdTable {
  Dd c[25];
};
constexpr DdTable makeExpCoefficients() {
  DdTable t{};
  t.c[0] = Dd{1.0, 0.0};
  for (int n = 1; n < 25; ++n) t.c[n] = div(t.c[n - 1], Dd{static_cast<double>(n), 0.0});
  return t;
}
constexpr DdTable makeAtanhCoefficients() {
  DdTable t{};
  for (int j = 0; j < 22; ++j) t.c[j] = div(Dd{1.0, 0.0}, Dd{static_cast<double>(2 * j + 1), 0.0});
  return t;
}
inline constexpr DdTable kExpCoefficients = makeExpCoefficients();
inline constexpr DdTable kAtanhCoefficients = makeAtanhCoefficients();

// e^r for |r| <= 0.35 (a little beyond ln2 / 2): the Taylor polynomial to
// degree 24 (truncation below 2^-110).
inline Dd expSmall(Dd r) {
  Dd sum = kExpCoefficients.c[24];
  for (int n = 23; n >= 0; --n) sum = add(mul(sum, r), kExpCoefficients.c[n]);
  return sum;
}

// e^t = 2^k * e^r with r = t - k ln2; k returned, e^r as double-double.
// Needs |t| < 2^20.
inline Dd expReduced(Dd t, int& k) {
  const double kd = std::floor(t.hi * kInvLn2 + 0.5);
  k = static_cast<int>(kd);
  Dd r = add(t, twoProd(-kd, kLn2a));
  r = add(r, twoProd(-kd, kLn2b));
  r = add(r, Dd{-kd * kLn2c, 0.0});
  return expSmall(r);
}

// ln x for a positive normal or subnormal double, as double-double:
// x = m 2^e with m in [sqrt(1/2), sqrt(2)), ln m = 2 atanh((m-1)/(m+1)).
inline Dd logDd(double x) {
  uint64_t bits = std::bit_cast<uint64_t>(x);
  int e = 0;
  if ((bits >> 52) == 0) {  // subnormal: scale into the normal range
    x *= 0x1p54;
    bits = std::bit_cast<uint64_t>(x);
    e = -54;
  }
  e += static_cast<int>(bits >> 52) - 1023;
  double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
  if (m > 1.4142135623730951) {
    m *= 0.5;  // exact
    e += 1;
  }
  const Dd num{m - 1.0, 0.0};  // exact (m within a factor 2 of 1)
  const Dd den = twoSum(m, 1.0);
  const Dd s = div(num, den);
  const Dd s2 = mul(s, s);
  // atanh s = s (1 + s^2/3 + s^4/5 + ...), |s| <= 0.1716: the terms to
  // s^42/43 reach 2^-110.
  Dd acc = kAtanhCoefficients.c[21];
  for (int j = 20; j >= 0; --j) acc = add(mul(acc, s2), kAtanhCoefficients.c[j]);
  const Dd atanhS = mul(acc, s);
  const Dd lnM = Dd{atanhS.hi * 2.0, atanhS.lo * 2.0};
  const double ed = static_cast<double>(e);
  Dd lnE = twoProd(ed, kLn2a);
  lnE = add(lnE, twoProd(ed, kLn2b));
  return add(lnE, add(lnM, Dd{ed * kLn2c, 0.0}));
}

// Float value of a non-negative float bit pattern as a double; the pattern of
// infinity stands for 2^128, the next float after the largest had the
// exponent range gone on.
inline double floatBitsValue(uint32_t bits) {
  return bits >= 0x7F800000u ? 0x1p128 : static_cast<double>(std::bit_cast<float>(bits));
}

// Rounds v + lo (v > 0, |lo| tiny against v, or lo = 0 with v within `tol`
// relative of the exact value) to the nearest float. Sets `unsure` when
// v + lo lies within tol * v of the midpoint between two floats.
inline float roundToFloat(double v, double lo, double tol, bool& unsure) {
  unsure = false;
  const float f = static_cast<float>(v);
  const uint32_t fb = std::bit_cast<uint32_t>(f);
  const double fd = floatBitsValue(fb);
  if (v == fd && lo == 0.0) return f;
  if (fb >= 0x7F800000u && v >= fd) return f;  // beyond the largest float
  // The float on the other side of v, and the midpoint between the two.
  const bool above = v > fd || (v == fd && lo > 0.0);
  if (!above && fb == 0) return f;
  const uint32_t ob = above ? fb + 1u : fb - 1u;
  const double mid = 0.5 * (fd + floatBitsValue(ob));  // exact
  const double offset = (v - mid) + lo;                // v - mid is exact
  if (std::fabs(offset) <= tol * v) unsure = true;
  // Only a v that lies beyond the midpoint, the rounding of v having landed
  // on it, needs moving.
  if (above && offset > 0.0) return std::bit_cast<float>(ob);
  if (!above && offset < 0.0) return std::bit_cast<float>(ob);
  return f;
}

}  // namespace detail

// e^x for a float, correctly rounded. A double evaluation (relative error
// below 2^-50) decides all but about one argument in a million; those near a
// rounding boundary take the double-double path.
inline float expf(float x) {
  if (x != x) return x;
  if (x > 88.75f) return std::numeric_limits<float>::infinity();
  if (x < -104.0f) return 0.0f;  // e^x < 2^-150: rounds to 0
  if (x == 0.0f) return 1.0f;
  const double xd = x;
  // k = x / ln2 rounded to the nearest integer: adding and taking away
  // 1.5 * 2^52 leaves no fraction bits (|x / ln2| < 2^51), without a call.
  constexpr double kRound = 0x1.8p52;
  const double kd = (xd * detail::kInvLn2 + kRound) - kRound;
  // ln2 with its low 21 bits cleared, so kd * ln2Hi is exact for |k| < 2^21.
  constexpr double kLn2Hi = 0x1.62e42fee00000p-1;
  constexpr double kLn2Lo = 0x1.a39ef35793c76p-33;
  const double r = (xd - kd * kLn2Hi) - kd * kLn2Lo;
  // e^r for |r| <= 0.3466: Taylor polynomial to degree 13 (truncation below
  // 2^-58 relative).
  double p = 1.0 / 6227020800.0;
  p = p * r + 1.0 / 479001600.0;
  p = p * r + 1.0 / 39916800.0;
  p = p * r + 1.0 / 3628800.0;
  p = p * r + 1.0 / 362880.0;
  p = p * r + 1.0 / 40320.0;
  p = p * r + 1.0 / 5040.0;
  p = p * r + 1.0 / 720.0;
  p = p * r + 1.0 / 120.0;
  p = p * r + 1.0 / 24.0;
  p = p * r + 1.0 / 6.0;
  p = p * r + 0.5;
  p = p * r + 1.0;
  p = p * r + 1.0;
  const double y = p * detail::pow2(static_cast<int>(kd));
  bool unsure = false;
  const float f = detail::roundToFloat(y, 0.0, 0x1p-45, unsure);
  if (!unsure) return f;
  int k = 0;
  const Dd e = detail::expReduced(Dd{xd, 0.0}, k);
  const double scale = detail::pow2(k);
  return detail::roundToFloat(e.hi * scale, e.lo * scale, 0.0, unsure);
}

// x^y for x > 0 (see the header comment).
inline double pow(double x, double y) {
  if (!(x > 0.0) || y != y) return std::numeric_limits<double>::quiet_NaN();
  if (y == 0.0 || x == 1.0) return 1.0;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  if (x == kInf) return y > 0.0 ? kInf : 0.0;
  const Dd lnX = detail::logDd(x);
  const Dd t = detail::mul(lnX, y);
  if (t.hi != t.hi) return std::numeric_limits<double>::quiet_NaN();
  if (t.hi > 709.8) return kInf;
  if (t.hi < -745.2) return 0.0;
  int k = 0;
  const Dd e = detail::expReduced(t, k);
  const double v = e.hi + e.lo;  // the one rounding
  if (k > 1023) return v * detail::pow2(1023) * detail::pow2(k - 1023);
  if (k < -1022) return v * detail::pow2(-1022) * detail::pow2(k + 1022);
  return v * detail::pow2(k);
}

}  // namespace twmath
