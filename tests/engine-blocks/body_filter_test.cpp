// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "BodyFilter.h"
#include "BodyTables.h"
#include "RandomSource.h"
#include "SimdPath.h"

namespace {

void loadBoth(BodyFilter& f, std::vector<double> s1, std::vector<double> s2) {
  f.setOrder(static_cast<int>(s1.size()));
  f.loadSet(s1.data(), static_cast<int>(s1.size()), 1);
  f.loadSet(s2.data(), static_cast<int>(s2.size()), 0);
}

TEST(BlocksBodyFilter, ConstructionState) {
  BodyFilter f(30);
  EXPECT_EQ(f.capacity, 30);
  EXPECT_EQ(static_cast<int>(f.interval), 8);
  EXPECT_EQ(f.gain, 1.0);
  EXPECT_EQ(f.counter, 0u);
  EXPECT_FALSE(f.useB);
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(f.set1[i], 0.0);
    ASSERT_EQ(f.set2[i], 0.0);
    ASSERT_EQ(f.stateA[i], 0.0);
    ASSERT_EQ(f.stateB[i], 0.0);
    ASSERT_EQ(f.coef[i], 0.0);
  }
}

TEST(BlocksBodyFilter, OrderOneDividesByOnePlusLambdaCoef) {
  BodyFilter f(30);
  loadBoth(f, {0.2}, {0.2});
  f.compute(0.5, 1.0, 1e-7);
  EXPECT_DOUBLE_EQ(f.norm, 1.0 / 1.1);
  RandomSource::seed(3);
  for (int i = 0; i < 100; ++i) {
    const double x = RandomSource::uniformDouble();
    ASSERT_DOUBLE_EQ(f.process(x, 0.5, 0.5), x / 1.1);
    ASSERT_EQ(f.lastOutput(), x * f.norm);
  }
}

// set1 {0.4, 0.2}, set2 {0.8, -0.2}, mix 0.25, gain 0.5 give the coefficients
// {0.25, 0.05}. At lambda 0.5: warpK 0.75, s = -0.125 + 0.01875, norm =
// 1 / 1.10625. First sample (x = 1, zero state): y1 = norm, and the state
// gets -0.75 y1. Second sample (x = 0): V = 0.75 (-0.75 y1), y2 = norm x
// 0.05 V = -0.028125 norm y1.
TEST(BlocksBodyFilter, BlendComputedByHand) {
  BodyFilter f(30);
  loadBoth(f, {0.4, 0.2}, {0.8, -0.2});
  f.setUpdateInterval(1);
  f.compute(0.5, 0.5, 0.25);
  EXPECT_DOUBLE_EQ(f.coef[0], 0.25);
  EXPECT_DOUBLE_EQ(f.coef[1], 0.05);
  EXPECT_DOUBLE_EQ(f.warpK, 0.75);
  EXPECT_DOUBLE_EQ(f.norm, 1.0 / 1.10625);
  const double y1 = f.process(1.0, 0.5, 0.25);
  EXPECT_DOUBLE_EQ(y1, 1.0 / 1.10625);
  const double y2 = f.process(0.0, 0.5, 0.25);
  EXPECT_DOUBLE_EQ(y2, -0.028125 * y1 / 1.10625);
}

// Without warp (lambda 0) order 2 is the one-pole recursion
// y[n] = x[n] - c0 c1 y[n-1].
TEST(BlocksBodyFilter, OrderTwoWithoutWarpIsAOnePole) {
  BodyFilter f(30);
  loadBoth(f, {0.5, 0.4}, {0.5, 0.4});
  f.compute(0.0, 1.0, 0.0);
  double want = 1.0;
  for (int n = 0; n < 60; ++n) {
    ASSERT_NEAR(f.process(n == 0 ? 1.0 : 0.0, 0.0, 0.0), want, 1e-15) << n;
    want *= -0.2;
  }
}

TEST(BlocksBodyFilter, GuitarViolaQuarterBlendScaledByResonance) {
  BodyFilter f(30);
  f.setOrder(30);
  f.loadSet(kBodyTables[1], 30, 1);
  f.loadSet(kBodyTables[5], 30, 0);
  f.compute(0.5, 0.8, 0.25);
  for (int i = 0; i < 30; ++i)
    EXPECT_NEAR(f.coef[i], 0.8 * (0.75 * kBodyTables[1][i] + 0.25 * kBodyTables[5][i]), 1e-15) << i;
}

