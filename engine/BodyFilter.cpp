// SPDX-License-Identifier: GPL-3.0-or-later
#include "BodyFilter.h"

#include "BodyLanes.h"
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
  bodykernels::coefficientStep(lane, order, lambda, g, mix, warpK, norm);
}

namespace {
constexpr int kGroupLanes = 4;  // lanes of one scalar-path batch step: two pairs
constexpr int kMaxLanes = 8;    // lanes of one vector-path batch step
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
  bodykernels::coefficientStep(lanes, group[0]->order, Quad{Pair{la[0], la[1]}, Pair{la[2], la[3]}},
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
  const Quad out = bodykernels::sampleStep(lanes, group[0]->order, Quad{Pair{wk[0], wk[1]}, Pair{wk[2], wk[3]}},
                              Quad{Pair{la[0], la[1]}, Pair{la[2], la[3]}},
                              Quad{Pair{nm[0], nm[1]}, Pair{nm[2], nm[3]}},
                              Quad{Pair{in[0], in[1]}, Pair{in[2], in[3]}});
  const double outs[kGroupLanes] = {out.lo[0], out.lo[1], out.hi[0], out.hi[1]};
  for (int k = 0; k < count; ++k) y[k] = group[k]->finish(outs[k]);
}

// Whether the first count filters share one order a padding lane can take.
bool BodyFilter::sameOrder(BodyFilter* const* filters, int count) {
  const int n = filters[0]->order;
  if (n > kPadCells) return false;
  for (int i = 1; i < count; ++i)
    if (filters[i]->order != n) return false;
  return true;
}

// Audio thread. Groups the filters by order, up to four to a group on the
// scalar path and up to eight on the vector paths, in the order they come;
// each group first brings its due coefficients up to date (together when
// more than one is due, as in high quality), then runs one sample. Filters
// of an order above kPadCells, or calls of more than 32 filters, take
// process one by one.
void BodyFilter::processBatch(BodyFilter* const* filters, const double* x, const double* lambda,
                              const double* mix, double* y, int count, SimdPath path) {
  if (count > 32) {  // more than the bit set below can track
    for (int i = 0; i < count; ++i) y[i] = filters[i]->process(x[i], lambda[i], mix[i]);
    return;
  }
  const bool lanes = path != SimdPath::kScalar;
  const BodyKernelSet& kernels = bodyKernels(path);
  const int width = lanes ? kMaxLanes : kGroupLanes;
  if (lanes && count <= kMaxLanes && sameOrder(filters, count)) {
    // The usual case on the vector paths: one group of them all.
    BodyFilter* due[kMaxLanes];
    double dl[kMaxLanes], dm[kMaxLanes];
    int dueCount = 0;
    for (int i = 0; i < count; ++i) {
      if (!filters[i]->dueByMask()) continue;
      due[dueCount] = filters[i];
      dl[dueCount] = lambda[i];
      dm[dueCount] = mix[i];
      ++dueCount;
    }
    if (dueCount == 1)
      due[0]->compute(dl[0], due[0]->gain, dm[0]);
    else if (dueCount > 1)
      computeLanes(due, dl, dm, dueCount, kernels);
    processLanes(filters, x, lambda, y, count, kernels);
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
    int member[kMaxLanes];
    int m = 0;
    for (int i = first; i < count && m < width; ++i) {
      if (!(done & (1u << i)) && filters[i]->order == n) {
        member[m++] = i;
        done |= 1u << i;
      }
    }
    BodyFilter* group[kMaxLanes];
    double gx[kMaxLanes], gl[kMaxLanes], gy[kMaxLanes];
    BodyFilter* dueGroup[kMaxLanes];
    double dl[kMaxLanes], dm[kMaxLanes];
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
    else if (dueCount > 1 && lanes)
      computeLanes(dueGroup, dl, dm, dueCount, kernels);
    else if (dueCount > 1)
      computeGroup(dueGroup, dl, dm, dueCount);
    if (lanes)
      processLanes(group, gx, gl, gy, m, kernels);
    else
      processGroup(group, gx, gl, gy, m);
    for (int k = 0; k < m; ++k) y[member[k]] = gy[k];
  }
}

namespace {

typedef double Pair __attribute__((vector_size(16)));

// Two or four pairs of doubles: 4 or 8 lanes on baseline x86-64. Named
// members, not an array, so the compiler keeps them in registers.
typedef long long PairBits __attribute__((vector_size(16)));

// A pair of all-set or all-clear lanes for bits 0 and 1 of bits.
inline PairBits pairMask(uint32_t bits) {
  const PairBits b = {static_cast<long long>(bits & 1u), static_cast<long long>((bits >> 1) & 1u)};
  return b != 0;
}

inline void blendPair(double* p, PairBits m, Pair n) {
  Pair old;
  __builtin_memcpy(&old, p, sizeof old);
  const Pair x = (Pair)((m & (PairBits)n) | (~m & (PairBits)old));
  __builtin_memcpy(p, &x, sizeof x);
}

struct Pairs2 {
  struct Mask {
    PairBits m[2];
  };
  Pair a, b;
  static Mask mask(uint32_t bits) { return {{pairMask(bits), pairMask(bits >> 2)}}; }
  static void blendStore(double* p, const Mask& m, Pairs2 v) {
    blendPair(p, m.m[0], v.a);
    blendPair(p + 2, m.m[1], v.b);
  }
  Pairs2() = default;
  Pairs2(Pair x, Pair y) : a(x), b(y) {}
  Pairs2(double x) : a{x, x}, b{x, x} {}
  static Pairs2 gather(const double* const* p, int j) {
    return {Pair{p[0][j], p[1][j]}, Pair{p[2][j], p[3][j]}};
  }
  static Pairs2 load(const double* p) { return {Pair{p[0], p[1]}, Pair{p[2], p[3]}}; }
  void store(double* p) const { scatter1(p, a, b); }
  void scatter(double* const* p, int j) const {
    p[0][j] = a[0];
    p[1][j] = a[1];
    p[2][j] = b[0];
    p[3][j] = b[1];
  }
  static void scatter1(double* p, Pair x, Pair y) {
    p[0] = x[0];
    p[1] = x[1];
    p[2] = y[0];
    p[3] = y[1];
  }
  friend Pairs2 operator+(Pairs2 x, Pairs2 y) { return {x.a + y.a, x.b + y.b}; }
  friend Pairs2 operator-(Pairs2 x, Pairs2 y) { return {x.a - y.a, x.b - y.b}; }
  friend Pairs2 operator*(Pairs2 x, Pairs2 y) { return {x.a * y.a, x.b * y.b}; }
  friend Pairs2 operator/(Pairs2 x, Pairs2 y) { return {x.a / y.a, x.b / y.b}; }
  friend Pairs2 operator-(Pairs2 x) { return {-x.a, -x.b}; }
};

using Pairs4 = bodykernels::Doubled<Pairs2>;

}  // namespace

namespace bodysse2 {

using Steps = bodykernels::Widths<Pairs2, Pairs4>;
void sampleStep(BodyStepLanes& d) { Steps::sampleStep(d); }
void coefficientStep(BodySetLanes& d) { Steps::coefficientStep(d); }
void rowStep(BodyRows& r, BodyRowStep& d) { Steps::rowStep(r, d); }
void rowCoefficients(BodyRows& r, const BodyRowSets& d) { Steps::rowCoefficients(r, d); }

}  // namespace bodysse2

namespace {
// Column `lane` of the rows as one filter's coefficient store.
struct RowColumnLane {
  using V = double;
  const double* a;
  const double* b;
  BodyRows& r;
  int lane;
  V loadA(int j) const { return a[j]; }
  V loadB(int j) const { return b[j]; }
  void storeC(int j, V v) const { r.coef[j][lane] = v; }
};
}  // namespace

void rowColumnCoefficients(BodyRows& r, const BodyRowSets& d, int lane) {
  const RowColumnLane l{d.a[lane], d.b[lane], r, lane};
  bodykernels::coefficientStep(l, d.order, d.lambda[lane], d.gain[lane], d.mix[lane],
                               r.warpK[lane], r.norm[lane]);
}

const BodyKernelSet& bodyKernels(SimdPath path) {
  static constexpr BodyKernelSet kSse2{bodysse2::sampleStep, bodysse2::coefficientStep,
                                       bodysse2::rowStep, bodysse2::rowCoefficients, 0};
  static constexpr BodyKernelSet kAvx2{bodyavx2::sampleStep, bodyavx2::coefficientStep,
                                       bodyavx2::rowStep, bodyavx2::rowCoefficients, 4};
  static constexpr BodyKernelSet kAvx512{bodyavx512::sampleStep, bodyavx512::coefficientStep,
                                         bodyavx512::rowStep, bodyavx512::rowCoefficients, 8};
  switch (path) {
    case SimdPath::kAvx2: return kAvx2;
    case SimdPath::kAvx512: return kAvx512;
    default: return kSse2;
  }
}

// New coefficients for 2..8 filters of one order at once, in the kernels of
// the path; padding lanes blend zeros into a scratch table.
void BodyFilter::computeLanes(BodyFilter* const* group, const double* lambda, const double* mix,
                              int count, const BodyKernelSet& kernels) {
  double padCoef[kPadCells];  // written by padding lanes, never read
  BodySetLanes d;
  d.order = group[0]->order;
  d.lanes = count > 4 ? 8 : 4;
  for (int k = 0; k < d.lanes; ++k) {
    BodyFilter* f = k < count ? group[k] : nullptr;
    d.a[k] = f ? f->set1.get() : kZeros;
    d.b[k] = f ? f->set2.get() : kZeros;
    d.c[k] = f ? f->coef.get() : padCoef;
    d.lambda[k] = f ? lambda[k] : 0.0;
    d.gain[k] = f ? f->gain : 0.0;
    d.mix[k] = f ? mix[k] : 0.0;
  }
  kernels.coefficientStep(d);
  for (int k = 0; k < count; ++k) {
    group[k]->warpK = d.warpK[k];
    group[k]->norm = d.norm[k];
  }
}

// One sample through 1..8 filters of one order at once (coefficients
// already current), in the kernels of the path.
void BodyFilter::processLanes(BodyFilter* const* group, const double* x, const double* lambda,
                              double* y, int count, const BodyKernelSet& kernels) {
  double padOut[kPadCells];  // written by padding lanes, never read
  BodyStepLanes d;
  d.order = group[0]->order;
  d.lanes = count > 4 ? 8 : 4;
  for (int k = 0; k < d.lanes; ++k) {
    BodyFilter* f = k < count ? group[k] : nullptr;
    d.s[k] = f ? (f->useB ? f->stateB.get() : f->stateA.get()) : kZeros;
    d.o[k] = f ? (f->useB ? f->stateA.get() : f->stateB.get()) : padOut;
    d.c[k] = f ? f->coef.get() : kZeros;
    d.warpK[k] = f ? f->warpK : 0.0;
    d.lambda[k] = f ? lambda[k] : 0.0;
    d.norm[k] = f ? f->norm : 0.0;
    d.x[k] = f ? x[k] : 0.0;
  }
  kernels.sampleStep(d);
  for (int k = 0; k < count; ++k) y[k] = group[k]->finish(d.y[k]);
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
