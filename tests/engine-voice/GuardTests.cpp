// SPDX-License-Identifier: GPL-3.0-or-later
// The voice output guard: a voice whose strings run away or turn NaN is
// freed and cleared at once and counted; the other voices play on, a note
// waiting in its queue still starts, and the voice takes the next note.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "EngineSettings.h"
#include "StringVoice.h"
#include "SynthEngine.h"

namespace {

struct Rig {
  SynthEngine e;
  std::vector<float> l = std::vector<float>(256), r = std::vector<float>(256);  // blocks up to 256
  Rig() { applyTestSound(e); }
  // Renders a block; every sample must be finite and within the bound.
  void render(int n = 64) {
    float* outs[2] = {l.data(), r.data()};
    e.render(nullptr, outs, n, true);
    for (int j = 0; j < n; ++j) {
      ASSERT_TRUE(std::fabs(l[j]) <= kOutputBound && std::fabs(r[j]) <= kOutputBound) << j;
    }
  }
  void runAway(int voice, float value) {
    StringLine& line = e.voices[voice]->lineB;
    for (int i = 0; i < line.capacity; ++i) line.buffer[i] = value;
  }
};

TEST(EngineGuard, ARunawayVoiceIsFreedAndClearedTheOthersPlayOn) {
  for (float bad : {1e9f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(bad);
    Rig g;
    g.e.noteOn(0, 100, 48, 0, 0);
    g.e.noteOn(0, 100, 55, 0, 0);
    g.render(256);
    ASSERT_EQ(g.e.voices[0]->state, VoicePlaying);
    ASSERT_EQ(g.e.voices[1]->state, VoicePlaying);
    EXPECT_EQ(g.e.voiceGuardTrips, 0u);

    g.runAway(0, bad);
    g.render();
    EXPECT_EQ(g.e.voiceGuardTrips, 1u);
    EXPECT_EQ(g.e.voices[0]->state, VoiceFree);
    EXPECT_EQ(g.e.voices[1]->state, VoicePlaying);
    for (int i = 0; i < g.e.voices[0]->lineB.capacity; ++i) ASSERT_EQ(g.e.voices[0]->lineB.buffer[i], 0.0f);
    float heard = 0.0f;
    for (float x : g.l) heard = std::max(heard, std::fabs(x));
    EXPECT_GT(heard, 0.0f);  // voice 1 still sounds

    // The freed voice takes the next note and plays it normally.
    g.e.noteOn(0, 100, 60, 0, 0);
    g.render(256);
    EXPECT_EQ(g.e.voices[0]->state, VoicePlaying);
    EXPECT_EQ(g.e.voices[0]->note, 60);
    EXPECT_EQ(g.e.voiceGuardTrips, 1u);
  }
}

TEST(EngineGuard, ANoteWaitingOnTheVoiceStillStartsAtItsFrame) {
  Rig g;
  setParam(g.e, kPolyphony, 0.0f);  // one voice: the next note queues on it
  g.e.noteOn(0, 100, 48, 0, 0);
  g.render(256);
  g.e.noteOn(0, 100, 60, 0, 40);
  g.runAway(0, 1e9f);
  g.render(32);
  EXPECT_EQ(g.e.voiceGuardTrips, 1u);
  EXPECT_NE(g.e.voices[0]->state, VoicePlaying);  // silent, waiting for its note
  EXPECT_TRUE(g.e.voices[0]->hasQueuedNote());
  g.render(32);
  EXPECT_EQ(g.e.voiceGuardTrips, 1u);
  EXPECT_EQ(g.e.voices[0]->state, VoicePlaying);
  EXPECT_EQ(g.e.voices[0]->note, 60);
}

}  // namespace
