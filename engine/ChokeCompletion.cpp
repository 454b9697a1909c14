// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChokeCompletion.h"

#include <cstring>

#include "StringLine.h"

namespace choke {
namespace {

// powers[j]: the loop gain after j samples of choke, j products of 0.98
// from 1 in turn (so the same bits as a running product).
struct Powers {
  float p[kChokeLength + 1];
};
constexpr Powers makePowers() {
  Powers r{};
  r.p[0] = 1.0f;
  for (int32_t j = 1; j <= kChokeLength; ++j) r.p[j] = r.p[j - 1] * 0.98f;
  return r;
}
constexpr Powers kPowers = makePowers();

// Every power is far above the floor below, so the factors of cells with
// none a delay back need no floor.
static_assert(kPowers.p[kChokeLength] >= 1e-30f);

// Four floats at a time where the compiler would not take them so (the
// products are the same, one per lane).
typedef float V4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));
inline V4 load4(const float* p) {
  V4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store4(float* p, V4 v) { std::memcpy(p, &v, sizeof v); }

// Far below any sound, and never subnormal.
inline float floored(float g) { return g < 1e-30f ? 0.0f : g; }
inline V4 floored4(V4 g) {
  const V4 tiny = {1e-30f, 1e-30f, 1e-30f, 1e-30f};
  return (V4)((I4)g & ~(I4)(g < tiny));
}

// out[j] = floored(out[j] * back[j]), or without the floor, for n floats;
// out[j] never is back[j'] for j' > j.
template <bool kFloor>
void multiply(float* out, const float* back, int32_t n) {
  int32_t j = 0;
  for (; j + 4 <= n; j += 4) {
    const V4 g = load4(out + j) * load4(back + j);
    store4(out + j, kFloor ? floored4(g) : g);
  }
  for (; j < n; ++j) {
    const float g = out[j] * back[j];
    out[j] = kFloor ? floored(g) : g;
  }
}

}  // namespace

// A full choke leaves the cell the line wrote k samples ago (k = 1 the
// latest) with the loop gain of that sample, 0.98^(length - k + 1) of the
// gain before the choke, times what the cell it read then (about a delay
// further back) holds. Of those, the cells written by the choke that ran
// (k <= length - missing) already hold 0.98^(length - missing - k + 1), the
// older ones nothing; each gets the factor it lacks, 0.98^missing or
// 0.98^(length - k + 1), times the factor of the cell a delay further back.
// The last output, read from cells a delay back, gets the factor there.
// The factors go oldest cell first (j = reach - k): the lacking power is a
// run of the table and then one value, and the factor a delay back was
// made `delay` cells earlier, so a delay's worth of cells at a time is
// independent of itself and no product waits on the one before.
void completeChoke(StringLine& l, int32_t length, int32_t missing) {
  const int32_t ran = length - missing;
  const int32_t reach = length < l.capacity - 1 ? length : l.capacity - 1;
  const int32_t delay = l.length;
  float h[kChokeLength];  // h[j]: the factor of the cell reach - j back
  const int32_t older = reach - ran > 0 ? reach - ran : 0;  // cells the choke never wrote
  if (older > 0) std::memcpy(h, kPowers.p + 1, sizeof(float) * static_cast<size_t>(older));
  const float wrote = kPowers.p[older];
  for (int32_t j = older; j < reach; ++j) h[j] = wrote;
  for (int32_t j0 = delay; j0 < reach; j0 += delay)
    multiply<true>(h + j0, h + j0 - delay, reach - j0 < delay ? reach - j0 : delay);
  float* const cells = l.buffer.get();
  int32_t start = l.writePos - reach;
  if (start < 0) start += l.capacity;
  const int32_t first = reach < l.capacity - start ? reach : l.capacity - start;
  if (reach > 0) {
    multiply<false>(cells + start, h, first);
    multiply<false>(cells, h + first, reach - first);
  }
  l.lastOut = l.lastOut * (delay <= reach ? h[reach - delay] : 1.0f);
}

}  // namespace choke
