// SPDX-License-Identifier: GPL-3.0-or-later
// VoiceKernels: the lane steps of VoiceLanes.h, written once over a traits
// type Tr of the unit that instantiates them (internal linkage there):
//   Tr::F, Tr::I, Tr::U   vectors of Tr::kWidth floats, of as many int32
//                  (masks: a comparison gives all bits set) and uint32 (GNU
//                  vector extensions)
//   Tr::lanes(p), Tr::gather(p), Tr::mask(bits)
//                  vectors of p[i], of *p[i] and of bit i of bits, built in
//                  registers; Tr::bits(m) the bits of a mask
// A group of lanes without an active one is skipped.
// Each expression is the scalar voice code's, in its order.
#pragma once

#include <cstdint>

#include "StringLine.h"
#include "VoiceLanes.h"

namespace voicekernels {

template <class Tr>
struct Steps {
  using F = typename Tr::F;
  using I = typename Tr::I;
  using U = typename Tr::U;
  static constexpr int W = Tr::kWidth;

  static F load(const float* p) {
    F x;
    __builtin_memcpy(&x, p, sizeof x);
    return x;
  }
  // Lane by lane, for values just stored one lane at a time; in registers
  // (Tr::lanes, Tr::gather, Tr::mask build vectors without a store).
  static F loadLanes(const float* p) { return Tr::lanes(p); }
  static F gather(const float* const* p) { return Tr::gather(p); }
  // All bits set in lane i when bit g + i of bits is.
  static I maskOf(uint32_t bits, int g) { return Tr::mask(bits >> g); }
  static bool idle(VoiceLaneSample x, int g) { return ((x.active >> g) & ((1u << W) - 1u)) == 0; }
  static void store(float* p, F x) { __builtin_memcpy(p, &x, sizeof x); }
  static F splat(float x) {
    F r;
    for (int i = 0; i < W; ++i) r[i] = x;  // exact, also for -0
    return r;
  }
  static F select(I m, F a, F b) { return (F)((m & (I)a) | (~m & (I)b)); }
  static I select(I m, I a, I b) { return (m & a) | (~m & b); }
  static I splatI(int32_t x) {
    I r;
    for (int i = 0; i < W; ++i) r[i] = x;
    return r;
  }
  template <class V, class T>
  static V loadAs(const T* p) {
    V x;
    __builtin_memcpy(&x, p, sizeof x);
    return x;
  }
  template <class V, class T>
  static void keepAs(T* p, I act, V x) {
    const I old = loadAs<I>(p);
    const I y = select(act, (I)x, old);
    __builtin_memcpy(p, &y, sizeof y);
  }
  static F fabs(F a) { return (F)((I)a & 0x7fffffff); }
  // Stores x into the active lanes of p.
  static void keep(float* p, I act, F x) { store(p, select(act, x, load(p))); }

  // PeakFollower::tick on every lane; the new value goes to active lanes.
  static F follow(float* value, const float* attack, const float* release, I act, F x) {
    const F old = load(value);
    const F a = fabs(x);
    F v = select(a > old, (old - a) * load(attack) + a, old * load(release));
    const F floor = splat(1e-13f);
    v = select(v < floor, floor, v);
    store(value, select(act, v, old));
    return v;
  }

