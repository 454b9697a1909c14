// SPDX-License-Identifier: GPL-3.0-or-later
// Seeded random playing: notes (more than the eight voices), bends,
// controllers, the all-voices-off controller, parameter moves and random
// block sizes at three sample rates. Every output sample must be finite and
// normal (or zero), and once every note is off the output falls silent
// within the release time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "EngineSettings.h"
#include "StringVoice.h"
#include "SynthEngine.h"

namespace {

struct Run {
  std::mt19937 rng;
  explicit Run(uint32_t seed) : rng(seed) {}
  int uniformInt(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng); }

  int blockSize() {
    switch (uniformInt(0, 3)) {
      case 0: return uniformInt(1, 16);
      case 1: return uniformInt(17, 256);
      case 2: return 64;
      default: return uniformInt(257, 4096);
    }
  }
};

// A random sound within the ranges the factory sounds use.
void randomSound(SynthEngine& e, Run& r) {
  applyTestSound(e);
  setParam(e, kBrightness, r.uniform(0.0f, 1.0f));
  setParam(e, kAttack, r.uniform(0.0f, 0.3f));
  setParam(e, kRelease, r.uniform(0.0f, 0.5f));
  setParam(e, kCutoff1, r.uniform(0.3f, 1.0f));
  setParam(e, kCutoff2, r.uniform(0.2f, 1.0f));
  setParam(e, kGain1, r.uniform(0.9f, 0.999f));
  setParam(e, kGain2, r.uniform(0.9f, 0.999f));
  setParam(e, kSaturation1, r.uniform(0.0f, 0.3f));
  setParam(e, kSaturation2, r.uniform(0.0f, 0.3f));
  setParam(e, kLFO1Freq, r.uniform(0.0f, 0.3f));
  setParam(e, kLFO1Amp, r.uniform(0.0f, 0.05f));
  setParam(e, kLFO2Freq, r.uniform(0.0f, 0.3f));
  setParam(e, kLFO2Amp, r.uniform(0.0f, 0.05f));
  setParam(e, kLeakage1, r.uniform(0.0f, 0.3f));
  setParam(e, kLeakage2, r.uniform(0.0f, 0.3f));
  setParam(e, kQuantization, r.uniform(0.0f, 1.0f));
  setParam(e, kLeakageCutoff, r.uniform(0.0f, 0.5f));
  setParam(e, kPolarity2, r.uniform(0.0f, 1.0f));
  setParam(e, kDetune2, r.uniform(0.0f, 1.0f));
  setParam(e, kFilterTopology, r.uniform(0.0f, 1.0f));
  setParam(e, kFilterOrder, r.uniform(0.0f, 1.0f));
  setParam(e, kResonance, r.uniform(0.5f, 0.95f));
  setParam(e, kWarp, r.uniform(0.0f, 1.0f));
  setParam(e, kLFOWarpFreq, r.uniform(0.0f, 0.3f));
  setParam(e, kLFOWarpAmp, r.uniform(0.0f, 0.3f));
  setParam(e, kBodyType1, r.uniform(0.0f, 1.0f));
  setParam(e, kBodyType2, r.uniform(0.0f, 1.0f));
  setParam(e, kFilterAttack, r.uniform(0.0f, 0.5f));
  setParam(e, kFilterDecay, r.uniform(0.0f, 0.5f));
  setParam(e, kFilterSustain, r.uniform(0.0f, 1.0f));
  setParam(e, kFilterRelease, r.uniform(0.0f, 0.5f));
  setParam(e, kRandomPan, r.uniform(0.0f, 1.0f));
  setParam(e, kMix, r.uniform(0.0f, 1.0f));
  setParam(e, kVolume, r.uniform(0.2f, 0.8f));
  setParam(e, kPolyphony, r.uniform(0.0f, 1.0f));
  setParam(e, kQuality, r.chance(0.5) ? 1.0f : 0.0f);
}

// Samples the amplitude envelope needs, at most, to fall from 1 to 0.
int64_t releaseFrames(const SynthEngine& e) {
  const float v = e.fCurrentParams[kRelease];
  const float t = 4.0f * (v * v);
  const double seconds = static_cast<double>(t * t);
  return static_cast<int64_t>((seconds * 44100.0 + 1.0) / 0.99) + 2;
}

