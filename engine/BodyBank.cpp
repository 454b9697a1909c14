#include "BodyBank.h"

#include <cmath>
#include <cstdint>

namespace {

// Two doubles; every operation on it is the scalar IEEE operation per lane.
typedef double Pair __attribute__((vector_size(16)));

constexpr int kMaxLanes = 4;   // lanes of one group: two pairs
constexpr int kPadCells = 64;  // orders a padding lane can stand in for

// One filter's view for the interleaved loops.
struct Lane {
  const double* s;  // state of the previous sample
  double* o;        // state written for this sample
  const double* c;  // coefficients in use
  double warpK, lambda, norm, x;
};

// Zeros for padding lanes (read only).
const double kZeros[kPadCells] = {};

inline Pair gather(const double* a, const double* b, int j) { return Pair{a[j], b[j]}; }

// Both loops of BodyFilter::process for four lanes of order n, as two pairs
// kept in registers; y[i] is the filter output of lane i before the guard.
void runLanes(const Lane* lane, int n, double* y) {
  const Lane& l0 = lane[0];
  const Lane& l1 = lane[1];
  const Lane& l2 = lane[2];
  const Lane& l3 = lane[3];
  const Pair wk0 = {l0.warpK, l1.warpK}, wk1 = {l2.warpK, l3.warpK};
  const Pair la0 = {l0.lambda, l1.lambda}, la1 = {l2.lambda, l3.lambda};
  const Pair zero = {0.0, 0.0};
  // Feedback sum through the warped delay chain.
  Pair S0 = zero, T0 = zero, Z0 = zero, Y0 = zero, P0 = gather(l0.c, l1.c, 0);
  Pair S1 = zero, T1 = zero, Z1 = zero, Y1 = zero, P1 = gather(l2.c, l3.c, 0);
  for (int j = 1; j < n; ++j) {
    const Pair s0 = gather(l0.s, l1.s, j), c0 = gather(l0.c, l1.c, j);
    const Pair s1 = gather(l2.s, l3.s, j), c1 = gather(l2.c, l3.c, j);
    const Pair V0 = wk0 * s0 + la0 * (P0 * Z0 - Y0);
    const Pair V1 = wk1 * s1 + la1 * (P1 * Z1 - Y1);
    const Pair cv0 = c0 * V0, cv1 = c1 * V1;
    S0 = S0 + cv0;
    S1 = S1 + cv1;
    Z0 = T0;
    Z1 = T1;
    T0 = T0 - cv0;
    T1 = T1 - cv1;
    Y0 = V0;
    Y1 = V1;
    P0 = c0;
    P1 = c1;
  }
  const Pair out0 = Pair{l0.norm, l1.norm} * (Pair{l0.x, l1.x} + S0);
  const Pair out1 = Pair{l2.norm, l3.norm} * (Pair{l2.x, l3.x} + S1);
  // State update into the other vector.
  Pair A0 = out0, Q0 = out0, C0 = gather(l0.c, l1.c, 0), I0 = zero;
  Pair A1 = out1, Q1 = out1, C1 = gather(l2.c, l3.c, 0), I1 = zero;
  for (int j = 1; j < n; ++j) {
    const Pair s0 = gather(l0.s, l1.s, j), s1 = gather(l2.s, l3.s, j);
    const Pair q0 = I0 - la0 * Q0;
    const Pair q1 = I1 - la1 * Q1;
    const Pair r0 = q0 + la0 * s0;
    const Pair r1 = q1 + la1 * s1;
    const Pair n0 = r0 - A0 * C0;
    const Pair n1 = r1 - A1 * C1;
    l0.o[j] = n0[0];
    l1.o[j] = n0[1];
    l2.o[j] = n1[0];
    l3.o[j] = n1[1];
    A0 = A0 - q0 * C0;
    A1 = A1 - q1 * C1;
    Q0 = n0;
    Q1 = n1;
    C0 = gather(l0.c, l1.c, j);
    C1 = gather(l2.c, l3.c, j);
    I0 = s0;
    I1 = s1;
  }
  y[0] = out0[0];
  y[1] = out0[1];
  y[2] = out1[0];
  y[3] = out1[1];
}

// BodyFilter::compute for four lanes of order n, as two pairs: lane k
// blends set1[k] and set2[k] into coef[k] and yields its warpK and norm.
struct ComputeLane {
  const double* set1;
  const double* set2;
  double* coef;
  double lambda, gain, mix;
};

void computeLanes(const ComputeLane* lane, int n, double* warpK, double* norm) {
  const ComputeLane& l0 = lane[0];
  const ComputeLane& l1 = lane[1];
  const ComputeLane& l2 = lane[2];
  const ComputeLane& l3 = lane[3];
  const Pair la0 = {l0.lambda, l1.lambda}, la1 = {l2.lambda, l3.lambda};
  const Pair g0 = {l0.gain, l1.gain}, g1 = {l2.gain, l3.gain};
  const Pair m0 = {l0.mix, l1.mix}, m1 = {l2.mix, l3.mix};
  const Pair one = {1.0, 1.0};
  const Pair wk0 = one - la0 * la0, wk1 = one - la1 * la1;
  Pair d0 = one, s0 = {0.0, 0.0}, e0 = -la0;
  Pair d1 = one, s1 = {0.0, 0.0}, e1 = -la1;
  for (int i = 0; i < n; ++i) {
    const Pair a0 = gather(l0.set1, l1.set1, i), b0 = gather(l0.set2, l1.set2, i);
    const Pair a1 = gather(l2.set1, l3.set1, i), b1 = gather(l2.set2, l3.set2, i);
    const Pair c0 = (a0 + (b0 - a0) * m0) * g0;
    const Pair c1 = (a1 + (b1 - a1) * m1) * g1;
    l0.coef[i] = c0[0];
    l1.coef[i] = c0[1];
    l2.coef[i] = c1[0];
    l3.coef[i] = c1[1];
    const Pair p0 = e0 - c0 * d0, p1 = e1 - c1 * d1;
    const Pair t0 = c0 * e0, t1 = c1 * e1;
    s0 = s0 + t0;
    s1 = s1 + t1;
    d0 = d0 - t0;
    d1 = d1 - t1;
    e0 = -la0 * p0;
    e1 = -la1 * p1;
  }
  const Pair n0 = one / (one - s0), n1 = one / (one - s1);
  warpK[0] = wk0[0];
  warpK[1] = wk0[1];
  warpK[2] = wk1[0];
  warpK[3] = wk1[1];
  norm[0] = n0[0];
  norm[1] = n0[1];
  norm[2] = n1[0];
  norm[3] = n1[1];
}

// What BodyFilter::process does after its loops: the guard, the state swap
// and the bookkeeping.
double finish(BodyFilter& f, double y) {
  if (!(std::fabs(y) <= BodyFilter::kOutputLimit)) {  // also true for NaN
    for (int i = 0; i < f.capacity; ++i) f.stateA[i] = f.stateB[i] = 0.0;
    y = 0.0;
    ++f.guardTrips;
  }
  f.useB = !f.useB;
  f.lastOut = y;
  ++f.counter;
  return y;
}

}  // namespace

