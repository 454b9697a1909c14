// SPDX-License-Identifier: GPL-3.0-or-later
// Bit patterns expected from each block, computed by reference_model.py, an
// independent model that rounds every single-precision operation to binary32
// in the blocks' order of evaluation (the body filter in double). Exactly
// representable cases (delays 100 and 99.5, rates of 8 samples per second)
// cannot tell float from double arithmetic or one evaluation order from
// another; these realistic cases can, and they say which block differs.
// Regenerate with: python3 tests/engine-blocks/reference_model.py
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>

#include "AdsrEnvelope.h"
#include "BodyFilter.h"
#include "BodyTables.h"
#include "RandomSource.h"
#include "StringLine.h"
#include "TableLfo.h"

namespace {

// Copies the representation, so comparing results tells -0.0 from 0.0, which a comparison of
// floats would call equal.
uint32_t bits(float v) {
  uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

uint64_t bits(double v) {
  uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  return u;
}

// FNV-1a over the n elements' bytes in memory order, so the result depends on the machine's byte
// order as well as on the values. A mismatch says that some element differs but not which one; the
// single picks help to place it.
template <typename T>
uint64_t fnv(const T* v, int n) {
  uint64_t h = 0xcbf29ce484222325ull;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(v);
  for (size_t i = 0; i < sizeof(T) * static_cast<size_t>(n); ++i) h = (h ^ b[i]) * 0x100000001b3ull;
  return h;
}

// --- values printed by reference_model.py ---------------------------------

const struct {
  int sampleRate;
  EnvelopeTimes times;
  // Attack, decay and release step, in that order. At 96000 Hz an attack of 0.001 s is 96 samples
  // and its step is 1 / (96 + 1), about 0.010309, which is 0x3c28e83e.
  uint32_t steps[3];
} kEnvStepCases[] = {
    {48000, {0.1f, 0.3f, 0.45f, 0.77f}, {0x395a6868u, 0x3820301fu, 0x374c4335u}},
    {96000, {0.001f, 0.05f, 0.8f, 0.017f}, {0x3c28e83eu, 0x382eb9ecu, 0x3a006c5bu}},
    {44100, {0.77f, 0.0123f, 0.2f, 2.9f}, {0x37f70767u, 0x3ac0f483u, 0x35d1e4d8u}}};

// For times 0.0123, 0.0456 and 0.0789 s and sustain 0.37 at 44100 Hz these are 1 / 543.43, 0.63 /
// 2011.96 and 0.37 / 3480.49: decay spans the way from 1 to sustain, release the way from sustain
// to 0.
const uint32_t kEnvSteps[3] = {0x3af131a4u, 0x39a42b42u, 0x38def111u};

// Ticks count from 1. After 543 attack steps the level is just short of 1, so tick 544 is the one
// held at exactly 1.0; ticks 3000 and 3001 show the sustain going from 0.37 to 0.61 in one tick.
const struct {
  int tick;
  uint32_t level;
} kEnvLevels[] = {{1, 0x3af131a4u},    {2, 0x3b7131a4u},    {100, 0x3e3c6ec6u},
                  {543, 0x3f7fcc6bu},  {544, 0x3f800000u},  {545, 0x3f7feb7bu},
                  {1000, 0x3f5b7318u}, {2000, 0x3f0b4b90u}, {3000, 0x3ebd70a4u},
                  {3001, 0x3f1c28f6u}, {6001, 0x3f1c1d7au}, {7000, 0x3ede97b7u}};

const struct { int tick, state; } kEnvChanges[] = {{544, 1}, {2557, 2}};

// 200 Hz at 44100 shows the single-precision rounding: 2^32 x 200 / 44100 is about 19478309.7, but
// above 2^24 floats are two apart, so 19478310 is expected where double arithmetic would truncate
// to 19478309.
const struct {
  float sampleRate, hertz;
  uint32_t increment;
} kLfoIncrements[] = {
    {44100.0f, 0.1f, 9739u},       {44100.0f, 0.777f, 75673u},    {44100.0f, 3.7f, 360348u},
    {44100.0f, 13.0f, 1266090u},   {44100.0f, 200.0f, 19478310u}, {48000.0f, 0.1f, 8947u},
    {48000.0f, 0.777f, 69524u},    {48000.0f, 3.7f, 331070u},     {48000.0f, 13.0f, 1163220u},
    {48000.0f, 200.0f, 17895698u}, {96000.0f, 0.1f, 4473u},       {96000.0f, 0.777f, 34762u},
    {96000.0f, 3.7f, 165535u},     {96000.0f, 13.0f, 581610u},    {96000.0f, 200.0f, 8947849u}};

// With increment 360348 a cycle takes about 11919 ticks: 2980 lies next to the positive peak, 5961
// just past mid-cycle, and 11919 is the last tick read before the phase wraps.
const struct {
  int tick;
  uint32_t value;
} kLfoTicks[] = {{1, 0x00000000u},    {2, 0x39aff380u},    {777, 0x3e855687u},
                 {2980, 0x3f7fefd1u}, {5961, 0xb939f800u}, {11919, 0xb9a5ef00u},
                 {20000, 0xbf362ff0u}};

const uint64_t kLfoHash = 0x240e098549b161b3ull;

// Delay 0.3 lies 0.3 past node 1 and delay 1.7 lies 0.3 short of node 2, so their weights mirror
// each other. 3.0001 already needs length 5, with nearly all of the output taken from weight1.
const struct {
  float delay;
  int length;
  uint32_t weight[4];
} kWeights[] = {{0.3f, 2, {0xbd73b644u, 0x3f460419u, 0x3ea9ba5cu, 0xbd3a5e34u}},
                {1.7f, 3, {0xbd3a5e34u, 0x3ea9ba5cu, 0x3f460419u, 0xbd73b644u}},
                {98.9273f, 100, {0xbc4578bau, 0x3d99e8ccu, 0x3f7563f6u, 0xbcb1658au}},
                {123.456f, 125, {0xbd82bbfcu, 0x3f1c896eu, 0x3f033723u, 0xbd769113u}},
                {7000.1f, 7002, {0xbce9a9a3u, 0x3f70c039u, 0x3dd63ba6u, 0xbc874c1eu}},
                {3.0001f, 5, {0xb80ba54fu, 0x3f7ffcbau, 0x38d182aeu, 0xb78baaabu}}};

// Burst samples 0, 1, L-1, L and 2L-1, and the hash of all 2L.
const struct {
  float delay, brightness;
  int seed;
  uint32_t picks[5];
  uint64_t hash;
} kBursts[] = {{100.0f,
                0.5f,
                60,
                {0xbe3ae616u, 0xbeed051au, 0xbde647a2u, 0xbebf6d93u, 0x3bc95961u},
                0xeb73c3350800a3bbull},
               {37.3f,
                1.0f,
                0,
                {0xbf73dc56u, 0x3f06e544u, 0xbebe3e91u, 0xbf2c6b0bu, 0x3c914899u},
                0xcdf59056dff42965ull},
               {640.0f,
                0.1f,
                127,
                {0xbb11716fu, 0xba1d46acu, 0x3f72a670u, 0x3f7253ebu, 0x3a67e70bu},
                0xcc2d5ad66b5597eeull},
               {0.0f,
                0.4f,
                5,
                {0xbf800000u, 0x3d0c9fc6u, 0xbf800000u, 0x3d0c9fc6u, 0x3d0c9fc6u},
                0xbb7a99a18fbcb35cull}};

// Outputs 0, 99, 100, 101, 1500, 2999 of the string loop, and the hash of all.
const uint32_t kLoopPicks[6] = {0x3c38761bu, 0x39008648u, 0x3c10807eu,
                                0x3b562bc8u, 0x38b11579u, 0xb9ff0f3du};

const uint64_t kLoopHash = 0x509a8a9959cf4da0ull;

const uint64_t kRandomBody[3] = {0x3fc5b35e50fe0b33ull, 0xbfd4769702848d99ull,
                                 0xbfc9b0df5e9e2877ull};

const uint64_t kRandomBodyHash = 0xd02eb484f6115363ull;

// Outputs 0, 1, 7, 8, 199, 899 of a body run, and the hash of all 1500.
const struct {
  int table1, table2;
  uint64_t picks[6];
  uint64_t hash;
} kBodyRuns[] = {{1,
                  7,
                  {0xbff005f096719837ull, 0xbff546e03fb37307ull, 0xbfe266d5b2209097ull,
                   0xbfc10bc421cfad31ull, 0x3feae6f4125906c5ull, 0xbe301fbb3f38b433ull},
                  0xac45f2a453ad1fd4ull},
                 {4,
                  1,
                  {0xbfeac7fe0095cbe7ull, 0xbfe717ff139dcd7full, 0xbfdee37aece30badull,
                   0xbfcff98eb8f798ceull, 0xbfc8b748a3e65d48ull, 0xbd70a6ccccfffe92ull},
                  0xbdef3f838a712709ull},
                 {8,
                  8,
                  {0xbff06378760e118cull, 0xbff600bbcae63cd9ull, 0xbfedebf41bd34eafull,
                   0xbfef3cd84ecefeddull, 0xc0004781bac74b66ull, 0x34a525682de03992ull},
                  0x98039e620c49de84ull}};

// FNV-1a over the bit patterns of all 270 fixed body coefficients.
const uint64_t kBodyTablesHash = 0x58dfcc06c3f28183ull;

// ---------------------------------------------------------------------------

// Products of times and rates that are not exact in single precision.
TEST(BlocksReference, EnvelopeSteps) {
  for (const auto& c : kEnvStepCases) {
    AdsrEnvelope env(c.sampleRate);
    env.setTimes(c.times);
    // The cast selects the 32-bit overload of bits, whatever arithmetic type the field has.
    EXPECT_EQ(bits(static_cast<float>(env.attackStep)), c.steps[0]) << c.sampleRate;
    EXPECT_EQ(bits(static_cast<float>(env.decayStep)), c.steps[1]) << c.sampleRate;
    EXPECT_EQ(bits(static_cast<float>(env.releaseStep)), c.steps[2]) << c.sampleRate;
  }
}

TEST(BlocksReference, EnvelopeStepsAndLevels) {
  AdsrEnvelope env(44100);
  env.setTimes({0.0123f, 0.0456f, 0.37f, 0.0789f});
  EXPECT_EQ(bits(static_cast<float>(env.attackStep)), kEnvSteps[0]);
  EXPECT_EQ(bits(static_cast<float>(env.decayStep)), kEnvSteps[1]);
  EXPECT_EQ(bits(static_cast<float>(env.releaseStep)), kEnvSteps[2]);
  env.trigger();
  // Cursors into the two tables. Each advances only when its next row is met, so the rows must
  // stay in tick order.
  size_t level = 0, change = 0;
  for (int n = 1; n <= 9000; ++n) {
    // Set before the tick, so tick 3001 already returns 0.61. The later release falls by about
    // 0.61 / 3480.49 per tick: its step follows the new sustain, not the old 0.37.
    if (n == 3001) env.setSustain(0.61f);
    if (n == 6001) env.release();
    // Read after release(), so only state changes made within tick() are counted. The release
    // needs about 3481 ticks and the loop runs 3000 of them, so no change at its end is expected.
    const int before = env.getState();
    const float v = env.tick();
    if (env.getState() != before) {
      // Fatal, as a surplus change would otherwise index past the table.
      ASSERT_LT(change, std::size(kEnvChanges)) << "tick " << n;
      EXPECT_EQ(n, kEnvChanges[change].tick);
      EXPECT_EQ(env.getState(), kEnvChanges[change].state);
      ++change;
    }
    if (level < std::size(kEnvLevels) && n == kEnvLevels[level].tick) {
      EXPECT_EQ(bits(v), kEnvLevels[level].level) << "tick " << n;
      ++level;
    }
  }
  // Catches rows that were never reached, which the loop passes over silently.
  EXPECT_EQ(change, std::size(kEnvChanges));
  EXPECT_EQ(level, std::size(kEnvLevels));
}

TEST(BlocksReference, LfoIncrementsAndTicks) {
  for (const auto& c : kLfoIncrements) {
    TableLfo lfo(c.sampleRate);
    lfo.setRate(c.hertz);
    EXPECT_EQ(static_cast<uint32_t>(lfo.increment), c.increment)
        << c.sampleRate << " Hz, " << c.hertz;
  }
  TableLfo lfo(44100.0f);
  lfo.setRate(3.7f);
  static float ticks[20000];
  for (float& t : ticks) t = lfo.tick();
  for (const auto& p : kLfoTicks) EXPECT_EQ(bits(ticks[p.tick - 1]), p.value) << "tick " << p.tick;
  EXPECT_EQ(fnv(ticks, 20000), kLfoHash);
}

TEST(BlocksReference, LagrangeWeights) {
  for (const auto& c : kWeights) {
    StringLine line(8192);
    line.setDelay(c.delay);
    EXPECT_EQ(line.length, c.length) << c.delay;
    EXPECT_EQ(bits(line.weight0), c.weight[0]) << c.delay;
    EXPECT_EQ(bits(line.weight1), c.weight[1]) << c.delay;
    EXPECT_EQ(bits(line.weight2), c.weight[2]) << c.delay;
    EXPECT_EQ(bits(line.weight3), c.weight[3]) << c.delay;
  }
}

TEST(BlocksReference, PluckBursts) {
  for (const auto& c : kBursts) {
    SCOPED_TRACE(c.delay);
    // The burst may be longer than the 1024 cells: delay 640 gives length 641 and 1282 samples.
    // The delay is set first because excite() sizes the burst from the current length.
    StringLine line(1024);
    line.setDelay(c.delay);
    line.excite(c.seed, c.brightness);
    const int L = line.length;
    ASSERT_EQ(line.burstRemaining, 2 * L);
    // At delay 0 the length is 1, so the indices are 0, 1, 0, 1, 1 and the expected picks repeat
    // in the same pattern.
    const int at[5] = {0, 1, L - 1, L, 2 * L - 1};
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(bits(line.burst[at[i]]), c.picks[i]) << "sample " << at[i];
    EXPECT_EQ(fnv(line.burst.get(), 2 * L), c.hash);
  }
}

// A feedback loop with a one-pole filter, denormal offset and a delay moved
// by an LFO every sample.
TEST(BlocksReference, ModulatedStringLoop) {
  StringLine line(512);
  line.setDelay(98.9273f);
  line.excite(69, 0.8f);
  TableLfo lfo(44100.0f);
  lfo.setRate(5.0f);
  static float out[3000];
  float loop = 0.0f;
  for (int n = 0; n < 3000; ++n) {
    const float a = line.lastOutput();
    // Algebraically 0.3 x loop + 0.7 x a, but that form rounds differently and would change the
    // expected bits.
    loop = (loop - a) * 0.3f + a;
    line.tick(0.996f * loop + (n % 3 == 0 ? 1e-14f : -1e-14f));
    // Follows the tick, so a new delay acts from the next sample on. It swings between about 96.95
    // and 100.91, which changes the line length as well as the weights.
    line.setDelay((1.0f + lfo.tick() * 0.02f) * 98.9273f);
    out[n] = line.lastOutput();
  }
  const int at[6] = {0, 99, 100, 101, 1500, 2999};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bits(out[at[i]]), kLoopPicks[i]) << "sample " << at[i];
  EXPECT_EQ(fnv(out, 3000), kLoopHash);
}

TEST(BlocksReference, RandomBody) {
  double v[30];
  BodyFilter::randomBody(v, 1234, 30);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bits(v[i]), kRandomBody[i]) << i;
  EXPECT_EQ(fnv(v, 30), kRandomBodyHash);
}

