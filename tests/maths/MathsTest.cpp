// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's own exponential and powers (engine/Maths.h).
// On Linux: sampled sweeps against references (every float in the full
// sweeps of bench/maths); everywhere: one hash of the results over a fixed
// set of arguments, so every platform computes the same bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>

#include "Maths.h"
#include "MathsReference.h"

using namespace twmathref;

namespace {

// Sanitizer builds sample every TW_SWEEP_THIN-th of what the optimised
// build checks (the same code, many times slower there).
#ifndef TW_SWEEP_THIN
#define TW_SWEEP_THIN 1
#endif
constexpr uint32_t kThin = TW_SWEEP_THIN;

constexpr float kInf = std::numeric_limits<float>::infinity();

// Every float bit pattern from `first` to `last` with the given stride.
template <typename F>
void forPatterns(uint32_t first, uint32_t last, uint32_t stride, F&& f) {
  for (uint64_t b = first; b <= last; b += stride) f(floatOf(uint32_t(b)));
}

uint64_t fnv(uint64_t h, uint64_t v) {
  for (int i = 0; i < 8; ++i) {
    h ^= (v >> (8 * i)) & 0xFF;
    h *= 0x100000001b3ull;
  }
  return h;
}

}  // namespace

TEST(MathsExpf, EdgesAndSpecialValues) {
  struct Case {
    float x, expected;
  };
  const Case cases[] = {
      {0.0f, 1.0f},          {-0.0f, 1.0f},      {-kInf, 0.0f},
      {kInf, kInf},          {-104.0f, 0.0f},    {-200.0f, 0.0f},
      {89.0f, kInf},         {-103.97f, 0x1p-149f},  // just above 2^-150
      {-87.33654f, 0x1.00004cp-126f}, {88.72283f, 0x1.ffff08p+127f},
      {88.72284f, kInf},     {1.0f, 2.7182817f}, {-1.0f, 0.36787945f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bitsOf(twmath::expf(c.x)), bitsOf(c.expected)) << c.x;
  }
  EXPECT_TRUE(std::isnan(twmath::expf(std::numeric_limits<float>::quiet_NaN())));
}

#ifndef _WIN32
// Every 61st negative float (the limiter passes only x < 0), a dense run of
// the arguments of follower levels just above the threshold, and every
// 997th positive float: each the correctly rounded e^x.
TEST(MathsExpf, CorrectlyRoundedOnSampledArguments) {
  uint64_t checked = 0, wrong = 0, undecided = 0;
  auto check = [&](float x) {
    bool decided = false;
    const float expected = referenceExpf(x, decided);
    ++checked;
    if (!decided) {
      ++undecided;
      return;
    }
    if (bitsOf(twmath::expf(x)) != bitsOf(expected)) {
      if (++wrong < 10) ADD_FAILURE() << "expf(" << x << ") wrong";
    }
  };
  forPatterns(0x80000001u, 0xC2D00000u, 61 * kThin, check);  // -2^-149 .. -104
  forPatterns(bitsOf(0.6000001f), bitsOf(0.7f), kThin, [&](float l) { check(limiterArgument(l)); });
  forPatterns(0x00000001u, 0x42B20000u, 997 * kThin, check);  // 2^-149 .. 89
  std::printf("expf: %llu arguments, %llu wrong, %llu undecided by the reference\n",
              (unsigned long long)checked, (unsigned long long)wrong,
              (unsigned long long)undecided);
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(undecided, 0u);
}

// Today's build computed each power as float(C library pow): the engine's
// own pow gives the same float for every detune and bend the MIDI intake
// can form, and for sampled parameter values in [0, 1] (every one of them
// in bench/maths).
TEST(MathsPow, SameFloatsAsTheLibraryForTheEngineArguments) {
  uint64_t checked = 0, differ = 0;
  auto same = [&](double base, double y, const char* what) {
    ++checked;
    if (float(twmath::pow(base, y)) != float(std::pow(base, y))) {
      if (++differ < 10) ADD_FAILURE() << what << ": pow(" << base << ", " << y << ")";
    }
  };
  for (int d = -128; d <= 127; ++d) same(noteDetuneBase(), noteDetuneExponent(d), "note detune");
  for (int msb = 0; msb < 128; ++msb)
    for (int lsb = 0; lsb < 128; ++lsb) same(double(kCentRatio), bendExponent(msb, lsb), "bend");
  auto parameter = [&](float v) {
    same(2.0, noiseGainExponent(v), "noise gain");
    same(double(kCentRatio), detune2Exponent(v), "string B ratio");
  };
  forPatterns(0x00000000u, 0x3F800000u, 1009 * kThin, parameter);
  for (int k = 0; k <= 1000; ++k) parameter(float(k) / 1000.0f);
  for (int k = 0; k <= 127; ++k) parameter(float(k) / 127.0f);
  std::printf("pow: %llu arguments, %llu floats differ\n", (unsigned long long)checked,
              (unsigned long long)differ);
  EXPECT_EQ(differ, 0u);
}
#endif

// The same bits on every platform: one hash over a fixed set of arguments
// (tests/maths/maths.hash, written by a Linux build the sweeps above
// checked).
TEST(MathsBitExact, SameResultsOnEveryPlatform) {
  uint64_t h = 0xcbf29ce484222325ull;
  forPatterns(0x80000001u, 0xC2D00000u, 9973, [&](float x) { h = fnv(h, bitsOf(twmath::expf(x))); });
  for (int d = -128; d <= 127; ++d)
    h = fnv(h, std::bit_cast<uint64_t>(twmath::pow(noteDetuneBase(), noteDetuneExponent(d))));
  for (int msb = 0; msb < 128; msb += 3)
    for (int lsb = 0; lsb < 128; lsb += 5)
      h = fnv(h, std::bit_cast<uint64_t>(twmath::pow(double(kCentRatio), bendExponent(msb, lsb))));
  forPatterns(0x00000000u, 0x3F800000u, 104729, [&](float v) {
    h = fnv(h, std::bit_cast<uint64_t>(twmath::pow(2.0, noiseGainExponent(v))));
    h = fnv(h, std::bit_cast<uint64_t>(twmath::pow(double(kCentRatio), detune2Exponent(v))));
  });
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", (unsigned long long)h);
  EXPECT_STREQ(text, TW_MATHS_HASH) << "the maths give other bits on this platform or build";
}
