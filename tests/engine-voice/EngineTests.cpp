// SPDX-License-Identifier: GPL-3.0-or-later
// The voice pool and the block render loop.
#include <gtest/gtest.h>

#include <vector>

#include "EngineSettings.h"
#include "RandomSource.h"
#include "StringVoice.h"
#include "SynthEngine.h"

namespace {

// Checks which voice a new note takes, when it starts inside a block, how it is released or
// paused, and how blocks are mixed. Each test builds a SynthEngine, writes settings through
// setParam or applyTestSound, then queues notes with noteOn. A queued note only starts once
// rendering has counted its delta down, so tests that need a sounding voice render first and then
// read the voice fields. Stereo holds two channels for the render helper, and the allocation table
// sets voice fields directly without rendering.
struct Stereo {
  std::vector<float> l, r;
  explicit Stereo(int n, float fill = 0.0f) : l(n, fill), r(n, fill) {}
  float* ch[2] = {nullptr, nullptr};
  // The pointers are taken anew on each call because copying a Stereo also copies ch, which could
  // still point into the source's vectors.
  float** ptrs() {
    ch[0] = l.data();
    ch[1] = r.data();
    return ch;
  }
};

// Feeds silent input of the same length as out, so whatever is heard comes from the voices. With
// replacing false the result is added to what out already holds.
void render(SynthEngine& e, Stereo& out, bool replacing = true) {
  Stereo in(static_cast<int>(out.l.size()));
  e.render(in.ptrs(), out.ptrs(), static_cast<int32_t>(out.l.size()), replacing);
}

// How a voice is set up before the note-on of an allocation case.
struct VoiceSetup {
  bool playing;
  float level;
  int queuedVelocity;  // -1: nothing queued
};

// nextVoice is the engine's starting hint, and expected must lie below voiceCount, since the test
// also derives the next hint from it by modulo.
struct AllocationCase {
  const char* name;
  int voiceCount;
  int nextVoice;
  VoiceSetup voices[kNumVoices];
  int expected;
};

constexpr VoiceSetup kFree{false, 0.0f, -1};
// Level 1 is the boundary: a playing voice at 1 or above does not compete as a quiet one, so kLoud
// blocks both the free and the quietest choice.
constexpr VoiceSetup kLoud{true, 1.0f, -1};

}  // namespace