// normal: no subnormal sample either (not asked of hostile parameter values).
void checkBlock(const std::vector<float>& l, const std::vector<float>& r, int n, int64_t at,
                float& peak, bool normal = true) {
  for (int j = 0; j < n; ++j) {
    for (float x : {l[j], r[j]}) {
      peak = std::max(peak, std::fabs(x));
      ASSERT_TRUE(std::isfinite(x)) << "frame " << at + j;
      if (normal) {
        ASSERT_NE(std::fpclassify(x), FP_SUBNORMAL) << "frame " << at + j;
      }
    }
  }
}

void playRandomly(uint32_t seed, float sampleRate) {
  Run r(seed);
  SynthEngine e;
  e.sampleRate = sampleRate;
  randomSound(e, r);
  std::vector<float> inL(4096), inR(4096), outL(4096), outR(4096);
  float* ins[2] = {inL.data(), inR.data()};
  float* outs[2] = {outL.data(), outR.data()};
  std::vector<int> held;
  int64_t clock = 0;
  const int64_t playFrames = static_cast<int64_t>(sampleRate) * 3;
  int maxOverlap = 0;
  float peak = 0.0f;

  while (clock < playFrames) {
    const int n = r.blockSize();
    // Events of this block, as the MIDI intake hands them over.
    const int events = r.uniformInt(0, 6);
    for (int k = 0; k < events; ++k) {
      const int what = r.uniformInt(0, 99);
      if (what < 45) {
        const int note = r.chance(0.9) ? r.uniformInt(24, 96) : r.uniformInt(0, 127);
        e.noteOn(e.sampleClock, r.uniformInt(1, 127), note, r.uniformInt(-64, 63), r.uniformInt(0, n - 1));
        held.push_back(note);
      } else if (what < 65 && !held.empty()) {
        const int i = r.uniformInt(0, static_cast<int>(held.size()) - 1);
        e.noteOff(e.sampleClock, 0, held[i]);
        held.erase(held.begin() + i);
      } else if (what < 78) {
        const float bend = static_cast<float>(r.uniformInt(0, 16383)) / 8192.0f - 1.0f;
        e.bendTarget = static_cast<float>(std::pow(static_cast<double>(1.0005777895f),
                                                   static_cast<double>((0.0f - bend) * 200.0f)));
      } else if (what < 88) {
        static const int kMapped[] = {kFilterSustain, kLeakageCutoff, kResonance, kWarp};
        const int p = kMapped[r.uniformInt(0, 3)];
        float v = static_cast<float>(r.uniformInt(0, 127)) / 127.0f;
        if (p == kResonance) v = v * 0.95f;
        if (p == kLeakageCutoff) v = v * 0.5f;
        setParam(e, p, v);
      } else if (what < 91) {
        e.freeAllVoices();
      } else if (what < 95) {
        setParam(e, kPolyphony, r.uniform(0.0f, 1.0f));
      } else {
        setParam(e, kQuality, r.chance(0.5) ? 1.0f : 0.0f);
      }
    }
    maxOverlap = std::max(maxOverlap, static_cast<int>(held.size()));
    // Input: now and then a little noise into the strings.
    const bool feed = r.chance(0.2);
    for (int j = 0; j < n; ++j) {
      inL[j] = feed ? r.uniform(-0.1f, 0.1f) : 0.0f;
      inR[j] = feed ? r.uniform(-0.1f, 0.1f) : 0.0f;
    }
    e.render(ins, outs, n, true);
    checkBlock(outL, outR, n, clock, peak);
    if (::testing::Test::HasFatalFailure()) return;
    clock += n;
  }
  EXPECT_GT(maxOverlap, kNumVoices);
  EXPECT_GT(peak, 1e-3f);  // it did play

  // Every queued note has started (deltas fall inside their block); now
  // every note goes off and the voices must end within the release time.
  for (int note = 0; note < 128; ++note) e.noteOff(e.sampleClock, 0, note);
  std::fill(inL.begin(), inL.end(), 0.0f);
  std::fill(inR.begin(), inR.end(), 0.0f);
  const int64_t limit = releaseFrames(e);
  int64_t since = 0;
  while (since < limit + 4096) {
    const int n = r.blockSize();
    e.render(ins, outs, n, true);
    checkBlock(outL, outR, n, clock, peak);
    if (::testing::Test::HasFatalFailure()) return;
    for (int j = 0; j < n; ++j) {
      if (since + j >= limit) {
        ASSERT_EQ(outL[j], 0.0f) << "frame " << since + j << " after all notes off";
        ASSERT_EQ(outR[j], 0.0f) << "frame " << since + j << " after all notes off";
      }
    }
    since += n;
    clock += n;
  }
  for (int i = 0; i < kNumVoices; ++i) {
    if (i < e.voiceCount) {
      EXPECT_EQ(e.voices[i]->state, VoiceFree) << i;
    }
  }
}

}  // namespace

