// SPDX-License-Identifier: GPL-3.0-or-later
// The voice on its own: note start, queue, stop and the end-of-note rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "EngineSettings.h"
#include "StringLine.h"
#include "StringVoice.h"
#include "SynthEngine.h"
#include "../engine-blocks/vtable_slot.h"

namespace {

// Starts a note on voice v through its queue (countdown 0) and renders that
// first sample.
float startNow(StringVoice& v, int note, int velocity, int detune = 0) {
  v.queueNote(note, detune, velocity, 0);
  return v.renderSample(0.0f, 0.0f);
}

struct NoteStartCase {
  const char* name;
  int note, detune, velocity;
  float detune2, sampleRate, vel2vol;
  float delayA, delayB, velocityGain;
};

}  // namespace

// The six operations in their order, from slot 0; the destructor comes after.
TEST(EngineVoiceStart, OperationsKeepTheirVtableSlots) {
  if (!kVtableSlotsKnown) GTEST_SKIP() << "vtable layout not known on this ABI";
  EXPECT_EQ(vtableSlot(&StringVoice::renderSample), 0);
  EXPECT_EQ(vtableSlot(&StringVoice::stop), 1);
  EXPECT_EQ(vtableSlot(&StringVoice::startNote), 2);
  EXPECT_EQ(vtableSlot(&StringVoice::outputLevel), 3);
  EXPECT_EQ(vtableSlot(&StringVoice::voiceState), 4);
  EXPECT_EQ(vtableSlot(&StringVoice::selectBody), 5);
}

TEST(EngineVoiceStart, DelaysAndVelocityGain) {
  const float ratio2 = static_cast<float>(std::pow(static_cast<double>(1.0005777895f), 1200.0));
  const float f69 = 440.0f;
  const float detuned =
      f69 * static_cast<float>(std::pow(static_cast<double>(1.0005778074f), 50.0));
  const NoteStartCase cases[] = {
      {"a440", 69, 0, 127, 0.0f, 44100.0f, 0.0f, 44100.0f / f69 - 1.3f, 44100.0f / f69 - 1.3f, 2.0f},
      {"octave_b", 69, 0, 127, 1.0f, 44100.0f, 1.0f, 44100.0f / f69 - 1.3f,
       44100.0f / (ratio2 * f69) - 1.3f, 1.0f},
      {"soft", 69, 0, 1, 0.0f, 48000.0f, 1.0f, 48000.0f / f69 - 1.3f, 48000.0f / f69 - 1.3f,
       1.0f - 1.0f + 1.0f * 0.007874016f},
      {"detune_50_cents", 69, 50, 64, 0.0f, 44100.0f, 0.5f, 44100.0f / detuned - 1.3f,
       44100.0f / detuned - 1.3f, 1.0f - 0.5f + 64.0f * 0.007874016f},
      {"too_high_for_rate", 127, 0, 100, 0.0f, 8000.0f, 0.5f, 0.0f, 0.0f,
       1.0f - 0.5f + 100.0f * 0.007874016f},
  };
  for (const NoteStartCase& c : cases) {
    SCOPED_TRACE(c.name);
    SynthEngine e;
    setParam(e, kDetune2, c.detune2);
    setParam(e, kVelocity2Volume, c.vel2vol);
    e.sampleRate = c.sampleRate;
    StringVoice& v = *e.voices[0];
    startNow(v, c.note, c.velocity, c.detune);
    EXPECT_EQ(v.baseDelayA, c.delayA);
    EXPECT_EQ(v.baseDelayB, c.delayB);
    EXPECT_EQ(v.velocityGain, c.velocityGain);
    EXPECT_EQ(v.note, c.note);
    EXPECT_EQ(v.detune, c.detune);
    EXPECT_EQ(v.velocity, c.velocity);
  }
  // The worked value: 44100/440 - 1.3.
  SynthEngine e;
  startNow(*e.voices[0], 69, 100);
  EXPECT_NEAR(e.voices[0]->baseDelayA, 98.9273, 1e-4);
}