TEST(EngineVoicePool, AllocationCases) {
  // The cases follow the order of choice: a free voice with nothing queued, then the quietest
  // unqueued voice below level 1, then the softest waiting velocity, then the hint. Ties go to the
  // lowest index: waiting velocities 100, 50, 50, 127 choose voice 1. Only when all wait at 127
  // does nextVoice decide, and a hint of 7 with two voices must still give 1.
  const AllocationCase cases[] = {
      {"all_free_takes_0", 8, 0, {kFree, kFree, kFree, kFree, kFree, kFree, kFree, kFree}, 0},
      {"first_free_voice", 8, 0, {kLoud, kLoud, kFree, kFree, kFree, kFree, kFree, kFree}, 2},
      {"free_but_queued_is_skipped", 8, 0,
       {{false, 0.0f, 50}, kFree, kFree, kFree, kFree, kFree, kFree, kFree}, 1},
      {"quietest_sounding", 4, 0,
       {{true, 0.5f, -1}, {true, 0.2f, -1}, {true, 0.3f, -1}, {true, 0.9f, -1}, kFree, kFree,
        kFree, kFree},
       1},
      {"quietest_tie_lowest_index", 4, 3,
       {{true, 0.5f, -1}, {true, 0.2f, -1}, {true, 0.2f, -1}, {true, 0.9f, -1}, kFree, kFree,
        kFree, kFree},
       1},
      {"quietest_skips_queued", 4, 0,
       {{true, 0.5f, -1}, {true, 0.1f, 20}, {true, 0.3f, -1}, {true, 0.9f, -1}, kFree, kFree,
        kFree, kFree},
       2},
      {"level_one_is_not_quiet", 3, 2, {kLoud, {true, 1.5f, -1}, kLoud, kFree, kFree, kFree, kFree, kFree}, 0},
      {"softest_waiting_note", 4, 0,
       {{true, 0.5f, 100}, {true, 0.5f, 50}, {true, 0.5f, 50}, {true, 0.5f, 127}, kFree, kFree,
        kFree, kFree},
       1},
      {"unqueued_loud_voice_counts_as_velocity_0", 3, 0,
       {{true, 0.5f, 10}, kLoud, {true, 0.5f, 5}, kFree, kFree, kFree, kFree, kFree}, 1},
      {"all_waiting_at_127_takes_the_hint", 4, 2,
       {{true, 0.5f, 127}, {true, 0.5f, 127}, {true, 0.5f, 127}, {true, 0.5f, 127}, kFree, kFree,
        kFree, kFree},
       2},
      {"hint_from_a_larger_polyphony_stays_in_range", 2, 7,
       {{true, 0.5f, 127}, {true, 0.5f, 127}, kFree, kFree, kFree, kFree, kFree, kFree}, 1},
      {"voices_above_the_count_are_never_chosen", 2, 0,
       {{true, 0.5f, -1}, {true, 0.6f, -1}, kFree, kFree, kFree, kFree, kFree, kFree}, 0},
      {"polyphony_1_free", 1, 0, {kFree, kFree, kFree, kFree, kFree, kFree, kFree, kFree}, 0},
      {"polyphony_1_quiet", 1, 0, {{true, 0.5f, -1}, kFree, kFree, kFree, kFree, kFree, kFree, kFree}, 0},
      {"polyphony_1_loud", 1, 0, {kLoud, kFree, kFree, kFree, kFree, kFree, kFree, kFree}, 0},
  };
  for (const AllocationCase& c : cases) {
    SCOPED_TRACE(c.name);
    SynthEngine e;
    e.voiceCount = c.voiceCount;
    e.nextVoice = c.nextVoice;
    for (int i = 0; i < kNumVoices; ++i) {
      StringVoice& v = *e.voices[i];
      const VoiceSetup& s = c.voices[i];
      v.state = s.playing ? VoicePlaying : VoiceFree;
      v.mixLevel = s.level;
      if (s.queuedVelocity >= 0) {
        // Queued notes are 40 to 47, never 72, so finding 72 in a voice later proves that the new
        // note went there.
        v.queueNote(40 + i, 0, s.queuedVelocity, 5);
      } else {
        v.queuedVelocity = 127;  // a stale field without a queued note is not read
      }
    }
    // The values all differ, so the four checks on the chosen voice would show swapped arguments:
    // velocity 99, note 72, detune -3, countdown 17.
    e.noteOn(0, 99, 72, -3, 17);
    for (int i = 0; i < kNumVoices; ++i) {
      const StringVoice& v = *e.voices[i];
      if (i == c.expected) {
        EXPECT_EQ(v.queuedNote, 72);
        EXPECT_EQ(v.queuedVelocity, 99);
        EXPECT_EQ(v.queuedDetune, -3);
        EXPECT_EQ(v.queuedCountdown, 17);
      } else {
        EXPECT_NE(v.queuedNote, 72) << "voice " << i;
      }
    }
    // The hint moves to the voice after the chosen one and wraps within the polyphony: voice 1 of
    // 2 gives (1 + 1) % 2 = 0.
    EXPECT_EQ(e.nextVoice, (c.expected + 1) % c.voiceCount);
  }
}

TEST(EngineVoicePool, TwoNotesInOneBlockStartOnTheirFrames) {
  SynthEngine e;
  applyTestSound(e);
  e.noteOn(0, 100, 60, 0, 0);
  // Voice 0 is not playing yet, but its queued note already reserves it, so this note goes to
  // voice 1.
  e.noteOn(0, 100, 64, 0, 10);
  EXPECT_EQ(e.voices[0]->queuedNote, 60);
  EXPECT_EQ(e.voices[1]->queuedNote, 64);
  Stereo out(64);
  render(e, out);
  EXPECT_EQ(e.voices[0]->sampleCount, 64);
  // A voice counts samples only from its note's start: 64 frames less a delta of 10 leaves 54.
  EXPECT_EQ(e.voices[1]->sampleCount, 54);
  EXPECT_EQ(e.sampleClock, 64);
}

