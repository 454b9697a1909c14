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
  double padOut[kPadCells];  // written by padding lanes, never read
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
    Lane lane[kMaxLanes];
    for (int k = 0; k < m; ++k) {
      const int i = member[k];
      BodyFilter& f = *filters[i];
      if (f.counter % static_cast<uint32_t>(static_cast<int>(f.interval)) == 0u) {
        f.compute(lambda[i], f.gain, mix[i]);
      }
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