// The coefficients follow the blend only on samples whose counter is a
// multiple of the interval; the counter survives reset.
TEST(BlocksBodyFilter, RefreshInterval) {
  for (int interval : {1, 8, 3}) {
    SCOPED_TRACE(interval);
    BodyFilter f(30);
    f.setOrder(30);
    f.setGain(0.8);
    f.setUpdateInterval(interval);
    f.loadSet(kBodyTables[1], 30, 1);
    f.loadSet(kBodyTables[5], 30, 0);
    int lastRefresh = -1;
    for (int n = 0; n < 40; ++n) {
      if (n == 13) f.reset();
      const double mix = n / 40.0;
      f.process(n == 0 ? 1.0 : 0.0, 0.6, mix);
      if (n % interval == 0) lastRefresh = n;
      BodyFilter ref(30);
      ref.setOrder(30);
      ref.loadSet(kBodyTables[1], 30, 1);
      ref.loadSet(kBodyTables[5], 30, 0);
      ref.compute(0.6, 0.8, lastRefresh / 40.0);
      for (int i = 0; i < 30; ++i) ASSERT_EQ(f.coef[i], ref.coef[i]) << "sample " << n;
      ASSERT_EQ(f.norm, ref.norm);
    }
    EXPECT_EQ(f.counter, 40u);
  }
}

TEST(BlocksBodyFilter, ResetClearsStateOnly) {
  BodyFilter f(30);
  f.setOrder(10);
  f.setUpdateInterval(1);
  f.loadSet(kBodyTables[2], 30, 1);
  f.loadSet(kBodyTables[3], 30, 0);
  for (int n = 0; n < 7; ++n) f.process(n == 0 ? 1.0 : 0.0, 0.5, 0.5);
  const double c0 = f.coef[0];
  const bool useB = f.useB;
  f.reset();
  EXPECT_EQ(f.lastOutput(), 0.0);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(f.stateA[i] + f.stateB[i], 0.0);
  EXPECT_EQ(f.counter, 7u);
  EXPECT_EQ(f.useB, useB);
  EXPECT_EQ(f.coef[0], c0);
  EXPECT_EQ(f.set1[0], kBodyTables[2][0]);
}

TEST(BlocksBodyFilter, SettersKeepIndicesInRange) {
  BodyFilter f(30);
  f.setOrder(0);
  EXPECT_EQ(f.order, 1);
  f.setOrder(31);
  EXPECT_EQ(f.order, 30);
  f.setUpdateInterval(0);
  EXPECT_EQ(static_cast<int>(f.interval), 1);
  double big[40];
  for (double& v : big) v = 0.5;
  f.loadSet(big, 40, 1);  // copies capacity values only
  f.loadSet(big, 5, 0);
  EXPECT_EQ(f.set1[29], 0.5);
  EXPECT_EQ(f.set2[4], 0.5);
  EXPECT_EQ(f.set2[5], 0.0);
  f.process(1.0, 0.5, 0.5);
}

// Each fixed table on its own is a stable filter at the default resonance,
// from the smallest to the largest warp.
TEST(BlocksBodyFilter, FixedTablesAreStable) {
  for (int t = 0; t < kNumBodyTables; ++t) {
    for (double lambda : {0.0001, 0.5, 0.999}) {
      BodyFilter f(30);
      f.setOrder(30);
      f.setGain(0.8);
      f.loadSet(kBodyTables[t], 30, 1);
      f.loadSet(kBodyTables[t], 30, 0);
      double peak = 0.0, tail = 0.0;
      for (int n = 0; n < 40000; ++n) {
        const double y = f.process(n == 0 ? 1.0 : 0.0, lambda, 0.5);
        peak = std::max(peak, std::fabs(y));
        if (n >= 39000) tail = std::max(tail, std::fabs(y));
      }
      EXPECT_EQ(f.guardTrips, 0u) << t << " " << lambda;
      EXPECT_LT(peak, 100.0) << t << " " << lambda;
      EXPECT_LT(tail, 1e-2) << t << " " << lambda;
    }
  }
}

TEST(BlocksBodyFilter, FixedTableData) {
  for (int i = 0; i < 29; ++i) EXPECT_EQ(kBodyTables[0][i], i % 2 == 0 ? 1e-13 : -1e-13) << i;
  EXPECT_EQ(kBodyTables[0][29], -9.9999998245167e-14);
  const struct {
    int table;
    double first, last;
  } ends[] = {{1, -0.9286906520516295, -0.11223875731229782},
              {2, -0.9877859992356418, 0.0},
              {3, -0.8570098168542455, 0.08257458359003067},
              {4, 0.3700845034337509, 0.07875744998455048},
              {5, -0.08558710666247947, 0.014398372732102871},
              {6, 0.2819173117278803, 0.10456377267837524},
              {7, 0.3424925466233001, -0.07146480679512024},
              {8, -0.9424, 0.0309}};
  for (const auto& e : ends) {
    EXPECT_EQ(kBodyTables[e.table][0], e.first) << e.table;
    EXPECT_EQ(kBodyTables[e.table][29], e.last) << e.table;
  }
}

