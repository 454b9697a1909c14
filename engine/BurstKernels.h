// SPDX-License-Identifier: GPL-3.0-or-later
// BurstKernels: the pluck bursts of every string that starts on one sample,
// built side by side (BurstLanes in VoiceLanes.h), written once over the
// traits type Tr of the unit that instantiates them (VoiceKernels.h names
// what Tr gives). Each lane takes exactly the operations of
// StringLine::excite in its order, so the bits are those of one string at a
// time: its own noise generator (the engine's linear congruential one), the
// two low-passes and the sum, then the ramp and the peak, then the gain and
// the fade. The lanes run in a scratch of BurstLanes::kLanes floats a sample
// (vector loads and stores); the last pass puts each string's samples into
// its own burst store. The groups' loops are unrolled so their vectors stay
// in registers.
#pragma once

#include <cstdint>

#include "VoiceLanes.h"

namespace burstkernels {

template <class Tr>
struct Bursts {
  using F = typename Tr::F;
  using I = typename Tr::I;
  static constexpr int W = Tr::kWidth;
  static constexpr int S = BurstLanes::kLanes;  // scratch floats a sample
  static_assert(2 * W >= S, "two groups take every string");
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
  static I lanesI(const int32_t* p) {
    I r;
    for (int i = 0; i < W; ++i) r[i] = p[i];
    return r;
  }
  static F lanesF(const float* p) {
    F r;
    for (int i = 0; i < W; ++i) r[i] = p[i];
    return r;
  }

  // RandomSource::uniform() in every lane: next() % 10000 / 5000 - 1. The
  // draw is below 2^15, where (x * 6711) >> 26 is x / 10000 exactly.
  static F uniform(I& state) {
    const U next = (U)state * splatOf<uint32_t, U>(214013u) + splatOf<uint32_t, U>(2531011u);
    state = (I)next;
    const I x = (I)(next >> 16) & splatI(0x7FFF);
    const I r = x - ((x * splatI(6711)) >> 26) * splatI(10000);
    return __builtin_convertvector(r, F) / splat(5000.0f) - splat(1.0f);
  }

  // G groups of W lanes (G * W <= S), samples 0 .. longest - 1 (the
  // scratch holds the rows up to the next multiple of eight: longest is at
  // most 2 x capacity - 2).
  template <int G>
  static void build(BurstLanes& d, int longest) {
    float* const sc = d.scratch;
    I state[G], n[G], len[G];
    F k[G], s1[G], s2[G], sum[G];
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
      state[g] = lanesI(reinterpret_cast<const int32_t*>(d.seed) + g * W);
      n[g] = lanesI(d.N + g * W);
      len[g] = lanesI(d.L + g * W);
      k[g] = lanesF(d.k + g * W);
      s1[g] = s2[g] = sum[g] = splat(0.0f);
    }
    // Twice low-passed noise, summed over each string's own length.
    for (int i = 0; i < longest; ++i) {
      const I iv = splatI(i);
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
        const F u = uniform(state[g]);
        s1[g] = s1[g] + (u - s1[g]) * k[g];
        s2[g] = s2[g] + (s1[g] - s2[g]) * k[g];
        store(sc + i * S + g * W, s2[g]);
        sum[g] = blend(iv < n[g], sum[g] + s2[g], sum[g]);
      }
    }
    // The mean removed with a ramp; the peak.
    F mean[G], step[G], r[G], peak[G];
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
      mean[g] = sum[g] / __builtin_convertvector(n[g], F);
      step[g] = splat(1.0f) / __builtin_convertvector(len[g], F);
      r[g] = peak[g] = splat(0.0f);
    }
    const I magnitude = splatI(0x7FFFFFFF);
    for (int i = 0; i < longest; ++i) {
      const I iv = splatI(i);
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
        const F b = load(sc + i * S + g * W) - mean[g] * r[g];
        store(sc + i * S + g * W, b);
        r[g] = r[g] + step[g];
        const F a = (F)((I)b & magnitude);
        peak[g] = blend((iv < n[g]) & (a > peak[g]), a, peak[g]);
      }
    }
    // Peak 1, the second period faded; each string's samples into its store.
    F gain[G], w[G];
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
      gain[g] = splat(1.0f) / peak[g];
      w[g] = splat(1.0f);
    }
    for (int i = 0; i < longest; ++i) {
      const I iv = splatI(i);
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
        const F b = load(sc + i * S + g * W) * gain[g];
        const I fade = iv >= len[g];
        store(sc + i * S + g * W, blend(fade, b * w[g], b));
        w[g] = blend(fade, w[g] - step[g], w[g]);
      }
    }
    // Into the stores: eight samples of eight strings at a time turned from
    // the scratch's rows into each string's run (Tr::transpose, data moves
    // only); a string's samples past its last whole eight one by one.
    for (int g = 0; g * W < d.count; ++g) {
      for (int i = 0; i < longest; i += 8) {
        F cols[8];
        Tr::transpose(sc + i * S + g * W, S, cols);
        for (int c = 0; c < W && g * W + c < d.count; ++c) {
          float* const out = d.out[g * W + c];
          const int n = d.N[g * W + c];
          if (i + 8 <= n) {
            store(out + i, cols[c]);
          } else {
            for (int j = i; j < n; ++j) out[j] = cols[c][j - i];
          }
        }
      }
    }
  }

  static void run(BurstLanes& d) {
    int longest = 0;
    for (int l = 0; l < d.count; ++l) longest = d.N[l] > longest ? d.N[l] : longest;
    if (d.count <= W)
      build<1>(d, longest);
    else
      build<2>(d, longest);
  }
};

}  // namespace burstkernels
