// SPDX-License-Identifier: GPL-3.0-or-later
// The pluck bursts of the voices that start on one sample, built side by
// side on the baseline (SSE2): BurstKernels.h over two vectors of four
// voices. The scalar and SSE2 paths build their started bursts here
// (SynthEngine::exciteStrings), the wider paths in VoiceLanesAvx2.cpp.
#include <emmintrin.h>

#include "BurstKernels.h"
#include "RandomSource.h"
#include "VoiceLanes.h"

namespace {
struct Sse2 {
  typedef float F __attribute__((vector_size(16)));
  typedef int32_t I __attribute__((vector_size(16)));
  static constexpr int kWidth = 4;
  // a > b ? a : b in every lane (b where either is NaN), in one operation.
  static F greater(F a, F b) { return (F)_mm_max_ps((__m128)a, (__m128)b); }
  // RandomSource::uniform() of a next state, by scalar code from the table
  // (SSE2 has no 32-bit vector product).
  static float uniformOfState(uint32_t next) {
    return RandomSource::values.value[(next << 1) >> 17];  // bits 16..30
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
