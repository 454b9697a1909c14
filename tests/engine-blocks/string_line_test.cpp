// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "RandomSource.h"
#include "StringLine.h"

namespace {

TEST(BlocksStringLine, ConstructionState) {
  StringLine line(8192);
  EXPECT_EQ(line.capacity, 8192);
  EXPECT_EQ(line.writePos, 8191);
  EXPECT_EQ(line.readPos, 0);
  EXPECT_EQ(line.burstRemaining, 0);
  EXPECT_EQ(line.lastOutput(), 0.0f);
  for (int i = 0; i < 8192; ++i) ASSERT_EQ(line.buffer[i], 0.0f);
}

struct DelayCase {
  float delay;
  int length;
  float w0, w1, w2, w3;
  int firstTap;  // distance of node 0 behind the sample just written
};

// Weights, lengths and impulse responses: an impulse written at tick 0
// appears at ticks firstTap .. firstTap + 3 scaled by w0 .. w3.
TEST(BlocksStringLine, DelayWeightsAndImpulseResponses) {
  const DelayCase cases[] = {
      {100.0f, 101, 0.0f, 0.0f, 1.0f, 0.0f, 98},
      {99.5f, 101, -0.0625f, 0.5625f, 0.5625f, -0.0625f, 98},
      {0.0f, 1, 0.0f, 0.0f, 1.0f, 0.0f, -2},
      {20000.0f, 8191, 0.0f, 0.0f, 1.0f, 0.0f, 8188},
  };
  for (const DelayCase& c : cases) {
    SCOPED_TRACE(c.delay);
    StringLine line(8192);
    line.setDelay(c.delay);
    EXPECT_EQ(line.length, c.length);
    EXPECT_EQ(line.weight0, c.w0);
    EXPECT_EQ(line.weight1, c.w1);
    EXPECT_EQ(line.weight2, c.w2);
    EXPECT_EQ(line.weight3, c.w3);
    const int expectedRead = (line.writePos - c.length + 8192) % 8192;
    EXPECT_EQ(line.readPos, expectedRead);

    const float w[4] = {c.w0, c.w1, c.w2, c.w3};
    const int n = c.firstTap + 8;
    for (int t = 0; t < n; ++t) {
      const float y = line.tick(t == 0 ? 1.0f : 0.0f);
      EXPECT_EQ(line.lastOutput(), y);
      const int k = t - c.firstTap;
      const float want = (k >= 0 && k < 4) ? w[k] : 0.0f;
      ASSERT_EQ(y, want) << "tick " << t;
    }
  }
}

TEST(BlocksStringLine, DelayZeroPassesTheSameTick) {
  StringLine line(64);
  line.setDelay(0.0f);
  for (int t = 0; t < 200; ++t) {
    const float x = static_cast<float>(t % 7) - 3.0f;
    ASSERT_EQ(line.tick(x), x);
  }
}

// A small line read against a plain history: every tap wraps at the buffer
// end exactly like a modulo on the distance, for every fraction and length.
TEST(BlocksStringLine, TapsWrapAtTheBufferEnd) {
  const int cap = 8;
  const float delays[] = {0.0f, 0.25f, 1.0f, 2.5f, 3.75f, 5.0f, 6.0f, 6.5f};
  for (float d : delays) {
    SCOPED_TRACE(d);
    StringLine line(cap);
    line.setDelay(d);
    std::vector<float> history;
    RandomSource::seed(5);
    for (int t = 0; t < 5 * cap + 3; ++t) {
      const float x = RandomSource::uniform();
      history.push_back(x);
      const float y = line.tick(x);
      // Node k is the sample written (length - 3 + k) ticks ago; cells
      // "ahead" of the write position still hold what was written a
      // capacity earlier (or zero).
      auto at = [&](int dist) -> float {
        int idx = t - dist;
        while (dist < 0 && idx > t) idx -= cap;
        return idx >= 0 ? history[idx] : 0.0f;
      };
      const int L = line.length;
      const float want = at(L - 3) * line.weight0 + at(L - 2) * line.weight1 +
                         at(L - 1) * line.weight2 + at(L) * line.weight3;
      ASSERT_EQ(y, want) << "tick " << t;
    }
  }
}

TEST(BlocksStringLine, OutOfContractDelaysKeepTheLengthInRange) {
  const float delays[] = {-0.5f, -5.0f, 8191.0f, 1e30f, std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()};
  for (float d : delays) {
    StringLine line(64);
    line.setDelay(d);
    EXPECT_GE(line.length, 1) << d;
    EXPECT_LE(line.length, 63) << d;
    EXPECT_GE(line.readPos, 0);
    EXPECT_LT(line.readPos, 64);
    for (int t = 0; t < 200; ++t) line.tick(0.5f);  // stays inside the buffer
  }
}

std::vector<float> burstOf(StringLine& line) {
  return std::vector<float>(line.burst.get(), line.burst.get() + line.burstRemaining);
}

TEST(BlocksStringLine, BurstShape) {
  const struct {
    float delay;
    float brightness;
    int seed;
  } cases[] = {{100.0f, 0.5f, 60}, {37.3f, 1.0f, 0}, {640.0f, 0.1f, 127}, {3.0f, 0.8f, 33}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delay);
    StringLine line(8192);
    line.setDelay(c.delay);
    line.excite(c.seed, c.brightness);
    const int L = line.length;
    ASSERT_EQ(line.burstRemaining, 2 * L);
    EXPECT_EQ(line.burstPos, 0);
    const std::vector<float> b = burstOf(line);
    // Undo the linear fade of the second period: the peak is then 1.
    float peak = 0.0f;
    for (int i = 0; i < 2 * L; ++i) {
      const float w = i < L ? 1.0f : 1.0f - static_cast<float>(i - L) / static_cast<float>(L);
      ASSERT_LE(std::fabs(b[i]), 1.0f);
      peak = std::max(peak, std::fabs(b[i]) / w);
    }
    EXPECT_NEAR(peak, 1.0f, 1e-5f);
    // The last sample is faded to 1/L of its normalised value.
    EXPECT_LE(std::fabs(b[2 * L - 1]), 1.0f / static_cast<float>(L) + 1e-6f);
  }
}

