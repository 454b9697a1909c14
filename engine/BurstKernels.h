// SPDX-License-Identifier: GPL-3.0-or-later
// BurstKernels: the pluck bursts of every voice that starts on one sample,
// built side by side (BurstLanes in VoiceLanes.h), written once over the
// traits type Tr of the unit that instantiates them (VoiceKernels.h names
// what Tr gives; here also Tr::transpose, eight vectors turned into their
// eight columns, and Tr::greater(a, b), a > b ? a : b in one operation).
// Each string takes exactly the operations of StringLine::excite in its
// order, so the bits are those of one string at a time. The two strings of
// a voice (lanes 2p and 2p + 1) share the seed and
// the low-pass, so their twice low-passed noise is one sequence, drawn once
// (lane p of a vector: the engine's linear congruential generator, then the
// two low-passes) and kept in a scratch of eight floats a sample; each
// string sums it over its own length. A second pass takes the mean out
// with the ramp, keeps the result of each string (the first strings' in
// the noise's place, the second strings' in the scratch's second half) and
// its peak; a third scales the kept results by the gain, fades the second
// period and puts eight samples of eight strings at a time into the
// strings' stores. Stretches of samples where every string is alike (all
// within their bursts, none or all in their second periods) skip the
// masks, the same operations in the strings' lanes.
#pragma once

#include <cstdint>

#include "VoiceLanes.h"

namespace burstkernels {

template <class Tr>
struct Bursts {
  using F = typename Tr::F;
  using I = typename Tr::I;
  static constexpr int W = Tr::kWidth;
  static_assert(2 * W == BurstLanes::kLanes, "one vector of voices, two of strings");
  typedef uint32_t U __attribute__((vector_size(sizeof(I))));

  static F load(const float* p) {
    F x;
    __builtin_memcpy(&x, p, sizeof x);
    return x;
  }
  static void store(float* p, F x) { __builtin_memcpy(p, &x, sizeof x); }
  template <class T, class V>
  static V splatOf(T x) {
    V r;
    for (int i = 0; i < W; ++i) r[i] = x;
    return r;
  }
  static F splat(float x) { return splatOf<float, F>(x); }
  static I splatI(int32_t x) { return splatOf<int32_t, I>(x); }
  static F blend(I m, F a, F b) { return (F)(((I)a & m) | ((I)b & ~m)); }
  // Lane i from p[2 i + offset]: one string of every voice.
  template <class V, class T>
  static V every(const T* p, int offset) {
    V r;
    for (int i = 0; i < W; ++i) r[i] = p[2 * i + offset];
    return r;
  }

  // a < b and int to float in every lane, or Tr's own where it has them
  // (a unit whose vectors are wider than its registers).
  static I less(I a, I b) {
    if constexpr (requires { Tr::less(a, b); })
      return Tr::less(a, b);
    else
      return a < b;
  }
  static F toFloat(I a) {
    if constexpr (requires { Tr::toFloat(a); })
      return Tr::toFloat(a);
    else
      return __builtin_convertvector(a, F);
  }

  // RandomSource::uniform() in every lane: next() % 10000 / 5000 - 1. The
  // draw is below 2^15, where (x * 6711) >> 26 is x / 10000 exactly.
  static F uniform(I& state) {
    if constexpr (requires { Tr::uniform(state); }) {
      return Tr::uniform(state);
    } else {
      const U next = (U)state * splatOf<uint32_t, U>(214013u) + splatOf<uint32_t, U>(2531011u);
      state = (I)next;
      const I x = (I)(next >> 16) & splatI(0x7FFF);
      const I r = x - ((x * splatI(6711)) >> 26) * splatI(10000);
      return __builtin_convertvector(r, F) / splat(5000.0f) - splat(1.0f);
    }
  }

  // One string of every voice (offset 0: the first, 1: the second) while
  // its ramp is taken.
  struct Ramp {
    I n, len;
    F mean, step, r, peak, gain, w;
    Ramp(const BurstLanes& d, int offset, F sum)
        : n(every<I>(d.N, offset)), len(every<I>(d.L, offset)) {
      mean = sum / toFloat(n);
      step = splat(1.0f) / toFloat(len);
      r = peak = splat(0.0f);
      w = splat(1.0f);
    }
    F next(F s2) {  // b = s2 - mean r, then r advances
      const F b = s2 - mean * r;
      r = r + step;
      return b;
    }
    void finishPeak() { gain = splat(1.0f) / peak; }
  };

  // Eight samples (from i on) of eight strings into their stores; samples
  // past a string's own length stay unwritten.
  __attribute__((always_inline)) static void put(const BurstLanes& d, int offset, int i,
                                                 const F* rows) {
    F cols[8];
    Tr::transpose(rows, cols);
    for (int p = 0; p < W && 2 * p + offset < d.count; ++p) {
      float* const out = d.out[2 * p + offset];
      const int n = d.N[2 * p + offset];
      if (i + 8 <= n) {
        store(out + i, cols[p]);
      } else {
        for (int j = i; j < n; ++j) out[j] = cols[p][j - i];
      }
    }
  }

