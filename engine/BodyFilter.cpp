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
  const OneSetLane lane{set1.get(), set2.get(), coef.get()};
  coefficientStep(lane, order, lambda, g, mix, warpK, norm);
}

namespace {
constexpr int kGroupLanes = 4;  // lanes of one batch step: two pairs
constexpr int kPadCells = 64;   // orders a padding lane can stand in for
const double kZeros[kPadCells] = {};  // read by padding lanes
}  // namespace

// New coefficients for 2..4 filters of one order at once; padding lanes
// blend zeros into a scratch table.
void BodyFilter::computeGroup(BodyFilter* const* group, const double* lambda, const double* mix,
                              int count) {
  double padCoef[kPadCells];  // written by padding lanes, never read
  FourSetLanes lanes;
  double la[kGroupLanes], g[kGroupLanes], m[kGroupLanes];
  for (int k = 0; k < kGroupLanes; ++k) {
    BodyFilter* f = k < count ? group[k] : nullptr;
    lanes.a[k] = f ? f->set1.get() : kZeros;
    lanes.b[k] = f ? f->set2.get() : kZeros;
    lanes.c[k] = f ? f->coef.get() : padCoef;
    la[k] = f ? lambda[k] : 0.0;
    g[k] = f ? f->gain : 0.0;
    m[k] = f ? mix[k] : 0.0;
  }
  Quad wk = 0.0, nm = 0.0;
  coefficientStep(lanes, group[0]->order, Quad{Pair{la[0], la[1]}, Pair{la[2], la[3]}},
                  Quad{Pair{g[0], g[1]}, Pair{g[2], g[3]}}, Quad{Pair{m[0], m[1]}, Pair{m[2], m[3]}},
                  wk, nm);
  const double warpKs[kGroupLanes] = {wk.lo[0], wk.lo[1], wk.hi[0], wk.hi[1]};
  const double norms[kGroupLanes] = {nm.lo[0], nm.lo[1], nm.hi[0], nm.hi[1]};
  for (int k = 0; k < count; ++k) {
    group[k]->warpK = warpKs[k];
    group[k]->norm = norms[k];
  }
}

// One sample through 1..4 filters of one order at once (coefficients already
// current); padding lanes run zeros into a scratch table.
void BodyFilter::processGroup(BodyFilter* const* group, const double* x, const double* lambda,
                              double* y, int count) {
  double padOut[kPadCells];  // written by padding lanes, never read
  FourLanes lanes;
  double wk[kGroupLanes], la[kGroupLanes], nm[kGroupLanes], in[kGroupLanes];
  for (int k = 0; k < kGroupLanes; ++k) {
    BodyFilter* f = k < count ? group[k] : nullptr;
    lanes.s[k] = f ? (f->useB ? f->stateB.get() : f->stateA.get()) : kZeros;
    lanes.o[k] = f ? (f->useB ? f->stateA.get() : f->stateB.get()) : padOut;
    lanes.c[k] = f ? f->coef.get() : kZeros;
    wk[k] = f ? f->warpK : 0.0;
    la[k] = f ? lambda[k] : 0.0;
    nm[k] = f ? f->norm : 0.0;
    in[k] = f ? x[k] : 0.0;
  }
  const Quad out = sampleStep(lanes, group[0]->order, Quad{Pair{wk[0], wk[1]}, Pair{wk[2], wk[3]}},
                              Quad{Pair{la[0], la[1]}, Pair{la[2], la[3]}},
                              Quad{Pair{nm[0], nm[1]}, Pair{nm[2], nm[3]}},
                              Quad{Pair{in[0], in[1]}, Pair{in[2], in[3]}});
  const double outs[kGroupLanes] = {out.lo[0], out.lo[1], out.hi[0], out.hi[1]};
  for (int k = 0; k < count; ++k) y[k] = group[k]->finish(outs[k]);
}

// Audio thread. Groups the filters by order, up to four to a group, in the
// order they come; each group first brings its due coefficients up to date
// (together when more than one is due, as in high quality), then runs one
// sample. Filters of an order above kPadCells, or calls of more than 32
// filters, take process one by one.
void BodyFilter::processBatch(BodyFilter* const* filters, const double* x, const double* lambda,
                              const double* mix, double* y, int count) {
  if (count > 32) {  // more than the bit set below can track
    for (int i = 0; i < count; ++i) y[i] = filters[i]->process(x[i], lambda[i], mix[i]);
    return;
  }
  uint32_t done = 0;
  for (int first = 0; first < count; ++first) {
    if (done & (1u << first)) continue;
    const int n = filters[first]->order;
    if (n > kPadCells) {
      y[first] = filters[first]->process(x[first], lambda[first], mix[first]);
      continue;
    }
    int member[kGroupLanes];
    int m = 0;
    for (int i = first; i < count && m < kGroupLanes; ++i) {
      if (!(done & (1u << i)) && filters[i]->order == n) {
        member[m++] = i;
        done |= 1u << i;
      }
    }
    BodyFilter* group[kGroupLanes];
    double gx[kGroupLanes], gl[kGroupLanes], gy[kGroupLanes];
    BodyFilter* dueGroup[kGroupLanes];
    double dl[kGroupLanes], dm[kGroupLanes];
    int dueCount = 0;
    for (int k = 0; k < m; ++k) {
      const int i = member[k];
      group[k] = filters[i];
      gx[k] = x[i];
      gl[k] = lambda[i];
      if (group[k]->due()) {
        dueGroup[dueCount] = group[k];
        dl[dueCount] = lambda[i];
        dm[dueCount] = mix[i];
        ++dueCount;
      }
    }
    if (dueCount == 1)
      dueGroup[0]->compute(dl[0], dueGroup[0]->gain, dm[0]);
    else if (dueCount > 1)
      computeGroup(dueGroup, dl, dm, dueCount);
    processGroup(group, gx, gl, gy, m);
    for (int k = 0; k < m; ++k) y[member[k]] = gy[k];
  }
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
