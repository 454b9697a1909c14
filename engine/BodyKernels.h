// SPDX-License-Identifier: GPL-3.0-or-later
// BodyKernels: the body filter's arithmetic, written once over a lane type.
// L::V is double for one filter or a vector type whose every operation is the
// scalar IEEE operation in each lane, so every lane count gives the same bits.
// Templates only: a unit compiled for another instruction set instantiates
// them with lane types of its own (internal linkage), never shares code.
//   sampleStep(l, n, warpK, lambda, norm, x) -> y   one sample of order n;
//       reads the old state (l.loadS) and coefficients (l.loadC), writes
//       the new state (l.storeO); y before the output guard
//   coefficientStep(l, n, lambda, g, mix, warpK&, norm&)
//       blends the sets (l.loadA, l.loadB) by mix, scales by g, writes the
//       coefficients (l.storeC) and derives warpK and the normaliser
//   runSampleStep<Vec>(d), runCoefficientStep<Vec>(d)
//       the two steps over the lanes of a BodyStepLanes / BodySetLanes, for
//       a vector type Vec of doubles with static gather(p, j) and load(p),
//       and members scatter(p, j) and store(p)
//   Doubled<Half>: two four-lane vectors side by side as one of eight
//   feedbackSum, stateUpdate: the two loops of sampleStep; fusedStep: the
//       second loop of one sample with the first of the next (pipelined)
//   Widths<Four, Eight>: the four steps, on Four for up to four lanes and
//       on Eight above; each lane unit's entry points call these
#pragma once

#include <cstdint>

#include "BodyLanes.h"

