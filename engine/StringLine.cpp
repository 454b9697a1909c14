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
  // length = c + 1, kept inside 1..capacity-1 without converting an
  // out-of-range float (a huge, negative or NaN delay) to int.
  if (c + 1.0f >= static_cast<float>(capacity))
    length = capacity - 1;
  else if (c >= 0.0f)
    length = static_cast<int>(c) + 1;
  else
    length = 1;
  readPos = writePos - length;
  while (readPos < 0) readPos += capacity;
}

void StringLine::excite(int seed, float brightness) {
  RandomSource::seed(static_cast<uint32_t>(seed));
  const float k = brightness * brightness + 0.001f;
  const int L = length;
  const int N = 2 * L;
  float* b = burst.get();

  // Twice low-passed noise.
  float s = 0.0f;
  for (int i = 0; i < N; ++i) {
    const float u = RandomSource::uniform();
    s = s + (u - s) * k;
    b[i] = s;
  }
  s = 0.0f;
  for (int i = 0; i < N; ++i) {
    s = s + (b[i] - s) * k;
    b[i] = s;
  }
  burstRemaining = N;
  burstPos = 0;

  // Remove the mean with a ramp that leaves the first sample untouched.
  float sum = 0.0f;
  for (int i = 0; i < N; ++i) sum += b[i];
  const float mean = sum / static_cast<float>(N);
  const float step = 1.0f / static_cast<float>(L);
  float r = 0.0f;
  float peak = 0.0f;
  for (int i = 0; i < N; ++i) {
    b[i] = b[i] - mean * r;
    r = r + step;
    const float a = std::fabs(b[i]);
    if (a > peak) peak = a;
  }

  // Peak 1, then fade the second period linearly down to 1/L.
  const float g = 1.0f / peak;
  for (int i = 0; i < N; ++i) b[i] = b[i] * g;
  float w = 1.0f;
  for (int i = L; i < N; ++i) {
    b[i] = b[i] * w;
    w = w - step;
  }
}

void StringLine::clear() {
  for (int i = 0; i < capacity; ++i) buffer[i] = 0.0f;
  lastOut = 0.0f;
}
