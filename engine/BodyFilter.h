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

#include "Relaxed.h"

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
    if (counter % static_cast<uint32_t>(static_cast<int>(interval)) == 0u)
      compute(lambda, gain, mix);
    const int N = order;
    const double* s = useB ? stateB.get() : stateA.get();
    double* o = useB ? stateA.get() : stateB.get();

    // Feedback sum through the warped delay chain.
    double S = 0.0, P = coef[0], T = 0.0, Z = 0.0, Y = 0.0;
    for (int j = 1; j < N; ++j) {
      const double V = warpK * s[j] + lambda * (P * Z - Y);
      S = S + coef[j] * V;
      Z = T;
      T = T - coef[j] * V;
      Y = V;
      P = coef[j];
    }
    double y = norm * (x + S);

    // State update into the other vector.
    double A = y, Qp = y, c = coef[0], I = 0.0;
    for (int j = 1; j < N; ++j) {
      const double Q = I - lambda * Qp;
      const double R = Q + lambda * s[j];
      const double n = R - A * c;
      o[j] = n;
      A = A - Q * c;
      Qp = n;
      c = coef[j];
      I = s[j];
    }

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
  void clearState();
};
