// SPDX-License-Identifier: GPL-3.0-or-later
// Fixed-point text of a float, as printf("%*.*f") writes it with the
// C library of this build's platform, but the same on every platform and
// without the C library: glibc's printf and mingw-w64's differ in where
// they take locks (mingw's float conversion takes one), and a parameter
// display must take none. The value is written exactly, rounded to the
// nearest `decimals` digits with ties to even, right-aligned in `width`;
// "nan", "inf" and the sign of zero as glibc writes them. Any thread.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace vst2 {

// decimals 0..9; the text is cut to size - 1 characters like snprintf's.
inline void formatFixed(char* out, size_t size, float value, int decimals, int width) {
  if (!out || size == 0) return;
  char text[80];  // sign, 39 integer digits, point, 9 decimals
  int n = 0;
  const bool negative = std::signbit(value);
  if (std::isnan(value)) {
    if (negative) text[n++] = '-';
    text[n++] = 'n', text[n++] = 'a', text[n++] = 'n';
  } else if (std::isinf(value)) {
    if (negative) text[n++] = '-';
    text[n++] = 'i', text[n++] = 'n', text[n++] = 'f';
  } else {
    // |value| * 10^decimals is exact in double (24 + 30 bits at most), as
    // is its rounding to an integer.
    double scaled = std::fabs(static_cast<double>(value));
    for (int i = 0; i < decimals; ++i) scaled *= 10.0;
    double whole = std::floor(scaled);
    const double rest = scaled - whole;
    if (rest > 0.5 || (rest == 0.5 && std::floor(whole / 2.0) * 2.0 != whole)) whole += 1.0;
    // whole = m * 2^k with m < 2^53: decimal digits of m, doubled k times.
    const uint64_t bits = std::bit_cast<uint64_t>(whole);
    uint64_t m = 0;
    int k = 0;
    if (whole != 0.0) {
      m = (bits & 0x000FFFFFFFFFFFFFull) | 0x0010000000000000ull;
      k = static_cast<int>(bits >> 52) - 1075;
      while (k < 0) {  // an integer: the low bits shifted out are zero
        m >>= 1;
        ++k;
      }
    }
    unsigned char digits[64];  // least significant first
    int count = 0;
    do {
      digits[count++] = static_cast<unsigned char>(m % 10);
      m /= 10;
    } while (m != 0);
    for (; k > 0; --k) {
      int carry = 0;
      for (int i = 0; i < count; ++i) {
        const int d = digits[i] * 2 + carry;
        digits[i] = static_cast<unsigned char>(d % 10);
        carry = d / 10;
      }
      if (carry) digits[count++] = static_cast<unsigned char>(carry);
    }
    while (count <= decimals) digits[count++] = 0;  // at least "0." before
    if (negative) text[n++] = '-';
    for (int i = count - 1; i >= 0; --i) {
      if (i == decimals - 1) text[n++] = '.';
      text[n++] = static_cast<char>('0' + digits[i]);
    }
  }
  size_t at = 0;
  for (int pad = width - n; pad > 0 && at + 1 < size; --pad) out[at++] = ' ';
  for (int i = 0; i < n && at + 1 < size; ++i) out[at++] = text[i];
  out[at] = 0;
}

}  // namespace vst2
