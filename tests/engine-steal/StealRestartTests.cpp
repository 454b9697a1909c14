// SPDX-License-Identifier: GPL-3.0-or-later
// A voice restarted while its strings still sound restarts in the same state
// whether its note falls on the first frame of its block, on the last frame
// of a block of 64, or so far into its block that the whole choke runs
// there. Two cases: the only voice in use taken while it plays, and a voice
// freed by its release while its strings still ring. On every arithmetic
// path; and none of it allocates on any path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AllocCounter.h"
#include "EngineSettings.h"
#include "SimdPath.h"
#include "StringVoice.h"
#include "SynthEngine.h"

namespace {

constexpr int64_t kStealFrame = 20000;
constexpr int64_t kLetGoFrame = 64 * 188;  // on a block start

struct Case {
  const char* name;
  bool letGo;  // the first note is let go (release 0) and its voice freed
};

// The energy of the cells a string holds: up to a delay back from the write
// position (the cells further back are no longer part of the string), short
// of the cells the new pluck's first sample went into.
double lineEnergy(const StringLine& l) {
  double e = 0.0;
  for (int k = 1; k <= l.length - 3; ++k) {
    const float x = l.buffer[(l.writePos - k + l.capacity) % l.capacity];
    e += static_cast<double>(x) * x;
  }
  return e;
}

struct Restart {
  double before, after;  // both strings' energy before the steal, after the start
  float gainA, gainB, envLevel, pan, lfoA, lfoB, antiDenormal;
  int envState, state, sampleCount, note;
};

// Plays key 48 on the single voice, then key 55 at kStealFrame, `offset`
// frames into its block; the state after the new note's first sample.
Restart restartAt(const Case& c, int offset, SimdPath path) {
  SynthEngine e;
  e.simdPath = path;
  applyTestSound(e);
  setParam(e, kPolyphony, 0.0f);
  setParam(e, kGain1, 0.999f);
  setParam(e, kGain2, 0.998f);
  if (c.letGo) setParam(e, kRelease, 0.0f);
  std::vector<float> l(4096), r(4096);
  float* outs[2] = {l.data(), r.data()};
  e.noteOn(0, 100, 48, 0, 0);
  int64_t pos = 0;
  const int64_t blockStart = kStealFrame - offset;
  while (pos < blockStart) {
    if (c.letGo && pos == kLetGoFrame) e.noteOff(0, 0, 48);
    const int n = static_cast<int>(std::min<int64_t>(64, blockStart - pos));
    e.render(nullptr, outs, n, true);
    pos += n;
  }
  StringVoice& v = *e.voices[0];
  Restart s{};
  s.before = lineEnergy(v.lineA) + lineEnergy(v.lineB);
  e.noteOn(0, 100, 55, 0, offset);
  e.render(nullptr, outs, offset + 1, true);  // up to the new note's first sample
  s.after = lineEnergy(v.lineA) + lineEnergy(v.lineB);
  s.gainA = v.gainA;
  s.gainB = v.gainB;
  s.envLevel = v.ampEnv.level;
  s.envState = v.ampEnv.getState();
  s.pan = v.pan;
  s.lfoA = v.lfoA.tick();
  s.lfoB = v.lfoB.tick();
  s.antiDenormal = v.antiDenormal;
  s.state = v.state;
  s.sampleCount = v.sampleCount;
  s.note = v.note;
  return s;
}

double db(double x) { return 10.0 * std::log10(x); }

}  // namespace

TEST(EngineStealRestart, SameStateAtEveryOffsetInTheBlock) {
  const Case cases[] = {{"taken while playing", false}, {"freed while ringing", true}};
  for (const Case& c : cases) {
    for (SimdPath path : {SimdPath::kScalar, SimdPath::kSse2, SimdPath::kAvx2}) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << simdPathName(path));
      const Restart first = restartAt(c, 0, path);
      ASSERT_GT(first.before, 1e-3);  // the strings still held the old note
      // The old sound is gone: what the strings hold after the start is
      // mostly the new pluck's first sample.
      EXPECT_LT(db(first.after), db(first.before) - 30.0);
      for (int offset : {63, 1000}) {
        SCOPED_TRACE(testing::Message() << "offset " << offset);
        const Restart s = restartAt(c, offset, path);
        // What is left of the old sound is the same, to within 1/10000 of
        // the energy the strings held before.
        EXPECT_LT(std::fabs(s.after - first.after), 1e-4 * first.before)
            << db(s.after) << " against " << db(first.after) << " dB";
        EXPECT_EQ(s.gainA, first.gainA);
        EXPECT_EQ(s.gainB, first.gainB);
        EXPECT_EQ(s.envLevel, first.envLevel);
        EXPECT_EQ(s.envState, first.envState);
        EXPECT_EQ(s.pan, first.pan);
        EXPECT_EQ(s.lfoA, first.lfoA);
        EXPECT_EQ(s.lfoB, first.lfoB);
        EXPECT_EQ(s.antiDenormal, first.antiDenormal);
        EXPECT_EQ(s.state, VoicePlaying);
        EXPECT_EQ(s.sampleCount, 1);
        EXPECT_EQ(s.note, 55);
      }
    }
  }
}

namespace {

// Restarts of sounding voices at the start, at the end and far into blocks,
// of playing voices and of voices freed while their strings ring.
void playSteals(SynthEngine& e, float** outs) {
  const int sizes[] = {64, 1, 2048, 17, 700, 64};
  for (int round = 0; round < 36; ++round) {
    const int n = sizes[round % 6];
    for (int k = 0; k < 3; ++k) {
      const int offsets[] = {0, n - 1, n > 600 ? 600 + k : n / 2};
      e.noteOn(0, 90, 40 + 7 * k + round % 5, 0, offsets[k]);
    }
    e.render(nullptr, outs, n, true);
    if (round % 4 == 3) e.noteOff(0, 0, 40 + round % 5);
  }
}

}  // namespace

TEST(EngineStealRestart, NoPathAllocates) {
  std::vector<float> l(4096), r(4096);
  float* outs[2] = {l.data(), r.data()};
  for (SimdPath path : {SimdPath::kScalar, SimdPath::kSse2, SimdPath::kAvx2}) {
    SCOPED_TRACE(simdPathName(path));
    SynthEngine e;
    e.simdPath = path;
    applyTestSound(e);
    setParam(e, kPolyphony, 0.3f);  // three voices: every round restarts them
    setParam(e, kRelease, 0.0f);    // and let-go voices free with ringing strings
    allocs::reset();
    allocs::watching = true;
    playSteals(e, outs);
    allocs::watching = false;
#ifdef TW_SANITIZED
    GTEST_SKIP() << "allocation counting needs the unsanitized build";
#else
    EXPECT_EQ(allocs::allocations.load(), 0);
    EXPECT_EQ(allocs::frees.load(), 0);
    EXPECT_EQ(allocs::locks.load(), 0);
    EXPECT_EQ(allocs::blockingCalls.load(), 0);
#endif
  }
}