// Orders 27, 18 and 6; refresh every sample (odd first table) or every 8;
// warp and blend moving every sample; a reset at sample 900.
TEST(BlocksReference, BodyFilterRuns) {
  for (const auto& c : kBodyRuns) {
    SCOPED_TRACE(c.table1);
    BodyFilter f(30);
    f.setOrder(30 - c.table1 * 3);
    f.setGain(0.85);
    f.loadSet(kBodyTables[c.table1], 30, 1);
    f.loadSet(kBodyTables[c.table2], 30, 0);
    f.compute(0.55, 0.85, 1e-7);
    if (c.table1 % 2) f.setUpdateInterval(1);
    RandomSource::seed(static_cast<uint32_t>(c.table1 + 100));
    static double out[1500];
    for (int n = 0; n < 1500; ++n) {
      // Draws for the first 200 samples only; after that the input is silent and the output is the
      // filter ringing out.
      const double x = n < 200 ? RandomSource::uniformDouble() : 0.0;
      // Climbs from 0.3 towards 0.8 and drops back at samples 700 and 1400, while mix drops back
      // at 500 and 1000, so the run covers abrupt jumps as well as slow movement.
      const double lambda = 0.3 + 0.5 * (n % 700) / 700.0;
      const double mix = (n % 500) / 500.0;
      if (n == 900) f.reset();
      out[n] = f.process(x, lambda, mix);
    }
    const int at[6] = {0, 1, 7, 8, 199, 899};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(bits(out[at[i]]), c.picks[i]) << "sample " << at[i];
    EXPECT_EQ(fnv(out, 1500), c.hash);
    EXPECT_EQ(f.guardTrips, 0u);
  }
}

TEST(BlocksReference, FixedBodyTableDigits) {
  // Hashes all tables as one run of doubles, which relies on their contiguous storage; a changed
  // coefficient or two swapped tables would show.
  EXPECT_EQ(fnv(&kBodyTables[0][0], kNumBodyTables * kBodyTableSize), kBodyTablesHash);
}

}  // namespace