// A note-on at delta d is the same note as one at delta 0, d frames later,
// and nothing at all is heard before it.
TEST(EngineVoicePool, NoteStartIsSampleExact) {
  const int n = 512;
  for (int delta : {2, 10, 40, 63}) {
    SCOPED_TRACE(delta);
    auto setup = [](SynthEngine& e) {
      applyTestSound(e);
      // What the countdown samples would otherwise shift: pan seed, LFO
      // phases and the body's refresh counter.
      setParam(e, kRandomPan, 0.0f);
      setParam(e, kLFO1Amp, 0.0f);
      setParam(e, kLFO2Amp, 0.0f);
      // setParam moves 0 to the middle of the first of twelve steps, 0.5 / 12. Twelve times that
      // is 0.5, not above 1, so the body is switched off.
      setParam(e, kBodyType1, 0.0f);
      setParam(e, kBodyType2, 0.0f);
      setParam(e, kQuality, 1.0f);
    };
    // Both engines get the same noise tables.
    RandomSource::seed(1);
    SynthEngine late;
    // Seeding again before the second constructor restarts the shared random sequence; otherwise
    // this engine would go on from where the first one left it.
    RandomSource::seed(1);
    SynthEngine now;
    setup(late);
    setup(now);
    late.noteOn(0, 110, 57, 0, delta);
    now.noteOn(0, 110, 57, 0, 0);
    Stereo a(n), b(n);
    render(late, a);
    render(now, b);
    for (int j = 0; j < delta; ++j) {
      ASSERT_EQ(a.l[j], 0.0f) << j;
      ASSERT_EQ(a.r[j], 0.0f) << j;
    }
    // With a delta of 40, for example, 512 - 40 = 472 samples belong to the note.
    EXPECT_EQ(late.voices[0]->sampleCount, n - delta);
    // After an odd countdown the alternating anti-denormal offset has the
    // other sign, so only even delays give the very same samples.
    if (delta % 2 != 0) continue;
    // Two silent outputs would also match sample for sample, so the test must see at least one
    // nonzero sample.
    bool sounded = false;
    for (int j = 0; j + delta < n; ++j) {
      ASSERT_EQ(a.l[j + delta], b.l[j]) << j;
      ASSERT_EQ(a.r[j + delta], b.r[j]) << j;
      sounded = sounded || b.l[j] != 0.0f;
    }
    EXPECT_TRUE(sounded);
  }
}

TEST(EngineVoicePool, NoteOffReleasesEveryVoiceOfTheNote) {
  SynthEngine e;
  applyTestSound(e);
  e.voiceCount = 3;
  e.noteOn(0, 100, 60, 0, 0);
  e.noteOn(0, 100, 60, 0, 0);
  e.noteOn(0, 100, 62, 0, 0);
  Stereo out(32);
  // This block starts the notes. Without it the note-offs below would meet waiting notes, which
  // are released only after they start.
  render(e, out);
  // A voice above the polyphony still holding its note is released too.
  e.voiceCount = 2;
  e.noteOff(0, 0, 60);
  EXPECT_EQ(e.voices[0]->ampEnv.getState(), AdsrEnvelope::kRelease);
  EXPECT_EQ(e.voices[0]->filterEnv.getState(), AdsrEnvelope::kRelease);
  EXPECT_EQ(e.voices[1]->ampEnv.getState(), AdsrEnvelope::kRelease);
  EXPECT_NE(e.voices[2]->ampEnv.getState(), AdsrEnvelope::kRelease);
  e.noteOff(0, 0, 62);
  EXPECT_EQ(e.voices[2]->ampEnv.getState(), AdsrEnvelope::kRelease);
  // A note-off for a note nobody holds changes nothing.
  e.noteOff(0, 0, 99);
  for (int i = 0; i < kNumVoices; ++i) EXPECT_NE(e.voices[i]->note, 99);
}

