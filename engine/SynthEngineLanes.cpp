// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's vector paths: one sample of every voice in use with the
// voices' arithmetic side by side in lanes (VoiceLanes.h). What stays per
// voice runs here, voice by voice, between the lane steps, with the same
// operations as StringVoice::renderSample, so the bits are the scalar path's.
#include <cstring>

#include "BodyFilter.h"
#include "HeldSettings.h"
#include "RandomSource.h"
#include "StringLine.h"
#include "StringVoice.h"
#include "SynthEngine.h"
#include "VoiceLanes.h"

namespace {

struct LaneSteps {
  void (*headLoops)(VoiceLaneData&, const VoiceLaneSettings&, VoiceLaneSample);
  uint32_t (*headLeakage)(VoiceLaneData&, const VoiceLaneSettings&, VoiceLaneSample, uint32_t);
  void (*headShape)(VoiceLaneData&, const VoiceLaneSettings&, VoiceLaneSample, uint32_t);
  void (*tailInputs)(VoiceLaneData&, const VoiceLaneSettings&, VoiceLaneSample);
};

constexpr LaneSteps kSse2Steps{voicesse2::headLoops, voicesse2::headLeakage, voicesse2::headShape,
                               voicesse2::tailInputs};
constexpr LaneSteps kAvx2Steps{voiceavx2::headLoops, voiceavx2::headLeakage, voiceavx2::headShape,
                               voiceavx2::tailInputs};

}  // namespace

void SynthEngine::exciteStrings(StringLine& a, StringLine& b, int seed, float brightness) {
  BurstLanes& d = lanes->bursts;
  if (!deferBursts || d.count + 2 > BurstLanes::kLanes) {
    StringLine::excitePair(a, b, seed, brightness);
    return;
  }
  const float k = StringLine::burstPole(brightness);
  int n = 0;
  for (StringLine* line : {&a, &b}) {
    const int l = d.count++;
    d.seed[l] = static_cast<uint32_t>(seed);
    d.k[l] = k;
    d.L[l] = line->length;
    d.N[l] = n = line->armBurst();
    d.out[l] = line->burst.get();
  }
  // Where b's excite would leave the generator: its seed, then N draws.
  RandomSource::seed(static_cast<uint32_t>(seed));
  RandomSource::skip(static_cast<uint32_t>(n));
}

// Audio thread, after the note starts of a sample: their bursts, before any
// string line ticks. Padding lanes get bursts of one sample, never stored.
static void buildStartedBursts(BurstLanes& d) {
  for (int l = d.count; l < BurstLanes::kLanes; ++l) {
    d.seed[l] = 0;
    d.k[l] = 0.0f;
    d.L[l] = 1;
    d.N[l] = 1;
    d.out[l] = nullptr;
  }
  voiceavx2::buildBursts(d);
  d.count = 0;
}

// Audio thread, at the start of a block: the settings the lane steps use.
void SynthEngine::loadLaneSettings() {
  VoiceLaneSettings& s = lanes->settings;
  s.saturation1 = saturation1;
  s.saturation2 = saturation2;
  s.loopPole1 = loopPole1;
  s.loopPole2 = loopPole2;
  s.mixB = mixB;
  s.leakCutoff = heldParam(*this, kLeakageCutoff);
  s.leakage1 = leakage1;
  s.leakage2 = leakage2;
  s.sign = heldParam(*this, kPolarity2) > 0.5f ? 1.0f : -1.0f;
  s.leakageOn = leakage1On || leakage2On;
  s.bodyOn = body1On || body2On;
  const float topology = heldParam(*this, kFilterTopology);
  s.bodyPlace = topology >= 0.6666667f
                    ? StringVoice::kBodyOnOutput
                    : (topology > 0.33333334f ? StringVoice::kBodyInLeakBA : StringVoice::kBodyInLeakAB);
}

// Audio thread: column i of the body rows from voice i's filter, and back.
// All capacity elements move, whatever the order, so a filter gets back
// exactly what it gave for every element the rows did not change. The sets
// change only at a note start (selectBody), which reloads the column, and
// between blocks, so the rows' copy need not go back.
void SynthEngine::loadBodyColumn(int i) {
  BodyRows& r = lanes->bodyRows;
  const BodyFilter& f = voices[i]->body;
  const double* s = f.useB ? f.stateB.get() : f.stateA.get();
  for (int j = 0; j < f.capacity && j < kBodyRowCount; ++j) {
    r.state[j][i] = s[j];
    r.coef[j][i] = f.coef[j];
    r.set1[j][i] = f.set1[j];
    r.set2[j][i] = f.set2[j];
  }
  r.warpK[i] = f.warpK;
  r.norm[i] = f.norm;
}