TEST(EngineVoiceStart, BrightnessIsClippedAndBothLinesGetTheSameBurst) {
  SynthEngine e;
  setParam(e, kBrightness, 0.8f);
  setParam(e, kVelocity2Brightness, 0.5f);
  StringVoice& v = *e.voices[0];
  v.queueNote(60, 0, 127, 0);
  // Before the first render: the burst is built at note start.
  v.renderSample(0.0f, 0.0f);

  StringLine ref(kLineCapacity);
  ref.setDelay(v.baseDelayA);
  ref.excite(60, 1.0f);  // 0.8 + 0.5 clipped to 1
  const int n = 2 * ref.length;
  ASSERT_EQ(v.lineA.length, ref.length);
  for (int i = 0; i < n; ++i) ASSERT_EQ(v.lineA.burst[i], ref.burst[i]) << i;
  // Line B has the same length here (no detune), so the same burst.
  for (int i = 0; i < n; ++i) ASSERT_EQ(v.lineB.burst[i], ref.burst[i]) << i;

  StringLine unclipped(kLineCapacity);
  unclipped.setDelay(v.baseDelayA);
  unclipped.excite(60, 0.9f);
  bool differs = false;
  for (int i = 0; i < n; ++i) differs = differs || unclipped.burst[i] != ref.burst[i];
  EXPECT_TRUE(differs);
}

TEST(EngineVoiceStart, EnvelopeTimesQuantizerAndGains) {
  SynthEngine e;
  setParam(e, kAttack, 0.5f);
  setParam(e, kRelease, 0.0f);
  setParam(e, kFilterAttack, 0.25f);
  setParam(e, kFilterDecay, 1.0f);
  setParam(e, kFilterSustain, 0.3f);
  setParam(e, kFilterRelease, 0.5f);
  setParam(e, kQuantization, 0.3f);
  setParam(e, kGain1, 0.7f);
  setParam(e, kGain2, 0.6f);
  StringVoice& v = *e.voices[0];
  startNow(v, 60, 100);
  const EnvelopeTimes amp = v.ampEnv.getTimes();
  EXPECT_EQ(amp.attack, 1.0f);  // 4 * 0.25 = 1, squared
  EXPECT_EQ(amp.decay, 0.0f);
  EXPECT_EQ(amp.sustain, 0.99f);
  EXPECT_EQ(amp.release, 0.0f);
  const EnvelopeTimes flt = v.filterEnv.getTimes();
  EXPECT_EQ(flt.attack, 0.0625f);  // (4 * 0.0625)^2
  EXPECT_EQ(flt.decay, 16.0f);
  EXPECT_EQ(flt.sustain, 0.3f);
  EXPECT_EQ(flt.release, 1.0f);
  EXPECT_FLOAT_EQ(v.quantSteps, 77.5f);
  EXPECT_EQ(v.quantStepInv, 1.0f / v.quantSteps);
  EXPECT_EQ(v.gainA, 0.7f);
  EXPECT_EQ(v.gainB, 0.6f);
  EXPECT_EQ(v.state, VoicePlaying);
  EXPECT_EQ(v.sampleCount, 1);
}

TEST(EngineVoiceStart, PanFollowsClockNoteAndVelocity) {
  auto panOf = [](int clock, int note, int velocity) {
    SynthEngine e;
    setParam(e, kRandomPan, 1.0f);
    e.sampleClock = clock;
    startNow(*e.voices[0], note, velocity);
    return e.voices[0]->pan;
  };
  EXPECT_EQ(panOf(1000, 60, 100), panOf(1000, 60, 100));
  EXPECT_NE(panOf(1000, 60, 100), panOf(1001, 60, 100));
  for (int clock : {0, 77, 123456}) {
    const float p = panOf(clock, 64, 90);
    EXPECT_GE(p, 0.0f);
    EXPECT_LE(p, 1.0f);
  }
  // Without random pan every voice sits in the middle.
  SynthEngine e;
  startNow(*e.voices[0], 60, 100);
  EXPECT_EQ(e.voices[0]->pan, 0.5f);
}