  static void headLoops(VoiceLaneData& v, const VoiceLaneSettings& s, VoiceLaneSample x) {
    const F inA = splat(x.inA), inB = splat(x.inB);
    const F sat1 = splat(s.saturation1), sat2 = splat(s.saturation2);
    const F pole1 = splat(s.loopPole1), pole2 = splat(s.loopPole2), mixB = splat(s.mixB);
    const F audible = splat(s.audibleLevel);
    uint32_t leakAudible = 0, leakDue = 0;
    for (int g = 0; g < kVoiceLanes; g += W) {
      if (idle(x, g)) continue;
      const I act = maskOf(x.active, g);
      const F a = gather(v.lastOutA + g) + inA;
      const F b = gather(v.lastOutB + g) + inB;
      const F a1 = sat1 * a - (sat1 * a) * (a * a) + a;
      const F b1 = sat2 * b - (sat2 * b) * (b * b) + b;
      const F t = (load(v.loopStateA + g) - a1) * pole1 + a1;
      const F u = (load(v.loopStateB + g) - b1) * pole2 + b1;
      keep(v.loopStateA + g, act, t);
      keep(v.loopStateB + g, act, u);
      const F levelA = follow(v.followA + g, v.attackA + g, v.releaseA + g, act, t);
      const F levelB = follow(v.followB + g, v.attackB + g, v.releaseB + g, act, u);
      keep(v.levelA + g, act, levelA);
      keep(v.levelB + g, act, levelB);
      keep(v.mixLevel + g, act, levelA + (levelB - levelA) * mixB);
      store(v.a1 + g, a1);
      store(v.b1 + g, b1);
      store(v.t + g, t);
      store(v.u + g, u);
      leakAudible |= Tr::bits(act & (levelB > audible)) << g;
      leakDue |= Tr::bits((I)((loadAs<U>(v.sampleCount + g) & 3u) == 0u)) << g;
    }
    v.leakAudible = leakAudible;
    v.leakDue = leakDue;
  }

  static uint32_t headLeakage(VoiceLaneData& v, const VoiceLaneSettings& s, VoiceLaneSample x,
                              uint32_t quantized) {
    const F k = splat(s.leakCutoff), one = splat(1.0f);
    const F leakage1 = splat(s.leakage1), leakage2 = splat(s.leakage2);
    const F threshold = splat(0.6f), choke = splat(0.98f);
    uint32_t limit = 0;
    for (int g = 0; g < kVoiceLanes; g += W) {
      if (idle(x, g)) continue;
      const I act = maskOf(x.active, g);
      const I q = maskOf(quantized, g);
      const F src = quantized ? select(q, loadLanes(v.leakSource + g), load(v.t + g))
                              : load(v.t + g);
      const F ls = (one - k) * (load(v.leakState + g) - src) + src + load(v.antiDenormal + g);
      keep(v.leakState + g, act, ls);
      const F d = select(q, ls, ls * leakage1);
      const F c = load(v.u + g) * leakage2;
      const F ld = follow(v.followAB + g, v.attackAB + g, v.releaseAB + g, act, d);
      const F lc = follow(v.followBA + g, v.attackBA + g, v.releaseBA + g, act, c);
      store(v.c + g, c);
      store(v.d + g, d);
      store(v.ld + g, ld);
      store(v.lc + g, lc);
      if (x.choking) {
        const I chokes = act & maskOf(x.choking, g);
        keep(v.gainA + g, chokes, load(v.gainA + g) * choke);
        keep(v.gainB + g, chokes, load(v.gainB + g) * choke);
      }
      limit |= Tr::bits(act & ((ld > threshold) | (lc > threshold))) << g;
    }
    return limit;
  }

  static void headShape(VoiceLaneData& v, const VoiceLaneSettings& s, VoiceLaneSample x,
                        uint32_t limited) {
    const F mixB = splat(s.mixB), dc = splat(0.97f);
    for (int g = 0; g < kVoiceLanes; g += W) {
      if (idle(x, g)) continue;
      const I act = maskOf(x.active, g);
      F c = limited ? loadLanes(v.c + g) : load(v.c + g);
      F d = limited ? loadLanes(v.d + g) : load(v.d + g);
      if (s.leakageOn) {
        const F ba = (load(v.dcStateBA + g) - c) * dc + c;
        const F ab = (load(v.dcStateAB + g) - d) * dc + d;
        keep(v.dcStateBA + g, act, ba);
        keep(v.dcStateAB + g, act, ab);
        c = c - ba;
        d = d - ab;
        store(v.c + g, c);
        store(v.d + g, d);
      }
      const F a1 = load(v.a1 + g);
      const F blend = a1 + (load(v.b1 + g) - a1) * mixB;
      store(v.blend + g, blend);
      if (s.bodyOn) {
        const F in = s.bodyPlace == 0 ? blend : (s.bodyPlace == 1 ? c : d);
        store(v.bodyX + g, in + load(v.antiDenormal + g));
      }
    }
  }