TEST(BlocksBodyFilter, RandomBodies) {
  double a[30], b[30], c[30];
  BodyFilter::randomBody(a, 1, 30);
  // First pair from seed 1: remainders 41 and 8467.
  EXPECT_EQ(a[0], static_cast<double>(0.95f) * (41 / 5000.0 - 1.0) * (8467 / 5000.0 - 1.0));
  EXPECT_EQ(static_cast<double>(0.95f), 0.949999988079071);
  BodyFilter::randomBody(b, 1, 30);
  BodyFilter::randomBody(c, 2, 30);
  int differ = 0;
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(a[i], b[i]);
    differ += a[i] != c[i];
  }
  EXPECT_GT(differ, 25);
  // Range over many seeds: |0.95 a b| <= 0.95 with a, b in [-1, 0.9998].
  double lo = 0.0, hi = 0.0;
  for (int seed = 0; seed < 2000; ++seed) {
    BodyFilter::randomBody(a, seed, 30);
    for (double v : a) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  }
  EXPECT_GE(lo, -0.95);
  EXPECT_LE(hi, 0.95);
  EXPECT_LT(lo, -0.8);
  EXPECT_GT(hi, 0.8);
  // The draws use the calling thread's source: 60 draws after the seed.
  BodyFilter::randomBody(a, 9, 30);
  const uint32_t after = RandomSource::state();
  RandomSource::seed(9);
  for (int i = 0; i < 60; ++i) RandomSource::next();
  EXPECT_EQ(RandomSource::state(), after);
}

TEST(BlocksBodyFilter, BodyTypeIndexAndSource) {
  const struct {
    float stored;
    int index;
  } indices[] = {{0.5f / 12, 0},  {1.5f / 12, 1},  {8.5f / 12, 8},  {9.5f / 12, 9},
                 {10.5f / 12, 10}, {11.5f / 12, 11}, {12.5f / 12, 12}, {-0.1f, 0},
                 {5.0f, 12},       {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& c : indices) EXPECT_EQ(BodyFilter::bodyTypeIndex(c.stored), c.index) << c.stored;

  double scratch[kBodyTableSize];
  for (int k = 0; k <= 8; ++k) EXPECT_EQ(BodyFilter::bodySource(k, scratch, 0, 0), kBodyTables[k]);
  RandomSource::seed(1);  // next() is 41, and 41 mod 9 is 5
  EXPECT_EQ(BodyFilter::bodySource(9, scratch, 0, 0), kBodyTables[5]);

  double want[kBodyTableSize];
  BodyFilter::randomBody(want, 1001, kBodyTableSize);
  EXPECT_EQ(BodyFilter::bodySource(10, scratch, 1001, 60), scratch);
  for (int i = 0; i < kBodyTableSize; ++i) ASSERT_EQ(scratch[i], want[i]);
  BodyFilter::randomBody(want, 60, kBodyTableSize);
  for (int k : {11, 12}) {
    EXPECT_EQ(BodyFilter::bodySource(k, scratch, 1001, 60), scratch);
    for (int i = 0; i < kBodyTableSize; ++i) ASSERT_EQ(scratch[i], want[i]);
  }
}

// An infinite normaliser (s = 1) trips the guard: silence instead of inf or
// NaN, and the filter works again once sane coefficients are computed.
TEST(BlocksBodyFilter, GuardOnInfiniteNormaliser) {
  BodyFilter f(30);
  f.setUpdateInterval(1);
  loadBoth(f, {-2.0}, {-2.0});  // -lambda x coef = 1 at lambda 0.5
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(f.process(n == 0 ? 1.0 : 0.0, 0.5, 0.5), 0.0);
    EXPECT_EQ(f.lastOutput(), 0.0);
  }
  EXPECT_EQ(f.guardTrips, 4u);
  loadBoth(f, {0.2}, {0.2});
  EXPECT_DOUBLE_EQ(f.process(1.0, 0.5, 0.5), 1.0 / 1.1);
}