TEST(BlocksStringLine, SameSeedSameBurst) {
  StringLine a(8192), b(8192), c(8192);
  a.setDelay(200.0f);
  b.setDelay(200.0f);
  c.setDelay(200.0f);
  a.excite(64, 0.7f);
  RandomSource::seed(12345);  // whatever the state before, the seed decides
  b.excite(64, 0.7f);
  c.excite(65, 0.7f);
  EXPECT_EQ(burstOf(a), burstOf(b));
  EXPECT_NE(burstOf(a), burstOf(c));
  // Brightness only sets the low-pass: same noise, different burst.
  b.excite(64, 0.2f);
  EXPECT_NE(burstOf(a), burstOf(b));
}

// Both strings' bursts built together are the bursts of one excite after
// the other, and the generator ends where the second excite leaves it (a
// random body drawn next depends on it): a shorter, a longer and an equal
// second line, and the shortest line of all.
TEST(BlocksStringLine, PairedBurstsEqualOneAfterTheOther) {
  const float delays[][2] = {{200.0f, 150.3f}, {150.3f, 200.0f}, {99.5f, 99.5f}, {0.0f, 3000.7f}};
  for (const auto& d : delays) {
    SCOPED_TRACE(testing::Message() << d[0] << " " << d[1]);
    StringLine a(8192), b(8192), pa(8192), pb(8192);
    for (StringLine* l : {&a, &pa}) l->setDelay(d[0]);
    for (StringLine* l : {&b, &pb}) l->setDelay(d[1]);
    a.excite(47, 0.8f);
    b.excite(47, 0.8f);
    const uint32_t after = RandomSource::state();
    RandomSource::seed(999);
    StringLine::excitePair(pa, pb, 47, 0.8f);
    EXPECT_EQ(RandomSource::state(), after);
    EXPECT_EQ(burstOf(pa), burstOf(a));
    EXPECT_EQ(burstOf(pb), burstOf(b));
    EXPECT_EQ(pa.burstRemaining, a.burstRemaining);
    EXPECT_EQ(pb.burstRemaining, b.burstRemaining);
  }
}

// The burst enters the oldest tap just before it is read for the last time:
// at a whole-number delay its weight is 0 and it is never heard; at a
// fraction it is heard once, scaled by weight3.
TEST(BlocksStringLine, BurstInjection) {
  const float delays[] = {100.0f, 99.5f, 99.25f};
  for (float d : delays) {
    SCOPED_TRACE(d);
    StringLine line(8192);
    line.setDelay(d);
    line.excite(60, 0.6f);
    const std::vector<float> b = burstOf(line);
    const int N = line.burstRemaining;
    for (int i = 0; i < N; ++i) ASSERT_EQ(line.tick(0.0f), b[i] * line.weight3) << i;
    EXPECT_EQ(line.burstRemaining, 0);
    EXPECT_EQ(line.burstPos, N);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(line.tick(0.0f), 0.0f);
  }
}