TEST(EngineVoiceFuzz, RandomPlayingStaysFiniteNormalAndEnds) {
  const float rates[] = {44100.0f, 48000.0f, 96000.0f};
  for (uint32_t seed : {1u, 2u, 3u}) {
    for (float rate : rates) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " rate " << rate);
      playRandomly(seed * 7919u + static_cast<uint32_t>(rate), rate);
      if (HasFatalFailure()) return;
    }
  }
}

#ifdef TW_PLUGIN_PATH
// The factory programs through the plug-in module as a host drives it:
// random MIDI through processEvents (notes on all channels, bends, the
// mapped controllers, controller 126, velocity-0 releases), random block
// sizes, three rates. Every sample must stay finite and never subnormal.
#include "ModuleLoader.h"

#include <cstring>

#include "VstMidiBlock.h"
#include "vst2abi.h"

namespace {

intptr_t fuzzHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

using twtest::MidiBlock;

// A value far outside 0..1: a power of ten up to 1e30 of either sign, or
// just past an end.
float wildValue(Run& r) {
  switch (r.uniformInt(0, 3)) {
    case 0: return r.uniform(1.0f, 3.0f);
    case 1: return r.uniform(-2.0f, 0.0f);
    default: return (r.chance(0.5) ? 1.0f : -1.0f) * std::pow(10.0f, r.uniform(0.0f, 30.0f));
  }
}

// wild: between blocks, parameters are set far outside 0..1, and every
// sample must also stay within the output bound.
void playProgram(AEffect* fx, int program, float rate, uint32_t seed, bool wild = false) {
  Run r(seed);
  fx->dispatcher(fx, effMainsChanged, 0, 0, nullptr, 0.0f);
  fx->dispatcher(fx, effSetSampleRate, 0, 0, nullptr, rate);
  fx->dispatcher(fx, effSetProgram, 0, program, nullptr, 0.0f);
  fx->dispatcher(fx, effMainsChanged, 0, 1, nullptr, 0.0f);
  std::vector<float> inL(4096, 0.0f), inR(4096, 0.0f), outL(4096), outR(4096);
  float* ins[2] = {inL.data(), inR.data()};
  float* outs[2] = {outL.data(), outR.data()};
  std::vector<int> held;
  float peak = 0.0f;
  int64_t clock = 0;
  while (clock < static_cast<int64_t>(rate * 0.6f)) {
    const int n = r.blockSize();
    MidiBlock block;
    const int events = r.uniformInt(0, 5);
    for (int k = 0; k < events; ++k) {
      const int what = r.uniformInt(0, 99);
      const int channel = r.uniformInt(0, 15);
      if (what < 50) {
        const int note = r.uniformInt(28, 100);
        block.add(0x90 | channel, note, r.uniformInt(1, 127), r.uniformInt(0, n - 1),
                  r.uniformInt(-64, 63));
        held.push_back(note);
      } else if (what < 70 && !held.empty()) {
        const int i = r.uniformInt(0, static_cast<int>(held.size()) - 1);
        block.add(r.chance(0.5) ? 0x80 | channel : 0x90 | channel, held[i], 0, 0);
        held.erase(held.begin() + i);
      } else if (what < 85) {
        block.add(0xE0 | channel, r.uniformInt(0, 127), r.uniformInt(0, 127), 0);
      } else if (what < 97) {
        static const int kControllers[] = {1, 105, 106, 107, 7, 64};
        block.add(0xB0 | channel, kControllers[r.uniformInt(0, 5)], r.uniformInt(0, 127), 0);
      } else {
        block.add(0xB0 | channel, 126, 0, 0);
      }
    }
    fx->dispatcher(fx, effProcessEvents, 0, 0, block.build(), 0.0f);
    if (wild) {
      const int moves = r.uniformInt(0, 3);
      for (int k = 0; k < moves; ++k) fx->setParameter(fx, r.uniformInt(0, 37), wildValue(r));
    }
    if (r.chance(0.3)) {
      std::fill(outL.begin(), outL.begin() + n, 0.0f);
      std::fill(outR.begin(), outR.begin() + n, 0.0f);
      fx->process(fx, ins, outs, n);
    } else {
      fx->processReplacing(fx, ins, outs, n);
    }
    checkBlock(outL, outR, n, clock, peak);
    if (::testing::Test::HasFatalFailure()) return;
    if (wild) {
      ASSERT_LE(peak, kOutputBound) << "frame " << clock;
    }
    clock += n;
  }
  if (!wild) {
    EXPECT_GT(peak, 1e-3f);
  }
}

}  // namespace

