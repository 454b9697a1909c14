// SPDX-License-Identifier: GPL-3.0-or-later
// BurstKernels: the pluck bursts of every voice that starts on one sample,
// built side by side (BurstLanes in VoiceLanes.h), written once over the
// traits type Tr of the unit that instantiates them (VoiceKernels.h names
// what Tr gives; here also Tr::transpose, eight rows of eight floats turned
// into their eight columns, Tr::greater(a, b), a > b ? a : b in one
// operation, and optionally Tr::uniformOfState, the generator's value of a
// state, for scalar draws). The eight voices take G = 8 / Tr::kWidth
// vectors (one of eight lanes on AVX2, two of four on SSE2), so eight
// independent chains always run side by side. Each string takes exactly the
// operations of StringLine::excite in its order, so the bits are those of
// one string at a time. The two strings of a voice (lanes 2p and 2p + 1)
// share the seed and the low-pass, so their twice low-passed noise is one
// sequence, drawn once (lane p: the engine's linear congruential generator,
// then the two low-passes) and kept in a scratch of eight floats a sample,
// with one running sum that each string takes at its own length. A second
// pass takes the mean out with the ramp, keeps the result of each string
// (the first strings' in the noise's place, the second strings' in the
// scratch's second half) and its peak, taken at its length too; a third
// scales the kept results by the gain, fades the second period and puts
// eight samples of eight strings at a time into the strings' stores.
// Stretches of samples where every string is alike (all within their
// bursts, none or all in their second periods) skip the masks and the
// length checks, the same operations in the strings' lanes.
#pragma once

#include <cstdint>

#include "VoiceLanes.h"

namespace burstkernels {

template <class Tr>
struct Bursts {
  using F = typename Tr::F;
  using I = typename Tr::I;
  static constexpr int W = Tr::kWidth;
  static constexpr int V = BurstLanes::kLanes / 2;  // voices: two strings each
  static constexpr int G = V / W;                   // vectors of voices
  static_assert(G * W == V && V == 8, "eight voices in whole vectors");
  typedef uint32_t U __attribute__((vector_size(sizeof(I))));

  static F load(const float* p) {
    F x;
    __builtin_memcpy(&x, p, sizeof x);
    return x;
  }
  static void store(float* p, F x) { __builtin_memcpy(p, &x, sizeof x); }
  template <class T, class Vec>
  static Vec splatOf(T x) {
    Vec r;
    for (int i = 0; i < W; ++i) r[i] = x;
    return r;
  }
  static F splat(float x) { return splatOf<float, F>(x); }
  static I splatI(int32_t x) { return splatOf<int32_t, I>(x); }
  static F blend(I m, F a, F b) { return (F)(((I)a & m) | ((I)b & ~m)); }
  // Lane i of vector g from p[2 (g W + i) + offset]: one string of voices.
  template <class Vec, class T>
  static Vec every(const T* p, int offset, int g) {
    Vec r;
    for (int i = 0; i < W; ++i) r[i] = p[2 * (g * W + i) + offset];
    return r;
  }

  // RandomSource::uniform() of the generator's next states in every lane:
  // next() % 10000 / 5000 - 1. The draw is below 2^15, where
  // (x * 6711) >> 26 is x / 10000 exactly.
  static F uniformOf(I next) {
    const I x = (I)((U)next >> 16) & splatI(0x7FFF);
    const I r = x - ((x * splatI(6711)) >> 26) * splatI(10000);
    return __builtin_convertvector(r, F) / splat(5000.0f) - splat(1.0f);
  }