  static void tailInputs(VoiceLaneData& v, const VoiceLaneSettings& s, VoiceLaneSample x) {
    const F sign = splat(s.sign), half = splat(0.5f), minusHalf = splat(-0.5f);
    for (int g = 0; g < kVoiceLanes; g += W) {
      if (idle(x, g)) continue;
      const I act = maskOf(x.active, g);
      const F t = load(v.t + g), u = load(v.u + g);
      const F gainA = load(v.gainA + g), gainB = load(v.gainB + g);
      const F ad = load(v.antiDenormal + g);
      F c = load(v.c + g), d = load(v.d + g);
      if (s.bodyPlace == 0) {
        store(v.lineInA + g, gainA * t + c + ad);
        store(v.lineInB + g, sign * gainB * u + d + ad);
        const F y = s.bodyOn ? loadLanes(v.bodyY + g) : load(v.blend + g);
        store(v.out + g, y * load(v.velocityGain + g));
      } else {
        if (s.bodyOn) {
          if (s.bodyPlace == 1)
            c = loadLanes(v.bodyY + g);
          else
            d = loadLanes(v.bodyY + g);
        }
        c = select(c < minusHalf, minusHalf, select(c > half, half, c));
        d = select(d < minusHalf, minusHalf, select(d > half, half, d));
        store(v.lineInA + g, gainA * t - c + ad);
        store(v.lineInB + g, sign * gainB * u + ad + d);
        store(v.out + g, load(v.blend + g) * load(v.velocityGain + g));
      }
      keep(v.antiDenormal + g, act, -ad);
    }
  }

  // TableLfo::step on every lane; the advanced phase goes to the lanes in
  // `advance`. The triangle's points are whole 64ths (index, 128 - index or
  // index - 256 of them) and its steps -1/64 from the peak to the trough,
  // +1/64 elsewhere, so both are computed, exactly the table's values.
  static F lfo(uint32_t* phase, const uint32_t* increment, I advance) {
    const U p = loadAs<U>(phase);
    const I index = (I)(p >> 24);
    const F fraction = __builtin_convertvector((I)(p & 0xFFFFFFu), F) * splat(5.9604645e-8f);
    keepAs(phase, advance, p + loadAs<U>(increment));
    const I falling = (index >= 64) & (index < 192);
    const I k = select(falling, 128 - index, select(index >= 192, index - 256, index));
    const F sixtyFourth = splat(0.015625f);
    const F point = __builtin_convertvector(k, F) * sixtyFourth;
    return point + select(falling, -sixtyFourth, sixtyFourth) * fraction;
  }

  // AdsrEnvelope::tick on every lane: each stage's step, then the lane's
  // own stage picks its level and its next stage. The active lanes keep
  // them; `stage` returns the new stages.
  static F envelope(VoiceLaneData::Envelopes& e, int g, I act, I& stage) {
    const F one = splat(1.0f), zero = splat(0.0f);
    const I st = loadAs<I>(e.stage + g);
    const F level = load(e.level + g), sustain = load(e.sustain + g);
    const F up = level + load(e.attack + g);
    const I upDone = up >= one;
    const F down = level - load(e.decay + g);
    const I downDone = down <= sustain;
    const F fall = level - load(e.release + g);
    const I fallDone = fall <= zero;
    const I attack = st == 0, decay = st == 1, release = st == 3;
    const F l = select(attack, select(upDone, one, up),
                       select(decay, select(downDone, sustain, down),
                              select(release, select(fallDone, zero, fall), level)));
    stage = select(attack & upDone, splatI(1),
                   select(decay & downDone, splatI(2), select(release & fallDone, splatI(4), st)));
    keepAs(e.stage + g, act, stage);
    keep(e.level + g, act, l);
    return l;
  }

