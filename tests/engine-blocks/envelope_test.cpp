// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "AdsrEnvelope.h"
#include "vtable_slot.h"

namespace {

struct Step {
  float level;
  int state;
};

std::vector<Step> run(AdsrEnvelope& env, int n) {
  std::vector<Step> v;
  for (int i = 0; i < n; ++i) {
    const float l = env.tick();
    v.push_back({l, env.getState()});
  }
  return v;
}

void expectSteps(const std::vector<Step>& got, const std::vector<Step>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].level, want[i].level) << "tick " << i;
    EXPECT_EQ(got[i].state, want[i].state) << "tick " << i;
  }
}

TEST(BlocksEnvelope, NewEnvelopeIsIdleAndSilent) {
  AdsrEnvelope env(44100);
  EXPECT_EQ(env.getState(), 4);
  EXPECT_EQ(env.tick(), 0.0f);
  EXPECT_EQ(env.getState(), 4);
  const EnvelopeTimes t = env.getTimes();
  EXPECT_EQ(t.attack, 0.0f);
  EXPECT_EQ(t.decay, 0.0f);
  EXPECT_EQ(t.sustain, 0.0f);
  EXPECT_EQ(t.release, 0.0f);
}

// At 8 samples per second the steps are exact binary fractions, so every
// stage change lands on a known tick.
TEST(BlocksEnvelope, EveryStageChange) {
  AdsrEnvelope env(8);
  env.setTimes({0.375f, 0.125f, 0.5f, 0.875f});  // steps 1/4, 1/4, 1/16
  EXPECT_EQ(static_cast<float>(env.attackStep), 0.25f);
  EXPECT_EQ(static_cast<float>(env.decayStep), 0.25f);
  EXPECT_EQ(static_cast<float>(env.releaseStep), 0.0625f);
  const EnvelopeTimes t = env.getTimes();
  EXPECT_EQ(t.attack, 0.375f);
  EXPECT_EQ(t.decay, 0.125f);
  EXPECT_EQ(t.sustain, 0.5f);
  EXPECT_EQ(t.release, 0.875f);

  env.trigger();
  EXPECT_EQ(env.getState(), 0);
  expectSteps(run(env, 8), {{0.25f, 0}, {0.5f, 0}, {0.75f, 0}, {1.0f, 1},
                            {0.75f, 1}, {0.5f, 2}, {0.5f, 2}, {0.5f, 2}});
  env.release();
  EXPECT_EQ(env.getState(), 3);
  std::vector<Step> want;
  for (int i = 1; i < 8; ++i) want.push_back({0.5f - 0.0625f * i, 3});
  want.push_back({0.0f, 4});
  want.push_back({0.0f, 4});
  expectSteps(run(env, 9), want);

  // A new trigger restarts from 0 whatever the state.
  env.trigger();
  EXPECT_EQ(env.tick(), 0.25f);
}

TEST(BlocksEnvelope, ZeroTimesEndEachStageOnItsFirstTick) {
  AdsrEnvelope env(44100);
  env.setTimes({0.0f, 0.0f, 0.99f, 0.0f});
  env.trigger();
  expectSteps(run(env, 3), {{1.0f, 1}, {0.99f, 2}, {0.99f, 2}});
  env.release();
  expectSteps(run(env, 1), {{0.0f, 4}});
}

TEST(BlocksEnvelope, ReleaseFromIdleReturnsToIdle) {
  AdsrEnvelope env(44100);
  env.release();
  EXPECT_EQ(env.getState(), 3);
  EXPECT_EQ(env.tick(), 0.0f);
  EXPECT_EQ(env.getState(), 4);
}

TEST(BlocksEnvelope, ReleaseKeepsLevelAndUsesTheSustainStep) {
  AdsrEnvelope env(8);
  env.setTimes({0.375f, 0.125f, 0.5f, 0.875f});
  env.trigger();
  run(env, 4);  // level 1, just entered decay
  env.release();
  EXPECT_EQ(static_cast<float>(env.level), 1.0f);
  // The release step is derived from the sustain level (0.5 / 8), so from 1
  // the release takes twice as long as from the sustain level.
  int ticks = 0;
  while (env.getState() == 3 && ticks < 100) {
    env.tick();
    ++ticks;
  }
  EXPECT_EQ(ticks, 16);
}