// {2, 0.1} and {0.1, 2} are each a stable one-pole at lambda 0 (pole -0.2),
// but their half blend {1.05, 1.05} has its pole at -1.1025 and diverges.
TEST(BlocksBodyFilter, GuardOnADivergingBlend) {
  for (double mix : {1e-7, 1.0}) {
    BodyFilter f(30);
    loadBoth(f, {2.0, 0.1}, {0.1, 2.0});
    double y = 0.0;
    for (int n = 0; n < 2000; ++n) y = f.process(n == 0 ? 1.0 : 0.0, 0.0, mix);
    EXPECT_EQ(f.guardTrips, 0u);
    EXPECT_LT(std::fabs(y), 1e-100);
  }
  BodyFilter f(30);
  f.setUpdateInterval(1);
  loadBoth(f, {2.0, 0.1}, {0.1, 2.0});
  int firstTrip = -1;
  double prev = 0.0;
  for (int n = 0; n < 5000; ++n) {
    const double x = n % 500 == 0 ? 1.0 : 0.0;  // keeps kicking the filter
    const double y = f.process(x, 0.0, 0.5);
    ASSERT_TRUE(std::isfinite(y)) << n;
    ASSERT_LE(std::fabs(y), BodyFilter::kOutputLimit) << n;
    if (firstTrip < 0 && f.guardTrips > 0) {
      firstTrip = n;
      EXPECT_EQ(y, 0.0);
      for (int i = 0; i < 30; ++i) ASSERT_EQ(f.stateA[i] + f.stateB[i], 0.0);
    } else if (firstTrip < 0 && n > 10 && n < 400) {
      EXPECT_NEAR(y / prev, -1.1025, 1e-9) << n;  // growing until the guard trips
    }
    prev = y;
  }
  EXPECT_GT(firstTrip, 100);  // 1.1025^n passes 1e6 after about 140 samples
  EXPECT_LT(firstTrip, 200);
  EXPECT_GE(f.guardTrips, 9u);  // every kick diverges again
  // A stable set afterwards: the filter recovers at once.
  loadBoth(f, {0.5, 0.4}, {0.5, 0.4});
  EXPECT_NEAR(f.process(1.0, 0.0, 0.5), 1.0, 1e-15);
  EXPECT_NEAR(f.process(0.0, 0.0, 0.5), -0.2, 1e-15);
}

// The guard leaves bounded output untouched: the filter stays exactly
// linear for a loud input (scaling by a power of two is exact).
TEST(BlocksBodyFilter, GuardLeavesBoundedOutputBitForBit) {
  BodyFilter quiet(30), loud(30);
  for (BodyFilter* f : {&quiet, &loud}) {
    f->setOrder(30);
    f->setGain(0.8);
    f->loadSet(kBodyTables[1], 30, 1);
    f->loadSet(kBodyTables[8], 30, 0);
  }
  RandomSource::seed(17);
  for (int n = 0; n < 20000; ++n) {
    const double x = RandomSource::uniformDouble();
    const double mix = (n % 1000) / 1000.0;
    const double lambda = 0.3 + 0.6 * ((n / 1000) % 2);
    const double a = quiet.process(x, lambda, mix);
    const double b = loud.process(x * 8192.0, lambda, mix);
    ASSERT_EQ(b, a * 8192.0) << n;
  }
  EXPECT_EQ(loud.guardTrips, 0u);
}

}  // namespace

// Filters run side by side on each arithmetic path (the AVX2 one only where
// the CPU has it) give the bits of each filter run alone: four and eight at
// a time, both refresh intervals, orders 10 and 30.
TEST(BlocksBodyFilter, BatchesOnEveryPathMatchOneAtATime) {
  for (SimdPath path : {SimdPath::kScalar, SimdPath::kSse2, supportedSimdPath(SimdPath::kAvx2),
                        supportedSimdPath(SimdPath::kAvx512)}) {
    for (int count : {4, 8}) {
      for (int order : {10, 30}) {
        SCOPED_TRACE(testing::Message() << simdPathName(path) << " " << count << " " << order);
        std::vector<std::unique_ptr<BodyFilter>> bank, alone;
        for (int k = 0; k < count; ++k) {
          for (auto* v : {&bank, &alone}) {
            v->push_back(std::make_unique<BodyFilter>(30));
            BodyFilter& f = *v->back();
            f.setOrder(order);
            f.setGain(0.9);
            f.setUpdateInterval(k % 2 ? 1 : 8);
            f.loadSet(kBodyTables[k % 9], order, 1);
            f.loadSet(kBodyTables[(k + 4) % 9], order, 0);
          }
        }
        std::vector<BodyFilter*> filters;
        for (auto& f : bank) filters.push_back(f.get());
        double x[8], lambda[8], mix[8], y[8];
        for (int n = 0; n < 200; ++n) {
          for (int k = 0; k < count; ++k) {
            x[k] = n < 16 ? 0.1 * static_cast<double>((n + k) % 5) - 0.2 : 1e-14;
            lambda[k] = 0.3 + 0.05 * static_cast<double>(k) + 0.001 * static_cast<double>(n % 7);
            mix[k] = 0.125 * static_cast<double>(k);
          }
          BodyFilter::processBatch(filters.data(), x, lambda, mix, y, count, path);
          for (int k = 0; k < count; ++k) {
            const double expected = alone[k]->process(x[k], lambda[k], mix[k]);
            ASSERT_EQ(std::memcmp(&y[k], &expected, sizeof expected), 0)
                << "sample " << n << " filter " << k << ": " << y[k] << " vs " << expected;
          }
        }
      }
    }
  }
}
