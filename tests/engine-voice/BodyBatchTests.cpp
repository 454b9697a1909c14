// SPDX-License-Identifier: GPL-3.0-or-later
// Body filters run side by side give the same bits as each filter run alone,
// and the engine's split voice render gives the same bits as renderSample.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "BodyFilter.h"
#include "EngineSettings.h"
#include "RandomSource.h"
#include "SimdPath.h"
#include "StringVoice.h"
#include "SynthEngine.h"

namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Two filters in the same state: one run through BodyFilter::processBatch, one alone.
struct FilterPair {
  std::unique_ptr<BodyFilter> bank, alone;
};

void expectSameState(const BodyFilter& a, const BodyFilter& b) {
  ASSERT_EQ(a.useB, b.useB);
  ASSERT_EQ(a.counter, b.counter);
  ASSERT_EQ(a.guardTrips, b.guardTrips);
  ASSERT_TRUE(sameBits(a.lastOutput(), b.lastOutput()));
  ASSERT_TRUE(sameBits(a.norm, b.norm));
  ASSERT_TRUE(sameBits(a.warpK, b.warpK));
  for (int i = 0; i < a.capacity; ++i) {
    ASSERT_TRUE(sameBits(a.stateA[i], b.stateA[i])) << "stateA " << i;
    ASSERT_TRUE(sameBits(a.stateB[i], b.stateB[i])) << "stateB " << i;
    ASSERT_TRUE(sameBits(a.coef[i], b.coef[i])) << "coef " << i;
  }
}

}  // namespace

// Random coefficient sets (some unstable enough to trip the guard), mixed
// orders in one call, both update intervals at different phases, 1 to 8
// filters per call, on every path.
TEST(EngineVoiceBodyBatch, SameBitsAsEachFilterAlone) {
  std::mt19937 rng(20261222);
  std::uniform_real_distribution<double> coefDist(-0.99, 0.99), unit(0.0, 1.0);
  uint32_t trips = 0;
  for (int round = 0; round < 40; ++round) {
    const int count = 1 + round % 8;
    std::vector<FilterPair> pairs(count);
    for (int k = 0; k < count; ++k) {
      FilterPair& p = pairs[k];
      p.bank = std::make_unique<BodyFilter>(kBodyCapacity);
      p.alone = std::make_unique<BodyFilter>(kBodyCapacity);
      // Same order for most, a different one now and then.
      const int order = (round % 3 == 0 && k % 2 == 1) ? 1 + (round + k) % 30 : 1 + round % 30;
      const int interval = (round + k) % 2 == 0 ? 8 : 1;
      double set1[kBodyCapacity], set2[kBodyCapacity];
      const double scale = round % 5 == 4 ? 1.6 : 1.0;  // unstable now and then
      for (int i = 0; i < kBodyCapacity; ++i) {
        set1[i] = coefDist(rng) * scale;
        set2[i] = coefDist(rng) * scale;
      }
      const double gain = 0.8 + 0.2 * unit(rng);
      for (BodyFilter* f : {p.bank.get(), p.alone.get()}) {
        f->setOrder(order);
        f->setGain(gain);
        f->setUpdateInterval(interval);
        f->loadSet(set1, order, 1);
        f->loadSet(set2, order, 0);
      }
      // Counters at different phases, so only some filters are due for new
      // coefficients on a sample.
      for (int w = 0; w < k % 3; ++w) {
        p.bank->process(0.1, 0.5, 0.5);
        p.alone->process(0.1, 0.5, 0.5);
      }
    }
    std::vector<BodyFilter*> bank(count);
    for (int k = 0; k < count; ++k) bank[k] = pairs[k].bank.get();
    std::vector<double> x(count), lambda(count), mix(count), y(count);
    for (int n = 0; n < 300; ++n) {
      for (int k = 0; k < count; ++k) {
        x[k] = n < 20 ? (unit(rng) - 0.5) * (round % 7 == 6 ? 4e6 : 1.0) : 1e-14;
        lambda[k] = 0.0001 + 0.998 * unit(rng);
        mix[k] = unit(rng);
      }
      // Each path in turn (scalar groups of four, lanes of eight).
      const SimdPath path = static_cast<SimdPath>((round / 8) % 4);  // each with counts 1..8
      BodyFilter::processBatch(bank.data(), x.data(), lambda.data(), mix.data(), y.data(), count,
                               path);
      for (int k = 0; k < count; ++k) {
        const double expected = pairs[k].alone->process(x[k], lambda[k], mix[k]);
        ASSERT_TRUE(sameBits(y[k], expected))
            << simdPathName(path) << " round " << round << " sample " << n << " filter " << k << ": " << y[k] << " vs "
            << expected;
      }
    }
    for (int k = 0; k < count; ++k) {
      expectSameState(*pairs[k].bank, *pairs[k].alone);
      trips += pairs[k].alone->guardTrips;
    }
  }
  EXPECT_GT(trips, 0u);  // the guard path was taken too
}

