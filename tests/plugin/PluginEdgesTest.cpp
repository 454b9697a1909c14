// SPDX-License-Identifier: GPL-3.0-or-later
// Safe sound at the edges, through the effect class as a host drives it:
// every key at eight rates for every factory program with bends and detune
// at both ends; every parameter far outside 0..1, alone and in pairs; a
// program chunk and a bank chunk of extreme values. Every sample leaving the
// plug-in must be finite and within kOutputBound, the voices must keep it
// there by themselves (the last check at the output never fires), and
// nothing may allocate or lock while it plays. This binary links the
// allocation counter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "AllocCounter.h"
#include "HeldSettings.h"
#include "StringSynth.h"

namespace {

// The sanitizer build (a slow debug build) renders shorter cases, and of
// the key table three rates and the two ends only, of the pairs every
// fourth: enough to reach every edge case's code.
#ifdef TW_SANITIZED
constexpr int kShorter = 16;
constexpr int kStride = 4;
#else
constexpr int kShorter = 1;
constexpr int kStride = 1;
#endif

intptr_t quietHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

VstMidiEvent midi(int status, int d1, int d2, int detune = 0) {
  VstMidiEvent m;
  std::memset(&m, 0, sizeof m);
  m.type = kVstMidiType;
  m.byteSize = sizeof m;
  m.midiData[0] = static_cast<char>(status);
  m.midiData[1] = static_cast<char>(d1);
  m.midiData[2] = static_cast<char>(d2);
  m.detune = static_cast<char>(detune);
  return m;
}

// One instance and its output buffers; render checks every sample.
struct Player {
  std::unique_ptr<StringSynth> synth = std::make_unique<StringSynth>(quietHost);
  std::vector<float> l = std::vector<float>(256), r = std::vector<float>(256);
  float peak = 0.0f;
  long outside = 0;  // samples not finite or beyond the bound

  // Events of one block: a bend to `bend` (0..16383) and the notes.
  void play(int bend, const int* keys, int count, int detune) {
    VstMidiEvent ev[10];
    struct {
      int32_t numEvents;
      intptr_t reserved;
      VstEvent* events[10];
    } list{0, 0, {}};
    ev[list.numEvents++] = midi(0xE0, bend & 127, bend >> 7);
    for (int i = 0; i < count && i < 8; ++i) ev[list.numEvents++] = midi(0x90, keys[i], 127, detune);
    for (int i = 0; i < list.numEvents; ++i) list.events[i] = reinterpret_cast<VstEvent*>(&ev[i]);
    synth->processEvents(reinterpret_cast<VstEvents*>(&list));
  }

  void render(long frames) {
    float* outs[2] = {l.data(), r.data()};
    for (long done = 0; done < frames; done += 256) {
      synth->processReplacing(nullptr, outs, 256);
      for (int j = 0; j < 256; ++j) {
        for (float x : {l[j], r[j]}) {
          if (!(std::fabs(x) <= kOutputBound)) ++outside;
          if (std::fabs(x) > peak) peak = std::fabs(x);
        }
      }
    }
  }

