// SPDX-License-Identifier: GPL-3.0-or-later
// BodyFilter: the body resonator, a frequency-warped all-pole filter of
// order 1..capacity whose coefficients blend two sets, in double precision.
//   BodyFilter(int capacity)            all arrays zero, gain 1, interval 8
//   setOrder(int), setGain(double)      store (order kept in 1..capacity)
//   setUpdateInterval(int)              recompute coefficients every n samples
//                                       (n >= 1; parameter thread, Relaxed)
//   reset()                             zero both state vectors and lastOutput
//   loadSet(values, count, which)       copy into set1 (which 1) or set2 (which 0)
//   compute(lambda, gain, mix)          blend, scale, derive warpK and norm
//   process(x, lambda, mix) -> double   one sample through the filter
//   processBatch(filters, x, lambda, mix, y, count, path)
//                                       static: process for several filters
//                                       at once, the same bits on every path
//   finishRowStep(y, tripped&), dueByMask(), dueNext()
//                                       for the engine's body rows: the end of
//                                       process after a step run elsewhere, and
//                                       due() without a division
//   lastOutput() -> double
//   randomBody(values, seed, count)     static: fill values with a random body
//   bodyTypeIndex(float stored)         static: body-type index 0..12 of a
//                                       stored body-type parameter value
//   bodySource(k, scratch, clockSeed, noteSeed)
//                                       static: the coefficients of body type k:
//                                       a fixed table, or a random body written
//                                       into the caller's scratch table of
//                                       kBodyTableSize values
// Audio thread, except setUpdateInterval.
//
// Guard: an output that is not finite or whose magnitude exceeds kOutputLimit
// (a normaliser at 1 / 0, or an unstable blend) clears both state vectors
// and yields 0, so the voice recovers; every bounded output is unchanged.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include "BodyKernels.h"
#include "Relaxed.h"
#include "SimdPath.h"

class BodyFilter final {
 public:
  static constexpr double kOutputLimit = 1e6;

  explicit BodyFilter(int capacity);
  virtual ~BodyFilter() = default;
  BodyFilter(const BodyFilter&) = delete;
  BodyFilter& operator=(const BodyFilter&) = delete;

  void setOrder(int n) { order = n < 1 ? 1 : (n > capacity ? capacity : n); }
  void setGain(double g) { gain = g; }
  void setUpdateInterval(int n) { interval = n < 1 ? 1 : n; }
  void reset();
  void loadSet(const double* values, int count, int which);
  void compute(double lambda, double gain, double mix);
  double lastOutput() const { return lastOut; }

  static void randomBody(double values[], int seed, int count);
  static int bodyTypeIndex(float stored);
  static const double* bodySource(int k, double* scratch, int32_t clockSeed, int32_t noteSeed);

  double process(double x, double lambda, double mix) {
    if (due()) compute(lambda, gain, mix);
    const OneLane lane{useB ? stateB.get() : stateA.get(), useB ? stateA.get() : stateB.get(),
                       coef.get()};
    return finish(bodykernels::sampleStep(lane, order, warpK, lambda, norm, x));
  }

  // processBatch: y[i] = filters[i]->process(x[i], lambda[i], mix[i]) for
  // every i < count, bit for bit; the filters must be distinct. Filters of
  // the same order run four at a time, so their serial chains overlap.
  // On the vector paths groups hold up to eight filters (SimdPath.h).
  static void processBatch(BodyFilter* const* filters, const double* x, const double* lambda,
                           const double* mix, double* y, int count,
                           SimdPath path = SimdPath::kScalar);

  // The end of a step the engine ran in BodyRows (BodyLanes.h): the guard,
  // the state swap and the bookkeeping of process, on this filter's output
  // y before the guard. Returns the output; `tripped` tells whether the
  // guard cleared the state (the caller clears its row copy too).
  double finishRowStep(double y, bool& tripped) {
    const uint32_t before = guardTrips;
    y = finish(y);
    tripped = guardTrips != before;
    return y;
  }
  // due() without a division for the intervals in use (powers of two);
  // dueNext: whether the next sample will be due (the sample after this one's
  // finishRowStep).
  bool dueByMask() const { return dueAt(counter); }
  bool dueNext() const { return dueAt(counter + 1u); }