TEST(EngineVoiceFuzz, FactoryProgramsThroughThePluginStayFiniteAndNormal) {
  void* lib = twtest::openModule(TW_PLUGIN_PATH);
  ASSERT_NE(lib, nullptr) << twtest::moduleError();
  auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(twtest::moduleSymbol(lib, "main"));
  ASSERT_NE(entry, nullptr);
  AEffect* fx = entry(fuzzHost);
  ASSERT_NE(fx, nullptr);
  fx->dispatcher(fx, effOpen, 0, 0, nullptr, 0.0f);
  const float rates[] = {44100.0f, 48000.0f, 96000.0f};
  for (int program = 0; program < 8 && !HasFatalFailure(); ++program) {
    for (int k = 0; k < 3 && !HasFatalFailure(); ++k) {
      SCOPED_TRACE(testing::Message() << "program " << program << " rate " << rates[k]);
      playProgram(fx, program, rates[k], 1000u * static_cast<uint32_t>(program) + static_cast<uint32_t>(k));
    }
  }
  fx->dispatcher(fx, effClose, 0, 0, nullptr, 0.0f);
  // The module stays loaded for the life of the process, as most hosts
  // keep it; unloading is checked by the plug-in's own tests.
}

// As above, with a hostile host that sets random parameters to values far
// outside 0..1 between blocks (a value that is not finite is refused and
// never reaches the sound): finite, normal and within the bound throughout.
TEST(EngineVoiceFuzz, WildParameterValuesBetweenBlocksStayFiniteAndBounded) {
  void* lib = twtest::openModule(TW_PLUGIN_PATH);
  ASSERT_NE(lib, nullptr) << twtest::moduleError();
  auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(twtest::moduleSymbol(lib, "main"));
  ASSERT_NE(entry, nullptr);
  AEffect* fx = entry(fuzzHost);
  ASSERT_NE(fx, nullptr);
  fx->dispatcher(fx, effOpen, 0, 0, nullptr, 0.0f);
  // The sanitizer build (a slow debug build) plays the two lower rates only.
#if defined(__SANITIZE_ADDRESS__)
  const int rateCount = 2;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  const int rateCount = 2;
#else
  const int rateCount = 3;
#endif
#else
  const int rateCount = 3;
#endif
  const float rates[] = {8000.0f, 22050.0f, 96000.0f};
  for (int program = 0; program < 8 && !HasFatalFailure(); ++program) {
    for (int k = 0; k < rateCount && !HasFatalFailure(); ++k) {
      SCOPED_TRACE(testing::Message() << "program " << program << " rate " << rates[k]);
      playProgram(fx, program, rates[k], 77u + 1000u * static_cast<uint32_t>(program) + static_cast<uint32_t>(k),
                  true);
    }
  }
  fx->dispatcher(fx, effClose, 0, 0, nullptr, 0.0f);
}
#endif  // TW_PLUGIN_PATH