// A note-on and its note-off in one block: the note-off comes while the
// note still waits. The note sounds from its frame and then releases at
// once instead of hanging on; a note-off for another key leaves it alone.
TEST(EngineVoicePool, KeyLetGoWhileItsNoteWaitsReleasesItWhenItStarts) {
  SynthEngine e;
  applyTestSound(e);  // attack 0: the first sample is at full level
  e.noteOn(0, 100, 64, 0, 8);
  e.noteOn(0, 100, 67, 0, 8);
  e.noteOff(0, 0, 64);
  StringVoice& released = *e.voices[0];
  StringVoice& held = *e.voices[1];
  ASSERT_EQ(released.queuedNote, 64);
  ASSERT_EQ(held.queuedNote, 67);
  // Eight calls use up the countdown of 8 without starting either note; the ninth call, below,
  // plays the first sample.
  for (int i = 0; i < 8; ++i) {
    released.renderSample(0.0f, 0.0f);
    held.renderSample(0.0f, 0.0f);
  }
  EXPECT_EQ(released.note, 0);  // not started yet
  released.renderSample(0.0f, 0.0f);
  held.renderSample(0.0f, 0.0f);
  EXPECT_EQ(released.note, 64);
  EXPECT_EQ(released.ampEnv.level, 1.0f);  // its first sample sounded
  EXPECT_EQ(released.ampEnv.getState(), AdsrEnvelope::kRelease);
  EXPECT_EQ(released.filterEnv.getState(), AdsrEnvelope::kRelease);
  EXPECT_EQ(held.note, 67);
  EXPECT_NE(held.ampEnv.getState(), AdsrEnvelope::kRelease);
  // It ends by its release, like any released note.
  for (int i = 0; i < 44100 && released.state != VoiceFree; ++i) released.renderSample(0.0f, 0.0f);
  EXPECT_EQ(released.state, VoiceFree);
  EXPECT_EQ(released.ampEnv.getState(), AdsrEnvelope::kIdle);
  // A later note on the voice is not released by the old mark.
  e.noteOn(0, 100, 64, 0, 0);
  // Voice 0 is free again and is the first choice, so this note lands on the same voice, and
  // queueing it must clear the mark.
  EXPECT_FALSE(released.queuedReleased);
}

TEST(EngineVoicePool, LoweringThePolyphonyPausesVoicesAbove) {
  SynthEngine e;
  applyTestSound(e);
  e.voiceCount = 4;
  for (int i = 0; i < 4; ++i) e.noteOn(0, 100, 60 + i, 0, 0);
  Stereo out(16);
  render(e, out);
  e.voiceCount = 2;
  render(e, out);
  // Voice 0 plays both blocks, 16 + 16 = 32. Voice 3 stays at 16 and keeps its playing state, so
  // it resumes where it stopped once the polyphony is raised.
  EXPECT_EQ(e.voices[0]->sampleCount, 32);
  EXPECT_EQ(e.voices[3]->sampleCount, 16);
  EXPECT_EQ(e.voices[3]->state, VoicePlaying);
  e.voiceCount = 4;
  render(e, out);
  EXPECT_EQ(e.voices[3]->sampleCount, 32);
}

TEST(EngineVoicePool, FreeAllVoicesCutsEveryVoiceAtOnce) {
  SynthEngine e;
  applyTestSound(e);
  for (int i = 0; i < 8; ++i) e.noteOn(0, 100, 50 + i, 0, 0);
  Stereo out(64);
  render(e, out);
  // Lowering the count first shows that freeAllVoices also reaches voices above the polyphony,
  // which rendering would skip.
  e.voiceCount = 3;
  e.freeAllVoices();
  for (int i = 0; i < kNumVoices; ++i) {
    EXPECT_EQ(e.voices[i]->state, VoiceFree) << i;
    bool holds = false;  // the strings are not cleared
    for (int c = 0; c < kLineCapacity; ++c) holds = holds || e.voices[i]->lineA.buffer[c] != 0.0f;
    EXPECT_TRUE(holds) << i;
  }
  render(e, out);
  for (int j = 0; j < 64; ++j) ASSERT_EQ(out.l[j], 0.0f);
}

