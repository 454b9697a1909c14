// SPDX-License-Identifier: GPL-3.0-or-later
// Ymm1: four doubles in one AVX register, the lane type of the body kernels
// (BodyKernels.h) for the units compiled for AVX2 or AVX-512. Internal
// linkage: each such unit gets its own copy, built with its own flags, and
// no baseline unit may include this header.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace {

// Four lanes.
struct Ymm1 {
  typedef __m256d Mask;
  __m256d v;
  static Mask mask(uint32_t bits) {
    const __m256i b = _mm256_set1_epi64x(bits);
    const __m256i l = _mm256_set_epi64x(8, 4, 2, 1);
    return _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_and_si256(b, l), l));
  }
  static void blendStore(double* p, Mask m, Ymm1 x) {
    _mm256_storeu_pd(p, _mm256_blendv_pd(_mm256_loadu_pd(p), x.v, m));
  }
  Ymm1() = default;
  Ymm1(__m256d x) : v(x) {}
  Ymm1(double x) : v(_mm256_set1_pd(x)) {}
  static Ymm1 gather(const double* const* p, int j) {
    return _mm256_set_pd(p[3][j], p[2][j], p[1][j], p[0][j]);
  }
  static Ymm1 load(const double* p) { return _mm256_loadu_pd(p); }
  void store(double* p) const { _mm256_storeu_pd(p, v); }
  void scatter(double* const* p, int j) const {
    const __m128d lo = _mm256_castpd256_pd128(v);
    const __m128d hi = _mm256_extractf128_pd(v, 1);
    _mm_storel_pd(p[0] + j, lo);
    _mm_storeh_pd(p[1] + j, lo);
    _mm_storel_pd(p[2] + j, hi);
    _mm_storeh_pd(p[3] + j, hi);
  }
  friend Ymm1 operator+(Ymm1 x, Ymm1 y) { return _mm256_add_pd(x.v, y.v); }
  friend Ymm1 operator-(Ymm1 x, Ymm1 y) { return _mm256_sub_pd(x.v, y.v); }
  friend Ymm1 operator*(Ymm1 x, Ymm1 y) { return _mm256_mul_pd(x.v, y.v); }
  friend Ymm1 operator/(Ymm1 x, Ymm1 y) { return _mm256_div_pd(x.v, y.v); }
  // Negation flips the sign bit, as the scalar negation does.
  friend Ymm1 operator-(Ymm1 x) { return _mm256_xor_pd(x.v, _mm256_set1_pd(-0.0)); }
};

}  // namespace
