// SPDX-License-Identifier: GPL-3.0-or-later
// What the voice benchmarks share: the rendering thread's CPU clock, the
// statistics of interleaved rounds, and the stereo mix of reference voices.
#pragma once

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

namespace benchsupport {

inline double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Realtime factors of one case, one a round. The fastest round is, on a
// shared machine, the least disturbed one; the spread is how far the
// median round falls behind it.
struct Rounds {
  std::vector<double> factors;
  double best() const {
    return factors.empty() ? 0.0 : *std::max_element(factors.begin(), factors.end());
  }
  double median() const {
    std::vector<double> f = factors;
    std::sort(f.begin(), f.end());
    const size_t n = f.size();
    return n == 0 ? 0.0 : (n % 2 ? f[n / 2] : 0.5 * (f[n / 2 - 1] + f[n / 2]));
  }
  double spread() const { return factors.empty() ? 0.0 : (best() - median()) / best(); }
};

// Realtime factor of `step` (one block of `frames` frames at `rate`):
// blocks in runs of 16 until `seconds` of this thread's CPU time have passed.
template <class Step>
double realtimeFactor(Step&& step, int frames, int rate, double seconds) {
  const double start = threadSeconds();
  long done = 0;
  double now = start;
  while (now - start < seconds) {
    for (int k = 0; k < 16; ++k) step();
    done += 16L * frames;
    now = threadSeconds();
  }
  return static_cast<double>(done) / rate / (now - start);
}

inline float midiToHz(int note) {
  return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f);
}

// Reference voices (anything with tick()) panned into one stereo pair: two
// multiplications per voice per sample, as ours.
template <class Voices>
void mixPanned(Voices& voices, float* outL, float* outR, int frames) {
  for (int j = 0; j < frames; ++j) {
    float l = 0.0f, r = 0.0f;
    for (size_t i = 0; i < voices.size(); ++i) {
      const float s = static_cast<float>(voices[i]->tick());
      const float pan = 0.25f + 0.0625f * static_cast<float>(i);
      l = l + pan * s;
      r = r + (1.0f - pan) * s;
    }
    outL[j] = l;
    outR[j] = r;
  }
}

}  // namespace benchsupport