  enum Fade { kNoFade, kSomeFade, kAllFade };
  template <Fade kFade>
  __attribute__((always_inline)) static void rampOut(const BurstLanes& d, Ramp& a, Ramp& b,
                                                     int i) {
    const float* const sa = d.scratch;
    const float* const sb = d.second;
    F ra[8], rb[8];
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
      const F xa = load(sa + (i + j) * W) * a.gain, xb = load(sb + (i + j) * W) * b.gain;
      if (kFade == kNoFade) {
        ra[j] = xa;
        rb[j] = xb;
      } else if (kFade == kAllFade) {
        ra[j] = xa * a.w;
        rb[j] = xb * b.w;
        a.w = a.w - a.step;
        b.w = b.w - b.step;
      } else {
        const I iv = splatI(i + j);
        const I fa = ~less(iv, a.len), fb = ~less(iv, b.len);
        ra[j] = blend(fa, xa * a.w, xa);
        rb[j] = blend(fb, xb * b.w, xb);
        a.w = blend(fa, a.w - a.step, a.w);
        b.w = blend(fb, b.w - b.step, b.w);
      }
    }
    put(d, 0, i, ra);
    put(d, 1, i, rb);
  }

  static void run(BurstLanes& d) {
    int longest = 0;
    for (int l = 0; l < d.count; ++l) longest = d.N[l] > longest ? d.N[l] : longest;
    float* const sc = d.scratch;
    const I n0 = every<I>(d.N, 0), n1 = every<I>(d.N, 1);
    I state = every<I>(reinterpret_cast<const int32_t*>(d.seed), 0);
    const F k = every<F>(d.k, 0);
    F s1 = splat(0.0f), s2 = splat(0.0f), sum0 = splat(0.0f), sum1 = splat(0.0f);
    // Up to the shortest burst every string's lane holds its own sample
    // (padding lanes, never stored, take theirs too).
    int shortestBurst = longest;
    for (int l = 0; l < d.count; ++l) shortestBurst = d.N[l] < shortestBurst ? d.N[l] : shortestBurst;
    // Twice low-passed noise, summed over each string's own length.
    int i = 0;
    for (; i < shortestBurst; ++i) {
      const F u = uniform(state);
      s1 = s1 + (u - s1) * k;
      s2 = s2 + (s1 - s2) * k;
      store(sc + i * W, s2);
      sum0 = sum0 + s2;
      sum1 = sum1 + s2;
    }
    for (; i < longest; ++i) {
      const I iv = splatI(i);
      const F u = uniform(state);
      s1 = s1 + (u - s1) * k;
      s2 = s2 + (s1 - s2) * k;
      store(sc + i * W, s2);
      sum0 = blend(less(iv, n0), sum0 + s2, sum0);
      sum1 = blend(less(iv, n1), sum1 + s2, sum1);
    }
    // The mean removed with a ramp: the peak.
    Ramp a(d, 0, sum0), b(d, 1, sum1);
    const I magnitude = splatI(0x7FFFFFFF);
    i = 0;
    // b of the first strings takes the noise's place, b of the second
    // strings the second half of the scratch: the third pass scales them.
    float* const second = d.second;
    for (; i < shortestBurst; ++i) {
      const F s = load(sc + i * W);
      const F ba = a.next(s), bb = b.next(s);
      store(sc + i * W, ba);
      store(second + i * W, bb);
      a.peak = Tr::greater((F)((I)ba & magnitude), a.peak);
      b.peak = Tr::greater((F)((I)bb & magnitude), b.peak);
    }
    for (; i < longest; ++i) {
      const I iv = splatI(i);
      const F s = load(sc + i * W);
      const F ba = a.next(s), bb = b.next(s);
      store(sc + i * W, ba);
      store(second + i * W, bb);
      // |b| where the sample is the string's own, else +0, which never
      // passes a peak (peaks start at +0): the peak's chain is one maximum.
      a.peak = Tr::greater((F)((I)ba & magnitude & less(iv, n0)), a.peak);
      b.peak = Tr::greater((F)((I)bb & magnitude & less(iv, n1)), b.peak);
    }
    // The ramp again, peak 1, the second period faded, into the stores.
    // Eight samples wholly before every string's second period take no
    // fade, eight wholly past every string's first period take it in every
    // lane: in the strings' own lanes the same operations as sample by
    // sample (padding lanes, never stored, may differ).
    a.finishPeak();
    b.finishPeak();
    int shortest = longest, longestPeriod = 0;
    for (int l = 0; l < d.count; ++l) {
      shortest = d.L[l] < shortest ? d.L[l] : shortest;
      longestPeriod = d.L[l] > longestPeriod ? d.L[l] : longestPeriod;
    }
    i = 0;
    for (; i + 8 <= shortest; i += 8) rampOut<kNoFade>(d, a, b, i);
    for (; i < longestPeriod && i < longest; i += 8) rampOut<kSomeFade>(d, a, b, i);
    for (; i < longest; i += 8) rampOut<kAllFade>(d, a, b, i);
  }
};

}  // namespace burstkernels
