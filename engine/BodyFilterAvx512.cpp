// SPDX-License-Identifier: GPL-3.0-or-later
// The body filters' side-by-side step with eight doubles in one register
// (AVX-512F). This unit alone is compiled with -mavx512f (no FMA, no
// contraction); everything it defines has internal linkage or lives in
// bodyavx512::, and it calls no inline function shared with other units.
// Each operation is the IEEE operation in every lane, so the bits are those
// of one filter at a time. Where the build leaves AVX-512 out, the unit is
// compiled for AVX2 and steps as bodyavx2:: does (the engine then never
// picks this path: SimdPath.cpp).
#include <immintrin.h>

#include <cstdint>

#include "BodyKernels.h"
#include "BodyLanes.h"
#include "BodyYmm.h"

namespace {

#ifdef __AVX512F__
// Eight lanes in one register; masked stores take the active lanes.
struct Zmm {
  typedef __mmask8 Mask;
  __m512d v;
  static Mask mask(uint32_t bits) { return static_cast<__mmask8>(bits & 255u); }
  static void blendStore(double* p, Mask m, Zmm x) { _mm512_mask_storeu_pd(p, m, x.v); }
  Zmm() = default;
  Zmm(__m512d x) : v(x) {}
  Zmm(double x) : v(_mm512_set1_pd(x)) {}
  static Zmm gather(const double* const* p, int j) {
    return _mm512_set_pd(p[7][j], p[6][j], p[5][j], p[4][j], p[3][j], p[2][j], p[1][j], p[0][j]);
  }
  static Zmm load(const double* p) { return _mm512_loadu_pd(p); }
  void store(double* p) const { _mm512_storeu_pd(p, v); }
  void scatter(double* const* p, int j) const {
    double t[8];
    _mm512_storeu_pd(t, v);
    for (int k = 0; k < 8; ++k) p[k][j] = t[k];
  }
  friend Zmm operator+(Zmm x, Zmm y) { return _mm512_add_pd(x.v, y.v); }
  friend Zmm operator-(Zmm x, Zmm y) { return _mm512_sub_pd(x.v, y.v); }
  friend Zmm operator*(Zmm x, Zmm y) { return _mm512_mul_pd(x.v, y.v); }
  friend Zmm operator/(Zmm x, Zmm y) { return _mm512_div_pd(x.v, y.v); }
  // Negation flips the sign bit, as the scalar negation does (an integer
  // xor: AVX-512F has no floating-point one).
  friend Zmm operator-(Zmm x) {
    return _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(x.v),
                                                _mm512_set1_epi64(INT64_MIN)));
  }
};
#else
using Zmm = bodykernels::Doubled<Ymm1>;
#endif

}  // namespace

namespace bodyavx512 {

using Steps = bodykernels::Widths<Ymm1, Zmm>;
void sampleStep(BodyStepLanes& d) { Steps::sampleStep(d); }
void coefficientStep(BodySetLanes& d) { Steps::coefficientStep(d); }
void rowStep(BodyRows& r, BodyRowStep& d) { Steps::rowStep(r, d); }
void rowCoefficients(BodyRows& r, const BodyRowSets& d) { Steps::rowCoefficients(r, d); }

}  // namespace bodyavx512