TEST(EngineVoiceQueue, ChokesDuringCountdownAndStartsOnTime) {
  SynthEngine e;
  StringVoice& v = *e.voices[0];
  v.queueNote(60, 0, 100, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(v.renderSample(0.0f, 0.0f), 0.0f) << i;
    EXPECT_EQ(v.queuedCountdown, 2 - i);
    EXPECT_NE(v.state, VoicePlaying);
    EXPECT_EQ(v.note, 0);
  }
  v.renderSample(0.0f, 0.0f);
  EXPECT_EQ(v.state, VoicePlaying);
  EXPECT_EQ(v.note, 60);
  EXPECT_EQ(v.sampleCount, 1);
  EXPECT_FALSE(v.hasQueuedNote());
  EXPECT_EQ(v.queuedNote, 0);
  EXPECT_EQ(v.queuedVelocity, 0);
}

TEST(EngineVoiceQueue, ChokingShrinksLoopGainsUntilTheNewNote) {
  SynthEngine e;
  setParam(e, kGain1, 0.9f);
  setParam(e, kGain2, 0.8f);
  StringVoice& v = *e.voices[0];
  startNow(v, 60, 100);
  for (int i = 0; i < 200; ++i) v.renderSample(0.0f, 0.0f);
  ASSERT_GT(v.mixLevel, 1e-5f);  // loud enough to keep choking
  v.queueNote(64, 0, 100, 5);
  float ga = 0.9f, gb = 0.8f;
  for (int i = 0; i < 5; ++i) {
    v.renderSample(0.0f, 0.0f);
    ga = ga * 0.98f;
    gb = gb * 0.98f;
    EXPECT_EQ(v.state, VoiceChoking);
    EXPECT_EQ(v.gainA, ga);
    EXPECT_EQ(v.gainB, gb);
  }
  v.renderSample(0.0f, 0.0f);
  EXPECT_EQ(v.note, 64);
  EXPECT_EQ(v.gainA, 0.9f);
  EXPECT_EQ(v.gainB, 0.8f);
}

TEST(EngineVoiceStop, WithoutAndWithClearing) {
  SynthEngine e;
  StringVoice& v = *e.voices[0];
  startNow(v, 60, 100);
  for (int i = 0; i < 300; ++i) v.renderSample(0.0f, 0.0f);
  v.queueNote(62, 3, 90, 100);
  const float level = v.mixLevel;
  ASSERT_GT(level, 0.0f);

  v.stop(false);
  EXPECT_EQ(v.state, VoiceFree);
  EXPECT_TRUE(v.hasQueuedNote());
  EXPECT_EQ(v.note, 60);
  EXPECT_EQ(v.mixLevel, level);
  bool lineHolds = false;
  for (int i = 0; i < kLineCapacity; ++i) lineHolds = lineHolds || v.lineA.buffer[i] != 0.0f;
  EXPECT_TRUE(lineHolds);

  v.stop(true);
  EXPECT_EQ(v.state, VoiceFree);
  EXPECT_FALSE(v.hasQueuedNote());
  EXPECT_EQ(v.note, 0);
  EXPECT_EQ(v.velocity, 0);
  EXPECT_EQ(v.mixLevel, 0.0f);
  EXPECT_EQ(v.levelA, 0.0f);
  EXPECT_EQ(v.lineA.lastOutput(), 0.0f);
  for (int i = 0; i < kLineCapacity; ++i) {
    ASSERT_EQ(v.lineA.buffer[i], 0.0f);
    ASSERT_EQ(v.lineB.buffer[i], 0.0f);
  }
  EXPECT_EQ(v.renderSample(0.25f, 0.25f), 0.0f);
}

TEST(EngineVoiceEnd, ReleaseOfZeroEndsOnTheNextSample) {
  SynthEngine e;
  setParam(e, kRelease, 0.0f);
  StringVoice& v = *e.voices[0];
  startNow(v, 60, 100);
  for (int i = 0; i < 100; ++i) v.renderSample(0.0f, 0.0f);
  EXPECT_EQ(v.state, VoicePlaying);
  e.noteOff(0, 0, 60);
  v.renderSample(0.0f, 0.0f);
  EXPECT_EQ(v.state, VoiceFree);
  EXPECT_EQ(v.renderSample(0.0f, 0.0f), 0.0f);
}

