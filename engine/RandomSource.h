// SPDX-License-Identifier: GPL-3.0-or-later
// RandomSource: the engine's one random generator, a linear congruential
// generator with one state per thread (every thread starts at 1), so draws
// made on the parameter thread never disturb the audio thread's sequence.
//   seed(n)          state = n
//   next()           0..32767
//   uniform()        (next() % 10000) / 5000 - 1 in single precision, [-1, 0.9998]
//   uniformDouble()  the same in double precision
//   state()          the calling thread's current state
//   skip(n)          the state after n more draws, in about log2(n) steps
//   values.value[x]  uniform()'s value where next() gives x (0..32767), a
//                    table made with uniform()'s own operations, for code
//                    that draws in bulk
// Any thread; each thread sees only its own state.
#pragma once

#include <cstdint>

class RandomSource {
 public:
  static void seed(uint32_t n) { state_ = n; }

  static int32_t next() {
    state_ = state_ * 214013u + 2531011u;  // modulo 2^32 by unsigned wrap
    return static_cast<int32_t>((state_ >> 16) & 0x7FFFu);
  }

  static float uniform() {
    return static_cast<float>(next() % 10000) / 5000.0f - 1.0f;
  }

  static double uniformDouble() {
    return static_cast<double>(next() % 10000) / 5000.0 - 1.0;
  }

  static uint32_t state() { return state_; }

  struct Values {
    float value[32768];
  };
  static const Values values;

  // The state n draws on, without drawing (the draws' affine maps composed
  // by squaring).
  static void skip(uint32_t n) {
    uint32_t a = 214013u, c = 2531011u, x = state_;
    for (; n; n >>= 1) {
      if (n & 1u) x = x * a + c;
      c = c * (a + 1u);
      a = a * a;
    }
    state_ = x;
  }

 private:
  static inline thread_local uint32_t state_ = 1;
};