TEST(BlocksEnvelope, ZeroSustainReleaseNeverEnds) {
  AdsrEnvelope env(100);
  env.setTimes({1.0f, 1.0f, 0.0f, 0.0f});
  env.trigger();
  run(env, 10);
  env.release();
  const float held = env.tick();
  EXPECT_GT(held, 0.0f);
  run(env, 10000);
  EXPECT_EQ(env.getState(), 3);
  EXPECT_EQ(static_cast<float>(env.level), held);
}

TEST(BlocksEnvelope, SetSustainJumpsTheLevelInAnyStage) {
  struct Case {
    int ticksBefore;  // with the times below: 0 idle, 2 attack, 12 sustain
    bool released;
    int stateAfter;
  };
  const Case cases[] = {{0, false, 4}, {2, false, 0}, {12, false, 2}, {12, true, 3}};
  for (const Case& c : cases) {
    AdsrEnvelope env(8);
    env.setTimes({0.375f, 0.125f, 0.5f, 0.875f});
    if (c.ticksBefore > 0) env.trigger();
    run(env, c.ticksBefore);
    if (c.released) env.release();
    env.setSustain(0.3f);
    EXPECT_EQ(static_cast<float>(env.level), 0.3f);
    EXPECT_EQ(static_cast<float>(env.sustainLevel), 0.3f);
    EXPECT_EQ(env.getState(), c.stateAfter);
    // Steps recomputed from the stored times with the new sustain level.
    EXPECT_EQ(static_cast<float>(env.attackStep), 0.25f);
    EXPECT_EQ(static_cast<float>(env.decayStep), (1.0f - 0.3f) / 2.0f);
    EXPECT_EQ(static_cast<float>(env.releaseStep), 0.3f / 8.0f);
    EXPECT_EQ(env.getTimes().sustain, 0.3f);
  }
}

TEST(BlocksEnvelope, SustainChangeDuringAttackContinuesUpward) {
  AdsrEnvelope env(8);
  env.setTimes({0.375f, 0.125f, 0.5f, 0.875f});
  env.trigger();
  env.tick();  // 0.25
  env.setSustain(0.3f);
  EXPECT_EQ(static_cast<float>(env.level), 0.3f);
  EXPECT_EQ(env.tick(), 0.3f + 0.25f);
  EXPECT_EQ(env.tick(), 0.3f + 0.25f + 0.25f);
  EXPECT_EQ(env.tick(), 1.0f);  // clipped at 1, then decays to the new sustain
  EXPECT_EQ(env.getState(), 1);
  run(env, 2);
  EXPECT_EQ(env.getState(), 2);
  EXPECT_EQ(static_cast<float>(env.level), 0.3f);
}

// The operations are virtual in a fixed order: tick, trigger, release,
// setTimes, setSustain, getTimes, getState take slots 0..6, the destructor
// comes after them.
TEST(BlocksEnvelope, OperationsKeepTheirVtableSlots) {
  if (!kVtableSlotsKnown) GTEST_SKIP() << "vtable layout not known on this ABI";
  EXPECT_EQ(vtableSlot(&AdsrEnvelope::tick), 0);
  EXPECT_EQ(vtableSlot(&AdsrEnvelope::trigger), 1);
  EXPECT_EQ(vtableSlot(&AdsrEnvelope::release), 2);
  EXPECT_EQ(vtableSlot(&AdsrEnvelope::setTimes), 3);
  EXPECT_EQ(vtableSlot(&AdsrEnvelope::setSustain), 4);
  EXPECT_EQ(vtableSlot(&AdsrEnvelope::getTimes), 5);
  EXPECT_EQ(vtableSlot(&AdsrEnvelope::getState), 6);
}

}  // namespace