TEST(EngineVoiceEnd, OldQuietNoteEndsInSustain) {
  SynthEngine e;
  setParam(e, kGain1, 0.0f);
  setParam(e, kGain2, 0.0f);
  StringVoice& v = *e.voices[0];
  startNow(v, 60, 100);
  int freedAt = -1;
  for (int i = 1; i < 400000 && freedAt < 0; ++i) {
    v.renderSample(0.0f, 0.0f);
    if (v.state == VoiceFree) freedAt = v.sampleCount;
  }
  ASSERT_GT(freedAt, 44100);
  EXPECT_EQ(v.ampEnv.getState(), AdsrEnvelope::kSustain);
  EXPECT_LT(v.mixLevel, 1e-6f);
}

// A note held for more than 2^31 samples (13.5 hours at 44.1 kHz): the count
// wraps instead of overflowing, and the quiet-old-note rule still applies.
TEST(EngineVoiceEnd, SampleCountWrapsOnAVeryLongNote) {
  SynthEngine e;
  setParam(e, kGain1, 0.0f);
  setParam(e, kGain2, 0.0f);
  StringVoice& v = *e.voices[0];
  startNow(v, 60, 100);
  for (int i = 0; i < 50; ++i) v.renderSample(0.0f, 0.0f);
  v.sampleCount = INT32_MAX - 3;
  for (int i = 0; i < 8; ++i) v.renderSample(0.0f, 0.0f);
  EXPECT_EQ(v.sampleCount, INT32_MIN + 4);
  EXPECT_EQ(v.state, VoicePlaying);
  bool freed = false;
  for (int i = 0; i < 400000 && !freed; ++i) {
    v.renderSample(0.0f, 0.0f);
    freed = v.state == VoiceFree;
  }
  EXPECT_TRUE(freed);
  EXPECT_EQ(v.ampEnv.getState(), AdsrEnvelope::kSustain);
}

TEST(EngineVoiceEnd, QuietChokingVoiceFreesButItsNoteStillStarts) {
  SynthEngine e;
  StringVoice& v = *e.voices[0];
  v.queueNote(60, 0, 100, 4);
  // A fresh voice is silent: each countdown sample chokes it and frees it
  // again, and the note still starts on its frame.
  for (int i = 0; i < 4; ++i) {
    v.renderSample(0.0f, 0.0f);
    EXPECT_EQ(v.state, VoiceFree);
    EXPECT_LT(v.mixLevel, 1e-5f);
  }
  v.renderSample(0.0f, 0.0f);
  EXPECT_EQ(v.state, VoicePlaying);
  EXPECT_EQ(v.note, 60);
}

namespace {

// One sample without a body, worked out step by step from the
// voice's state before it: saturation, loop low-pass, levels, the smoothed
// A-to-B copy, the B-to-A signal, the soft limiter, the DC blockers, the
// line inputs and the output blend.
struct HandSample {
  float lineAIn, lineBIn, out;
  bool clamped;  // a leakage signal was held at +-0.5
};

HandSample byHand(const StringVoice& v, const SynthEngine& e, float inA, float inB, float ld,
                  float lc) {
  const float ad = v.antiDenormal;
  const float a = v.lineA.lastOutput() + inA;
  const float b = v.lineB.lastOutput() + inB;
  const float s1 = e.saturation1, s2 = e.saturation2;
  const float a1 = s1 * a - (s1 * a) * (a * a) + a;
  const float b1 = s2 * b - (s2 * b) * (b * b) + b;
  const float t = (v.loopStateA - a1) * e.loopPole1 + a1;
  const float u = (v.loopStateB - b1) * e.loopPole2 + b1;
  const float k = e.fCurrentParams[kLeakageCutoff];
  const float leak = (1.0f - k) * (v.leakState - t) + t + ad;
  float d = leak * e.leakage1;
  float c = u * e.leakage2;
  if (ld > 0.6f && lc > 0.6f) {
    const float ed = (ld - 0.6f) * 20.0f, ec = (lc - 0.6f) * 20.0f;
    d = d / (1.0f + ed + ed * ed * 0.5f + ed * ed * ed * 0.16666667f);
    c = c / (1.0f + ec + ec * ec * 0.5f + ec * ec * ec * 0.16666667f);
  } else if (ld > 0.6f) {
    d = d * std::exp((0.0f - (ld - 0.6f)) * 20.0f);
  } else if (lc > 0.6f) {
    c = c * std::exp((0.0f - (lc - 0.6f)) * 20.0f);
  }
  const float dcBA = (v.dcStateBA - c) * 0.97f + c;
  const float dcAB = (v.dcStateAB - d) * 0.97f + d;
  c = c - dcBA;
  d = d - dcAB;
  const float sign = e.fCurrentParams[kPolarity2] > 0.5f ? 1.0f : -1.0f;
  HandSample h;
  h.clamped = std::fabs(c) > 0.5f || std::fabs(d) > 0.5f;
  if (e.fCurrentParams[kFilterTopology] >= 0.6666667f) {
    h.lineAIn = v.gainA * t + c + ad;
    h.lineBIn = sign * v.gainB * u + d + ad;
  } else {  // leakage position: clamped, and B to A is subtracted
    c = std::min(0.5f, std::max(-0.5f, c));
    d = std::min(0.5f, std::max(-0.5f, d));
    h.lineAIn = v.gainA * t - c + ad;
    h.lineBIn = sign * v.gainB * u + ad + d;
  }
  h.out = (a1 + (b1 - a1) * e.mixB) * v.velocityGain;  // times the envelope, below
  return h;
}

struct FlowCase {
  const char* name;
  float polarity;
  float ld, lc;  // forced leakage follower levels, 0: follow freely
  float topology;
  float leakage2;
  float inB;
};

}  // namespace

