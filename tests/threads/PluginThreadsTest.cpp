// SPDX-License-Identifier: GPL-3.0-or-later
// The plug-in from the host's three threads at once, through its binary
// interface (loaded with dlopen): the audio thread renders, takes MIDI and
// automation; a parameter thread automates, changes programs and loads
// chunks; the window thread idles the editor. Built under ThreadSanitizer,
// every unordered access between them is reported. (What the sound does
// under hostile values is the soak's to check.)
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "TestHost.h"

namespace {

std::atomic<int> automations{0};

// Answers from any thread without touching shared state but one counter.
intptr_t threadSafeHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  switch (opcode) {
    case audioMasterVersion:
      return 2400;
    case audioMasterAutomate:
      automations.fetch_add(1, std::memory_order_relaxed);
      return 0;
    case audioMasterGetSampleRate:
      return 44100;
    default:
      return 0;
  }
}

// A block's MIDI: notes, bends and the mapped controllers, from a counter.
struct MidiBlock {
  VstMidiEvent events[6];
  struct {
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[6];
  } list{};

  explicit MidiBlock(int block) {
    std::memset(events, 0, sizeof events);
    const unsigned char bytes[6][3] = {
        {0x90, static_cast<unsigned char>(40 + block % 40), 100},
        {0x80, static_cast<unsigned char>(40 + (block + 37) % 40), 0},
        {0xE0, 0, static_cast<unsigned char>(block % 128)},
        {0xB0, 1, static_cast<unsigned char>(block * 7 % 128)},
        {0xB0, static_cast<unsigned char>(105 + block % 3), static_cast<unsigned char>(block * 5 % 128)},
        {0xB0, static_cast<unsigned char>(block % 50 == 49 ? 126 : 2), 0},
    };
    list.numEvents = 6;
    for (int i = 0; i < 6; ++i) {
      events[i].type = kVstMidiType;
      events[i].byteSize = sizeof(VstMidiEvent);
      events[i].deltaFrames = i * 5;
      for (int b = 0; b < 3; ++b) events[i].midiData[b] = char(bytes[i][b]);
      list.events[i] = reinterpret_cast<VstEvent*>(&events[i]);
    }
  }
  VstEvents* get() { return reinterpret_cast<VstEvents*>(&list); }
};

// In range and refused values (values outside 0..1 are the soak's).
const float kValues[] = {0.0f, 0.31f, 0.77f, 1.0f, 0.5f, 0.93f,
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};

// The chunk getChunk lends is the plug-in's live bank, in which a controller
// on the audio thread may store one value meanwhile: a host reading it then
// sees the old or the new value of that one float. Read here value by value
// (relaxed loads), so the test itself races with nothing.
void copyLentChunk(void* data, intptr_t size, std::vector<unsigned char>& out) {
  out.resize(size_t(size));
  auto* words = static_cast<float*>(data);
  for (size_t i = 0; i < size_t(size) / 4; ++i) {
    const float v = std::atomic_ref<float>(words[i]).load(std::memory_order_relaxed);
    std::memcpy(out.data() + 4 * i, &v, 4);
  }
}

class PluginThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.loaded());
    fx = lib.entry(threadSafeHost);
    ASSERT_NE(fx, nullptr);
    dispatch(fx, effOpen);
    dispatch(fx, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch(fx, effSetBlockSize, 0, 64);
    dispatch(fx, effMainsChanged, 0, 1);
  }
  void TearDown() override {
    if (fx) closeEffect(fx);
  }

  // The audio thread: per block its events, automation of its own (when
  // asked) and the block.
  void audioThread(int blocks, bool automate) {
    std::vector<float> l(64), r(64), inL(64, 0.0f), inR(64, 0.0f);
    float* outs[2] = {l.data(), r.data()};
    float* ins[2] = {inL.data(), inR.data()};
    for (int b = 0; b < blocks && !stop.load(); ++b) {
      MidiBlock midi(b);
      dispatch(fx, effProcessEvents, 0, 0, midi.get());
      if (automate) fx->setParameter(fx, b % 38, kValues[b % 8]);
      fx->processReplacing(fx, ins, outs, 64);
    }
    audioDone = true;
  }

  PluginLibrary lib;
  AEffect* fx = nullptr;
  std::atomic<bool> stop{false}, audioDone{false};
};

TEST_F(PluginThreads, AutomationFromTheAudioAndTheParameterThreadAtOnce) {
  std::thread audio([this] { audioThread(300, true); });
  char text[kParamTextSize];
  for (int round = 0; !audioDone; ++round) {
    for (int32_t i = 0; i < 38; ++i) {
      fx->setParameter(fx, i, kValues[(round + i) % 8]);
      fx->getParameter(fx, i);
      dispatch(fx, effGetParamDisplay, i, 0, text);
    }
  }
  audio.join();
}

TEST_F(PluginThreads, EditorIdlesWhileOtherThreadsAutomateAndChangePrograms) {
  ASSERT_EQ(dispatch(fx, effEditOpen, 0, 0, nullptr), 1);  // a windowless frame
  std::thread audio([this] { audioThread(200, true); });
  std::thread programs([this] {
    for (int p = 0; !audioDone; p = (p + 5) % 32) {
      dispatch(fx, effSetProgram, 0, p);
      fx->setParameter(fx, p % 38, kValues[p % 8]);
    }
  });
  int idles = 0;
  while (!audioDone) {
    dispatch(fx, effEditIdle);
    ++idles;
  }
  audio.join();
  programs.join();
  dispatch(fx, effEditIdle);
  dispatch(fx, effEditClose);
  EXPECT_GT(idles, 0);
}

TEST_F(PluginThreads, ChunkLoadsAndProgramChangesDuringRendering) {
  std::thread audio([this] { audioThread(300, false); });
  std::vector<unsigned char> bank, program;
  for (int round = 0; !audioDone; ++round) {
    void* data = nullptr;
    const bool preset = round % 2 == 1;
    const intptr_t size = dispatch(fx, effGetChunk, preset ? 1 : 0, 0, &data);
    ASSERT_GT(size, 0);
    std::vector<unsigned char>& copy = preset ? program : bank;
    copyLentChunk(data, size, copy);
    EXPECT_EQ(dispatch(fx, effSetChunk, preset ? 1 : 0, size, copy.data()), 1);
    // The block the plug-in lent, handed straight back, as some hosts do.
    EXPECT_EQ(dispatch(fx, effSetChunk, preset ? 1 : 0, size, data), 1);
    dispatch(fx, effSetProgram, 0, round % 8);
  }
  audio.join();
}

}  // namespace
