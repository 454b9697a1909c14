// SPDX-License-Identifier: GPL-3.0-or-later
// The arithmetic paths against each other: four engines, one per path
// (scalar, SSE2 lanes, AVX2 lanes, AVX-512 lanes), driven by the same seeded stream of
// events, parameter moves and sound changes at three sample rates in odd
// block sizes must give the same bits in every sample and the same voice
// states after every block. Notes start inside blocks, more notes than
// voices steal and choke, short releases end voices mid-block, the
// all-voices-off controller and suspends free them, and the polyphony and
// quality change between blocks; strings run away now and then and trip
// the body's and the voice's guards. On a CPU without AVX2 or AVX-512 the
// engine of that path runs the best one below (the dispatch's fallback).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "EngineSettings.h"
#include "RandomSource.h"
#include "SimdPath.h"
#include "StringVoice.h"
#include "SynthEngine.h"

namespace {

constexpr SimdPath kPaths[] = {SimdPath::kScalar, SimdPath::kSse2, SimdPath::kAvx2,
                               SimdPath::kAvx512};
constexpr size_t kPathCount = sizeof kPaths / sizeof kPaths[0];

// memcmp is stricter and looser than ==: 0.0f and -0.0f differ, while two NaNs with the same bits
// match.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Each draw advances the one generator, so the order of draws is the scenario. Draw a value once
// and hand it to all engines; a draw inside a loop over engines would give each a different value.
struct Stream {
  std::mt19937 rng;
  explicit Stream(uint32_t seed) : rng(seed) {}
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  float real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng); }
  // No size may exceed kMax (1001) in comparePaths, which sizes the buffers.
  int blockSize() {
    static const int kOdd[] = {1, 3, 7, 13, 17, 31, 63, 65, 127, 333, 1001};
    return chance(0.8) ? kOdd[pick(0, 10)] : pick(1, 700);
  }
};

// A sound within the factory sounds' ranges; short releases now and then so
// voices end inside blocks.
void randomSound(std::vector<SynthEngine*>& engines, Stream& r) {
  // The array has no initial values and is pushed whole below, so every parameter index needs a
  // line here; a new parameter without one would be read uninitialised.
  float v[kNumParams];
  v[kBrightness] = r.real(0.0f, 1.0f);
  v[kAttack] = r.real(0.0f, 0.2f);
  v[kRelease] = r.chance(0.4) ? r.real(0.0f, 0.05f) : r.real(0.0f, 0.4f);
  v[kCutoff1] = r.real(0.3f, 1.0f);
  v[kGain1] = r.real(0.9f, 0.999f);
  v[kSaturation1] = r.real(0.0f, 0.4f);
  v[kLFO1Freq] = r.real(0.0f, 0.3f);
  v[kLFO1Amp] = r.real(0.0f, 0.05f);
  v[kLeakage1] = r.chance(0.2) ? 0.0f : r.real(0.0f, 0.6f);
  // A continuous draw would almost never land on exactly 0.5, where both the quantizer and the
  // noise are off, so that value gets its own chance. The two leakages get exact zeros for the
  // same reason.
  v[kQuantization] = r.chance(0.2) ? 0.5f : r.real(0.0f, 1.0f);
  v[kLeakageCutoff] = r.real(0.0f, 0.5f);
  v[kPolarity2] = r.real(0.0f, 1.0f);
  v[kDetune2] = r.real(0.0f, 1.0f);
  v[kCutoff2] = r.real(0.2f, 1.0f);
  v[kGain2] = r.real(0.9f, 0.999f);
  v[kSaturation2] = r.real(0.0f, 0.4f);
  v[kLFO2Freq] = r.real(0.0f, 0.3f);
  v[kLFO2Amp] = r.real(0.0f, 0.05f);
  v[kLeakage2] = r.chance(0.2) ? 0.0f : r.real(0.0f, 0.6f);
  // The range spans the 0.6666667 threshold, so both leakage behaviours occur: clamped and
  // subtracted below it, added unclamped from it upwards.
  v[kFilterTopology] = r.real(0.0f, 1.0f);
  v[kFilterOrder] = r.real(0.0f, 1.0f);
  v[kResonance] = r.real(0.5f, 0.97f);
  v[kWarp] = r.real(0.0f, 1.0f);
  v[kLFOWarpFreq] = r.real(0.0f, 0.3f);
  v[kLFOWarpAmp] = r.real(0.0f, 0.3f);
  v[kBodyType1] = r.real(0.0f, 1.0f);
  v[kBodyType2] = r.real(0.0f, 1.0f);
  v[kFilterAttack] = r.real(0.0f, 0.5f);
  v[kFilterDecay] = r.real(0.0f, 0.5f);
  v[kFilterSustain] = r.real(0.0f, 1.0f);
  v[kFilterRelease] = r.real(0.0f, 0.5f);
  v[kRandomPan] = r.real(0.0f, 1.0f);
  v[kVelocity2Volume] = r.real(0.0f, 1.0f);
  v[kVelocity2Brightness] = r.real(0.0f, 1.0f);
  v[kMix] = r.real(0.0f, 1.0f);
  v[kVolume] = r.real(0.2f, 0.8f);
  v[kPolyphony] = r.real(0.0f, 1.0f);
  v[kQuality] = r.chance(0.5) ? 1.0f : 0.0f;
  // All draws are finished by now, so each engine receives the same array.
  for (SynthEngine* e : engines)
    for (int i = 0; i < kNumParams; ++i) setParam(*e, i, v[i]);
}

