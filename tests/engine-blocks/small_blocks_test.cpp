// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "NoiseTable.h"
#include "PeakFollower.h"
#include "RandomSource.h"
#include "TableLfo.h"
#include "vtable_slot.h"

namespace {

TEST(BlocksFollower, JumpsToPeaksAndDecaysToTheFloor) {
  PeakFollower f;
  EXPECT_EQ(f.level(), 0.0f);
  EXPECT_EQ(f.releaseCoef, 0.99989998f);
  EXPECT_EQ(f.tick(-0.5f), 0.5f);  // attack 0: the level jumps to |x|
  EXPECT_EQ(f.tick(0.25f), 0.5f * 0.9999f);
  float prev = f.level();
  int ticks = 0;
  // From about 0.5 the level needs some 29,000 ticks to reach the floor; the limit only keeps the
  // test from hanging if it never does.
  while (f.level() > PeakFollower::kFloor && ticks < 1000000) {
    const float l = f.tick(0.0f);
    ASSERT_LE(l, prev);
    prev = l;
    ++ticks;
  }
  EXPECT_EQ(f.level(), 1e-13f);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(f.tick(0.0f), 1e-13f);
  f.reset();
  EXPECT_EQ(f.level(), 0.0f);
  EXPECT_EQ(f.tick(0.0f), 1e-13f);  // the floor holds from the first tick
}

// Attack keeps 0.909 of the distance to |x|, so an input of 1 takes the level from 0 to 0.091 and
// then 0.173719. Release only scales the level: the input 0.01 leaves no trace in the result. The
// expected values are written out operation by operation because the comparison is exact.
TEST(BlocksFollower, AttackAndReleaseCoefficients) {
  PeakFollower f;
  f.setAttack(0.909f);
  f.setRelease(0.909f);
  EXPECT_EQ(f.tick(1.0f), (0.0f - 1.0f) * 0.909f + 1.0f);
  const float l = f.level();
  EXPECT_EQ(f.tick(1.0f), (l - 1.0f) * 0.909f + 1.0f);
  const float m = f.level();
  EXPECT_EQ(f.tick(0.01f), m * 0.909f);
}

// setAttack, setRelease, tick, level, reset take vtable slots 0..4, the
// destructor comes after them.
TEST(BlocksFollower, OperationsKeepTheirVtableSlots) {
  if (!kVtableSlotsKnown) GTEST_SKIP() << "vtable layout not known on this ABI";
  EXPECT_EQ(vtableSlot(&PeakFollower::setAttack), 0);
  EXPECT_EQ(vtableSlot(&PeakFollower::setRelease), 1);
  EXPECT_EQ(vtableSlot(&PeakFollower::tick), 2);
  EXPECT_EQ(vtableSlot(&PeakFollower::level), 3);
  EXPECT_EQ(vtableSlot(&PeakFollower::reset), 4);
}

TEST(BlocksNoiseTable, DrawsFromTheThreadAndWraps) {
  // The generator's state is per thread, so a new thread fills the table from state 1, and seeding
  // 1 afterwards replays the same draws for comparison.
  std::thread([] {
    NoiseTable t(44100);
    EXPECT_EQ(t.count, 44100);
    RandomSource::seed(1);  // the table drew from a fresh thread's state 1
    const float first = t.next();
    EXPECT_EQ(first, RandomSource::uniform());
    for (int i = 1; i < 44100; ++i) {
      const float v = t.next();
      ASSERT_EQ(v, RandomSource::uniform());
      ASSERT_GE(v, -1.0f);
      ASSERT_LE(v, 0.9998f);
    }
    // The position wraps within the 44100th call, not at the start of the next one.
    EXPECT_EQ(t.position, 0);
    EXPECT_EQ(t.next(), first);  // the 44101st call
  }).join();
}

TEST(BlocksNoiseTable, EmptyCountKeepsOneValue) {
  NoiseTable t(0);
  EXPECT_EQ(t.count, 1);
  const float v = t.next();
  EXPECT_EQ(t.next(), v);
}

// All points are multiples of 1/64 and therefore exact in a float. Entry 256 repeats entry 0, so
// the last segment has an end point to interpolate towards.
TEST(BlocksLfo, TriangleTable) {
  TableLfo lfo(44100.0f);
  const struct {
    int i;
    float v;
  } points[] = {{0, 0.0f},     {1, 1.0f / 64.0f}, {32, 0.5f},   {64, 1.0f},
                {96, 0.5f},    {128, 0.0f},       {160, -0.5f}, {192, -1.0f},
                {224, -0.5f},  {255, -1.0f / 64.0f}, {256, 0.0f}};
  for (const auto& p : points) EXPECT_EQ(lfo.table[p.i], p.v) << p.i;
}

TEST(BlocksLfo, OneHertzFirstTickPeakAndWrap) {
  TableLfo lfo(44100.0f);  // 1 Hz from construction
  EXPECT_EQ(static_cast<uint32_t>(lfo.increment), 97391u);
  EXPECT_EQ(lfo.tick(), 0.0f);
  for (int i = 2; i < 11026; ++i) lfo.tick();
  // Reads the phase after 11025 increments, 1073735775, just short of the quarter cycle at 2^30.
  EXPECT_GT(lfo.tick(), 0.9999f);  // the 11026th
  // One cycle is 44100 ticks to within one tick.
  TableLfo w(44100.0f);
  int wrapTick = 0;
  for (int n = 1; n <= 44102 && wrapTick == 0; ++n) {
    const uint32_t before = w.phase;
    w.tick();
    // A phase smaller than before means the 32-bit sum overflowed: 44100 x 97391 is still below
    // 2^32, and the next increment passes it.
    if (w.phase < before) wrapTick = n;
  }
  EXPECT_GE(wrapTick, 44100);
  EXPECT_LE(wrapTick, 44101);
}

TEST(BlocksLfo, RateIncrements) {
  const struct {
    float sampleRate, hertz;
    uint32_t increment;
  } cases[] = {
      {44100.0f, 0.0f, 0u},
      {44100.0f, 1.0f, 97391u},
      {1024.0f, 1.0f, 4194304u},          // exactly 2^32 / 1024
      {1000.0f, 1500.0f, 2147483648u},    // 1.5 cycles per sample: low 32 bits of 1.5 x 2^32
      {1000.0f, 1000.0f, 0u},             // one whole cycle per sample
      {44100.0f, 200.0f, static_cast<uint32_t>(static_cast<int64_t>(256.0f * 200.0f / 44100.0f * 16777216.0f))},
  };
  for (const auto& c : cases) {
    TableLfo lfo(c.sampleRate);
    lfo.setRate(c.hertz);
    EXPECT_EQ(static_cast<uint32_t>(lfo.increment), c.increment) << c.sampleRate << " " << c.hertz;
  }
}

TEST(BlocksLfo, InterpolatesAndWrapsThePhase) {
  TableLfo lfo(1024.0f);
  lfo.setRate(256.0f);  // a quarter cycle per sample
  EXPECT_EQ(lfo.tick(), 0.0f);
  EXPECT_EQ(lfo.tick(), 1.0f);
  EXPECT_EQ(lfo.tick(), 0.0f);
  EXPECT_EQ(lfo.tick(), -1.0f);
  // Four steps of 2^30 overflow to exactly 0, so the next cycle starts without any phase error.
  EXPECT_EQ(lfo.phase, 0u);
  EXPECT_EQ(lfo.tick(), 0.0f);
  // Half-way inside a segment: the mean of its end points.
  TableLfo mid(44100.0f);
  // The top 8 bits select entry 10 and the low 24 bits are the fraction, here one half, which
  // gives 10.5 / 64.
  mid.phase = (10u << 24) | (1u << 23);
  EXPECT_EQ(mid.tick(), (10.0f / 64.0f + 11.0f / 64.0f) * 0.5f);
}

TEST(BlocksLfo, UnusableRatesStopTheLfo) {
  TableLfo zeroRate(0.0f);  // 1 Hz at 0 samples per second: infinite increment
  EXPECT_EQ(static_cast<uint32_t>(zeroRate.increment), 0u);
  TableLfo lfo(44100.0f);
  lfo.setRate(std::numeric_limits<float>::quiet_NaN());
  // The rate was 1 Hz until here, so 0 shows that an unusable rate replaces the old increment
  // instead of leaving it running.
  EXPECT_EQ(static_cast<uint32_t>(lfo.increment), 0u);
  // A finite rate, but the increment would be near 1e35, beyond any 64-bit integer, so testing
  // only for NaN and infinity would not catch it.
  lfo.setRate(1e30f);
  EXPECT_EQ(static_cast<uint32_t>(lfo.increment), 0u);
}

}  // namespace