// The engine renders each voice in two halves with the bodies side by side
// (on the vector paths with the voices' arithmetic in lanes); driving the
// same voices one renderSample at a time gives the same bits, on each path:
// every body position, bodies on and off, orders that differ between the
// voices, a note started and a voice choked within the run.
TEST(EngineVoiceBodyBatch, EngineMixEqualsVoiceByVoiceRender) {
  struct Case {
    const char* name;
    float topology, bodyType1, bodyType2, quality;
  };
  const Case cases[] = {
      {"body_on_output", 1.0f, 0.1f, 0.45f, 0.0f},
      {"body_b_to_a", 0.5f, 0.9f, 0.3f, 1.0f},
      {"body_a_to_b", 0.0f, 0.8f, 0.6f, 0.0f},
      {"no_body", 0.0f, 0.0f, 0.0f, 0.0f},
  };
  for (int k = 0; k < 4 * 4; ++k) {
    const Case& c = cases[k % 4];
    const SimdPath path = static_cast<SimdPath>(k / 4);
    SCOPED_TRACE(testing::Message() << c.name << " " << simdPathName(path));
    // Same random source state at construction: the same noise tables.
    RandomSource::seed(1);
    auto bankOwner = std::make_unique<SynthEngine>();
    RandomSource::seed(1);
    auto aloneOwner = std::make_unique<SynthEngine>();
    SynthEngine& bank = *bankOwner;
    SynthEngine& alone = *aloneOwner;
    bank.simdPath = path;
    for (SynthEngine* e : {&bank, &alone}) {
      applyTestSound(*e);
      setParam(*e, kFilterTopology, c.topology);
      setParam(*e, kBodyType1, c.bodyType1);
      setParam(*e, kBodyType2, c.bodyType2);
      setParam(*e, kQuality, c.quality);
      setParam(*e, kPolyphony, 1.0f);
    }
    const int kFrames = 64;
    std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames), outR(kFrames);
    for (int j = 0; j < kFrames; ++j) {
      inL[j] = 0.01f * static_cast<float>(j % 7) - 0.03f;
      inR[j] = -0.5f * inL[j];
    }
    float* ins[2] = {inL.data(), inR.data()};
    float* outs[2] = {outL.data(), outR.data()};
    for (int block = 0; block < 60; ++block) {
      if (block % 6 == 0) {
        // Orders differ between voices started at different times.
        for (SynthEngine* e : {&bank, &alone}) {
          setParam(*e, kFilterOrder, static_cast<float>((block / 12) % 4) / 3.0f);
          e->noteOn(0, 40 + block, 40 + (block * 7) % 40, 0, block % 5);
          e->noteOn(0, 90, 52 + (block * 5) % 30, 0, 3 + block % 9);
          e->noteOn(0, 70, 45 + (block * 3) % 30, 0, 20);
          e->noteOn(0, 110, 60 + (block * 11) % 30, 0, 33);
        }
      }
      if (block % 6 == 3) {
        bank.noteOff(0, 0, 40 + ((block - 3) * 7) % 40);
        alone.noteOff(0, 0, 40 + ((block - 3) * 7) % 40);
      }
      bank.render(ins, outs, kFrames, true);
      // The reference: every voice through renderSample, in voice order,
      // with the same warp and bend ramps.
      const float n = static_cast<float>(kFrames);
      const float dW = (alone.fCurrentParams[kWarp] - alone.warpSmoothed) / n;
      const float dB = (alone.bendTarget - alone.bendFactor) / n;
      for (int j = 0; j < kFrames; ++j) {
        const int32_t count = alone.voiceCount;
        const float g = 1.0f / static_cast<float>(count);
        float l = 0.0f, r = 0.0f;
        for (int32_t i = 0; i < count; ++i) {
          StringVoice* v = alone.voices[i];
          const float s = v->renderSample(inL[j] * g, inR[j] * g);
          l = l + v->pan * s;
          r = r + (1.0f - v->pan) * s;
        }
        alone.sampleClock = alone.sampleClock + 1;
        const float gain = alone.outputGain;
        const float expectL = l * gain, expectR = r * gain;
        ASSERT_EQ(std::memcmp(&outL[j], &expectL, sizeof expectL), 0)
            << "block " << block << " frame " << j << ": " << outL[j] << " vs " << expectL;
        ASSERT_EQ(std::memcmp(&outR[j], &expectR, sizeof expectR), 0)
            << "block " << block << " frame " << j << ": " << outR[j] << " vs " << expectR;
        alone.warpSmoothed += dW;
        alone.bendFactor += dB;
      }
      alone.warpSmoothed = alone.fCurrentParams[kWarp];
      alone.bendFactor = alone.bendTarget;
    }
  }
}