namespace bodykernels {

// One tap of each loop of a sample step, written once for the plain loops
// and the fused one. SumTaps: the feedback sum through the warped delay
// chain, from the old state s of each tap. UpdateTaps: the new state m of
// each tap from the output y and the old state.
template <class V>
struct SumTaps {
  V S = 0.0, P, T = 0.0, Z = 0.0, Y = 0.0;
  explicit SumTaps(V c0) : P(c0) {}
  void tap(V c, V s, V warpK, V lambda) {
    const V v = warpK * s + lambda * (P * Z - Y);
    const V cv = c * v;
    S = S + cv;
    Z = T;
    T = T - cv;
    Y = v;
    P = c;
  }
};

template <class V>
struct UpdateTaps {
  V A, Qp, c, I = 0.0;
  UpdateTaps(V y, V c0) : A(y), Qp(y), c(c0) {}
  // Tap j of old state s and coefficient cj; returns the new state.
  V tap(V s, V cj, V lambda) {
    const V Q = I - lambda * Qp;
    const V R = Q + lambda * s;
    const V m = R - A * c;
    A = A - Q * c;
    Qp = m;
    c = cj;
    I = s;
    return m;
  }
};

// The feedback sum of a sample (the first loop of a sample step): reads
// the old state and the coefficients.
template <class L>
typename L::V feedbackSum(const L& l, int n, typename L::V warpK, typename L::V lambda) {
  SumTaps<typename L::V> f(l.loadC(0));
  for (int j = 1; j < n; ++j) f.tap(l.loadC(j), l.loadS(j), warpK, lambda);
  return f.S;
}

// The state update from the output y (the second loop): writes the new
// state into the other vector.
template <class L>
void stateUpdate(const L& l, int n, typename L::V lambda, typename L::V y) {
  UpdateTaps<typename L::V> u(y, l.loadC(0));
  for (int j = 1; j < n; ++j) l.storeO(j, u.tap(l.loadS(j), l.loadC(j), lambda));
}

// One sample of order n: the filter output before the guard; writes the
// new state.
template <class L>
typename L::V sampleStep(const L& l, int n, typename L::V warpK, typename L::V lambda,
                         typename L::V norm, typename L::V x) {
  const typename L::V y = norm * (x + feedbackSum(l, n, warpK, lambda));
  stateUpdate(l, n, lambda, y);
  return y;
}

// The pipelined step: this sample's output from its feedback sum S, then
// its state update with the next sample's feedback sum (with lambda2, and
// this sample's coefficients and warpK: none falls due in between) in the
// same loop, each tap of the sum right after the state element it reads is
// written. The two chains overlap; each lane's operations and their order
// are those of stateUpdate, then feedbackSum, so the bits are too. Only for
// lanes whose every new state element is stored (the sum reads m, not the
// stored row).
template <class L>
typename L::V fusedStep(const L& l, int n, typename L::V lambda, typename L::V norm,
                        typename L::V x, typename L::V S, typename L::V warpK,
                        typename L::V lambda2, typename L::V& S2) {
  using V = typename L::V;
  const V y = norm * (x + S);
  const V c0 = l.loadC(0);
  UpdateTaps<V> u(y, c0);
  SumTaps<V> f(c0);
  for (int j = 1; j < n; ++j) {
    const V c = l.loadC(j);
    const V m = u.tap(l.loadS(j), c, lambda);
    l.storeO(j, m);
    f.tap(c, m, warpK, lambda2);
  }
  S2 = f.S;
  return y;
}

// The coefficients of order n: blend the sets by mix, scale by gain, and
// derive warpK and the normaliser.
template <class L>
void coefficientStep(const L& l, int n, typename L::V lambda, typename L::V g,
                     typename L::V mix, typename L::V& warpK, typename L::V& norm) {
  using V = typename L::V;
  const V one = 1.0;
  warpK = one - lambda * lambda;
  V d = one, s = 0.0, e = -lambda;
  for (int i = 0; i < n; ++i) {
    const V a = l.loadA(i);
    const V c = (a + (l.loadB(i) - a) * mix) * g;
    l.storeC(i, c);
    const V p = e - c * d;
    const V t = c * e;
    s = s + t;
    d = d - t;
    e = -lambda * p;
  }
  norm = one / (one - s);
}

template <class Vec>
struct StepLanesOf {
  using V = Vec;
  const BodyStepLanes& d;
  V loadS(int j) const { return V::gather(d.s, j); }
  V loadC(int j) const { return V::gather(d.c, j); }
  void storeO(int j, V v) const { v.scatter(d.o, j); }
};

template <class Vec>
struct SetLanesOf {
  using V = Vec;
  const BodySetLanes& d;
  V loadA(int j) const { return V::gather(d.a, j); }
  V loadB(int j) const { return V::gather(d.b, j); }
  void storeC(int j, V v) const { v.scatter(d.c, j); }
};

template <class Vec>
void runSampleStep(BodyStepLanes& d) {
  const StepLanesOf<Vec> l{d};
  const Vec y = sampleStep(l, d.order, Vec::load(d.warpK), Vec::load(d.lambda),
                           Vec::load(d.norm), Vec::load(d.x));
  y.store(d.y);
}

template <class Vec>
void runCoefficientStep(BodySetLanes& d) {
  const SetLanesOf<Vec> l{d};
  Vec warpK = 0.0, norm = 0.0;
  coefficientStep(l, d.order, Vec::load(d.lambda), Vec::load(d.gain), Vec::load(d.mix), warpK,
                  norm);
  warpK.store(d.warpK);
  norm.store(d.norm);
}

// Row lanes (BodyRows) for a Vec of four or eight doubles (the first lanes
// of each row) that also has Vec::Mask, static mask(bits) and static
// blendStore(p, mask, v), which stores v into the masked lanes of p only.
template <class Vec, bool kAll>
struct RowStepLanes {
  using V = Vec;
  BodyRows& r;
  typename Vec::Mask m;
  V loadS(int j) const { return V::load(r.state[j]); }
  V loadC(int j) const { return V::load(r.coef[j]); }
  void storeO(int j, V v) const {  // in place; every lane when kAll
    if (kAll)
      v.store(r.state[j]);
    else
      V::blendStore(r.state[j], m, v);
  }
};

template <class Vec>
struct RowSetLanes {
  using V = Vec;
  const BodyRowSets& d;
  BodyRows& r;
  typename Vec::Mask m;
  V loadA(int j) const { return V::load(r.set1[j]); }
  V loadB(int j) const { return V::load(r.set2[j]); }
  void storeC(int j, V v) const { V::blendStore(r.coef[j], m, v); }
};

// In place is exact: each step reads state element j before it writes it
// and never reads it again. With d.fromFeedback the sample's feedback sum
// was computed one sample early (r.feedback); with d.ahead the step also
// computes the next sample's into r.feedback (fusedStep).
template <class Vec, bool kAll>
void runRowStepOf(BodyRows& r, BodyRowStep& d) {
  const RowStepLanes<Vec, kAll> l{r, Vec::mask(d.active)};
  const Vec lambda = Vec::load(d.lambda), warpK = Vec::load(r.warpK);
  const Vec S = d.fromFeedback ? Vec::load(r.feedback) : feedbackSum(l, d.order, warpK, lambda);
  const Vec norm = Vec::load(r.norm), x = Vec::load(d.x);
  Vec y;
  if (d.ahead) {
    Vec S2;
    y = fusedStep(l, d.order, lambda, norm, x, S, warpK, Vec::load(d.lambda2), S2);
    S2.store(r.feedback);
  } else {
    y = norm * (x + S);
    stateUpdate(l, d.order, lambda, y);
  }
  y.store(d.y);
}

// All lanes active (the usual case of a full pool) need no blend.
template <class Vec>
void runRowStep(BodyRows& r, BodyRowStep& d) {
  if (d.active == (1u << d.lanes) - 1u)
    runRowStepOf<Vec, true>(r, d);
  else
    runRowStepOf<Vec, false>(r, d);
}

template <class Vec>
void runRowCoefficients(BodyRows& r, const BodyRowSets& d) {
  const RowSetLanes<Vec> l{d, r, Vec::mask(d.due)};
  Vec warpK = 0.0, norm = 0.0;
  coefficientStep(l, d.order, Vec::load(d.lambda), Vec::load(d.gain), Vec::load(d.mix), warpK,
                  norm);
  Vec::blendStore(r.warpK, l.m, warpK);
  Vec::blendStore(r.norm, l.m, norm);
}

// Eight lanes as two vectors of four (Half: lanes 0-3, then 4-7).
template <class Half>
struct Doubled {
  struct Mask {
    typename Half::Mask lo, hi;
  };
  Half lo, hi;
  static Mask mask(uint32_t bits) { return {Half::mask(bits), Half::mask(bits >> 4)}; }
  static void blendStore(double* p, const Mask& m, Doubled v) {
    Half::blendStore(p, m.lo, v.lo);
    Half::blendStore(p + 4, m.hi, v.hi);
  }
  Doubled() = default;
  Doubled(Half x, Half y) : lo(x), hi(y) {}
  Doubled(double x) : lo(x), hi(x) {}
  static Doubled gather(const double* const* p, int j) {
    return {Half::gather(p, j), Half::gather(p + 4, j)};
  }
  static Doubled load(const double* p) { return {Half::load(p), Half::load(p + 4)}; }
  void store(double* p) const {
    lo.store(p);
    hi.store(p + 4);
  }
  void scatter(double* const* p, int j) const {
    lo.scatter(p, j);
    hi.scatter(p + 4, j);
  }
  friend Doubled operator+(Doubled x, Doubled y) { return {x.lo + y.lo, x.hi + y.hi}; }
  friend Doubled operator-(Doubled x, Doubled y) { return {x.lo - y.lo, x.hi - y.hi}; }
  friend Doubled operator*(Doubled x, Doubled y) { return {x.lo * y.lo, x.hi * y.hi}; }
  friend Doubled operator/(Doubled x, Doubled y) { return {x.lo / y.lo, x.hi / y.hi}; }
  friend Doubled operator-(Doubled x) { return {-x.lo, -x.hi}; }
};

// The four steps on the narrower vector when four lanes are enough.
template <class Four, class Eight>
struct Widths {
  static void sampleStep(BodyStepLanes& d) {
    if (d.lanes > 4)
      runSampleStep<Eight>(d);
    else
      runSampleStep<Four>(d);
  }
  static void coefficientStep(BodySetLanes& d) {
    if (d.lanes > 4)
      runCoefficientStep<Eight>(d);
    else
      runCoefficientStep<Four>(d);
  }
  static void rowStep(BodyRows& r, BodyRowStep& d) {
    if (d.lanes > 4)
      runRowStep<Eight>(r, d);
    else
      runRowStep<Four>(r, d);
  }
  static void rowCoefficients(BodyRows& r, const BodyRowSets& d) {
    if (d.lanes > 4)
      runRowCoefficients<Eight>(r, d);
    else
      runRowCoefficients<Four>(r, d);
  }
};

}  // namespace bodykernels
