#include "BodyFilter.h"

#include "BodyTables.h"
#include "RandomSource.h"

namespace {
std::unique_ptr<double[]> zeros(int n) { return std::unique_ptr<double[]>(new double[n]()); }
}  // namespace

// A filter needs one coefficient at least.
BodyFilter::BodyFilter(int cap)
    : capacity(cap < 1 ? 1 : cap),
      set1(zeros(capacity)),
      set2(zeros(capacity)),
      stateA(zeros(capacity)),
      stateB(zeros(capacity)),
      coef(zeros(capacity)) {}

void BodyFilter::clearState() {
  for (int i = 0; i < capacity; ++i) stateA[i] = stateB[i] = 0.0;
}

void BodyFilter::reset() {
  clearState();
  lastOut = 0.0;
}

void BodyFilter::loadSet(const double* values, int count, int which) {
  double* dst = which == 1 ? set1.get() : set2.get();
  if (count > capacity) count = capacity;
  for (int i = 0; i < count; ++i) dst[i] = values[i];
}

void BodyFilter::compute(double lambda, double g, double mix) {
  gain = g;
  warpK = 1.0 - lambda * lambda;
  double d = 1.0, s = 0.0, e = -lambda;
  for (int i = 0; i < order; ++i) {
    coef[i] = (set1[i] + (set2[i] - set1[i]) * mix) * g;
    const double p = e - coef[i] * d;
    const double t = coef[i] * e;
    s = s + t;
    d = d - t;
    e = -lambda * p;
  }
  norm = 1.0 / (1.0 - s);
}

void BodyFilter::randomBody(double values[], int seed, int count) {
  RandomSource::seed(static_cast<uint32_t>(seed));
  for (int i = 0; i < count; ++i) {
    const double a = RandomSource::uniformDouble();
    const double b = RandomSource::uniformDouble();
    values[i] = static_cast<double>(0.95f) * a * b;
  }
}

// Stored values are (floor(12p) + 0.5) / 12; anything outside 0..1 (or NaN)
// is held to the nearest valid index.
int BodyFilter::bodyTypeIndex(float stored) {
  const float k = std::floor(12.0f * stored);
  if (!(k >= 0.0f)) return 0;
  if (k >= 12.0f) return 12;
  return static_cast<int>(k);
}

const double* BodyFilter::bodySource(int k, double* scratch, int32_t clockSeed,
                                     int32_t noteSeed) {
  if (k < 0) k = 0;
  if (k <= 8) return kBodyTables[k];
  if (k == 9) return kBodyTables[RandomSource::next() % 9];
  randomBody(scratch, k == 10 ? clockSeed : noteSeed, kBodyTableSize);
  return scratch;
}
