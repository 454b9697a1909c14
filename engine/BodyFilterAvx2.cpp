// SPDX-License-Identifier: GPL-3.0-or-later
// The body filters' side-by-side step in lanes of four doubles (AVX2). This
// unit alone is compiled with -mavx2 (no FMA, no contraction); everything it
// defines has internal linkage or lives in bodyavx2::, and it calls no inline
// function shared with other units. Each operation is the IEEE operation in
// every lane, so the bits are those of one filter at a time.
#include <immintrin.h>

#include <cstdint>

#include "BodyKernels.h"
#include "BodyLanes.h"
#include "BodyYmm.h"

namespace {

// Eight lanes as two registers.
using Ymm2 = bodykernels::Doubled<Ymm1>;

}  // namespace

namespace bodyavx2 {

// The pipelined step of eight lanes needs more than the 16 registers (and
// as two steps of four it was slower than the plain one): four lanes only
// (BodyKernelSet::pipelinedLanes).
using Steps = bodykernels::Widths<Ymm1, Ymm2>;
void sampleStep(BodyStepLanes& d) { Steps::sampleStep(d); }
void coefficientStep(BodySetLanes& d) { Steps::coefficientStep(d); }
void rowStep(BodyRows& r, BodyRowStep& d) { Steps::rowStep(r, d); }
void rowCoefficients(BodyRows& r, const BodyRowSets& d) { Steps::rowCoefficients(r, d); }

}  // namespace bodyavx2
