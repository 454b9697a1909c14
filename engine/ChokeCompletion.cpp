// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChokeCompletion.h"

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

// Far below any sound, and never subnormal.
inline float floored(float g) { return g < 1e-30f ? 0.0f : g; }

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
  for (int32_t j = 0; j < older; ++j) h[j] = kPowers.p[j + 1];
  for (int32_t j = older; j < reach; ++j) h[j] = kPowers.p[older];
  const int32_t own = delay < reach ? delay : reach;
  for (int32_t j = 0; j < own; ++j) h[j] = floored(h[j]);
  for (int32_t j0 = delay; j0 < reach; j0 += delay) {
    const int32_t n = (reach - j0 < delay ? reach - j0 : delay);
    float* __restrict out = h + j0;
    const float* __restrict back = h + j0 - delay;
    for (int32_t j = 0; j < n; ++j) out[j] = floored(out[j] * back[j]);
  }
  float* const cells = l.buffer.get();
  int32_t start = l.writePos - reach;
  if (start < 0) start += l.capacity;
  const int32_t first = reach < l.capacity - start ? reach : l.capacity - start;
  float* __restrict a = cells + start;
  for (int32_t j = 0; j < first; ++j) a[j] = a[j] * h[j];
  for (int32_t j = first; j < reach; ++j) cells[j - first] = cells[j - first] * h[j];
  l.lastOut = l.lastOut * (delay <= reach ? h[reach - delay] : 1.0f);
}

}  // namespace choke
