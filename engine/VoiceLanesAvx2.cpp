// SPDX-License-Identifier: GPL-3.0-or-later
// The voices' lane steps eight floats at a time (AVX2). This unit alone is
// compiled with -mavx2 (no FMA, no contraction); its lane types have internal
// linkage and it calls no inline function shared with other units.
#include <immintrin.h>

#include "BurstKernels.h"
#include "VoiceKernels.h"
#include "VoiceLanes.h"

namespace {
struct Avx2 {
  typedef float F __attribute__((vector_size(32)));
  typedef int32_t I __attribute__((vector_size(32)));
  static constexpr int kWidth = 8;
  static F lanes(const float* p) {
    return (F)_mm256_set_ps(p[7], p[6], p[5], p[4], p[3], p[2], p[1], p[0]);
  }
  static F gather(const float* const* p) {
    return (F)_mm256_set_ps(*p[7], *p[6], *p[5], *p[4], *p[3], *p[2], *p[1], *p[0]);
  }
  static I mask(uint32_t bits) {
    const __m256i b = _mm256_set1_epi32(static_cast<int32_t>(bits & 255u));
    const __m256i lane = _mm256_set_epi32(128, 64, 32, 16, 8, 4, 2, 1);
    return (I)_mm256_cmpeq_epi32(_mm256_and_si256(b, lane), lane);
  }
  static uint32_t bits(I m) { return static_cast<uint32_t>(_mm256_movemask_ps((__m256)m)); }
  // Eight vectors of eight floats as their eight columns: data moves only.
  static void transpose(const F* rows, F cols[8]) {
    __m256 r[8], t[8], u[8];
    for (int k = 0; k < 8; ++k) r[k] = (__m256)rows[k];
    for (int k = 0; k < 8; k += 2) {
      t[k] = _mm256_unpacklo_ps(r[k], r[k + 1]);
      t[k + 1] = _mm256_unpackhi_ps(r[k], r[k + 1]);
    }
    for (int k = 0; k < 8; k += 4) {
      u[k] = _mm256_shuffle_ps(t[k], t[k + 2], 0x44);
      u[k + 1] = _mm256_shuffle_ps(t[k], t[k + 2], 0xEE);
      u[k + 2] = _mm256_shuffle_ps(t[k + 1], t[k + 3], 0x44);
      u[k + 3] = _mm256_shuffle_ps(t[k + 1], t[k + 3], 0xEE);
    }
    for (int k = 0; k < 4; ++k) {
      cols[k] = (F)_mm256_permute2f128_ps(u[k], u[k + 4], 0x20);
      cols[k + 4] = (F)_mm256_permute2f128_ps(u[k], u[k + 4], 0x31);
    }
  }
};
using Steps = voicekernels::Steps<Avx2>;
}  // namespace

namespace voiceavx2 {
void headLoops(VoiceLaneData& v, const VoiceLaneSettings& s, VoiceLaneSample x) {
  Steps::headLoops(v, s, x);
}
uint32_t headLeakage(VoiceLaneData& v, const VoiceLaneSettings& s, VoiceLaneSample x,
                     uint32_t quantized) {
  return Steps::headLeakage(v, s, x, quantized);
}
void headShape(VoiceLaneData& v, const VoiceLaneSettings& s, VoiceLaneSample x, uint32_t limited) {
  Steps::headShape(v, s, x, limited);
}
void tailInputs(VoiceLaneData& v, const VoiceLaneSettings& s, VoiceLaneSample x) {
  Steps::tailInputs(v, s, x);
}
void buildBursts(BurstLanes& d) { burstkernels::Bursts<Avx2>::run(d); }
}  // namespace voiceavx2