TEST(EngineVoiceRender, OneSampleFollowsTheSignalFlow) {
  const FlowCase cases[] = {
      {"positive_polarity_no_limit", 1.0f, 0.0f, 0.0f, 1.0f, 0.6f, -0.02f},
      {"polarity_half_is_negative", 0.5f, 0.0f, 0.0f, 1.0f, 0.6f, -0.02f},
      {"both_limited_at_0.7", 1.0f, 0.7f, 0.7f, 1.0f, 0.6f, -0.02f},
      {"only_a_to_b_limited", 1.0f, 0.7f, 0.1f, 0.6666667f, 0.6f, -0.02f},
      {"only_b_to_a_limited", 0.0f, 0.1f, 0.7f, 1.0f, 0.6f, -0.02f},
      {"leakage_position_subtracts", 1.0f, 0.0f, 0.0f, 0.5f, 0.6f, -0.02f},
      {"leakage_position_clamps", 1.0f, 0.0f, 0.55f, 0.2f, 1.0f, 1.5f},
  };
  for (const FlowCase& fc : cases) {
    SCOPED_TRACE(fc.name);
    SynthEngine e;
    setParam(e, kSaturation1, 0.3f);
    setParam(e, kSaturation2, 0.2f);
    setParam(e, kCutoff1, 0.5f);
    setParam(e, kCutoff2, 0.7f);
    setParam(e, kGain1, 0.97f);
    setParam(e, kGain2, 0.95f);
    setParam(e, kLeakage1, 0.5f);
    setParam(e, kLeakage2, fc.leakage2);
    setParam(e, kQuantization, 0.5f);  // quantizer and noise off
    setParam(e, kLeakageCutoff, 0.1f);
    setParam(e, kFilterTopology, fc.topology);
    setParam(e, kMix, 0.3f);
    setParam(e, kPolarity2, fc.polarity);
    setParam(e, kLFO1Amp, 0.0f);
    StringVoice& v = *e.voices[0];
    startNow(v, 60, 100);
    for (int i = 0; i < 300; ++i) v.renderSample(0.0f, 0.0f);
    ASSERT_EQ(v.ampEnv.getState(), AdsrEnvelope::kSustain);

    if (fc.ld > 0.0f) {  // frozen: attack and release coefficients of 1 hold the level
      v.leakFollowerAB.value = fc.ld;
      v.leakFollowerAB.attackCoef = 1.0f;
      v.leakFollowerAB.releaseCoef = 1.0f;
    }
    if (fc.lc > 0.0f) {
      v.leakFollowerBA.value = fc.lc;
      v.leakFollowerBA.attackCoef = 1.0f;
      v.leakFollowerBA.releaseCoef = 1.0f;
    }
    const float inA = 0.01f, inB = fc.inB;
    const HandSample h = byHand(v, e, inA, inB, fc.ld, fc.lc);
    const int wa = v.lineA.writePos, wb = v.lineB.writePos;
    const float out = v.renderSample(inA, inB);
    // Followers left free stay below the threshold in this sound, as the
    // hand computation assumes.
    if (fc.ld == 0.0f) {
      ASSERT_LT(v.leakFollowerAB.value, 0.6f);
    }
    if (fc.lc == 0.0f) {
      ASSERT_LT(v.leakFollowerBA.value, 0.6f);
    }
    EXPECT_EQ(v.lineA.buffer[wa], h.lineAIn);
    EXPECT_EQ(v.lineB.buffer[wb], h.lineBIn);
    EXPECT_EQ(out, h.out * v.ampEnv.level);
    EXPECT_EQ(h.clamped, std::string(fc.name) == "leakage_position_clamps");
  }
}

