// SPDX-License-Identifier: GPL-3.0-or-later
// The range each parameter's value is held to where it feeds the sound.
// A host or a program file may store any finite value, and reads it back as
// given; the voices and the derived settings use the value held to this
// table, so a value outside 0..1 plays like the nearest end of the knob
// wherever it would otherwise make the sound unbounded or not finite. Inside
// 0..1 a held value is the value itself, so the sound keeps its bits.
// Parameters whose every finite value already gives a bounded sound are not
// held (the range is unbounded).
//   heldParam(engine, index)   fCurrentParams[index] held (a NaN gives lo)
//   holdParam(index, v)        v held to the range of index
#pragma once

#include <limits>

#include "SynthEngine.h"

struct ParamHold {
  float lo, hi;
};

namespace held_detail {
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr ParamHold kKnob{0.0f, 1.0f};     // held to the knob's range
constexpr ParamHold kFree{-kInf, kInf};  // not held
}  // namespace held_detail

// clang-format off
inline constexpr ParamHold kParamHold[kNumParams] = {
  // kBrightness: the pluck low-pass coefficient b^2 + 0.001 exceeds 1 below
  // 0 (the burst grows and overflows); above 1 the note start clips it.
  held_detail::kKnob,
  // kAttack, kRelease: (4 v^2)^2 seconds, at most 16 s; far beyond it the
  // envelope's steps become subnormal numbers (or 0, a stage that never
  // ends), and so do the levels they step through.
  held_detail::kKnob, held_detail::kKnob,
  // kCutoff1: the loop pole (1 - v) 0.95 leaves 0..0.95; a negative pole
  // boosts the highest frequencies, one beyond 1 is unstable.
  held_detail::kKnob,
  // kGain1: a loop gain above 1 makes the string grow without end.
  held_detail::kKnob,
  // kSaturation1: k = v^3 above 1 or below 0 turns the cubic into a gain
  // that drives the loop away.
  held_detail::kKnob,
  // kLFO1Freq: any rate gives a bounded triangle (the increment wraps).
  held_detail::kFree,
  // kLFO1Amp: the delay it swings is held to the line's range.
  held_detail::kFree,
  // kLeakage1: v^2 above 1 couples more than the whole string, and a huge
  // value overflows.
  held_detail::kKnob,
  // kQuantization: the noise gain 2^(-8 (1 - v)) overflows above 1, the
  // step count 255 v + 1 turns 0 or negative below 0.
  held_detail::kKnob,
  // kLeakageCutoff: the leakage low-pass (1 - k) is unstable outside 0..2.
  held_detail::kKnob,
  // kPolarity2: compared with 0.5 only.
  held_detail::kFree,
  // kDetune2: the ratio 2^v of string B reaches 0 (an infinite delay) or
  // infinity; 0..1 is unison to an octave up.
  held_detail::kKnob,
  // kCutoff2, kGain2, kSaturation2: as for string A.
  held_detail::kKnob, held_detail::kKnob, held_detail::kKnob,
  // kLFO2Freq, kLFO2Amp: as for string A.
  held_detail::kFree, held_detail::kFree,
  // kLeakage2: as kLeakage1.
  held_detail::kKnob,
  // kFilterTopology: compared with 1/3 and 2/3 only.
  held_detail::kFree,
  // kFilterOrder: 1..30 taps (the filter's capacity); 0..1 gives them all.
  held_detail::kKnob,
  // kResonance: the body's gain; above 1 its poles leave the unit circle.
  held_detail::kKnob,
  // kWarp: the warped filter is only stable for a warp inside -1..1.
  held_detail::kKnob,
  // kLFOWarpFreq: as kLFO1Freq.
  held_detail::kFree,
  // kLFOWarpAmp: beyond 1 the warp slams between its clamps, and the body
  // filter, its coefficients jumping, rings up to the guards.
  held_detail::kKnob,
  // kBodyType1, kBodyType2: the type index is held to the table.
  held_detail::kFree, held_detail::kFree,
  // kFilterAttack, kFilterDecay: times, as kAttack.
  held_detail::kKnob, held_detail::kKnob,
  // kFilterSustain: the body blend outside 0..1 extrapolates the two
  // coefficient sets into an unstable filter.
  held_detail::kKnob,
  // kFilterRelease: a time, as kAttack.
  held_detail::kKnob,
  // kRandomPan: the pan leaves 0..1 and scales the voice up.
  held_detail::kKnob,
  // kVelocity2Volume: the velocity gain 1 - v + velocity grows without end.
  held_detail::kKnob,
  // kVelocity2Brightness: a negative brightness (see kBrightness).
  held_detail::kKnob,
  // kMix: the string blend 1 - v extrapolates beyond either string.
  held_detail::kKnob,
  // kVolume: v^4 grows to infinity; 1 is the loudest the knob gives.
  held_detail::kKnob,
  // kPolyphony: 1..8 voices (the voice slots); 0..1 gives them all.
  held_detail::kKnob,
  // kQuality: compared with 0.5 only.
  held_detail::kFree,
};
// clang-format on

constexpr float holdParam(int index, float v) {
  const ParamHold r = kParamHold[index];
  return !(v >= r.lo) ? r.lo : (v > r.hi ? r.hi : v);
}

inline float heldParam(const SynthEngine& e, int index) {
  return holdParam(index, e.fCurrentParams[index]);
}