void expectSameVoices(const SynthEngine& a, const SynthEngine& b, const char* path, long frame) {
  for (int i = 0; i < kNumVoices; ++i) {
    const StringVoice& x = *a.voices[i];
    const StringVoice& y = *b.voices[i];
    ASSERT_EQ(static_cast<int>(x.state), static_cast<int>(y.state)) << path << " voice " << i << " at " << frame;
    ASSERT_EQ(x.queuedCountdown, y.queuedCountdown) << path << " voice " << i;
    ASSERT_EQ(x.sampleCount, y.sampleCount) << path << " voice " << i;
    ASSERT_EQ(x.ampEnv.state, y.ampEnv.state) << path << " voice " << i << " at " << frame;
    ASSERT_EQ(x.filterEnv.state, y.filterEnv.state) << path << " voice " << i << " at " << frame;
    ASSERT_EQ(x.lfoA.phase, y.lfoA.phase) << path << " voice " << i << " at " << frame;
    ASSERT_EQ(x.lfoB.phase, y.lfoB.phase) << path << " voice " << i << " at " << frame;
    ASSERT_EQ(x.lfoWarp.phase, y.lfoWarp.phase) << path << " voice " << i << " at " << frame;
    ASSERT_EQ(x.lineA.readPos, y.lineA.readPos) << path << " voice " << i << " at " << frame;
    ASSERT_EQ(x.lineB.length, y.lineB.length) << path << " voice " << i << " at " << frame;
    for (auto [p, q, name] : {std::tuple{x.mixLevel, y.mixLevel, "mixLevel"},
                              {x.loopStateA, y.loopStateA, "loopStateA"},
                              {x.leakState, y.leakState, "leakState"},
                              {x.dcStateAB, y.dcStateAB, "dcStateAB"},
                              {x.gainB, y.gainB, "gainB"},
                              {x.antiDenormal, y.antiDenormal, "antiDenormal"},
                              {x.leakFollowerBA.value, y.leakFollowerBA.value, "leakFollowerBA"},
                              {x.lineB.lastOutput(), y.lineB.lastOutput(), "lineB"},
                              {x.ampEnv.level, y.ampEnv.level, "ampEnv"},
                              {x.filterEnv.level, y.filterEnv.level, "filterEnv"},
                              {x.lineA.weight0, y.lineA.weight0, "lineA.weight0"},
                              {x.lineB.weight3, y.lineB.weight3, "lineB.weight3"}}) {
      ASSERT_TRUE(sameBits(p, q)) << path << " voice " << i << " " << name << " at " << frame
                                  << ": " << p << " vs " << q;
    }
  }
}

uint32_t bodyGuardTrips = 0, voiceGuardTrips = 0;  // over all runs