TEST(EngineVoiceRender, NoteTableSetupAndSilence) {
  SynthEngine e;
  EXPECT_EQ(e.noteFrequency[69], 440.0f);
  // Equal temperament from note 69 at 440: note 60 is 440 * 2^(-9/12), about 261.63. These two
  // allow a few units of float rounding, while note 69 must be exact.
  EXPECT_FLOAT_EQ(e.noteFrequency[0], 8.175799f);
  EXPECT_FLOAT_EQ(e.noteFrequency[60], 261.62558f);
  EXPECT_EQ(e.warpSmoothed, 0.5f);
  EXPECT_EQ(e.bodyOrder, 5);
  EXPECT_EQ(e.sampleClock, 0);
  for (int i = 0; i < kNumVoices; ++i) EXPECT_EQ(e.voices[i]->state, VoiceFree);

  setParam(e, kVolume, 1.0f);
  // The buffers start at 0.75, so zeros afterwards prove that a silent engine overwrites the
  // output and does not merely leave it alone.
  Stereo out(100, 0.75f);
  render(e, out);
  for (int j = 0; j < 100; ++j) {
    ASSERT_EQ(out.l[j], 0.0f);
    ASSERT_EQ(out.r[j], 0.0f);
  }
  // No input buffers at all reads as silence.
  e.render(nullptr, out.ptrs(), 100, true);
  for (int j = 0; j < 100; ++j) ASSERT_EQ(out.l[j], 0.0f);
}

TEST(EngineVoiceRender, AddingVersusReplacing) {
  const int n = 300;
  SynthEngine add, rep;
  applyTestSound(add);
  applyTestSound(rep);
  add.noteOn(0, 120, 48, 0, 5);
  rep.noteOn(0, 120, 48, 0, 5);
  // The earlier content differs between left and right and repeats after 17 and 29 frames, so
  // swapped channels or shifted frames would show.
  Stereo held(n);
  for (int j = 0; j < n; ++j) {
    held.l[j] = 0.01f * static_cast<float>(j % 17) - 0.08f;
    held.r[j] = -0.003f * static_cast<float>(j % 29);
  }
  Stereo added = held;
  Stereo replaced = held;
  render(add, added, false);
  render(rep, replaced, true);
  bool sounded = false;
  for (int j = 0; j < n; ++j) {
    // Exact equality needs the adding mode to compute the same finished sample as the replacing
    // mode and add it to the old content in one float addition.
    ASSERT_EQ(added.l[j], held.l[j] + replaced.l[j]) << j;
    ASSERT_EQ(added.r[j], held.r[j] + replaced.r[j]) << j;
    sounded = sounded || replaced.l[j] != 0.0f;
  }
  EXPECT_TRUE(sounded);
}

TEST(EngineVoiceRender, InputIsSharedAmongTheVoicesInUse) {
  SynthEngine e;
  setParam(e, kCutoff1, 1.0f);  // loop pole 0: the low-pass passes a' through
  setParam(e, kCutoff2, 1.0f);
  e.voiceCount = 2;
  e.noteOn(0, 100, 60, 0, 0);
  e.noteOn(0, 100, 67, 0, 0);
  Stereo out(1);
  render(e, out);
  // The last outputs are read before the next frame, because rendering it moves the lines on.
  const float lastA0 = e.voices[0]->lineA.lastOutput();
  const float lastA1 = e.voices[1]->lineA.lastOutput();
  const float lastB0 = e.voices[0]->lineB.lastOutput();
  Stereo in(1), out2(1);
  in.l[0] = 1.0f;
  in.r[0] = 0.0f;
  // Calls the engine directly because the helper sends only silence. The left input of 1 is
  // divided by two voices, so each A string gets 0.5, and the zero on the right leaves string B
  // with its own output alone.
  e.render(in.ptrs(), out2.ptrs(), 1, true);
  EXPECT_EQ(e.voices[0]->loopStateA, lastA0 + 0.5f);
  EXPECT_EQ(e.voices[1]->loopStateA, lastA1 + 0.5f);
  EXPECT_EQ(e.voices[0]->loopStateB, lastB0);
}

