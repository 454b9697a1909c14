// SPDX-License-Identifier: GPL-3.0-or-later
// Unsigned 128-bit integer for the tempo map's exact time sums, where
// 32-bit targets have no native 128-bit type: sum, product with a 64-bit
// factor, quotient by a 64-bit divisor, all modulo 2^128.
#pragma once

#include <cstdint>

namespace twr {

struct UInt128 {
  uint64_t hi = 0, lo = 0;

  constexpr UInt128() = default;
  constexpr UInt128(uint64_t v) : lo(v) {}  // NOLINT: widening like the built-in types
  constexpr UInt128(uint64_t h, uint64_t l) : hi(h), lo(l) {}

  friend constexpr UInt128 operator+(UInt128 a, UInt128 b) {
    const uint64_t lo = a.lo + b.lo;
    return {a.hi + b.hi + (lo < a.lo ? 1u : 0u), lo};
  }

  friend constexpr UInt128 operator*(UInt128 a, uint64_t b) {
    // 64 x 64 -> 128 from 32-bit halves, then the high word's share.
    const uint64_t a0 = a.lo & 0xFFFFFFFFu, a1 = a.lo >> 32;
    const uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    const uint64_t lo = (middle << 32) | (p00 & 0xFFFFFFFFu);
    const uint64_t hi = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32) + a.hi * b;
    return {hi, lo};
  }

  // Quotient by d > 0, one bit at a time.
  friend constexpr UInt128 operator/(UInt128 a, uint64_t d) {
    UInt128 q;
    uint64_t r = 0;
    for (int bit = 127; bit >= 0; --bit) {
      const uint64_t next = bit >= 64 ? (a.hi >> (bit - 64)) & 1u : (a.lo >> bit) & 1u;
      const bool carry = (r >> 63) != 0;  // r * 2 would need a 65th bit
      r = (r << 1) | next;
      if (carry || r >= d) {
        r -= d;
        if (bit >= 64) q.hi |= uint64_t(1) << (bit - 64);
        else q.lo |= uint64_t(1) << bit;
      }
    }
    return q;
  }

  constexpr bool fitsIn64() const { return hi == 0; }
  // Rounded twice (high word, then the sum) above 2^64.
  double toDouble() const { return double(hi) * 18446744073709551616.0 + double(lo); }
};

}  // namespace twr
