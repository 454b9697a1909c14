// SPDX-License-Identifier: GPL-3.0-or-later
// The pluck bursts of the voices that start on one sample, built side by
// side on the baseline (SSE2): BurstKernels.h over two vectors of four
// voices. The scalar and SSE2 paths build their started bursts here
// (SynthEngine::exciteStrings), the wider paths in VoiceLanesAvx2.cpp.
#include <emmintrin.h>

#include "BurstKernels.h"
#include "VoiceLanes.h"

namespace {
struct Sse2 {
  typedef float F __attribute__((vector_size(16)));
  typedef int32_t I __attribute__((vector_size(16)));
  static constexpr int kWidth = 4;
  // a > b ? a : b in every lane (b where either is NaN), in one operation.
  static F greater(F a, F b) { return (F)_mm_max_ps((__m128)a, (__m128)b); }
  // The generator's states drawn by scalar code (SSE2 has no 32-bit
  // vector product).
  static constexpr bool kScalarDraws = true;
  // RandomSource::uniform() from four next states. x < 2^15 and q <= 3 fit
  // the low 16-bit halves (the high ones are 0), so both small products
  // are one pmaddwd each.
  static F uniformOf(I next) {
    const __m128i x = _mm_and_si128(_mm_srli_epi32((__m128i)next, 16), _mm_set1_epi32(0x7FFF));
    const __m128i q = _mm_srli_epi32(_mm_madd_epi16(x, _mm_set1_epi32(6711)), 26);
    const __m128i r = _mm_sub_epi32(x, _mm_madd_epi16(q, _mm_set1_epi32(10000)));
    return (F)_mm_sub_ps(_mm_div_ps(_mm_cvtepi32_ps(r), _mm_set1_ps(5000.0f)), _mm_set1_ps(1.0f));
  }
  // rows[2 j + g]: sample j of voices 4 g..4 g + 3; cols[2 p + h]: voice p,
  // samples 4 h..4 h + 3. Four 4 x 4 transposes, data moves only.
  __attribute__((always_inline)) static void transpose(const F* rows, F* cols) {
    for (int g = 0; g < 2; ++g)
      for (int h = 0; h < 2; ++h) {
        __m128 r0 = (__m128)rows[2 * (4 * h) + g], r1 = (__m128)rows[2 * (4 * h + 1) + g];
        __m128 r2 = (__m128)rows[2 * (4 * h + 2) + g], r3 = (__m128)rows[2 * (4 * h + 3) + g];
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        cols[2 * (4 * g) + h] = (F)r0;
        cols[2 * (4 * g + 1) + h] = (F)r1;
        cols[2 * (4 * g + 2) + h] = (F)r2;
        cols[2 * (4 * g + 3) + h] = (F)r3;
      }
  }
};
}  // namespace

namespace voicesse2 {
void buildBursts(BurstLanes& d) { burstkernels::Bursts<Sse2>::run(d); }
}  // namespace voicesse2
