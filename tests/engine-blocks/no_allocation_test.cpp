// SPDX-License-Identifier: GPL-3.0-or-later
// The blocks allocate only in their constructors: every per-sample and
// per-note operation runs with allocation counted and must count none.
#include <gtest/gtest.h>

#include "AdsrEnvelope.h"
#include "AllocCounter.h"
#include "BodyFilter.h"
#include "BodyTables.h"
#include "NoiseTable.h"
#include "PeakFollower.h"
#include "RandomSource.h"
#include "StringLine.h"
#include "TableLfo.h"

namespace {

TEST(BlocksNoAllocation, TicksAndNoteStartsAllocateNothing) {
  AdsrEnvelope env(44100);
  PeakFollower follower;
  NoiseTable noise(44100);
  TableLfo lfo(44100.0f);
  StringLine line(8192);
  BodyFilter body(30);
  double scratch[kBodyTableSize];

  allocs::reset();
  allocs::watching = true;
  for (int note = 0; note < 3; ++note) {
    line.setDelay(note == 2 ? 7000.0f : 98.9273f);  // the last burst is longer than half the line
    line.excite(60 + note, 0.7f);
    body.setOrder(30);
    body.setGain(0.8);
    body.reset();
    body.loadSet(BodyFilter::bodySource(note + 9, scratch, 5, 60), 30, 1);
    body.loadSet(kBodyTables[note], 30, 0);
    body.compute(0.5, 0.8, 1e-7);
    env.setTimes({0.01f, 0.0f, 0.99f, 0.01f});
    env.trigger();
    lfo.setRate(3.0f);
    for (int n = 0; n < 20000; ++n) {
      if (n == 10000) env.release();
      if (n == 5000) env.setSustain(0.5f);
      const float a = line.tick(follower.tick(line.lastOutput()) * 0.0f + noise.next() * 0.01f);
      line.setDelay((1.0f + lfo.tick() * 0.01f) * 98.9273f);
      body.process(a, 0.6, env.tick());
    }
    line.clear();
  }
  allocs::watching = false;
  EXPECT_EQ(allocs::allocations.load(), 0);
}

}  // namespace