void SynthEngine::storeBodyColumn(int i) {
  const BodyRows& r = lanes->bodyRows;
  BodyFilter& f = voices[i]->body;
  double* s = f.useB ? f.stateB.get() : f.stateA.get();
  for (int j = 0; j < f.capacity && j < kBodyRowCount; ++j) {
    s[j] = r.state[j][i];
    f.coef[j] = r.coef[j][i];
  }
  f.warpK = r.warpK[i];
  f.norm = r.norm[i];
}

// Audio thread: the bodies go into rows when every voice that plays shares
// one order (the order new notes take when none plays).
void SynthEngine::loadBodyRows() {
  int order = 0;
  bool same = true;
  for (StringVoice* v : voices) {
    if (v->state == VoiceFree) continue;
    if (order == 0) order = v->body.order;
    same = same && v->body.order == order;
  }
  const int capacity = voices[0]->body.capacity;
  if (order == 0) {
    const int o = bodyOrder;  // as setOrder holds it
    order = o < 1 ? 1 : (o > capacity ? capacity : o);
  }
  VoiceLaneData& L = *lanes;
  L.bodyRowsOrder = 0;
  bodyAhead.controls = bodyAhead.feedback = false;
  if (!same || capacity > kBodyRowCount) return;
  for (int i = 0; i < kNumVoices; ++i) loadBodyColumn(i);
  L.bodyRowsOrder = order;
}

// Audio thread: the rows back into the filters (but the voices in skip,
// whose filters are newer than their columns); the bodies leave the rows.
// Controls ticked ahead for a pipelined step that will not run are undone.
void SynthEngine::storeBodyRows(uint32_t skip) {
  if (lanes->bodyRowsOrder == 0) return;
  if (bodyAhead.controls) undoBodyAhead(bodyAhead.voices);
  bodyAhead.feedback = false;
  for (int i = 0; i < kNumVoices; ++i)
    if (!(skip & (1u << i))) storeBodyColumn(i);
  lanes->bodyRowsOrder = 0;
}

// Audio thread: the next sample's body controls of the voices in ahead,
// now, with the warp glide where render will have stepped it; what each
// voice held before is kept for undoBodyAhead.
void SynthEngine::tickBodyControlsAhead(uint32_t ahead) {
  BodyAhead& a = bodyAhead;
  const float w = warpSmoothed;
  warpSmoothed = w + warpStep;  // as render's step after this sample
  for (uint32_t m = ahead; m; m &= m - 1u) {
    const int i = __builtin_ctz(m);
    StringVoice& v = *voices[i];
    a.lfoPhase[i] = v.lfoWarp.phase;
    a.envState[i] = v.filterEnv.state;
    a.envLevel[i] = v.filterEnv.level;
    a.warp[i] = v.bodyWarp;
    a.mix[i] = v.bodyMix;
    v.tickBodyControls();
  }
  warpSmoothed = w;
}

// Audio thread: the early ticks of the voices given back; they drop out of
// the pipelined step.
void SynthEngine::undoBodyAhead(uint32_t which) {
  BodyAhead& a = bodyAhead;
  for (uint32_t m = which & a.voices; m; m &= m - 1u) {
    const int i = __builtin_ctz(m);
    StringVoice& v = *voices[i];
    v.lfoWarp.phase = a.lfoPhase[i];
    v.filterEnv.state = a.envState[i];
    v.filterEnv.level = a.envLevel[i];
    v.bodyWarp = a.warp[i];
    v.bodyMix = a.mix[i];
  }
  a.voices &= ~which;
  if (a.voices == 0) a.controls = a.feedback = false;
}

// Audio thread, after a sample's tails: a voice ticked ahead that ended in
// its tail (envelope done, silent, or stopped by the guard) takes its tick
// back; it does not step on the next sample.
void SynthEngine::settleBodyAhead() {
  uint32_t ended = 0;
  for (uint32_t m = bodyAhead.voices; m; m &= m - 1u) {
    const int i = __builtin_ctz(m);
    if (voices[i]->state == VoiceFree) ended |= 1u << i;
  }
  if (ended) undoBodyAhead(ended);
}