  // The generator of every voice. In vectors; or, where Tr has
  // uniformOfState (a unit whose vector products are slow), in scalar
  // integer code kAhead samples ahead into a ring of uniform values, which
  // the integer units run beside the vector work (a row is read long after
  // its stores).
  static constexpr int kAhead = 8;  // a power of two
  struct Draws {
    static constexpr bool kScalar = requires(uint32_t x) { Tr::uniformOfState(x); };
    I state[G];
    uint32_t s[V];
    float* ring;  // kAhead rows of V values, apart from s so that s stays in registers
    Draws(const BurstLanes& d, float* r) : ring(r) {
      if constexpr (kScalar) {
        for (int v = 0; v < V; ++v) s[v] = d.seed[2 * v];
        for (int j = 0; j < kAhead; ++j) draw(j);
      } else {
        for (int g = 0; g < G; ++g) state[g] = every<I>(reinterpret_cast<const int32_t*>(d.seed), 0, g);
      }
    }
    __attribute__((always_inline)) void draw(int j) {
      float* const row = ring + (j & (kAhead - 1)) * V;
#pragma GCC unroll 8
      for (int v = 0; v < V; ++v) {
        uint32_t x = s[v] * 214013u + 2531011u;  // modulo 2^32
        __asm__("" : "+r"(x));  // kept scalar: not made a vector product
        s[v] = x;
        row[v] = Tr::uniformOfState(x);
      }
    }
    // The uniform values of voices g W.. for sample i.
    __attribute__((always_inline)) F next(int i, int g) {
      if constexpr (kScalar) {
        return load(ring + (i & (kAhead - 1)) * V + g * W);
      } else {
        const U n = (U)state[g] * splatOf<uint32_t, U>(214013u) + splatOf<uint32_t, U>(2531011u);
        state[g] = (I)n;
        return uniformOf((I)n);
      }
    }
    // After sample i: the draws of sample i + kAhead.
    __attribute__((always_inline)) void done(int i) {
      if constexpr (kScalar) draw(i + kAhead);
    }
  };

  // One string of every voice (offset 0: the first, 1: the second) while
  // its ramp is taken.
  struct Ramp {
    I n[G], len[G];
    F mean[G], step[G], r[G], peak[G], gain[G], w[G];
    Ramp(const BurstLanes& d, int offset, const F* sum) {
      for (int g = 0; g < G; ++g) {
        n[g] = every<I>(d.N, offset, g);
        len[g] = every<I>(d.L, offset, g);
        mean[g] = sum[g] / __builtin_convertvector(n[g], F);
        step[g] = splat(1.0f) / __builtin_convertvector(len[g], F);
        r[g] = peak[g] = splat(0.0f);
        w[g] = splat(1.0f);
      }
    }
    F next(F s2, int g) {  // b = s2 - mean r, then r advances
      const F b = s2 - mean[g] * r[g];
      r[g] = r[g] + step[g];
      return b;
    }
    void finishPeak() {
      for (int g = 0; g < G; ++g) gain[g] = splat(1.0f) / peak[g];
    }
  };

  // Eight samples (from i on) of eight strings into their stores, from
  // rows[j G + g] (sample j, voices of vector g); samples past a string's
  // own length stay unwritten.
  // kFull: all eight samples lie within every string's burst.
  template <bool kFull>
  __attribute__((always_inline)) static void put(const BurstLanes& d, int offset, int i,
                                                 const F* rows) {
    F cols[8 * G];  // cols[p G + h]: voice p, samples from i + h W
    Tr::transpose(rows, cols);
#pragma GCC unroll 8
    for (int p = 0; p < V; ++p) {
      if (2 * p + offset >= d.count) break;
      float* const out = d.out[2 * p + offset];
      const int n = d.N[2 * p + offset];
      if (kFull || i + 8 <= n) {
        for (int h = 0; h < G; ++h) store(out + i + h * W, cols[p * G + h]);
      } else {
        for (int j = i; j < n; ++j) out[j] = cols[p * G + (j - i) / W][(j - i) % W];
      }
    }
  }

  enum Fade { kNoFade, kSomeFade, kAllFade };
  template <Fade kFade, bool kFull>
  __attribute__((always_inline)) static void rampOut(const BurstLanes& d, Ramp& a, Ramp& b,
                                                     int i) {
    const float* const sa = d.scratch;
    const float* const sb = d.second;
    F ra[8 * G], rb[8 * G];
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
#pragma GCC unroll 2
      for (int g = 0; g < G; ++g) {
        const int at = (i + j) * V + g * W;
        const F xa = load(sa + at) * a.gain[g], xb = load(sb + at) * b.gain[g];
        F& oa = ra[j * G + g];
        F& ob = rb[j * G + g];
        if (kFade == kNoFade) {
          oa = xa;
          ob = xb;
        } else if (kFade == kAllFade) {
          oa = xa * a.w[g];
          ob = xb * b.w[g];
          a.w[g] = a.w[g] - a.step[g];
          b.w[g] = b.w[g] - b.step[g];
        } else {
          const I iv = splatI(i + j);
          const I fa = iv >= a.len[g], fb = iv >= b.len[g];
          oa = blend(fa, xa * a.w[g], xa);
          ob = blend(fb, xb * b.w[g], xb);
          a.w[g] = blend(fa, a.w[g] - a.step[g], a.w[g]);
          b.w[g] = blend(fb, b.w[g] - b.step[g], b.w[g]);
        }
      }
    }
    put<kFull>(d, 0, i, ra);
    put<kFull>(d, 1, i, rb);
  }

