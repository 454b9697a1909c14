// SPDX-License-Identifier: GPL-3.0-or-later
// Real-time safety: after construction, playing (note starts, steals,
// releases, bends, the all-voices-off controller, every body type, both
// qualities) and the parameter pushes never allocate, free, lock or sleep,
// on every arithmetic path (the plug-in test runs once per path, forced by
// TW_SIMD_PATH, see CMakeLists.txt).
// The binary links tests/support's AllocCounter, which replaces the
// allocation functions and interposes the lock and a few blocking calls,
// counting every call made while `allocs::watching` is set.
#include <gtest/gtest.h>

#include "ModuleLoader.h"

#include <cmath>
#include <vector>

#include "AllocCounter.h"
#include "EngineSettings.h"
#include "SimdPath.h"
#include "StringVoice.h"
#include "SynthEngine.h"

namespace {

// Everything the audio thread and the parameter pushes do in a session.
void play(SynthEngine& e, float** ins, float** outs) {
  const int sizes[] = {1, 7, 64, 333, 4096, 64};
  int note = 36;
  for (int round = 0; round < 24; ++round) {
    setParam(e, kBodyType1, static_cast<float>(round % 13) / 12.0f);
    setParam(e, kBodyType2, static_cast<float>((round * 5) % 13) / 12.0f);
    setParam(e, kFilterTopology, static_cast<float>(round % 3) * 0.4f);
    setParam(e, kQuantization, round % 4 == 0 ? 0.2f : (round % 4 == 1 ? 0.0f : 0.9f));
    setParam(e, kQuality, round % 2 == 0 ? 1.0f : 0.0f);
    setParam(e, kLFO1Freq, 0.1f + 0.01f * static_cast<float>(round));
    setParam(e, kFilterSustain, 0.3f);
    // More notes than voices: the later ones steal.
    for (int k = 0; k < 3; ++k) {
      e.noteOn(e.sampleClock, 40 + 3 * k + round, note, round - 12, 5 * k);
      note = note >= 90 ? 36 : note + 5;
    }
    e.bendTarget = round % 2 ? 0.95f : 1.04f;
    e.render(ins, outs, sizes[round % 6], round % 3 != 0);
    e.noteOff(e.sampleClock, 0, note - 5);
    if (round == 11) e.freeAllVoices();
  }
  e.stopAllVoices(false);
  e.render(ins, outs, 64, true);
  e.stopAllVoices(true);
}

}  // namespace

TEST(EngineVoiceRealtime, PlayingNeverAllocatesLocksOrBlocks) {
  std::vector<float> l(4096, 0.0f), r(4096, 0.0f), il(4096, 0.01f), ir(4096, -0.01f);
  float* outs[2] = {l.data(), r.data()};
  float* ins[2] = {il.data(), ir.data()};
  SynthEngine e;
  applyTestSound(e);
#ifdef TW_SANITIZED
  // The sanitizer owns the allocation functions here: play for its memory
  // checks only.
  allocs::reset();
  allocs::watching = true;
  play(e, ins, outs);
  allocs::watching = false;
  GTEST_SKIP() << "allocation counting needs the unsanitized build";
#else
  // The counters themselves must work in this binary.
  allocs::reset();
  allocs::watching = true;
  std::vector<int>* probe = new std::vector<int>(100);
  delete probe;
  allocs::watching = false;
  ASSERT_GE(allocs::allocations.load(), 1);
  ASSERT_GE(allocs::frees.load(), 1);

  // Every arithmetic path, each on an engine of its own.
  for (SimdPath path : {SimdPath::kScalar, SimdPath::kSse2, SimdPath::kAvx2, SimdPath::kAvx512}) {
    SCOPED_TRACE(simdPathName(path));
    SynthEngine p;
    applyTestSound(p);
    p.simdPath = path;
    allocs::reset();
    allocs::watching = true;
    play(p, ins, outs);
    allocs::watching = false;
    EXPECT_EQ(allocs::allocations.load(), 0);
    EXPECT_EQ(allocs::frees.load(), 0);
    EXPECT_EQ(allocs::locks.load(), 0);
    EXPECT_EQ(allocs::blockingCalls.load(), 0);
  }
#endif
}

#ifdef TW_PLUGIN_PATH
// The same through the plug-in as a host loads it: MIDI through
// processEvents, audio through processReplacing and process.
#include <cstring>

#include "vst2abi.h"

namespace {

intptr_t quietHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  switch (opcode) {
    case audioMasterVersion: return 2400;
    case audioMasterGetSampleRate: return 44100;
    case audioMasterGetBlockSize: return 512;
    default: return 0;
  }
}