void comparePaths(uint32_t seed, float rate, double seconds) {
  Stream r(seed);
  std::vector<std::unique_ptr<SynthEngine>> owners;
  std::vector<SynthEngine*> engines;
  for (SimdPath p : kPaths) {
    RandomSource::seed(1);  // the same noise tables in every engine
    owners.push_back(std::make_unique<SynthEngine>());
    SynthEngine* e = owners.back().get();
    e->sampleRate = rate;
    e->simdPath = p;
    engines.push_back(e);
  }
  randomSound(engines, r);
  const int kMax = 1001;
  std::vector<float> inL(kMax), inR(kMax);
  std::vector<std::vector<float>> outL(kPathCount, std::vector<float>(kMax)),
      outR(kPathCount, std::vector<float>(kMax));
  float* ins[2] = {inL.data(), inR.data()};
  std::vector<int> held;
  long clock = 0;
  const long total = static_cast<long>(rate * seconds);
  int steals = 0, frees = 0;
  while (clock < total) {
    const int n = r.blockSize();
    const int events = r.pick(0, 5);
    for (int k = 0; k < events; ++k) {
      const int what = r.pick(0, 99);
      if (what < 45) {
        const int note = r.chance(0.9) ? r.pick(24, 96) : r.pick(0, 127);
        const int velocity = r.pick(1, 127), detune = r.pick(-64, 63), delta = r.pick(0, n - 1);
        int playing = 0;
        for (StringVoice* v : engines[0]->voices) playing += v->state != VoiceFree;
        steals += playing >= engines[0]->voiceCount;
        for (SynthEngine* e : engines) e->noteOn(e->sampleClock, velocity, note, detune, delta);
        held.push_back(note);
      } else if (what < 65 && !held.empty()) {
        const int i = r.pick(0, static_cast<int>(held.size()) - 1);
        for (SynthEngine* e : engines) e->noteOff(e->sampleClock, 0, held[i]);
        held.erase(held.begin() + i);
      } else if (what < 75) {
        const float bend = static_cast<float>(r.pick(0, 16383)) / 8192.0f - 1.0f;
        const float target = static_cast<float>(std::pow(
            static_cast<double>(1.0005777895f), static_cast<double>((0.0f - bend) * 200.0f)));
        for (SynthEngine* e : engines) e->bendTarget = target;
      } else if (what < 86) {
        static const int kMoved[] = {kFilterSustain, kLeakageCutoff, kResonance, kWarp,
                                     kFilterTopology, kQuantization, kLeakage1, kLeakage2,
                                     kBodyType1, kBodyType2, kFilterOrder, kMix};
        const int p = kMoved[r.pick(0, 11)];
        const float v = r.real(0.0f, p == kResonance ? 0.95f : 1.0f);
        for (SynthEngine* e : engines) setParam(*e, p, v);
      } else if (what < 89) {
        ++frees;
        for (SynthEngine* e : engines) e->freeAllVoices();
      } else if (what < 91) {
        const bool clear = r.chance(0.5);
        for (SynthEngine* e : engines) e->stopAllVoices(clear);
      } else if (what < 95) {
        const float v = r.real(0.0f, 1.0f);
        for (SynthEngine* e : engines) setParam(*e, kPolyphony, v);
      } else if (what < 96) {
        // A string runs away: the body's and the voice's guards trip.
        const int voice = r.pick(0, kNumVoices - 1);
        const float bad = r.chance(0.5) ? 1e9f : std::numeric_limits<float>::quiet_NaN();
        for (SynthEngine* e : engines) {
          StringLine& line = e->voices[voice]->lineA;
          for (int i = 0; i < line.capacity; ++i) line.buffer[i] = bad;
        }
      } else if (what < 97) {
        const float v = r.chance(0.5) ? 1.0f : 0.0f;
        for (SynthEngine* e : engines) setParam(*e, kQuality, v);
      } else {
        randomSound(engines, r);  // a program change
      }
    }
    const bool silentInput = r.chance(0.1);
    const bool feed = r.chance(0.2);
    for (int j = 0; j < n; ++j) {
      inL[j] = feed ? r.real(-0.1f, 0.1f) : 0.0f;
      inR[j] = feed ? r.real(-0.1f, 0.1f) : 0.0f;
    }
    for (size_t k = 0; k < engines.size(); ++k) {
      float* outs[2] = {outL[k].data(), outR[k].data()};
      engines[k]->render(silentInput ? nullptr : ins, outs, n, true);
    }
    for (int j = 0; j < n; ++j) {
      for (size_t k = 1; k < engines.size(); ++k) {
        ASSERT_TRUE(sameBits(outL[0][j], outL[k][j]) && sameBits(outR[0][j], outR[k][j]))
            << simdPathName(kPaths[k]) << " frame " << clock + j << ": " << outL[0][j] << " "
            << outR[0][j] << " vs " << outL[k][j] << " " << outR[k][j];
      }
    }
    for (size_t k = 1; k < engines.size(); ++k) {
      expectSameVoices(*engines[0], *engines[k], simdPathName(kPaths[k]), clock);
      if (::testing::Test::HasFatalFailure()) return;
    }
    clock += n;
  }
  EXPECT_GT(steals, 0);
  EXPECT_GT(frees, 0);
  uint32_t trips = 0;
  for (StringVoice* v : engines[0]->voices) trips += v->body.guardTrips;
  for (size_t k = 1; k < engines.size(); ++k) {
    uint32_t other = 0;
    for (StringVoice* v : engines[k]->voices) other += v->body.guardTrips;
    EXPECT_EQ(trips, other) << simdPathName(kPaths[k]);
    EXPECT_EQ(engines[0]->voiceGuardTrips, engines[k]->voiceGuardTrips) << simdPathName(kPaths[k]);
  }
  bodyGuardTrips += trips;
  voiceGuardTrips += engines[0]->voiceGuardTrips;
}

}  // namespace