  // Plain state.
  bool useB = false;
  Relaxed<int> interval{8};
  int capacity;
  int order = 1;
  std::unique_ptr<double[]> set1, set2, stateA, stateB, coef;
  double gain = 1.0;
  double lastOut = 0.0;
  uint32_t counter = 0;  // samples processed; never reset
  double warpK = 0.0;
  double norm = 0.0;
  uint32_t guardTrips = 0;  // times the guard has cleared the state

 private:
  // The arithmetic below is written once over a lane type V: double for one
  // filter, Quad for four (two pairs of doubles). Every operation on a Quad
  // is the scalar IEEE operation in each lane, so both give the same bits.
  typedef double Pair __attribute__((vector_size(16)));
  struct Quad {
    Pair lo, hi;
    Quad(double v) : lo{v, v}, hi{v, v} {}
    Quad(Pair l, Pair h) : lo(l), hi(h) {}
    friend Quad operator+(Quad a, Quad b) { return {a.lo + b.lo, a.hi + b.hi}; }
    friend Quad operator-(Quad a, Quad b) { return {a.lo - b.lo, a.hi - b.hi}; }
    friend Quad operator*(Quad a, Quad b) { return {a.lo * b.lo, a.hi * b.hi}; }
    friend Quad operator/(Quad a, Quad b) { return {a.lo / b.lo, a.hi / b.hi}; }
    friend Quad operator-(Quad a) { return {-a.lo, -a.hi}; }
  };

  // Where a step reads and writes: s the state of the previous sample, o the
  // state written for this one, c the coefficients (sampleStep); a, b the two
  // sets and c the blend written (coefficientStep).
  struct OneLane {
    using V = double;
    const double* s;
    double* o;
    const double* c;
    V loadS(int j) const { return s[j]; }
    V loadC(int j) const { return c[j]; }
    void storeO(int j, V v) const { o[j] = v; }
  };
  struct OneSetLane {
    using V = double;
    const double* a;
    const double* b;
    double* c;
    V loadA(int j) const { return a[j]; }
    V loadB(int j) const { return b[j]; }
    void storeC(int j, V v) const { c[j] = v; }
  };
  struct FourLanes {
    using V = Quad;
    const double* s[4];
    double* o[4];
    const double* c[4];
    V loadS(int j) const { return gather(s, j); }
    V loadC(int j) const { return gather(c, j); }
    void storeO(int j, V v) const { scatter(o, j, v); }
  };
  struct FourSetLanes {
    using V = Quad;
    const double* a[4];
    const double* b[4];
    double* c[4];
    V loadA(int j) const { return gather(a, j); }
    V loadB(int j) const { return gather(b, j); }
    void storeC(int j, V v) const { scatter(c, j, v); }
  };
  static Quad gather(const double* const* p, int j) {
    return {Pair{p[0][j], p[1][j]}, Pair{p[2][j], p[3][j]}};
  }
  static void scatter(double* const* p, int j, Quad v) {
    p[0][j] = v.lo[0];
    p[1][j] = v.lo[1];
    p[2][j] = v.hi[0];
    p[3][j] = v.hi[1];
  }

  bool due() const { return counter % static_cast<uint32_t>(static_cast<int>(interval)) == 0u; }
  bool dueAt(uint32_t count) const {
    const uint32_t n = static_cast<uint32_t>(static_cast<int>(interval));
    return (n & (n - 1u)) == 0u ? (count & (n - 1u)) == 0u : count % n == 0u;
  }

  // After the step: the guard, the state swap and the bookkeeping.
  double finish(double y) {
    if (!(std::fabs(y) <= kOutputLimit)) {  // also true for NaN
      clearState();
      y = 0.0;
      ++guardTrips;
    }
    useB = !useB;
    lastOut = y;
    ++counter;  // wraps modulo 2^32; the intervals in use divide 2^32
    return y;
  }

  static void computeGroup(BodyFilter* const* group, const double* lambda, const double* mix,
                           int count);
  static void processGroup(BodyFilter* const* group, const double* x, const double* lambda,
                           double* y, int count);
  static bool sameOrder(BodyFilter* const* filters, int count);
  static void computeLanes(BodyFilter* const* group, const double* lambda, const double* mix,
                           int count, const BodyKernelSet& kernels);
  static void processLanes(BodyFilter* const* group, const double* x, const double* lambda,
                           double* y, int count, const BodyKernelSet& kernels);

  void clearState();
};
