// SPDX-License-Identifier: GPL-3.0-or-later
// BodyLanes: the plain data of one side-by-side step of up to eight body
// filters of one order, as the kernels of each instruction set take it.
// Plain structs and declarations only, so a unit built for AVX2 shares no
// compiled code with the baseline units.
//   lanes: 4 or 8; lanes past the filters in use are padding (they read
//   zeros and write into scratch storage) and their outputs are ignored.
//   bodysse2::  pairs of doubles (baseline x86-64)
//   bodyavx2::  lanes of four doubles (BodyFilterAvx2.cpp, AVX2 without FMA)
//   bodyavx512::  eight doubles a register (BodyFilterAvx512.cpp, AVX-512F
//               without FMA)
//   bodyKernels(path): the four steps of a path (BodyFilter.cpp)
// Audio thread.
#pragma once

#include <cstdint>

struct BodyStepLanes {
  int order;
  int lanes;
  const double* s[8];  // state of the previous sample
  double* o[8];        // state written for this one
  const double* c[8];  // coefficients
  double warpK[8], lambda[8], norm[8], x[8];
  double y[8];  // out: outputs before the guard
};

struct BodySetLanes {
  int order;
  int lanes;
  const double* a[8];  // coefficient set 1
  const double* b[8];  // coefficient set 2
  double* c[8];        // blend written
  double lambda[8], gain[8], mix[8];
  double warpK[8], norm[8];  // out
};

// Rows: the state, coefficients and coefficient sets of eight filters of
// one order kept side by side (row j holds element j of every lane), so a
// step loads each row whole instead of gathering it. The engine's vector paths keep their
// voices' bodies here for a block while the orders agree; a step updates the
// state in place and changes active (or due) lanes only.
constexpr int kBodyRowCount = 32;  // at least the filters' capacity

// The pipelined step (BodyRowStep::ahead) keeps the next sample's feedback
// sums here.
struct BodyRows {
  double state[kBodyRowCount][8];
  double coef[kBodyRowCount][8];
  double set1[kBodyRowCount][8], set2[kBodyRowCount][8];  // the filters' two sets
  double warpK[8], norm[8];
  double feedback[8];
};

// The engine's bookkeeping of a pipelined step: which voices' body controls
// of the next sample were ticked one sample early (with what each held
// before, to undo a tick whose voice ends first), and whether
// BodyRows::feedback holds the next sample's sums.
struct BodyAhead {
  bool controls = false;
  bool feedback = false;
  uint32_t voices = 0;
  uint32_t lfoPhase[8];
  int envState[8];
  float envLevel[8], warp[8], mix[8];
};

struct BodyRowStep {
  int order;
  int lanes;        // 4 (only lanes 0..3 step) or 8
  uint32_t active;  // bit i: lane i steps
  bool fromFeedback;  // this sample's feedback sums are in BodyRows::feedback
  bool ahead;         // also compute the next sample's there (with lambda2;
                      // no lane may fall due on it)
  double lambda[8], x[8];
  double lambda2[8];  // the next sample's warp, when ahead
  double y[8];        // out: outputs before the guard
};

struct BodyRowSets {
  int order;
  int lanes;     // 4 (only lanes 0..3 are due) or 8
  uint32_t due;  // bit i: lane i takes new coefficients
  const double* a[8];  // the due lanes' sets (for rowColumnCoefficients: one
  const double* b[8];  // filter's sets are contiguous, a column of the rows is not)
  double lambda[8], gain[8], mix[8];
};

namespace bodysse2 {
void sampleStep(BodyStepLanes& d);
void coefficientStep(BodySetLanes& d);
void rowStep(BodyRows& r, BodyRowStep& d);
void rowCoefficients(BodyRows& r, const BodyRowSets& d);
}  // namespace bodysse2

namespace bodyavx2 {
void sampleStep(BodyStepLanes& d);
void coefficientStep(BodySetLanes& d);
void rowStep(BodyRows& r, BodyRowStep& d);
void rowCoefficients(BodyRows& r, const BodyRowSets& d);
}  // namespace bodyavx2

namespace bodyavx512 {
void sampleStep(BodyStepLanes& d);
void coefficientStep(BodySetLanes& d);
void rowStep(BodyRows& r, BodyRowStep& d);
void rowCoefficients(BodyRows& r, const BodyRowSets& d);
}  // namespace bodyavx512

enum class SimdPath : int32_t;

struct BodyKernelSet {
  void (*sampleStep)(BodyStepLanes&);
  void (*coefficientStep)(BodySetLanes&);
  void (*rowStep)(BodyRows&, BodyRowStep&);
  void (*rowCoefficients)(BodyRows&, const BodyRowSets&);
  // The widest step that takes BodyRowStep::ahead (where its registers fit
  // without spills and it pays): 0 (never), 4 or 8 lanes.
  int pipelinedLanes;
};

// The vector kernels of path: SSE2's for the scalar and SSE2 paths.
const BodyKernelSet& bodyKernels(SimdPath path);

// New coefficients for lane `lane` of the rows alone, one double at a time
// (the bits of every lane width): cheaper than a whole row step when only
// one or two lanes are due.
void rowColumnCoefficients(BodyRows& r, const BodyRowSets& d, int lane);