TEST(EngineVoicePaths, EveryPathGivesTheScalarBits) {
  // One run long enough for the end rule of old quiet notes (44100 samples),
  // shorter ones for the other rates and seeds.
  for (uint32_t seed : {11u, 12u}) {
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " rate " << rate);
      // Only this run passes 44100 frames: 96000 * 0.7 = 67200, while 96000 * 0.4 = 38400.
      const double seconds = seed == 11u && rate == 96000.0f ? 0.7 : 0.4;
      // Gives each of the six runs its own stream, for example 11 * 7919 + 44100 = 131209.
      comparePaths(seed * 7919u + static_cast<uint32_t>(rate), rate, seconds);
      if (HasFatalFailure()) return;
    }
  }
  // Checked over the sum of all runs, since a runaway is a rare event and a single run may have no
  // trip.
  EXPECT_GT(bodyGuardTrips, 0u);  // the guard paths were taken too
  EXPECT_GT(voiceGuardTrips, 0u);
}

// One block of n frames through every engine (no input), then each path's
// output and voice states against the scalar path's.
static void renderAndCompare(const std::vector<std::unique_ptr<SynthEngine>>& engines,
                             std::vector<std::vector<float>>& outL,
                             std::vector<std::vector<float>>& outR, int n, long clock) {
  for (size_t k = 0; k < kPathCount; ++k) {
    float* outs[2] = {outL[k].data(), outR[k].data()};
    engines[k]->render(nullptr, outs, n, true);
  }
  for (size_t k = 1; k < kPathCount; ++k) {
    for (int j = 0; j < n; ++j)
      ASSERT_TRUE(sameBits(outL[0][j], outL[k][j]) && sameBits(outR[0][j], outR[k][j]))
          << simdPathName(kPaths[k]) << " frame " << clock + j;
    expectSameVoices(*engines[0], *engines[k], simdPathName(kPaths[k]), clock);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// One engine per path at 44100 Hz with the test sound, eight voices and
// then the parameter values in `moves`.
using Move = std::pair<int, float>;
static std::vector<std::unique_ptr<SynthEngine>> eightVoiceEngines(const std::vector<Move>& moves) {
  std::vector<std::unique_ptr<SynthEngine>> engines;
  for (SimdPath p : kPaths) {
    RandomSource::seed(1);  // the same noise tables in every engine
    engines.push_back(std::make_unique<SynthEngine>());
    SynthEngine& e = *engines.back();
    e.sampleRate = 44100.0f;
    applyTestSound(e);
    setParam(e, kPolyphony, 1.0f);
    for (const Move& m : moves) setParam(e, m.first, m.second);
    e.simdPath = p;
  }
  return engines;
}

// Chords whose notes all start on one frame (their bursts are built side by
// side on the wide paths), struck again while they sound, at the lowest keys
// (the longest bursts) and the highest, with different velocities: every
// path gives the scalar bits.
TEST(EngineVoicePaths, ChordsStartingOnOneFrame) {
  std::vector<std::unique_ptr<SynthEngine>> engines = eightVoiceEngines({});
  const int n = 441;
  float peak = 0.0f;
  std::vector<std::vector<float>> outL(kPathCount, std::vector<float>(n)),
      outR(kPathCount, std::vector<float>(n));
  for (int block = 0; block < 40; ++block) {
    if (block % 8 == 0) {
      const int base = block % 16 == 0 ? 0 : 100;
      for (auto& e : engines)
        for (int k = 0; k < 8; ++k) e->noteOn(e->sampleClock, 40 + 10 * k, base + k, 0, 17);
    }
    for (size_t k = 0; k < kPathCount; ++k) {
      float* outs[2] = {outL[k].data(), outR[k].data()};
      engines[k]->render(nullptr, outs, n, true);
    }
    for (size_t k = 1; k < kPathCount; ++k)
      for (int j = 0; j < n; ++j)
        ASSERT_TRUE(sameBits(outL[0][j], outL[k][j]) && sameBits(outR[0][j], outR[k][j]))
            << simdPathName(kPaths[k]) << " block " << block << " frame " << j;
    for (int j = 0; j < n; ++j) peak = std::max(peak, std::fabs(outL[0][j]));
  }
  EXPECT_GT(peak, 1e-3f);  // the chords sound
}

// The bursts of notes that start on one frame are built after the voices'
// heads, side by side, on every path (the scalar one through its own
// render). They must be each voice's own bursts as it builds them alone,
// and leave the generator where its own would: a random body drawn after
// the burst comes out the same. A full lane set at the lowest keys, eight
// low keys with a detuned second string, one low and one high key, and one
// note alone (rendered by the scalar code on every path).
TEST(EngineVoicePaths, DeferredBurstsAreEachVoicesOwn) {
  const struct {
    std::vector<int> keys;
    float detune;
  } kCases[] = {
      {{0, 1, 2, 3, 4, 5, 6, 7}, 1.0f},
      {{12, 13, 14, 15, 16, 17, 18, 19}, 1.0031f},
      {{12, 127}, 0.997f},
      {{15}, 1.0f},
  };
  for (const auto& c : kCases) {
    for (SimdPath p : kPaths) {
      SCOPED_TRACE(testing::Message() << simdPathName(p) << " " << c.keys.size() << " keys from "
                                      << c.keys[0]);
      std::unique_ptr<SynthEngine> engines[2];
      for (auto& e : engines) {
        RandomSource::seed(1);
        e = std::make_unique<SynthEngine>();
        e->sampleRate = 44100.0f;
        applyTestSound(*e);
        setParam(*e, kPolyphony, 1.0f);
        setParam(*e, kBodyType1, 0.78f);  // a random body, drawn after the burst
        e->detuneRatio2 = c.detune;
        e->simdPath = p;
        for (size_t k = 0; k < c.keys.size(); ++k)
          e->noteOn(0, 30 + 12 * static_cast<int>(k), c.keys[k], 0, 0);
      }
      // One frame through the engine; the same frame voice by voice, each
      // voice building its own bursts at once.
      float l = 0.0f, r = 0.0f;
      float* outs[2] = {&l, &r};
      engines[0]->render(nullptr, outs, 1, true);
      for (size_t k = 0; k < c.keys.size(); ++k) engines[1]->voices[k]->renderSample(0.0f, 0.0f);
      for (size_t k = 0; k < c.keys.size(); ++k) {
        const StringVoice& a = *engines[0]->voices[k];
        const StringVoice& b = *engines[1]->voices[k];
        const StringLine* lines[2][2] = {{&a.lineA, &b.lineA}, {&a.lineB, &b.lineB}};
        for (const auto& pair : lines) {
          ASSERT_EQ(pair[0]->burstRemaining, pair[1]->burstRemaining) << "voice " << k;
          ASSERT_EQ(pair[0]->burstPos, pair[1]->burstPos) << "voice " << k;
          const int n = pair[0]->burstPos + pair[0]->burstRemaining;
          ASSERT_EQ(n, 2 * pair[0]->length);
          for (int j = 0; j < n; ++j)
            ASSERT_TRUE(sameBits(pair[0]->burst[j], pair[1]->burst[j])) << "voice " << k << " " << j;
        }
        for (int j = 0; j < kBodyCapacity; ++j)
          ASSERT_EQ(a.body.set1[j], b.body.set1[j]) << "voice " << k << " coefficient " << j;
      }
    }
  }
}

// The names the environment variable takes, and the fallback of a path the
// CPU lacks.
TEST(EngineVoicePaths, PathNamesAndFallback) {
  EXPECT_EQ(simdPathNamed("scalar", SimdPath::kAvx2), SimdPath::kScalar);
  EXPECT_EQ(simdPathNamed("sse2", SimdPath::kAvx2), SimdPath::kSse2);
  EXPECT_EQ(simdPathNamed("avx2", SimdPath::kScalar), SimdPath::kAvx2);
  for (const char* other : {"", "AVX2", "avx", "sse2 ", "fast"})
    EXPECT_EQ(simdPathNamed(other, SimdPath::kSse2), SimdPath::kSse2) << other;
  EXPECT_EQ(simdPathNamed(nullptr, SimdPath::kScalar), SimdPath::kScalar);
  EXPECT_EQ(supportedSimdPath(SimdPath::kScalar), SimdPath::kScalar);
  EXPECT_EQ(supportedSimdPath(SimdPath::kSse2), SimdPath::kSse2);
  EXPECT_EQ(supportedSimdPath(SimdPath::kAvx2), cpuHasAvx2() ? SimdPath::kAvx2 : SimdPath::kSse2);
  EXPECT_EQ(std::string(simdPathName(SimdPath::kAvx2)), "avx2");
  EXPECT_EQ(simdPathNamed("avx512", SimdPath::kScalar), SimdPath::kAvx512);
  EXPECT_EQ(std::string(simdPathName(SimdPath::kAvx512)), "avx512");
  // A CPU (or a build) without AVX-512 gets the AVX2 path, or SSE2 below it.
  const SimdPath below = cpuHasAvx2() ? SimdPath::kAvx2 : SimdPath::kSse2;
  EXPECT_EQ(supportedSimdPath(SimdPath::kAvx512), cpuHasAvx512() ? SimdPath::kAvx512 : below);
  EXPECT_TRUE(!cpuHasAvx512() || cpuHasAvx2());
  // The fallback on CPUs with less: an asked path, the CPU's features, the
  // path it gets.
  const struct {
    SimdPath asked;
    bool avx2, avx512;
    SimdPath got;
  } kFallbacks[] = {
      {SimdPath::kAvx512, true, true, SimdPath::kAvx512},
      {SimdPath::kAvx512, true, false, SimdPath::kAvx2},
      {SimdPath::kAvx512, false, false, SimdPath::kSse2},
      {SimdPath::kAvx512, false, true, SimdPath::kSse2},
      {SimdPath::kAvx2, true, false, SimdPath::kAvx2},
      {SimdPath::kAvx2, false, false, SimdPath::kSse2},
      {SimdPath::kSse2, false, false, SimdPath::kSse2},
      {SimdPath::kScalar, true, true, SimdPath::kScalar},
      {static_cast<SimdPath>(7), true, true, SimdPath::kScalar},
  };
  for (const auto& f : kFallbacks)
    EXPECT_EQ(supportedSimdPathOn(f.asked, f.avx2, f.avx512), f.got)
        << simdPathName(f.asked) << " " << f.avx2 << f.avx512;
#if defined(TW_AVX512) && defined(__x86_64__)
  __builtin_cpu_init();
  EXPECT_EQ(cpuHasAvx512(), __builtin_cpu_supports("avx512f") != 0);
#elif !defined(TW_AVX512)
  EXPECT_FALSE(cpuHasAvx512());
#endif
}

// The pipelined body step (each sample's step also starts the next one's)
// falls back to the whole step wherever the next sample may differ: a note
// starting on the sample after a pipelined one, a free voice turning choking
// for a queued note, voices ending inside a block (their early control tick
// undone), guard trips, blocks of one or two frames, four voices or eight,
// coefficients due every sample or every 8th. Every path gives the scalar
// bits and voice states after every block.
TEST(EngineVoicePaths, PipelinedBodyStepFallBacks) {
  enum Action { kNone, kStartAt, kReleaseAll, kRunaway, kQueueOnFree };
  const struct {
    const char* name;
    float polyphony, quality;
    int notes, block;
    Action action;
    int arg;  // a note start's delta, or a runaway string's magnitude (a power of
              // ten; 0: the body's coefficient sets made unstable instead)
  } kCases[] = {
      {"note start after a pipelined sample", 1.0f, 0.0f, 8, 441, kStartAt, 101},
      {"note start on the second frame", 1.0f, 0.0f, 8, 125, kStartAt, 1},
      {"four voices, a start", 0.4f, 0.0f, 4, 441, kStartAt, 37},
      {"a start in high quality (due every sample)", 1.0f, 1.0f, 8, 441, kStartAt, 37},
      {"voices end inside a block", 1.0f, 0.0f, 8, 441, kReleaseAll, 0},
      {"four voices end", 0.4f, 0.0f, 3, 125, kReleaseAll, 0},
      {"free voice chokes for a queued note", 1.0f, 0.0f, 7, 441, kQueueOnFree, 301},
      {"runaway string, huge", 1.0f, 0.0f, 8, 441, kRunaway, 9},
      {"unstable body (its guard alone trips)", 1.0f, 0.0f, 8, 441, kRunaway, 0},
      {"unstable body, blocks of 125", 1.0f, 0.0f, 8, 125, kRunaway, 0},
      {"blocks of one frame", 1.0f, 0.0f, 8, 1, kStartAt, 0},
      {"blocks of two frames", 1.0f, 0.0f, 8, 2, kReleaseAll, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto engines = eightVoiceEngines({
        {kPolyphony, c.polyphony},
        {kQuality, c.quality},
        {kRelease, 0.12f},  // a release of a few hundred samples
        {kFilterTopology, c.action == kRunaway ? 0.1f : 0.9f},  // runaway: body in a leakage path
        {kLeakage1, 0.6f},
        {kLeakage2, 0.6f},
        {kFilterOrder, 1.0f},
        {kLFOWarpFreq, 0.2f},  // body controls that move every sample,
        {kLFOWarpAmp, 0.2f},
        {kFilterRelease, 0.5f},  // the filter's release outlasting the voice's
    });
    // Starts 8 samples apart: the voices fall due for coefficients together,
    // so the step is pipelined between their due samples.
    for (auto& e : engines)
      for (int k = 0; k < c.notes; ++k) e->noteOn(0, 100 - 5 * k, 40 + 5 * k, 0, 8 * k);
    const int n = c.block;
    const int frames = 441 * 12;
    std::vector<std::vector<float>> outL(kPathCount, std::vector<float>(n)),
        outR(kPathCount, std::vector<float>(n));
    for (int clock = 0, block = 0; clock < frames; clock += n, ++block) {
      const bool act = clock >= 441 * 4 && clock - n < 441 * 4;  // once, after the notes settle
      for (auto& e : engines) setParam(*e, kWarp, block % 2 ? 0.7f : 0.3f);  // a warp glide
      for (auto& e : engines) {
        if (!act) break;
        switch (c.action) {
          case kStartAt:
            e->noteOn(e->sampleClock, 90, 52, 0, n > 1 ? c.arg % n : 0);  // steals a voice
            break;
          case kReleaseAll:
            for (int k = 0; k < c.notes; ++k) e->noteOff(e->sampleClock, 0, 40 + 5 * k);
            break;
          case kQueueOnFree:
            e->noteOn(e->sampleClock, 90, 77, 0, c.arg);
            break;
          case kRunaway: {
            BodyFilter& body = e->voices[2]->body;
            if (c.arg == 0) {  // a blend far outside the stable range
              for (int i = 0; i < body.capacity; ++i) body.set1[i] = body.set2[i] = 3.0;
              break;
            }
            StringLine& line = e->voices[2]->lineA;
            for (int i = 0; i < line.capacity; ++i)
              line.buffer[i] = static_cast<float>(std::pow(10.0, c.arg));
            break;
          }
          case kNone:
            break;
        }
      }
      renderAndCompare(engines, outL, outR, n, clock);
      if (HasFatalFailure()) return;
      for (size_t k = 1; k < kPathCount; ++k) {
        for (int i = 0; i < kNumVoices; ++i) {
          const BodyFilter& a = engines[0]->voices[i]->body;
          const BodyFilter& b = engines[k]->voices[i]->body;
          ASSERT_EQ(a.guardTrips, b.guardTrips) << simdPathName(kPaths[k]) << " voice " << i;
          ASSERT_TRUE(std::memcmp(&a.norm, &b.norm, sizeof a.norm) == 0 &&
                      std::memcmp(&a.warpK, &b.warpK, sizeof a.warpK) == 0)
              << simdPathName(kPaths[k]) << " voice " << i << " coefficients";
          ASSERT_TRUE(sameBits(engines[0]->voices[i]->filterEnv.level,
                               engines[k]->voices[i]->filterEnv.level) &&
                      engines[0]->voices[i]->lfoWarp.phase == engines[k]->voices[i]->lfoWarp.phase)
              << simdPathName(kPaths[k]) << " voice " << i << " body controls";
        }
      }
    }
    EXPECT_GT(engines[0]->voices[0]->body.counter, 0u);  // the bodies ran
    if (c.action == kRunaway) {
      uint32_t trips = 0;
      for (StringVoice* v : engines[0]->voices) trips += v->body.guardTrips;
      EXPECT_GT(trips + engines[0]->voiceGuardTrips, 0u);
    }
  }
}

// The voices' control work (LFOs, envelopes, delays, end rules) in lanes:
// eight voices started on different frames, so their envelopes change stage
// on different samples of a block, with the LFOs off or fast, parameters
// moved between blocks, releases that end voices mid-block (one let go
// before its note started) and the quality's every-sample delays. Every path
// gives the scalar bits and voice states at block sizes 1, 125 and 441.
TEST(EngineVoicePaths, ControlWorkGivesTheScalarBits) {
  const struct {
    const char* name;
    std::vector<Move> sound;  // on top of the test sound with short releases
    bool moves;               // parameters and the bend move between blocks
  } kCases[] = {
      {"envelope stages", {{kFilterAttack, 0.1f}, {kFilterDecay, 0.15f}, {kFilterSustain, 0.3f},
                           {kFilterRelease, 0.12f}, {kAttack, 0.08f}, {kRelease, 0.1f}}, false},
      {"LFOs off", {{kLFO1Amp, 0.0f}, {kLFO2Amp, 0.0f}, {kLFOWarpAmp, 0.0f}, {kLFO1Freq, 0.0f},
                    {kLFO2Freq, 0.0f}, {kLFOWarpFreq, 0.0f}}, false},
      {"LFOs fast", {{kLFO1Freq, 0.3f}, {kLFO1Amp, 0.05f}, {kLFO2Freq, 0.25f}, {kLFO2Amp, 0.05f},
                     {kLFOWarpFreq, 0.3f}, {kLFOWarpAmp, 0.3f}}, false},
      {"moves between blocks", {{kFilterAttack, 0.1f}, {kLFOWarpAmp, 0.2f}}, true},
      {"high quality", {{kQuality, 1.0f}, {kLFO1Amp, 0.05f}, {kFilterDecay, 0.1f}}, true},
      {"no body", {{kBodyType1, 0.0f}, {kBodyType2, 0.0f}, {kRelease, 0.1f}}, false},
  };
  const int kFrames = 13230;  // 0.3 s
  for (const auto& c : kCases) {
    for (int n : {1, 125, 441}) {
      SCOPED_TRACE(testing::Message() << c.name << ", blocks of " << n);
      std::vector<Move> moves{{kRelease, 0.1f}};  // 70 samples
      moves.insert(moves.end(), c.sound.begin(), c.sound.end());
      std::vector<std::unique_ptr<SynthEngine>> engines = eightVoiceEngines(moves);
      // Notes on frames 0, 37, 74, ...; every other one let go at 0.1 s,
      // one let go before it starts; a second chord at 0.2 s.
      struct Event {
        int frame, note;
        bool on;
      };
      std::vector<Event> events;
      for (int k = 0; k < 8; ++k) events.push_back({37 * k, 40 + 5 * k, true});
      for (int k = 0; k < 8; k += 2) events.push_back({4410 + 53 * k, 40 + 5 * k, false});
      events.push_back({8820, 90, true});
      events.push_back({8820, 90, false});
      for (int k = 0; k < 4; ++k) events.push_back({8830 + 11 * k, 60 + k, true});
      std::vector<std::vector<float>> outL(kPathCount, std::vector<float>(n)),
          outR(kPathCount, std::vector<float>(n));
      float peak = 0.0f;
      int ended = 0;  // voices that went free inside a block
      for (int clock = 0, block = 0; clock < kFrames; clock += n, ++block) {
        bool sounding[kNumVoices];
        for (int i = 0; i < kNumVoices; ++i)
          sounding[i] = engines[0]->voices[i]->state != VoiceFree;
        for (const Event& ev : events) {
          if (ev.frame < clock || ev.frame >= clock + n) continue;
          for (auto& e : engines) {
            if (ev.on)
              e->noteOn(e->sampleClock, 100, ev.note, 0, ev.frame - clock);
            else
              e->noteOff(e->sampleClock, 0, ev.note);
          }
        }
        if (c.moves && block % 3 == 1) {
          const float v = static_cast<float>((block * 7) % 10) / 10.0f;
          for (auto& e : engines) {
            setParam(*e, kFilterSustain, v);
            setParam(*e, kLFO1Freq, 0.3f * v);
            setParam(*e, kLFOWarpFreq, 0.2f * v);
            setParam(*e, kLFO2Amp, 0.05f * v);
            setParam(*e, kLFOWarpAmp, 0.3f * v);
            setParam(*e, kWarp, v);
            e->bendTarget = 1.0f + 0.05f * v;
          }
        }
        renderAndCompare(engines, outL, outR, n, clock);
        if (HasFatalFailure()) return;
        for (int j = 0; j < n; ++j) peak = std::max(peak, std::fabs(outL[0][j]));
        for (int i = 0; i < kNumVoices; ++i)
          ended += sounding[i] && engines[0]->voices[i]->state == VoiceFree;
      }
      EXPECT_GT(peak, 1e-4f);
      EXPECT_GE(ended, 4);  // the releases ended voices
    }
  }
}
