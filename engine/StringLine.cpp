// SPDX-License-Identifier: GPL-3.0-or-later
#include "StringLine.h"

#include <cmath>

#include "RandomSource.h"

// A line needs two cells at least, so that 1 <= length <= capacity - 1.
StringLine::StringLine(int cap)
    : capacity(cap < 2 ? 2 : cap),
      writePos(capacity - 1),
      buffer(new float[capacity]()),
      burst(new float[2 * static_cast<long>(capacity)]()) {}

void StringLine::setDelay(float d) {
  const float c = std::ceil(d);
  const float frac = c - d;  // [0, 1)
  const float D = 2.0f - frac;
  // Third-order Lagrange weights for position D on the nodes 0..3.
  weight0 = (D - 1.0f) * (D - 2.0f) * (D - 3.0f) * -0.16666667f;
  weight1 = D * (D - 2.0f) * (D - 3.0f) * 0.5f;
  weight2 = D * (D - 1.0f) * (D - 3.0f) * -0.5f;
  weight3 = D * (D - 1.0f) * (D - 2.0f) * 0.16666667f;
  placeRead(c);
}

namespace {

// One line's burst while it is built: the two low-pass passes and the sum
// run as one loop, the ramp and the peak as a second, the gain and the fade
// as a third. Each value goes through the same operations in the same order
// as five separate passes would take it, so the bits are those passes'.
struct Burst {
  float* b;
  int L, N;
  float k, s1 = 0.0f, s2 = 0.0f, sum = 0.0f;
  float mean = 0.0f, step = 0.0f, r = 0.0f, peak = 0.0f;

  Burst(StringLine& line, float k_) : b(line.burst.get()), L(line.length), N(line.armBurst()), k(k_) {}
  // Twice low-passed noise, summed.
  void feed(int i, float u) {
    s1 = s1 + (u - s1) * k;
    s2 = s2 + (s1 - s2) * k;
    b[i] = s2;
    sum += s2;
  }
  void startRamp() {
    mean = sum / static_cast<float>(N);
    step = 1.0f / static_cast<float>(L);
  }
  // Remove the mean with a ramp that leaves the first sample untouched.
  void ramp(int i) {
    b[i] = b[i] - mean * r;
    r = r + step;
    const float a = std::fabs(b[i]);
    if (a > peak) peak = a;
  }
  // Peak 1, then fade the second period linearly down to 1/L.
  void scale() const {
    const float g = 1.0f / peak;
    for (int i = 0; i < L; ++i) b[i] = b[i] * g;
    float w = 1.0f;
    for (int i = L; i < N; ++i) {
      b[i] = b[i] * g * w;
      w = w - step;
    }
  }
};

}  // namespace

void StringLine::excite(int seed, float brightness) {
  RandomSource::seed(static_cast<uint32_t>(seed));
  Burst x(*this, StringLine::burstPole(brightness));
  for (int i = 0; i < x.N; ++i) x.feed(i, RandomSource::uniform());
  x.startRamp();
  for (int i = 0; i < x.N; ++i) x.ramp(i);
  x.scale();
}

// Both bursts draw the same noise (one seed), so one draw feeds both while
// both run; their recurrences are independent and overlap in the pipeline.
// The generator is left where b's own excite would leave it.
void StringLine::excitePair(StringLine& a, StringLine& b, int seed, float brightness) {
  RandomSource::seed(static_cast<uint32_t>(seed));
  const float k = StringLine::burstPole(brightness);
  Burst x(a, k), y(b, k);
  const int both = x.N < y.N ? x.N : y.N;
  for (int i = 0; i < both; ++i) {
    const float u = RandomSource::uniform();
    x.feed(i, u);
    y.feed(i, u);
  }
  for (int i = both; i < y.N; ++i) y.feed(i, RandomSource::uniform());
  const uint32_t left = RandomSource::state();
  for (int i = both; i < x.N; ++i) x.feed(i, RandomSource::uniform());
  RandomSource::seed(left);
  x.startRamp();
  y.startRamp();
  for (int i = 0; i < both; ++i) {
    x.ramp(i);
    y.ramp(i);
  }
  for (int i = both; i < x.N; ++i) x.ramp(i);
  for (int i = both; i < y.N; ++i) y.ramp(i);
  x.scale();
  y.scale();
}

void StringLine::clear() {
  for (int i = 0; i < capacity; ++i) buffer[i] = 0.0f;
  lastOut = 0.0f;
}
