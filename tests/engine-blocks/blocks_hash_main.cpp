// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a short fixed sequence through every building block and hashes the
// bit patterns of all outputs (64-bit FNV-1a). With an expected hash as the
// argument, exits non-zero on a mismatch; the build compiles this program
// at two optimisation levels, and both compilers must agree.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AdsrEnvelope.h"
#include "BodyFilter.h"
#include "BodyTables.h"
#include "NoiseTable.h"
#include "PeakFollower.h"
#include "RandomSource.h"
#include "StringLine.h"
#include "TableLfo.h"

namespace {

uint64_t hash = 0xcbf29ce484222325ull;

void mixBytes(const void* p, size_t n) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) {
    hash ^= b[i];
    hash *= 0x100000001b3ull;
  }
}
void add(float v) { mixBytes(&v, sizeof v); }
void add(double v) { mixBytes(&v, sizeof v); }
void add(int32_t v) { mixBytes(&v, sizeof v); }

void run() {
  RandomSource::seed(1);
  for (int i = 0; i < 1000; ++i) add(RandomSource::next());
  for (int i = 0; i < 1000; ++i) add(RandomSource::uniform());
  for (int i = 0; i < 1000; ++i) add(RandomSource::uniformDouble());

  NoiseTable noise(997);
  for (int i = 0; i < 3000; ++i) add(noise.next());

  TableLfo lfo(44100.0f);
  lfo.setRate(3.7f);
  for (int i = 0; i < 5000; ++i) add(lfo.tick());
  TableLfo lfo2(48000.0f);
  lfo2.setRate(200.0f * 0.3f * 0.3f);

  AdsrEnvelope env(44100);
  env.setTimes({0.01f, 0.02f, 0.6f, 0.03f});
  env.trigger();
  for (int i = 0; i < 5000; ++i) {
    if (i == 600) env.setSustain(0.37f);
    if (i == 3000) env.release();
    add(env.tick());
  }

  PeakFollower follower;
  follower.setAttack(0.909f);
  follower.setRelease(0.909f);
  PeakFollower plain;

  // A plucked string loop modulated by the LFO, its body on the output.
  StringLine line(1024);
  line.setDelay(98.9273f);
  line.excite(69, 0.8f);
  BodyFilter body(30);
  body.setOrder(30);
  body.setGain(0.8);
  body.loadSet(kBodyTables[1], 30, 1);
  double random[kBodyTableSize];
  body.loadSet(BodyFilter::bodySource(11, random, 0, 69), 30, 0);
  body.compute(0.5, 0.8, 1e-7);
  AdsrEnvelope filterEnv(44100);
  filterEnv.setTimes({0.02f, 0.05f, 0.25f, 0.1f});
  filterEnv.trigger();
  float loop = 0.0f;
  for (int n = 0; n < 6000; ++n) {
    if (n == 2000) body.setUpdateInterval(1);
    if (n == 4000) filterEnv.release();
    const float a = line.lastOutput();
    loop = (loop - a) * 0.3f + a;
    add(plain.tick(loop));
    add(follower.tick(a));
    line.tick(0.996f * loop);
    if (n % 8 == 0) line.setDelay((1.0f + lfo2.tick() * 0.01f) * 98.9273f);
    add(line.lastOutput());
    const double w = 0.5 * 0.2 * static_cast<double>(lfo.tick()) + 0.6;
    add(body.process(static_cast<double>(a), w, static_cast<double>(filterEnv.tick())));
  }
  // A long burst and a diverging blend caught by the guard.
  line.setDelay(900.25f);
  line.excite(3, 0.3f);
  for (int n = 0; n < 2000; ++n) add(line.tick(0.0f));
  const double s1[2] = {2.0, 0.1}, s2[2] = {0.1, 2.0};
  body.setOrder(2);
  body.loadSet(s1, 2, 1);
  body.loadSet(s2, 2, 0);
  for (int n = 0; n < 400; ++n) add(body.process(n == 0 ? 1.0 : 0.0, 0.0, 0.5));
  add(static_cast<int32_t>(body.guardTrips));
}

}  // namespace

int main(int argc, char** argv) {
  run();
  char got[32];
  std::snprintf(got, sizeof got, "%016" PRIx64, hash);
  std::printf("%s\n", got);
  if (argc > 1 && std::strcmp(argv[1], got) != 0) {
    std::fprintf(stderr, "block output hash %s, expected %s\n", got, argv[1]);
    return 1;
  }
  return 0;
}