  static void run(BurstLanes& d) {
    // The strings' distinct burst lengths, rising: where sums and peaks end.
    int ends[BurstLanes::kLanes], endCount = 0;
    for (int l = 0; l < d.count; ++l) {
      bool seen = false;
      for (int j = 0; j < endCount; ++j) seen = seen || ends[j] == d.N[l];
      if (seen) continue;
      int j = endCount++;
      for (; j > 0 && ends[j - 1] > d.N[l]; --j) ends[j] = ends[j - 1];
      ends[j] = d.N[l];
    }
    const int longest = endCount ? ends[endCount - 1] : 0;
    float* const sc = d.scratch;
    I n0[G], n1[G];
    float ring[kAhead * V];
    Draws draws(d, ring);
    F k[G], s1[G], s2[G], sum[G], sum0[G], sum1[G];
    for (int g = 0; g < G; ++g) {
      n0[g] = every<I>(d.N, 0, g);
      n1[g] = every<I>(d.N, 1, g);
      k[g] = every<F>(d.k, 0, g);
      s1[g] = s2[g] = sum[g] = sum0[g] = sum1[g] = splat(0.0f);
    }
    // Twice low-passed noise, summed. Both strings of a voice sum the same
    // sequence: one running sum, which each string takes at its own length
    // (lanes past their lengths run on unmasked, never read).
    int i = 0;
    for (int e = 0; e < endCount; ++e) {
      for (; i < ends[e]; ++i) {
#pragma GCC unroll 2
        for (int g = 0; g < G; ++g) {
          const F u = draws.next(i, g);
          s1[g] = s1[g] + (u - s1[g]) * k[g];
          s2[g] = s2[g] + (s1[g] - s2[g]) * k[g];
          store(sc + i * V + g * W, s2[g]);
          sum[g] = sum[g] + s2[g];
        }
        draws.done(i);
      }
      const I at = splatI(ends[e]);
      for (int g = 0; g < G; ++g) {
        sum0[g] = blend(n0[g] == at, sum[g], sum0[g]);
        sum1[g] = blend(n1[g] == at, sum[g], sum1[g]);
      }
    }
    // The mean removed with a ramp: the peak, which each string takes at
    // its own length too. b of the first strings takes the noise's place,
    // b of the second strings the second half of the scratch: the third
    // pass scales them.
    Ramp a(d, 0, sum0), b(d, 1, sum1);
    const I magnitude = splatI(0x7FFFFFFF);
    float* const second = d.second;
    F peak0[G], peak1[G];
    for (int g = 0; g < G; ++g) peak0[g] = peak1[g] = splat(0.0f);
    i = 0;
    for (int e = 0; e < endCount; ++e) {
      for (; i < ends[e]; ++i) {
#pragma GCC unroll 2
        for (int g = 0; g < G; ++g) {
          const F s = load(sc + i * V + g * W);
          const F ba = a.next(s, g), bb = b.next(s, g);
          store(sc + i * V + g * W, ba);
          store(second + i * V + g * W, bb);
          a.peak[g] = Tr::greater((F)((I)ba & magnitude), a.peak[g]);
          b.peak[g] = Tr::greater((F)((I)bb & magnitude), b.peak[g]);
        }
      }
      const I at = splatI(ends[e]);
      for (int g = 0; g < G; ++g) {
        peak0[g] = blend(n0[g] == at, a.peak[g], peak0[g]);
        peak1[g] = blend(n1[g] == at, b.peak[g], peak1[g]);
      }
    }
    for (int g = 0; g < G; ++g) {
      a.peak[g] = peak0[g];
      b.peak[g] = peak1[g];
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
    // Up to the shortest burst every string takes eight whole samples.
    const int whole = ends[0] - 8;
    i = 0;
    for (; i + 8 <= shortest; i += 8) rampOut<kNoFade, true>(d, a, b, i);
    for (; i < longestPeriod && i <= whole; i += 8) rampOut<kSomeFade, true>(d, a, b, i);
    for (; i < longestPeriod && i < longest; i += 8) rampOut<kSomeFade, false>(d, a, b, i);
    for (; i <= whole; i += 8) rampOut<kAllFade, true>(d, a, b, i);
    for (; i < longest; i += 8) rampOut<kAllFade, false>(d, a, b, i);
  }
};

}  // namespace burstkernels
