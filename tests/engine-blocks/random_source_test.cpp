// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "RandomSource.h"

namespace {

// Runs fn on a new thread, whose random state starts fresh at 1.
template <typename F>
void onFreshThread(F fn) {
  std::thread t(fn);
  // Joining before returning keeps the locals that fn captures by reference alive while it runs.
  t.join();
}

std::vector<int32_t> draws(int n) {
  std::vector<int32_t> v;
  for (int i = 0; i < n; ++i) v.push_back(RandomSource::next());
  return v;
}

TEST(BlocksRandomSource, FirstDrawsOfAFreshThreadAndAfterSeeds) {
  const std::vector<int32_t> fromOne = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
  onFreshThread([&] {
    EXPECT_EQ(RandomSource::state(), 1u);
    EXPECT_EQ(draws(10), fromOne);
    RandomSource::seed(1);
    EXPECT_EQ(draws(10), fromOne);
    RandomSource::seed(0);
    std::vector<int32_t> rem;
    for (int i = 0; i < 10; ++i) rem.push_back(RandomSource::next() % 10000);
    EXPECT_EQ(rem, (std::vector<int32_t>{38, 7719, 1238, 2437, 8855, 1797, 8365, 2285, 450, 612}));
  });
}

TEST(BlocksRandomSource, StateWrapsModulo32Bits) {
  RandomSource::seed(0xFFFFFFFFu);
  RandomSource::next();
  // 0xFFFFFFFF is -1 modulo 2^32, so the new state is 2531011 - 214013 = 2316998.
  EXPECT_EQ(RandomSource::state(), 0xFFFFFFFFu * 214013u + 2531011u);
}

TEST(BlocksRandomSource, UniformValueRangeAndRule) {
  RandomSource::seed(7);
  float lo = 2.0f, hi = -2.0f;
  for (int i = 0; i < 200000; ++i) {
    const uint32_t before = RandomSource::state();
    const float u = RandomSource::uniform();
    // Rewinding makes the three forms use the same draw; the last one is not rewound, so the loop
    // moves on.
    RandomSource::seed(before);
    const double ud = RandomSource::uniformDouble();
    RandomSource::seed(before);
    const int32_t r = RandomSource::next() % 10000;
    ASSERT_EQ(u, static_cast<float>(r) / 5000.0f - 1.0f);
    ASSERT_EQ(ud, r / 5000.0 - 1.0);
    lo = std::min(lo, u);
    hi = std::max(hi, u);
  }
  EXPECT_EQ(lo, -1.0f);
  EXPECT_EQ(hi, 9999.0f / 5000.0f - 1.0f);
  EXPECT_NEAR(hi, 0.9998f, 1e-6f);
}

TEST(BlocksRandomSource, ThreadsKeepIndependentSequences) {
  std::vector<int32_t> reference;
  onFreshThread([&] { reference = draws(20000); });

  RandomSource::seed(99);
  const uint32_t mainState = RandomSource::state();
  std::vector<int32_t> a, b;
  std::thread ta([&] {
    for (int i = 0; i < 20000; ++i) a.push_back(RandomSource::next());
  });
  std::thread tb([&] {
    for (int i = 0; i < 20000; ++i) {
      if (i % 100 == 0) RandomSource::seed(static_cast<uint32_t>(i));  // must not reach thread a
      b.push_back(RandomSource::next());
    }
  });
  ta.join();
  tb.join();
  EXPECT_EQ(a, reference);
  // Thread b seeds 0 at i = 0, so it starts with 38 where the reference starts with 41.
  EXPECT_NE(b, reference);
  EXPECT_EQ(RandomSource::state(), mainState);
}

}  // namespace

// Skipping n draws lands where n draws do, from any state (the note starts
// on the vector paths leave the generator this way).
TEST(BlocksRandomSource, SkipEqualsDrawing) {
  for (uint32_t start : {0u, 1u, 69u, 0xFFFFFFFFu}) {
    for (uint32_t n : {0u, 1u, 2u, 3u, 255u, 5394u, 16382u}) {
      RandomSource::seed(start);
      for (uint32_t i = 0; i < n; ++i) RandomSource::next();
      const uint32_t drawn = RandomSource::state();
      RandomSource::seed(start);
      RandomSource::skip(n);
      EXPECT_EQ(RandomSource::state(), drawn) << start << " " << n;
    }
  }
}

// The table of uniform() values for bulk draws holds, for every draw,
// exactly what uniform() gives: each draw reached from the state before it
// (the step's inverse affine map).
TEST(BlocksRandomSource, TableOfValuesIsUniformsOwn) {
  uint32_t inverse = 214013u;  // Newton's iteration for 1 / 214013 modulo 2^32
  for (int k = 0; k < 5; ++k) inverse *= 2u - 214013u * inverse;
  ASSERT_EQ(214013u * inverse, 1u);
  for (uint32_t x = 0; x < 32768; ++x) {
    const uint32_t after = x << 16 | (x * 40503u & 0xFFFFu);  // any low half
    RandomSource::seed((after - 2531011u) * inverse);
    const float u = RandomSource::uniform();
    ASSERT_EQ(RandomSource::state(), after);
    ASSERT_EQ(std::memcmp(&u, &RandomSource::values.value[x], sizeof u), 0) << x;
  }
}
