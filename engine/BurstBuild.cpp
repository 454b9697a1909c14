// SPDX-License-Identifier: GPL-3.0-or-later
// The pluck bursts of the voices that start on one sample, built side by
// side on the baseline (SSE2): BurstKernels.h over eight-lane vectors, each
// operation two SSE2 halves. The scalar and SSE2 paths build their started
// bursts here (SynthEngine::exciteStrings).
#include <emmintrin.h>

#include <cstring>

#include "BurstKernels.h"
#include "VoiceLanes.h"

namespace {
struct Base8 {
  typedef float F __attribute__((vector_size(32)));
  typedef int32_t I __attribute__((vector_size(32)));
  static constexpr int kWidth = 8;
  static __m128 half(const F& x, int h) {
    __m128 r;
    std::memcpy(&r, reinterpret_cast<const char*>(&x) + 16 * h, sizeof r);
    return r;
  }
  static F join(__m128 a, __m128 b) {
    F r;
    std::memcpy(reinterpret_cast<char*>(&r), &a, sizeof a);
    std::memcpy(reinterpret_cast<char*>(&r) + 16, &b, sizeof b);
    return r;
  }
  static __m128i halfI(const I& x, int h) {
    __m128i r;
    std::memcpy(&r, reinterpret_cast<const char*>(&x) + 16 * h, sizeof r);
    return r;
  }
  static I joinI(__m128i a, __m128i b) {
    I r;
    std::memcpy(reinterpret_cast<char*>(&r), &a, sizeof a);
    std::memcpy(reinterpret_cast<char*>(&r) + 16, &b, sizeof b);
    return r;
  }
  static I less(I a, I b) {
    return joinI(_mm_cmplt_epi32(halfI(a, 0), halfI(b, 0)),
                 _mm_cmplt_epi32(halfI(a, 1), halfI(b, 1)));
  }
  static F toFloat(I a) { return join(_mm_cvtepi32_ps(halfI(a, 0)), _mm_cvtepi32_ps(halfI(a, 1))); }
  // The low 32 bits of a x m in every lane, m the same in all four.
  static __m128i times(__m128i a, __m128i m) {
    const __m128i even = _mm_mul_epu32(a, m);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), m);
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
  }
  // RandomSource::uniform() in four lanes. x < 2^15 and q <= 3 fit the
  // 16-bit halves, so both small products are one pmaddwd each.
  static __m128 uniform4(__m128i& state) {
    const __m128i next = _mm_add_epi32(times(state, _mm_set1_epi32(214013)), _mm_set1_epi32(2531011));
    state = next;
    const __m128i x = _mm_and_si128(_mm_srli_epi32(next, 16), _mm_set1_epi32(0x7FFF));
    const __m128i q = _mm_srli_epi32(_mm_madd_epi16(x, _mm_set1_epi32(6711)), 26);
    const __m128i r = _mm_sub_epi32(x, _mm_madd_epi16(q, _mm_set1_epi32(10000)));
    return _mm_sub_ps(_mm_div_ps(_mm_cvtepi32_ps(r), _mm_set1_ps(5000.0f)), _mm_set1_ps(1.0f));
  }
  static F uniform(I& state) {
    __m128i a = halfI(state, 0), b = halfI(state, 1);
    const __m128 ua = uniform4(a), ub = uniform4(b);
    state = joinI(a, b);
    return join(ua, ub);
  }
  // a > b ? a : b in every lane (b where either is NaN).
  static F greater(F a, F b) {
    return join(_mm_max_ps(half(a, 0), half(b, 0)), _mm_max_ps(half(a, 1), half(b, 1)));
  }
  // Eight vectors of eight floats as their eight columns: four 4 x 4
  // transposes, data moves only.
  __attribute__((always_inline)) static void transpose(const F* rows, F cols[8]) {
    __m128 q[2][2][4];  // [lane half][sample half][lane in half]
    for (int h = 0; h < 2; ++h)
      for (int g = 0; g < 2; ++g) {
        __m128 r0 = half(rows[4 * g], h), r1 = half(rows[4 * g + 1], h);
        __m128 r2 = half(rows[4 * g + 2], h), r3 = half(rows[4 * g + 3], h);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        q[h][g][0] = r0;
        q[h][g][1] = r1;
        q[h][g][2] = r2;
        q[h][g][3] = r3;
      }
    for (int h = 0; h < 2; ++h)
      for (int p = 0; p < 4; ++p) cols[4 * h + p] = join(q[h][0][p], q[h][1][p]);
  }
};
}  // namespace

namespace voicesse2 {
void buildBursts(BurstLanes& d) { burstkernels::Bursts<Base8>::run(d); }
}  // namespace voicesse2