// Audio thread: the lane state of voice i from the voice.
void SynthEngine::loadLane(int i) {
  VoiceLaneData& L = *lanes;
  const StringVoice& v = *voices[i];
  L.loopStateA[i] = v.loopStateA;
  L.loopStateB[i] = v.loopStateB;
  L.followA[i] = v.followerA.value;
  L.followB[i] = v.followerB.value;
  L.followAB[i] = v.leakFollowerAB.value;
  L.followBA[i] = v.leakFollowerBA.value;
  L.attackA[i] = v.followerA.attackCoef;
  L.releaseA[i] = v.followerA.releaseCoef;
  L.attackB[i] = v.followerB.attackCoef;
  L.releaseB[i] = v.followerB.releaseCoef;
  L.attackAB[i] = v.leakFollowerAB.attackCoef;
  L.releaseAB[i] = v.leakFollowerAB.releaseCoef;
  L.attackBA[i] = v.leakFollowerBA.attackCoef;
  L.releaseBA[i] = v.leakFollowerBA.releaseCoef;
  L.leakState[i] = v.leakState;
  L.dcStateBA[i] = v.dcStateBA;
  L.dcStateAB[i] = v.dcStateAB;
  L.gainA[i] = v.gainA;
  L.gainB[i] = v.gainB;
  L.antiDenormal[i] = v.antiDenormal;
  L.velocityGain[i] = v.velocityGain;
  L.levelA[i] = v.levelA;
  L.levelB[i] = v.levelB;
  L.mixLevel[i] = v.mixLevel;
}

// Audio thread: the lane state of voice i back into the voice.
void SynthEngine::storeLane(int i) {
  const VoiceLaneData& L = *lanes;
  StringVoice& v = *voices[i];
  v.loopStateA = L.loopStateA[i];
  v.loopStateB = L.loopStateB[i];
  v.followerA.value = L.followA[i];
  v.followerB.value = L.followB[i];
  v.leakFollowerAB.value = L.followAB[i];
  v.leakFollowerBA.value = L.followBA[i];
  v.leakState = L.leakState[i];
  v.dcStateBA = L.dcStateBA[i];
  v.dcStateAB = L.dcStateAB[i];
  v.gainA = L.gainA[i];
  v.gainB = L.gainB[i];
  v.antiDenormal = L.antiDenormal[i];
  v.levelA = L.levelA[i];
  v.levelB = L.levelB[i];
  v.mixLevel = L.mixLevel[i];
}