void processBodies(BodyFilter* const* filters, const double* x, const double* lambda,
                   const double* mix, double* y, int count) {
  double padOut[kPadCells], padCoef[kPadCells];  // written by padding lanes, never read
  const Lane pad{kZeros, padOut, kZeros, 0.0, 0.0, 0.0, 0.0};
  uint32_t done = 0;
  for (int first = 0; first < count; ++first) {
    if (done & (1u << first)) continue;
    const int n = filters[first]->order;
    if (n > kPadCells || count > 32) {
      done |= 1u << first;
      y[first] = filters[first]->process(x[first], lambda[first], mix[first]);
      continue;
    }
    // Up to four filters of this order, from here on.
    int member[kMaxLanes];
    int m = 0;
    for (int i = first; i < count && m < kMaxLanes; ++i) {
      if (!(done & (1u << i)) && filters[i]->order == n) {
        member[m++] = i;
        done |= 1u << i;
      }
    }
    // Coefficients first, as process does: together for the filters due
    // (every one in high quality), alone when only one is.
    int due[kMaxLanes];
    int dueCount = 0;
    for (int k = 0; k < m; ++k) {
      const BodyFilter& f = *filters[member[k]];
      if (f.counter % static_cast<uint32_t>(static_cast<int>(f.interval)) == 0u) due[dueCount++] = member[k];
    }
    if (dueCount == 1) {
      BodyFilter& f = *filters[due[0]];
      f.compute(lambda[due[0]], f.gain, mix[due[0]]);
    } else if (dueCount > 1) {
      ComputeLane cl[kMaxLanes];
      for (int k = 0; k < kMaxLanes; ++k) {
        if (k < dueCount) {
          BodyFilter& f = *filters[due[k]];
          cl[k] = ComputeLane{f.set1.get(), f.set2.get(), f.coef.get(), lambda[due[k]], f.gain, mix[due[k]]};
        } else {
          cl[k] = ComputeLane{kZeros, kZeros, padCoef, 0.0, 0.0, 0.0};
        }
      }
      double warpK[kMaxLanes], norm[kMaxLanes];
      computeLanes(cl, n, warpK, norm);
      for (int k = 0; k < dueCount; ++k) {
        BodyFilter& f = *filters[due[k]];
        f.warpK = warpK[k];
        f.norm = norm[k];
      }
    }
    Lane lane[kMaxLanes];
    for (int k = 0; k < m; ++k) {
      const int i = member[k];
      BodyFilter& f = *filters[i];
      double* a = f.stateA.get();
      double* b = f.stateB.get();
      lane[k] = Lane{f.useB ? b : a, f.useB ? a : b, f.coef.get(), f.warpK, lambda[i], f.norm, x[i]};
    }
    for (int k = m; k < kMaxLanes; ++k) lane[k] = pad;
    double out[kMaxLanes];
    runLanes(lane, n, out);
    for (int k = 0; k < m; ++k) y[member[k]] = finish(*filters[member[k]], out[k]);
  }
}