  static void bodyControls(VoiceLaneData& v, const VoiceLaneSettings& s, VoiceLaneSample x,
                           VoiceLaneControls c) {
    const F amp = splat(s.warpAmpHalf), warp = splat(c.warp);
    const F lo = splat(0.0001f), hi = splat(0.999f);
    for (int g = 0; g < kVoiceLanes; g += W) {
      if (idle(x, g)) continue;
      const I act = maskOf(x.active, g);
      const F w0 = amp * lfo(v.phaseWarp + g, v.incWarp + g, act) + warp;
      store(v.bodyWarp + g, select(w0 < lo, lo, select(w0 > hi, hi, w0)));
      I stage;
      store(v.bodyMix + g, envelope(v.filter, g, act, stage));
    }
  }

  // The delay StringLine::held((1 + lfo amp) (base bend)) and the Lagrange
  // weights of StringLine::setDelay for it.
  static void delay(F lfoValue, F amp, F base, F bend, float (*weight)[kVoiceLanes], float* ceil,
                    int g) {
    const F one = splat(1.0f), two = splat(2.0f), three = splat(3.0f);
    const F lo = splat(StringLine::kMinDelay), hi = splat(StringLine::kMaxDelay);
    const F d0 = (one + lfoValue * amp) * (base * bend);
    const F d = select(d0 > lo, select(d0 < hi, d0, hi), lo);
    // ceil of a float in [1, 2^24]: its truncation, one up when below it.
    const F whole = __builtin_convertvector(__builtin_convertvector(d, I), F);
    const F c = select(whole < d, whole + one, whole);
    const F D = two - (c - d);
    store(weight[0] + g, (D - one) * (D - two) * (D - three) * splat(-0.16666667f));
    store(weight[1] + g, D * (D - two) * (D - three) * splat(0.5f));
    store(weight[2] + g, D * (D - one) * (D - three) * splat(-0.5f));
    store(weight[3] + g, D * (D - one) * (D - two) * splat(0.16666667f));
    store(ceil + g, c);
  }

  static void finish(VoiceLaneData& v, const VoiceLaneSettings& s, VoiceLaneSample x,
                     VoiceLaneControls c) {
    const F zero = splat(0.0f), bend = splat(c.bend), bound = splat(s.outputBound);
    const F ampA = splat(s.lfoAmpA), ampB = splat(s.lfoAmpB), silent = splat(s.silentLevel);
    uint32_t dueA = 0, dueB = 0, ended = 0, tripped = 0;
    for (int g = 0; g < kVoiceLanes; g += W) {
      if (idle(x, g)) continue;
      const I act = maskOf(x.active, g);
      I stage;
      const F gain = envelope(v.amp, g, act, stage);
      const U count = loadAs<U>(v.sampleCount + g) + 1u;  // wraps
      keepAs(v.sampleCount + g, act, count);
      const I due = c.highQuality ? act : act & (I)((count & 7u) == 0u);
      // A due line with no delay to set leaves its LFO where it is.
      const F baseA = load(v.baseDelayA + g), baseB = load(v.baseDelayB + g);
      const I setA = due & (baseA > zero), setB = due & (baseB > zero);
      const F lfoA = lfo(v.phaseA + g, v.incA + g, act & ~(due & ~setA));
      const F lfoB = lfo(v.phaseB + g, v.incB + g, act & ~(due & ~setB));
      if (Tr::bits(setA)) delay(lfoA, ampA, baseA, bend, v.weightA, v.ceilA, g);
      if (Tr::bits(setB)) delay(lfoB, ampB, baseB, bend, v.weightB, v.ceilB, g);
      dueA |= Tr::bits(setA) << g;
      dueB |= Tr::bits(setB) << g;
      const I quiet = (load(v.mixLevel + g) < silent) & (I)(count > 44100u);
      ended |= Tr::bits(act & ((stage == 4) | quiet)) << g;
      const F o = load(v.out + g) * gain;
      const I bounded = (fabs(load(v.t + g)) <= bound) & (fabs(load(v.u + g)) <= bound) &
                        (fabs(o) <= bound);
      store(v.out + g, select(bounded, o, zero));
      tripped |= Tr::bits(act & ~bounded) << g;
    }
    v.delayDueA = dueA;
    v.delayDueB = dueB;
    v.ended = ended;
    v.tripped = tripped;
  }
};

}  // namespace voicekernels