// Audio thread: one sample of the active voices' bodies in rows: due
// coefficients first, then the step, then each filter's guard and counters.
// Pipelined: where the next sample can start inside this one
// (bodyAheadVoices), its controls and due coefficients are made now and the
// step computes its feedback sums too, so the next sample's step begins
// with its output. A guard trip leaves the next sample the whole step.
void SynthEngine::renderBodyRows(uint32_t active, int32_t count, SimdPath path) {
  VoiceLaneData& L = *lanes;
  BodyRows& r = L.bodyRows;
  BodyAhead& a = bodyAhead;
  const int order = L.bodyRowsOrder;
  if (a.controls && a.voices != active) undoBodyAhead(a.voices);  // never expected
  const bool ready = a.controls;  // this sample's controls were ticked ahead
  BodyRowSets sets;
  BodyRowStep step;
  sets.order = step.order = order;
  sets.due = 0;
  step.active = active;
  step.fromFeedback = ready && a.feedback;
  sets.lanes = step.lanes = (active & 0xF0u) ? 8 : 4;
  // The voices whose next sample can start inside this one (the pipelined
  // step): it can when the next sample is in this block, no note starts or
  // is let go on it, no free voice turns choking on it for a queued note,
  // and none of the voices that step on it (those that step now and are not
  // free) falls due for coefficients. One of them may still end in this
  // sample's tail: settleBodyAhead undoes its early tick.
  bool pipeline = nextInBlock && sets.lanes <= bodyKernels(path).pipelinedLanes;
  uint32_t ahead = 0;
  for (int i = 0; i < kNumVoices; ++i) {
    StringVoice& v = *voices[i];
    const bool on = i < count && (active & (1u << i));
    if (i < count) {
      const int32_t q = v.queuedCountdown;
      pipeline = pipeline && q != 0 && !v.releaseAfterStart &&
                 !(v.state == VoiceFree && q > 0 && q <= StringVoice::kChokeSamples);
    }
    if (on) {
      if (!ready) {
        v.tickBodyControls();
        if (v.body.dueByMask()) {
          sets.due |= 1u << i;
          sets.a[i] = v.body.set1.get();
          sets.b[i] = v.body.set2.get();
        }
      }
      v.bodyPending = true;
      if (v.state != VoiceFree) {
        ahead |= 1u << i;
        pipeline = pipeline && !v.body.dueNext();
      }
    }
    sets.gain[i] = v.body.gain;
    sets.lambda[i] = step.lambda[i] = on ? v.bodyWarp : 0.5;
    sets.mix[i] = on ? v.bodyMix : 0.0;
    step.x[i] = on ? L.bodyX[i] : 0.0;
  }
  const BodyKernelSet& kernels = bodyKernels(path);
  // Voices whose counters differ (notes started apart, blocks whose size
  // is no multiple of the interval) fall due on different samples: one or
  // two due lanes are computed alone, column by column.
  const uint32_t rest = sets.due & (sets.due - 1u);  // without the lowest
  if (sets.due && (rest & (rest - 1u)) == 0u) {
    for (uint32_t m = sets.due; m; m &= m - 1u) rowColumnCoefficients(r, sets, __builtin_ctz(m));
  } else if (sets.due) {
    kernels.rowCoefficients(r, sets);
  }

  // (A next sample with due lanes is not pipelined: its coefficients come
  // from a chain that the fused step would wait for, which measured slower.)
  if (!pipeline) ahead = 0;
  a.controls = step.ahead = ahead != 0;
  a.voices = ahead;
  if (ahead) {
    tickBodyControlsAhead(ahead);
    for (int i = 0; i < kNumVoices; ++i)
      step.lambda2[i] = (ahead & (1u << i)) ? voices[i]->bodyWarp : 0.5;
  }
  kernels.rowStep(r, step);
  a.feedback = step.ahead;
  for (int32_t i = 0; i < count; ++i) {
    if (!(active & (1u << i))) continue;
    bool tripped = false;
    L.bodyY[i] = static_cast<float>(voices[i]->body.finishRowStep(step.y[i], tripped));
    if (tripped) {
      for (int j = 0; j < kBodyRowCount; ++j) r.state[j][i] = 0.0;
      a.feedback = false;  // the sums read the state before the clearing
    }
  }
}

