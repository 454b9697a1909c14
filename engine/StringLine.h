// SPDX-License-Identifier: GPL-3.0-or-later
// StringLine: the delay element of one waveguide string. A circular buffer
// read at a fractional delay through four-point Lagrange interpolation, with
// a pluck-burst generator that injects a noise burst into the line.
//   StringLine(int capacity)        buffer and a burst store of 2 x capacity,
//                                   all zero; set a delay before the first tick
//   setDelay(float d)               read distance d samples (d >= 0); longer
//                                   delays are cut to capacity - 1 cells
//   placeRead(c)                    the read position for ceil(d) = c, the
//                                   part of setDelay after the weights (the
//                                   engine's lanes compute those side by side)
//   tick(float x) -> float          write x, inject one burst sample, read
//   lastOutput() -> float           value returned by the latest tick
//   excite(int seed, float bright)  build a two-period burst, arm its injection
//   excitePair(a, b, seed, bright)  a.excite(seed, bright), then b's, in one go
//   armBurst() -> N, burstPole(bright)  what excite arms (a burst of N =
//                                   2 x length), and its low-pass, for bursts
//                                   built elsewhere (VoiceLanes.h)
//   clear()                         zero the buffer and the last output
//   kMinDelay, held(d)              the shortest delay read soundly, and d
//                                   held at it (the voice sets held delays)
// Nothing allocates after construction. Audio thread.
#pragma once

#include <memory>

class StringLine final {
 public:
  explicit StringLine(int capacity);
  virtual ~StringLine() = default;
  StringLine(const StringLine&) = delete;
  StringLine& operator=(const StringLine&) = delete;

  void setDelay(float d);
  // length = c + 1, kept inside 1..capacity-1 without converting an
  // out-of-range float (a huge, negative or NaN delay) to int.
  void placeRead(float c) {
    if (c + 1.0f >= static_cast<float>(capacity))
      length = capacity - 1;
    else if (c >= 0.0f)
      length = static_cast<int>(c) + 1;
    else
      length = 1;
    readPos = writePos - length;
    while (readPos < 0) readPos += capacity;
  }

  // The shortest delay whose four taps all lie at or behind the write
  // position. setDelay(d) puts node 0 ceil(d) - 2 samples behind the sample
  // just written (distance 0, written by the same tick, is fine). For
  // d <= 1 node 0, and for d <= 0 node 1 too, would lie ahead of it: the
  // oldest cells of the buffer, a capacity old and about to be overwritten,
  // which a small fraction still weights in. So the shortest sound delay is
  // the smallest float above 1.
  static constexpr float kMinDelay = 1.00000012f;  // 1 + 2^-23
  // From 2^24 on every float is whole, so any longer delay reads the same
  // cells with the same weights as 2^24; only infinity would not (its
  // fraction inf - inf is NaN).
  static constexpr float kMaxDelay = 16777216.0f;
  // d, or kMinDelay for anything shorter (NaN included), or kMaxDelay for
  // anything longer. Every finite delay above kMinDelay plays unchanged.
  static float held(float d) {
    return d > kMinDelay ? (d < kMaxDelay ? d : kMaxDelay) : kMinDelay;
  }
  void excite(int seed, float brightness);
  static void excitePair(StringLine& a, StringLine& b, int seed, float brightness);
  int armBurst() {
    burstRemaining = 2 * length;
    burstPos = 0;
    return burstRemaining;
  }
  static float burstPole(float brightness) { return brightness * brightness + 0.001f; }
  void clear();

  float tick(float x) {
    buffer[writePos] = x;
    int p1 = readPos + 1;
    if (p1 >= capacity) p1 = 0;
    int p2 = p1 + 1;
    if (p2 >= capacity) p2 = 0;
    int p3 = p2 + 1;
    if (p3 >= capacity) p3 = 0;
    if (burstRemaining > 0) {
      buffer[readPos] += burst[burstPos];
      burstPos += 1;
      burstRemaining -= 1;
    }
    // Node k is cell p3 - k; the oldest tap takes weight3.
    const float y = buffer[p3] * weight0 + buffer[p2] * weight1 + buffer[p1] * weight2 +
                    buffer[readPos] * weight3;
    lastOut = y;
    if (++writePos >= capacity) writePos = 0;
    if (++readPos >= capacity) readPos = 0;
    return y;
  }

  float lastOutput() const { return lastOut; }

  // Plain state. Invariant: readPos == writePos - length (mod capacity) and
  // 1 <= length <= capacity - 1 once a delay is set.
  int capacity;
  int writePos;
  int readPos = 0;
  int burstPos = 0;
  int burstRemaining = 0;
  int length = 1;
  float weight0 = 0.0f, weight1 = 0.0f, weight2 = 1.0f, weight3 = 0.0f;
  std::unique_ptr<float[]> buffer;  // capacity cells
  std::unique_ptr<float[]> burst;   // 2 x capacity cells: a whole burst always fits
  float lastOut = 0.0f;
};