TEST(EngineVoiceRender, QuantizedLeakageIsHeldBetweenEveryFourthSampleInNormalQuality) {
  for (bool high : {false, true}) {
    for (float q : {0.3f, 0.0f, 0.9f}) {  // quantizer, level copy, noise
      SCOPED_TRACE(testing::Message() << (high ? "high" : "normal") << " q " << q);
      SynthEngine e;
      setParam(e, kLeakage1, 0.5f);
      setParam(e, kQuantization, q);
      setParam(e, kQuality, high ? 1.0f : 0.0f);
      StringVoice& v = *e.voices[0];
      startNow(v, 57, 110);
      int changes = 0, changesOffGrid = 0;
      for (int i = 0; i < 2000; ++i) {
        const int count = v.sampleCount;  // the sample's count before it renders
        const float before = v.heldLeak;
        v.renderSample(0.0f, 0.0f);
        if (v.heldLeak != before) {
          ++changes;
          if (count % 4 != 0) ++changesOffGrid;
        }
      }
      EXPECT_GT(changes, 100);
      if (high) {
        EXPECT_GT(changesOffGrid, 100);
      } else {
        EXPECT_EQ(changesOffGrid, 0);
      }
    }
  }
}

// A string loop whose gain times the small-signal gain of the saturation
// (1 + k) is above 1 oscillates, and its low-pass passes DC, so a held note
// can settle on the saturation's fixed point x = g (x + k (x - x^3)), that is
// x^2 = 1 - (1/g - 1)/k, and hold that constant while the key is down; the
// release then ramps it to 0. (Factory programs 4, 6 and 7 have such loops.)
TEST(EngineVoiceRender, SelfOscillatingLoopSettlesOnTheSaturationFixedPoint) {
  SynthEngine e;
  setParam(e, kGain1, 0.99f);
  setParam(e, kSaturation1, 0.3356f);
  setParam(e, kCutoff1, 0.0f);  // the strongest loop low-pass: the tone dies first
  setParam(e, kGain2, 0.0f);
  setParam(e, kMix, 1.0f);  // string A alone on the output
  setParam(e, kFilterTopology, 1.0f);
  setParam(e, kRelease, 0.3f);
  StringVoice& v = *e.voices[0];
  startNow(v, 57, 100);
  for (int i = 0; i < 3 * 44100; ++i) v.renderSample(0.0f, 0.0f);
  const double g = 0.99f, k = static_cast<double>(e.saturation1);
  const double fixedPoint = std::sqrt(1.0 - (1.0 / g - 1.0) / k);
  ASSERT_EQ(v.state, VoicePlaying);
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 4410; ++i) {
    const float out = v.renderSample(0.0f, 0.0f);
    lo = std::min(lo, out);
    hi = std::max(hi, out);
    ASSERT_NEAR(std::fabs(v.lineA.lastOutput()), fixedPoint, 1e-4);
  }
  EXPECT_LT(hi - lo, 1e-5f);  // a constant, not a tone
  EXPECT_GT(std::fabs(lo), 0.5f);
  e.noteOff(0, 0, 57);
  int samples = 0;
  while (v.state != VoiceFree && samples < 44100) {
    v.renderSample(0.0f, 0.0f);
    ++samples;
  }
  EXPECT_EQ(v.state, VoiceFree);  // the release ramp took the constant to 0
}