// A burst of 2L > capacity samples fits the store whole and is injected
// whole, across more than one lap of the buffer.
TEST(BlocksStringLine, BurstLongerThanHalfTheCapacity) {
  StringLine line(1024);
  line.setDelay(899.5f);
  ASSERT_EQ(line.length, 901);
  line.excite(24, 0.9f);
  const int N = line.burstRemaining;
  ASSERT_EQ(N, 1802);
  const std::vector<float> b = burstOf(line);
  for (int i = 0; i < N; ++i) {
    ASSERT_TRUE(std::isfinite(b[i]));
    ASSERT_EQ(line.tick(0.0f), b[i] * line.weight3) << i;
  }
  EXPECT_EQ(line.burstRemaining, 0);
  // A longest-delay line: 2 x (capacity - 1) still fits.
  StringLine longest(1024);
  longest.setDelay(5000.0f);
  longest.excite(1, 0.5f);
  EXPECT_EQ(longest.burstRemaining, 2 * 1023);
  for (int i = 0; i < 3000; ++i) longest.tick(0.0f);
  EXPECT_EQ(longest.burstRemaining, 0);
}

TEST(BlocksStringLine, ClearZeroesOnlyTheDelayMemory) {
  StringLine line(256);
  line.setDelay(50.5f);
  line.excite(10, 0.5f);
  for (int i = 0; i < 40; ++i) line.tick(0.25f);
  const int w = line.writePos, r = line.readPos, rem = line.burstRemaining, pos = line.burstPos;
  const std::vector<float> b(line.burst.get(), line.burst.get() + 2 * 256);
  line.clear();
  EXPECT_EQ(line.lastOutput(), 0.0f);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(line.buffer[i], 0.0f);
  EXPECT_EQ(line.writePos, w);
  EXPECT_EQ(line.readPos, r);
  EXPECT_EQ(line.burstRemaining, rem);
  EXPECT_EQ(line.burstPos, pos);
  EXPECT_EQ(line.weight1, 0.5625f);
  EXPECT_EQ(std::vector<float>(line.burst.get(), line.burst.get() + 2 * 256), b);
}

}  // namespace

// The voice sets held delays: anything at or below one sample (NaN too)
// plays at the smallest float above 1, anything from 2^24 on (infinity too)
// at 2^24; every other delay passes unchanged.
TEST(BlocksStringLine, HeldDelays) {
  EXPECT_EQ(StringLine::kMinDelay, std::nextafter(1.0f, 2.0f));
  for (float d : {std::nextafter(1.0f, 2.0f), 1.5f, 2.0f, 98.9273f, 8191.0f, 1e7f}) {
    EXPECT_EQ(StringLine::held(d), d) << d;
  }
  for (float d : {1.0f, 0.5f, 0.0f, -0.0f, -3.0f, -1e30f, -std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_EQ(StringLine::held(d), StringLine::kMinDelay) << d;
  }
  for (float d : {16777216.0f, 1e30f, std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(StringLine::held(d), 16777216.0f) << d;
  }
}

// At a held delay every tap lies at or behind the write position: a line
// whose cells all hold NaN gives finite output once four finite samples are
// in (and a long delay once the whole line is). Set raw, a delay of one
// sample still reads the oldest cell.
TEST(BlocksStringLine, HeldDelaysNeverReadAheadOfTheWritePosition) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const int cap = 16;
  for (float d : {1.0f, 0.75f, 0.0f, -2.0f, nan, 1.25f, std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(d);
    StringLine line(cap);
    for (int t = 0; t < cap; ++t) line.tick(nan);
    line.setDelay(StringLine::held(d));
    EXPECT_GE(line.length, 3);
    for (float w : {line.weight0, line.weight1, line.weight2, line.weight3}) EXPECT_TRUE(std::isfinite(w));
    const int settle = line.length >= cap - 1 ? cap : 3;
    for (int t = 0; t < 3 * cap; ++t) {
      const float y = line.tick(static_cast<float>(t % 5) - 2.0f);
      if (t >= settle) {
        ASSERT_TRUE(std::isfinite(y)) << "tick " << t;
      }
    }
  }
  // The shortest held delay is one sample to single precision.
  StringLine line(cap);
  line.setDelay(StringLine::held(0.0f));
  float previous = 0.0f;
  for (int t = 0; t < 40; ++t) {
    const float x = static_cast<float>(t % 7) - 3.0f;
    const float y = line.tick(x);
    if (t > 0) {
      ASSERT_NEAR(y, previous, 1e-5f) << "tick " << t;
    }
    previous = x;
  }
  StringLine raw(cap);
  for (int t = 0; t < cap; ++t) raw.tick(nan);
  raw.setDelay(1.0f);
  EXPECT_TRUE(std::isnan(raw.tick(1.0f)));
}
