// SPDX-License-Identifier: GPL-3.0-or-later
// The voices' lane steps eight floats at a time (AVX2). This unit alone is
// compiled with -mavx2 (no FMA, no contraction); its lane types have internal
// linkage and it calls no inline function shared with other units.
#include <immintrin.h>

#include "BurstKernels.h"
#include "VoiceKernels.h"
#include "VoiceLanes.h"

namespace {
// Counterpart of Sse2 at twice the width, so one vector holds all kVoiceLanes = 8 voices. It
// serves both the voice steps and the burst builder.
struct Avx2 {
  typedef float F __attribute__((vector_size(32)));
  typedef int32_t I __attribute__((vector_size(32)));
  typedef uint32_t U __attribute__((vector_size(32)));
  static constexpr int kWidth = 8;
  // The intrinsic takes its highest lane first, hence p[7] down to p[0], which lands in lane 0.
  // Reading floats singly avoids a wide load over freshly written narrow stores.
  static F lanes(const float* p) {
    return (F)_mm256_set_ps(p[7], p[6], p[5], p[4], p[3], p[2], p[1], p[0]);
  }
  // Every one of the eight pointers is dereferenced, so the lanes of idle voices need a valid
  // address too.
  static F gather(const float* const* p) {
    return (F)_mm256_set_ps(*p[7], *p[6], *p[5], *p[4], *p[3], *p[2], *p[1], *p[0]);
  }
  // Lane i tests bit i, with the constants again listed from lane 7 down: bits = 0x81 fills lanes
  // 0 and 7 with ones and clears the rest.
  static I mask(uint32_t bits) {
    const __m256i b = _mm256_set1_epi32(static_cast<int32_t>(bits & 255u));
    const __m256i lane = _mm256_set_epi32(128, 64, 32, 16, 8, 4, 2, 1);
    return (I)_mm256_cmpeq_epi32(_mm256_and_si256(b, lane), lane);
  }
  static uint32_t bits(I m) { return static_cast<uint32_t>(_mm256_movemask_ps((__m256)m)); }
  // a > b ? a : b in every lane (b where either is NaN), in one operation.
  static F greater(F a, F b) { return (F)_mm256_max_ps((__m256)a, (__m256)b); }
  // Eight vectors of eight floats as their eight columns: data moves only.
  __attribute__((always_inline)) static void transpose(const F* rows, F cols[8]) {
    // Unpacking works inside each 128-bit half, so t0 holds columns 0 and 1 of rows 0 and 1 in its
    // low half and columns 4 and 5 in its high half. All rows are read here before any column is
    // written.
    const __m256 t0 = _mm256_unpacklo_ps((__m256)rows[0], (__m256)rows[1]);
    const __m256 t1 = _mm256_unpackhi_ps((__m256)rows[0], (__m256)rows[1]);
    const __m256 t2 = _mm256_unpacklo_ps((__m256)rows[2], (__m256)rows[3]);
    const __m256 t3 = _mm256_unpackhi_ps((__m256)rows[2], (__m256)rows[3]);
    const __m256 t4 = _mm256_unpacklo_ps((__m256)rows[4], (__m256)rows[5]);
    const __m256 t5 = _mm256_unpackhi_ps((__m256)rows[4], (__m256)rows[5]);
    const __m256 t6 = _mm256_unpacklo_ps((__m256)rows[6], (__m256)rows[7]);
    const __m256 t7 = _mm256_unpackhi_ps((__m256)rows[6], (__m256)rows[7]);
    // 0x44 pairs the low two floats of each operand's half and 0xEE the high two: u0 then has
    // column 0 of rows 0 to 3 below and column 4 above, u1 columns 1 and 5.
    const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44), u1 = _mm256_shuffle_ps(t0, t2, 0xEE);
    const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44), u3 = _mm256_shuffle_ps(t1, t3, 0xEE);
    const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44), u5 = _mm256_shuffle_ps(t4, t6, 0xEE);
    const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44), u7 = _mm256_shuffle_ps(t5, t7, 0xEE);
    // 0x20 joins the low halves, so column 0 takes rows 0 to 3 from u0 and rows 4 to 7 from u4.
    cols[0] = (F)_mm256_permute2f128_ps(u0, u4, 0x20);
    cols[1] = (F)_mm256_permute2f128_ps(u1, u5, 0x20);
    cols[2] = (F)_mm256_permute2f128_ps(u2, u6, 0x20);
    cols[3] = (F)_mm256_permute2f128_ps(u3, u7, 0x20);
    // 0x31 joins the high halves of the same pairs, which hold columns 4 to 7.
    cols[4] = (F)_mm256_permute2f128_ps(u0, u4, 0x31);
    cols[5] = (F)_mm256_permute2f128_ps(u1, u5, 0x31);
    cols[6] = (F)_mm256_permute2f128_ps(u2, u6, 0x31);
    cols[7] = (F)_mm256_permute2f128_ps(u3, u7, 0x31);
  }
};
using Steps = voicekernels::Steps<Avx2>;
}  // namespace

namespace voiceavx2 {
// Even a thin forwarder may contain AVX2 instructions under this unit's flags, so the caller must
// know the CPU supports them before entering any function here.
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
void bodyControls(VoiceLaneData& v, const VoiceLaneSettings& s, VoiceLaneSample x,
                  VoiceLaneControls c) {
  Steps::bodyControls(v, s, x, c);
}
void finish(VoiceLaneData& v, const VoiceLaneSettings& s, VoiceLaneSample x, VoiceLaneControls c) {
  Steps::finish(v, s, x, c);
}
// BurstLanes has 16 lanes, two vectors of this width. The lanes from count on must already hold
// their padding when this is called.
void buildBursts(BurstLanes& d) { burstkernels::Bursts<Avx2>::run(d); }
}  // namespace voiceavx2
