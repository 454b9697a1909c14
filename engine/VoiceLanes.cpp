// SPDX-License-Identifier: GPL-3.0-or-later
// The voices' lane steps four floats at a time, on baseline x86-64 (SSE2).
#include <emmintrin.h>

#include "VoiceKernels.h"
#include "VoiceLanes.h"

namespace {
// Lane type handed to voicekernels::Steps: vector types, a width, and the moves between memory,
// bit masks and lanes. At kWidth 4, the kVoiceLanes = 8 voices span two vectors.
struct Sse2 {
  typedef float F __attribute__((vector_size(16)));
  typedef int32_t I __attribute__((vector_size(16)));
  typedef uint32_t U __attribute__((vector_size(16)));
  static constexpr int kWidth = 4;
  // Each unpack interleaves two scalars into the low half, (a, b, 0, 0) and (c, d, 0, 0), and
  // movelh joins those halves as (a, b, c, d) with a in lane 0.
  static F four(float a, float b, float c, float d) {
    const __m128 ab = _mm_unpacklo_ps(_mm_set_ss(a), _mm_set_ss(b));
    const __m128 cd = _mm_unpacklo_ps(_mm_set_ss(c), _mm_set_ss(d));
    return (F)_mm_movelh_ps(ab, cd);
  }
  static F lanes(const float* p) { return four(p[0], p[1], p[2], p[3]); }
  static F gather(const float* const* p) { return four(*p[0], *p[1], *p[2], *p[3]); }
  // Lane i becomes all ones when bit i is set, else zero: bits = 5 fills lanes 0 and 2. Bits above
  // 3 are dropped, so a mask for voices 4 to 7 must be shifted down first.
  static I mask(uint32_t bits) {
    const __m128i b = _mm_set1_epi32(static_cast<int32_t>(bits & 15u));
    const __m128i lane = _mm_set_epi32(8, 4, 2, 1);
    return (I)_mm_cmpeq_epi32(_mm_and_si128(b, lane), lane);
  }
  // Collects the lanes' sign bits, lane 0 into bit 0, which undoes mask() for lanes that are all
  // ones or all zeros.
  static uint32_t bits(I m) { return static_cast<uint32_t>(_mm_movemask_ps((__m128)m)); }
};
using Steps = voicekernels::Steps<Sse2>;
}  // namespace

namespace voicesse2 {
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
}  // namespace voicesse2