TEST(EngineVoiceRender, BendAndWarpGlideAcrossTheBlockAndLandExactly) {
  // One frame is the edge case: its only sample still uses the old bend, and the target is reached
  // after it.
  for (int frames : {1, 3, 7, 64, 4096}) {
    SCOPED_TRACE(frames);
    SynthEngine e;
    applyTestSound(e);
    setParam(e, kQuality, 1.0f);  // the delays follow the bend on every sample
    setParam(e, kLFO1Amp, 0.0f);
    e.noteOn(0, 100, 45, 0, 0);
    Stereo out(frames);
    render(e, out);
    const float b0 = e.bendFactor;
    EXPECT_EQ(b0, 1.0f);
    e.bendTarget = 0.8908987f;
    setParam(e, kWarp, 0.3f);
    // The engine's step per sample, computed the same way here so that it rounds alike.
    const float dB = (e.bendTarget - b0) / static_cast<float>(frames);
    render(e, out);
    // Adding a rounded step many times need not end on the target, so exact equality here requires
    // the engine to set the target itself at the end of the block.
    EXPECT_EQ(e.bendFactor, e.bendTarget);
    EXPECT_EQ(e.warpSmoothed, 0.3f);
    // The last sample of the block used the ramp value before its last step.
    float bend = b0;
    // Takes frames - 1 steps: with 3 frames the last sample uses b0 + 2 * dB. The additions are
    // repeated rather than multiplied out so that the rounding matches the engine's ramp.
    for (int j = 0; j + 1 < frames; ++j) bend += dB;
    StringLine expect(kLineCapacity);
    const StringVoice& v = *e.voices[0];
    // A separate line of the same capacity turns the expected delay into a length and four
    // weights. The first factor is 1 because LFO 1 has no amplitude.
    expect.setDelay((1.0f + 0.0f) * (v.baseDelayA * bend));
    EXPECT_EQ(v.lineA.length, expect.length);
    EXPECT_EQ(v.lineA.weight0, expect.weight0);
    EXPECT_EQ(v.lineA.weight1, expect.weight1);
    EXPECT_EQ(v.lineA.weight2, expect.weight2);
    EXPECT_EQ(v.lineA.weight3, expect.weight3);
  }
  // An empty block still lands the targets.
  SynthEngine e;
  e.bendTarget = 1.1f;
  setParam(e, kWarp, 0.9f);
  Stereo out(1);
  // With zero frames no sample steps the ramp and a step cannot be formed by dividing by the frame
  // count, yet both targets must be taken over.
  e.render(nullptr, out.ptrs(), 0, true);
  EXPECT_EQ(e.bendFactor, 1.1f);
  EXPECT_EQ(e.warpSmoothed, 0.9f);
}

TEST(EngineVoiceRender, PushesReachOnlySoundingVoices) {
  SynthEngine e;
  applyTestSound(e);
  e.noteOn(0, 100, 60, 0, 0);
  Stereo out(8);
  render(e, out);
  // Voice 1 never got a note, so its increment serves as the value that the parameter change must
  // leave alone.
  const uint32_t freeIncrement = e.voices[1]->lfoA.increment;
  setParam(e, kLFO1Freq, 0.5f);
  EXPECT_NE(e.voices[0]->lfoA.increment, freeIncrement);
  EXPECT_EQ(e.voices[1]->lfoA.increment, freeIncrement);
  TableLfo ref(44100.0f);
  // An LFO set to rate 50 at 44100 gives the expected increment for a parameter value of 0.5.
  ref.setRate(50.0f);
  EXPECT_EQ(static_cast<uint32_t>(e.voices[0]->lfoA.increment), static_cast<uint32_t>(ref.increment));

  setParam(e, kFilterSustain, 0.7f);
  // No block is rendered in between, so the new sustain must be written straight into the sounding
  // voice's envelope.
  EXPECT_EQ(e.voices[0]->filterEnv.level, 0.7f);
  EXPECT_NE(e.voices[1]->filterEnv.level, 0.7f);

  setParam(e, kQuality, 1.0f);
  // Quality differs from the two settings above: it reaches all voices, free ones too, with an
  // interval of 1 for high quality and 8 for low.
  for (int i = 0; i < kNumVoices; ++i) EXPECT_EQ(e.voices[i]->body.interval, 1);
  setParam(e, kQuality, 0.0f);
  for (int i = 0; i < kNumVoices; ++i) EXPECT_EQ(e.voices[i]->body.interval, 8);

  e.stopAllVoices(true);
  for (int i = 0; i < kNumVoices; ++i) EXPECT_EQ(e.voices[i]->state, VoiceFree);
}