  // A fresh start: every voice stopped and cleared, the bend centred.
  void restart() {
    synth->suspend();
    synth->resume();
  }
};

struct Watch {
  Watch() {
    allocs::reset();
    allocs::watching = true;
  }
  ~Watch() { allocs::watching = false; }
};

void expectNothingAllocated(const char* what) {
  EXPECT_EQ(allocs::allocations.load(), 0) << what;
  EXPECT_EQ(allocs::frees.load(), 0) << what;
#ifndef TW_SANITIZED
  EXPECT_EQ(allocs::locks.load(), 0) << what;
#endif
}

// Every key 0..127 in chords of eight spread over the keyboard (key c,
// c + 16, ..., c + 112), at every rate, for every factory program: with the
// bend and the detune field centred, both at their lowest, both at their
// highest. The largest peak of each program is printed for the record.
TEST(PluginEdges, EveryKeyAtEveryRateStaysFiniteAndBounded) {
#ifdef TW_SANITIZED
  const float rates[] = {8000.0f, 22050.0f, 384000.0f};
#else
  const float rates[] = {8000.0f, 11025.0f, 16000.0f, 22050.0f, 32000.0f, 44100.0f, 96000.0f, 384000.0f};
#endif
  const struct {
    int bend, detune;
  } ends[] = {{0, -64}, {16383, 63}, {8192, 0}};
  const int endCount = kStride > 1 ? 2 : 3;
  const long frames = 1024 / kShorter;
  Player p;
  for (int program = 0; program < 8; ++program) {
    float programPeak = 0.0f;
    const uint32_t voiceTripsBefore = p.synth->getEngine().voiceGuardTrips;
    for (float rate : rates) {
      p.synth->setSampleRate(rate);
      p.synth->setProgram(program);
      for (int e = 0; e < endCount; ++e) {
        const auto& end = ends[e];
        for (int c = 0; c < 16; ++c) {
          int keys[8];
          for (int i = 0; i < 8; ++i) keys[i] = c + 16 * i;
          p.restart();
          p.peak = 0.0f;
          {
            Watch w;
            p.play(end.bend, keys, 8, end.detune);
            p.render(frames);
          }
          expectNothingAllocated("key table");
          ASSERT_EQ(p.outside, 0) << "program " << program << " rate " << rate << " chord " << c
                                  << " bend " << end.bend;
          programPeak = std::max(programPeak, p.peak);
        }
      }
    }
    std::printf("program %d: peak %.3f, voices stopped by the guard %u\n", program,
                static_cast<double>(programPeak),
                static_cast<unsigned>(p.synth->getEngine().voiceGuardTrips - voiceTripsBefore));
    EXPECT_GT(programPeak, 1e-3f) << program;  // it did play
    // The shortest delays are held, so no voice here needs the guard.
    EXPECT_EQ(p.synth->getEngine().voiceGuardTrips, voiceTripsBefore) << program;
  }
  EXPECT_EQ(p.synth->outputGuardTrips(), 0u);
}

// The highest keys at the lowest rates, and string B an octave up on key
// 127: their delays fall below one sample and are held there; those voices
// play bounded by themselves, without the guard.
TEST(PluginEdges, DelaysBelowOneSamplePlayWithoutTheGuard) {
  Player p;
  for (int program = 0; program < 8; ++program) {
    for (float rate : {8000.0f, 11025.0f, 16000.0f, 22050.0f, 44100.0f}) {
      p.synth->setSampleRate(rate);
      p.synth->setProgram(program);
      p.synth->setParameter(kDetune2, 1.0f);
      int keys[8];
      for (int i = 0; i < 8; ++i) keys[i] = 120 + i;
      p.restart();
      p.play(16383, keys, 8, 63);
      p.render(rate * 0.25f / kShorter);
    }
  }
  EXPECT_EQ(p.outside, 0);
  EXPECT_EQ(p.synth->getEngine().voiceGuardTrips, 0u);
  EXPECT_EQ(p.synth->outputGuardTrips(), 0u);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
const float kExtremes[] = {-1.0f, -1e30f, 2.0f, 1e30f, kNaN, kInf, -kInf};
const float kFiniteExtremes[] = {-1.0f, -1e30f, 2.0f, 1e30f};

// Four held notes for a second (11025 Hz, the highest key's string B an
// octave up falls below the shortest delay) after the values are set; each
// case starts from the untouched factory program (case number mod 8).
void playWithValues(Player& p, int caseNumber, const int* index, const float* value, int count) {
  p.synth->loadFactoryPresets();  // edits change the program in place
  p.synth->setProgram(caseNumber % 8);
  for (int k = 0; k < count; ++k) p.synth->setParameter(index[k], value[k]);
  for (int k = 0; k < count; ++k) {
    if (std::isfinite(value[k]) && index[k] != kBodyType1 && index[k] != kBodyType2) {
      EXPECT_EQ(p.synth->getParameter(index[k]), value[k]) << "stored as given";
    }
  }
  const int keys[4] = {40, 64, 88, 112};
  const uint32_t before = p.synth->getEngine().voiceGuardTrips;
  p.restart();
  {
    Watch w;
    p.play(8192, keys, 4, 0);
    p.render(11025 / kShorter);
  }
  expectNothingAllocated("parameter table");
  EXPECT_EQ(p.synth->getEngine().voiceGuardTrips, before) << "the held settings alone keep it bounded";
}

TEST(PluginEdges, EveryParameterFarOutsideItsRangeAloneAndInPairs) {
  Player p;
  p.synth->setSampleRate(11025.0f);
  int caseNumber = 0;
  for (int i = 0; i < kNumParams; ++i) {
    for (float v : kExtremes) {
      playWithValues(p, caseNumber++, &i, &v, 1);
      ASSERT_EQ(p.outside, 0) << "parameter " << i << " at " << v;
    }
  }
  // Every pair once, the four finite extremes of both cycling through all
  // sixteen combinations (a value that is not finite is refused, so pairs
  // with one are the single cases above).
  int pair = 0;
  for (int i = 0; i < kNumParams; ++i) {
    for (int j = i + 1; j < kNumParams; ++j, ++pair) {
      if (pair % kStride != 0) continue;
      const int index[2] = {i, j};
      const int combo = pair / kStride;
      const float value[2] = {kFiniteExtremes[combo % 4], kFiniteExtremes[(combo / 4) % 4]};
      playWithValues(p, caseNumber++, index, value, 2);
      ASSERT_EQ(p.outside, 0) << "parameters " << i << " and " << j;
    }
  }
  std::printf("parameter table: peak %.3f, voices stopped by the guard %u\n",
              static_cast<double>(p.peak), static_cast<unsigned>(p.synth->getEngine().voiceGuardTrips));
  EXPECT_EQ(p.synth->outputGuardTrips(), 0u);
}

// Values in a record: each index gets one of the extremes by a pattern that
// differs from record to record; the volume of record 0 is 1e10.
void fillExtreme(SynthProgram& record, int seed) {
  for (int i = 0; i < kNumParams; ++i) {
    record.fParams[i] = kExtremes[static_cast<unsigned>(i * 7 + seed * 3) % 7u];
  }
  if (seed == 0) record.fParams[kVolume] = 1e10f;
  record.setName("extreme");
}

TEST(PluginEdges, ProgramAndBankChunksOfExtremeValues) {
  Player p;
  const int keys[8] = {24, 36, 48, 60, 72, 84, 96, 108};

  SynthProgram one;
  fillExtreme(one, 0);
  ASSERT_EQ(p.synth->setChunk(&one, kProgramChunkSize, true), 1);
  p.synth->setProgram(p.synth->getProgram());
  EXPECT_EQ(p.synth->getParameter(kVolume), 1e10f);  // read back as given
  p.restart();
  p.play(8192, keys, 8, 0);
  p.render(44100 / kShorter);
  EXPECT_EQ(p.outside, 0);

  std::vector<SynthProgram> bank(kNumPrograms);
  for (int k = 0; k < kNumPrograms; ++k) fillExtreme(bank[k], k);
  ASSERT_EQ(p.synth->setChunk(bank.data(), kBankChunkSize, false), 1);
  for (int k = 0; k < kNumPrograms; ++k) {
    p.synth->setProgram(k);
    p.restart();
    p.play(k % 2 ? 0 : 16383, keys, 8, k % 2 ? -64 : 63);
    p.render(4096 / kShorter);
    ASSERT_EQ(p.outside, 0) << "program " << k;
  }
  EXPECT_EQ(p.synth->outputGuardTrips(), 0u);
}

// The last check at the output: what the voices cannot keep bounded (a host
// buffer of NaN when adding, a gain pushed past the setting's hold) leaves
// as silence, counted per sample; every other sample is left alone.
TEST(PluginEdges, TheOutputCheckSilencesAndCountsWhatIsNotSane) {
  Player p;
  const int keys[2] = {48, 60};
  p.play(8192, keys, 2, 0);
  float* outs[2] = {p.l.data(), p.r.data()};
  p.synth->processReplacing(nullptr, outs, 256);
  EXPECT_EQ(p.synth->outputGuardTrips(), 0u);

  // Adding onto host buffers that already hold NaN and a huge value.
  for (int j = 0; j < 256; ++j) {
    p.l[j] = j % 2 ? kNaN : 0.25f;
    p.r[j] = j % 3 ? 0.0f : 1e9f;
  }
  p.synth->process(nullptr, outs, 256);
  uint32_t expected = 0;
  for (int j = 0; j < 256; ++j) {
    if (j % 2) {
      EXPECT_EQ(p.l[j], 0.0f) << j;
      ++expected;
    } else {
      EXPECT_TRUE(std::isfinite(p.l[j])) << j;
    }
    if (j % 3 == 0) {
      EXPECT_EQ(p.r[j], 0.0f) << j;
      ++expected;
    }
  }
  EXPECT_EQ(p.synth->outputGuardTrips(), expected);

  // A master gain nothing should set: every sounding sample goes silent.
  p.synth->getEngine().outputGain = kInf;
  p.synth->processReplacing(nullptr, outs, 256);
  for (int j = 0; j < 256; ++j) {
    ASSERT_EQ(p.l[j], 0.0f) << j;
    ASSERT_EQ(p.r[j], 0.0f) << j;
  }
  EXPECT_GT(p.synth->outputGuardTrips(), expected);
}

}  // namespace