// Audio thread: the steps of StringVoice::renderHead and renderTail in the
// same order, the arithmetic of all voices at once. Free voices keep their
// state (their lanes are masked) and cost the lane steps nothing extra.
void SynthEngine::mixSampleLanes(float inL, float inR, float& outL, float& outR, SimdPath path) {
  VoiceLaneData& L = *lanes;
  const int32_t count = voiceCount;
  const float gIn = 1.0f / static_cast<float>(count);
  const bool quantize = quantizeOn;

  // Queues and note starts; the lanes of a voice that starts are reloaded.
  uint32_t active = 0, choking = 0;
  uint32_t fresh = 0;  // voices whose filter is newer than its body column
  const bool wide = path == SimdPath::kAvx2 || path == SimdPath::kAvx512;
  deferBursts = wide;
  for (int32_t i = 0; i < count; ++i) {
    StringVoice& v = *voices[i];
    // A note start reads and resets part of the voice: it gets the lanes'
    // state first and gives back what it set.
    const bool due = v.queuedCountdown == 0;
    if (due) {
      storeLane(i);
      if (L.bodyRowsOrder) storeBodyColumn(i);
    }
    if (v.beginSample() || due) {
      loadLane(i);
      if (L.bodyRowsOrder && v.body.order == L.bodyRowsOrder)
        loadBodyColumn(i);
      else
        fresh |= 1u << i;
    }
    const int32_t st = v.state;
    v.bodyPending = false;
    if (st == VoiceFree) continue;
    active |= 1u << i;
    if (st == VoiceChoking) choking |= 1u << i;
  }
  deferBursts = false;
  if (L.bursts.count) buildStartedBursts(L.bursts);
  if (L.bodyRowsOrder) {
    // A voice of another order in play (a note start, more voices in use):
    // the bodies leave the rows for the rest of the block.
    bool same = fresh == 0;
    for (int32_t i = 0; i < count && same; ++i)
      same = !(active & (1u << i)) || voices[i]->body.order == L.bodyRowsOrder;
    if (!same) storeBodyRows(fresh);
  }
  // Voices fill the pool from the front: four or fewer at the front take
  // the four-lane steps on the AVX2 and AVX-512 paths too (eight floats are
  // one AVX register: AVX-512 adds nothing to these steps).
  const LaneSteps& K = wide && (active & 0xF0u) ? kAvx2Steps : kSse2Steps;

  if (active) {
    const VoiceLaneSettings& s = L.settings;
    const VoiceLaneSample x{active, choking, inL * gIn, inR * gIn};
    const bool bodyOn = s.bodyOn;
    const bool hq = highQuality;
    K.headLoops(L, s, x);

    // The quantized or noise-modulated leakage, voice by voice.
    uint32_t quantized = 0;
    if (quantize) {
      for (int32_t i = 0; i < count; ++i) {
        if (!(active & (1u << i)) || !(static_cast<double>(L.levelB[i]) > 1e-13)) continue;
        quantized |= 1u << i;
        L.leakSource[i] = voices[i]->quantizedLeakSource(L.t[i], L.u[i], L.levelA[i], L.levelB[i],
                                                          s.leakCutoff, hq);
      }
    }

    const uint32_t limited = K.headLeakage(L, s, x, quantized);
    if (limited) {
      for (int32_t i = 0; i < count; ++i)
        if (limited & (1u << i)) StringVoice::limitLeakage(L.ld[i], L.lc[i], L.c[i], L.d[i]);
    }
    // A choking voice that fell silent ends; the rest of this sample is
    // still rendered.
    if (choking) {
      for (int32_t i = 0; i < count; ++i)
        if ((choking & (1u << i)) && static_cast<double>(L.mixLevel[i]) < 1e-5)
          voices[i]->state = VoiceFree;
    }

    K.headShape(L, s, x, limited);

    if (bodyOn && L.bodyRowsOrder) {
      renderBodyRows(active, count, path);
    } else if (bodyOn) {
      BodyFilter* bodies[kNumVoices];
      double bodyIn[kNumVoices], bodyWarp[kNumVoices], bodyMix[kNumVoices], bodyOut[kNumVoices];
      int lane[kNumVoices];
      int pending = 0;
      for (int32_t i = 0; i < count; ++i) {
        if (!(active & (1u << i))) continue;
        StringVoice& v = *voices[i];
        v.tickBodyControls();
        v.bodyPending = true;
        bodies[pending] = &v.body;
        bodyIn[pending] = L.bodyX[i];
        bodyWarp[pending] = v.bodyWarp;
        bodyMix[pending] = v.bodyMix;
        lane[pending++] = i;
      }
      if (pending == 1) {
        bodyOut[0] = bodies[0]->process(bodyIn[0], bodyWarp[0], bodyMix[0]);
      } else {
        BodyFilter::processBatch(bodies, bodyIn, bodyWarp, bodyMix, bodyOut, pending, path);
      }
      for (int k = 0; k < pending; ++k) L.bodyY[lane[k]] = static_cast<float>(bodyOut[k]);
    }

    K.tailInputs(L, s, x);

    for (int32_t i = 0; i < count; ++i) {
      if (!(active & (1u << i))) continue;
      StringVoice& v = *voices[i];
      v.lineA.tick(L.lineInA[i]);
      v.lineB.tick(L.lineInB[i]);
      v.highQualityNow = hq;
      v.mixLevel = L.mixLevel[i];
      const uint32_t trips = voiceGuardTrips;
      L.out[i] = v.finishSample(L.t[i], L.u[i], L.out[i]);
      if (voiceGuardTrips != trips) {
        // The guard stopped and cleared the voice: its lanes take the
        // cleared state (what the guard keeps comes from the lanes first),
        // its body column the cleared filter state (the coefficients stay,
        // as in the filter).
        v.gainA = L.gainA[i];
        v.gainB = L.gainB[i];
        v.antiDenormal = L.antiDenormal[i];
        loadLane(i);
        if (L.bodyRowsOrder)
          for (int j = 0; j < kBodyRowCount; ++j) L.bodyRows.state[j][i] = 0.0;
      }
    }
    if (bodyAhead.controls) settleBodyAhead();
  }

  float l = 0.0f, r = 0.0f;
  for (int32_t i = 0; i < count; ++i) {
    const float smp = (active & (1u << i)) ? L.out[i] : 0.0f;
    const float pan = voices[i]->pan;  // read after the render: a note start sets it
    l = l + pan * smp;
    r = r + (1.0f - pan) * smp;
  }
  outL = l;
  outR = r;
  sampleClock = static_cast<int32_t>(static_cast<uint32_t>(sampleClock) + 1u);
}