// A host event list with room for a fixed number of events, built before
// watching starts.
struct Events {
  static constexpr int kMax = 16;
  VstMidiEvent midi[kMax];
  struct {
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[kMax];
  } list;
  Events() {
    std::memset(midi, 0, sizeof midi);
    list.numEvents = 0;
    list.reserved = 0;
    for (int i = 0; i < kMax; ++i) {
      midi[i].type = kVstMidiType;
      midi[i].byteSize = sizeof(VstMidiEvent);
      list.events[i] = reinterpret_cast<VstEvent*>(&midi[i]);
    }
  }
  void clear() { list.numEvents = 0; }
  void add(int status, int d1, int d2, int delta) {
    VstMidiEvent& m = midi[list.numEvents++];
    m.midiData[0] = static_cast<char>(status);
    m.midiData[1] = static_cast<char>(d1);
    m.midiData[2] = static_cast<char>(d2);
    m.deltaFrames = delta;
  }
  VstEvents* get() { return reinterpret_cast<VstEvents*>(&list); }
};

void playThrough(AEffect* fx, Events& ev, float** ins, float** outs) {
  const int sizes[] = {64, 1, 512, 4096, 17, 64};
  int note = 30;
  for (int round = 0; round < 30; ++round) {
    ev.clear();
    for (int k = 0; k < 4; ++k) {  // more notes than voices: steals
      ev.add(0x90 | (round % 16), note, 30 + 3 * round, 3 * k);
      note = note >= 95 ? 30 : note + 7;
    }
    ev.add(0xE0, round * 4, 64 + (round % 2 ? 20 : -20), 0);
    ev.add(0xB0, 1, round * 4, 0);     // filter sustain
    ev.add(0xB0, 105, round, 0);       // leakage cutoff
    ev.add(0xB0, 106, 100, 0);         // resonance
    ev.add(0xB0, 107, round * 3, 0);   // warp
    ev.add(0x80, note - 7, 0, 0);
    ev.add(0x90, note - 14, 0, 0);     // velocity 0 releases
    if (round == 15) ev.add(0xB0, 126, 0, 0);
    fx->dispatcher(fx, effProcessEvents, 0, 0, ev.get(), 0.0f);
    const int n = sizes[round % 6];
    if (round % 3 == 0) {
      fx->process(fx, ins, outs, n);
    } else {
      fx->processReplacing(fx, ins, outs, n);
    }
  }
}

}  // namespace

TEST(EngineVoiceRealtime, PluginEventsAndAudioNeverAllocateLocksOrBlock) {
  void* lib = twtest::openModule(TW_PLUGIN_PATH);
  ASSERT_NE(lib, nullptr) << twtest::moduleError();
  allocs::watchModule(lib);
  using Entry = AEffect* (*)(audioMasterCallback);
  auto entry = reinterpret_cast<Entry>(twtest::moduleSymbol(lib, "main"));
  ASSERT_NE(entry, nullptr);
  AEffect* fx = entry(quietHost);
  ASSERT_NE(fx, nullptr);
  fx->dispatcher(fx, effOpen, 0, 0, nullptr, 0.0f);
  fx->dispatcher(fx, effSetSampleRate, 0, 0, nullptr, 48000.0f);
  fx->dispatcher(fx, effSetBlockSize, 0, 4096, nullptr, 0.0f);
  fx->dispatcher(fx, effMainsChanged, 0, 1, nullptr, 0.0f);

  std::vector<float> l(4096, 0.0f), r(4096, 0.0f), il(4096, 0.0f), ir(4096, 0.0f);
  float* outs[2] = {l.data(), r.data()};
  float* ins[2] = {il.data(), ir.data()};
  Events ev;
  // One block first: whatever the host or runtime sets up lazily on first
  // use is not the plug-in's doing.
  ev.clear();
  fx->dispatcher(fx, effProcessEvents, 0, 0, ev.get(), 0.0f);
  fx->processReplacing(fx, ins, outs, 64);

  allocs::reset();
  allocs::watching = true;
  playThrough(fx, ev, ins, outs);
  allocs::watching = false;
  float peak = 0.0f;
  for (float x : l) peak = std::max(peak, std::fabs(x));

  fx->dispatcher(fx, effMainsChanged, 0, 0, nullptr, 0.0f);
  fx->dispatcher(fx, effClose, 0, 0, nullptr, 0.0f);
  // The module stays loaded for the life of the process, as most hosts
  // keep it; unloading is checked by the plug-in's own tests.
#ifdef TW_SANITIZED
  GTEST_SKIP() << "allocation counting needs the unsanitized build";
#else
  EXPECT_EQ(allocs::allocations.load(), 0);
  EXPECT_EQ(allocs::frees.load(), 0);
  EXPECT_EQ(allocs::locks.load(), 0);
  EXPECT_EQ(allocs::blockingCalls.load(), 0);
  EXPECT_GT(peak, 0.0f);  // it did play
#endif
}
#endif  // TW_PLUGIN_PATH
