// SPDX-License-Identifier: GPL-3.0-or-later
// The completion of a choke cut short by a note start, bit for bit: on a
// copy of a string, the plain one-cell-at-a-time form of the same
// arithmetic (a running product of 0.98 from the oldest cell reached to
// the newest, each factor times the one a delay further back, factors
// below 1e-30 made zero) gives exactly the cells and the last output the
// engine's completion leaves. Short delays (high keys, where the factors
// a delay back compound and reach the floor) and long ones (low keys,
// where no cell reached lies a delay back of another), every length of
// choke that ran, write positions where the reach wraps the buffer, and a
// buffer shorter than the choke. Every arithmetic path calls this one
// scalar function at a note start.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "ChokeCompletion.h"
#include "StringLine.h"

namespace {

void referenceCompletion(StringLine& l, int32_t length, int32_t missing) {
  const int32_t ran = length - missing;
  const int32_t reach = length < l.capacity - 1 ? length : l.capacity - 1;
  const int32_t delay = l.length;
  std::vector<float> lacks(static_cast<size_t>(reach) + 2, 0.0f);
  float* cells = l.buffer.get();
  float f = 1.0f;
  int32_t i = l.writePos - reach;
  if (i < 0) i += l.capacity;
  for (int32_t k = reach; k >= 1; --k) {
    if (k > ran) f = f * 0.98f;
    float g = k + delay <= reach ? f * lacks[k + delay] : f;
    if (g < 1e-30f) g = 0.0f;
    lacks[k] = g;
    cells[i] = cells[i] * g;
    if (++i >= l.capacity) i = 0;
  }
  l.lastOut = l.lastOut * (delay <= reach ? lacks[delay] : 1.0f);
}

// A string of `capacity` cells at delay `delay`, its write position at
// `writePos`, filled with seeded values (a few of them zero, subnormal,
// infinite or NaN).
void fill(StringLine& l, float delay, int32_t writePos, uint32_t seed) {
  l.setDelay(delay);
  l.writePos = writePos;
  l.readPos = (writePos - l.length + l.capacity) % l.capacity;
  uint32_t s = seed;
  for (int32_t c = 0; c < l.capacity; ++c) {
    s = s * 1664525u + 1013904223u;
    float v = static_cast<float>(static_cast<int32_t>(s >> 8) - (1 << 23)) / 8388608.0f;
    switch (s % 97) {
      case 0: v = 0.0f; break;
      case 1: v = -0.0f; break;
      case 2: v = 1e-40f; break;
      case 3: v = std::numeric_limits<float>::infinity(); break;
      case 4: v = std::numeric_limits<float>::quiet_NaN(); break;
      default: break;
    }
    l.buffer[c] = v;
  }
  l.lastOut = 0.6180339f;
}

struct Case {
  int capacity;
  float delay;
};

TEST(ChokeCompletion, SameBitsAsTheCellByCellForm) {
  const int32_t length = choke::kChokeLength;
  const Case cases[] = {
      {4096, 1.5f},   {4096, 2.3f},   {4096, 7.9f},    {4096, 8.0f},   {4096, 33.3f},
      {4096, 100.7f}, {4096, 285.5f}, {4096, 568.2f},  {4096, 569.5f}, {4096, 570.5f},
      {4096, 571.5f}, {4096, 1500.f}, {4096, 2700.3f}, {300, 2.5f},    {300, 120.25f},
      {300, 298.0f},  {64, 9.5f},
  };
  const int32_t runs[] = {0, 1, 2, 63, 64, 284, 300, 500, 568, 569};
  for (const Case& c : cases) {
    const int32_t writes[] = {0, 1, 17, 569, 570, 571, c.capacity / 2, c.capacity - 1};
    for (int32_t ran : runs) {
      for (int32_t w : writes) {
        if (w >= c.capacity) continue;
        StringLine got(c.capacity), want(c.capacity);
        const uint32_t seed = static_cast<uint32_t>(c.capacity * 7919 + ran * 31 + w);
        fill(got, c.delay, w, seed);
        fill(want, c.delay, w, seed);
        choke::completeChoke(got, length, length - ran);
        referenceCompletion(want, length, length - ran);
        ASSERT_EQ(0, std::memcmp(got.buffer.get(), want.buffer.get(),
                                 sizeof(float) * static_cast<size_t>(c.capacity)))
            << "capacity " << c.capacity << " delay " << c.delay << " ran " << ran << " write "
            << w;
        ASSERT_EQ(0, std::memcmp(&got.lastOut, &want.lastOut, sizeof(float)))
            << "last output, capacity " << c.capacity << " delay " << c.delay << " ran " << ran;
      }
    }
  }
}

// Short delays compound the factors below the floor: the case the floor
// guards is reached, so the comparison above covers it.
TEST(ChokeCompletion, ShortDelaysReachTheFloor) {
  StringLine l(4096);
  fill(l, 1.5f, 600, 1u);
  for (int32_t c = 0; c < l.capacity; ++c) l.buffer[c] = 1.0f;
  choke::completeChoke(l, choke::kChokeLength, choke::kChokeLength);
  EXPECT_EQ(0.0f, l.buffer[599]);
  EXPECT_GT(l.buffer[30], 0.0f);
}

}  // namespace
