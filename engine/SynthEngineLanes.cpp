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
  void (*bodyControls)(VoiceLaneData&, const VoiceLaneSettings&, VoiceLaneSample,
                       VoiceLaneControls);
  void (*finish)(VoiceLaneData&, const VoiceLaneSettings&, VoiceLaneSample, VoiceLaneControls);
};

constexpr LaneSteps kSse2Steps{voicesse2::headLoops,  voicesse2::headLeakage,
                               voicesse2::headShape,  voicesse2::tailInputs,
                               voicesse2::bodyControls, voicesse2::finish};
constexpr LaneSteps kAvx2Steps{voiceavx2::headLoops,  voiceavx2::headLeakage,
                               voiceavx2::headShape,  voiceavx2::tailInputs,
                               voiceavx2::bodyControls, voiceavx2::finish};

// The float next to f, up or down (f finite and positive).
float nextFloat(float f, bool up) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  b = up ? b + 1u : b - 1u;
  std::memcpy(&f, &b, sizeof f);
  return f;
}

// The least float f with double(f) >= x, and the greatest with double(f) <= x.
float floatAtLeast(double x) {
  const float f = static_cast<float>(x);
  return static_cast<double>(f) < x ? nextFloat(f, true) : f;
}
float floatAtMost(double x) {
  const float f = static_cast<float>(x);
  return static_cast<double>(f) > x ? nextFloat(f, false) : f;
}

// An envelope's plain state into lane i, and back. The level goes back
// only when no sustain move (the parameter thread's setSustain) came in
// since it was loaded: the move's level is the newer one.
void loadEnvelope(VoiceLaneData::Envelopes& e, int i, const AdsrEnvelope& a) {
  e.moves[i] = a.sustainMoves;
  e.stage[i] = a.state;
  e.level[i] = a.level;
  e.attack[i] = a.attackStep;
  e.decay[i] = a.decayStep;
  e.sustain[i] = a.sustainLevel;
  e.release[i] = a.releaseStep;
}

void storeEnvelope(const VoiceLaneData::Envelopes& e, int i, AdsrEnvelope& a) {
  a.state = e.stage[i];
  if (a.sustainMoves == e.moves[i]) a.level = e.level[i];
}

}  // namespace

// A due delay's weights and ceiling from the lanes into the line.
static inline void placeDelay(StringLine& line, const float (*weight)[kVoiceLanes],
                              const float* ceil, int i) {
  line.weight0 = weight[0][i];
  line.weight1 = weight[1][i];
  line.weight2 = weight[2][i];
  line.weight3 = weight[3][i];
  line.placeRead(ceil[i]);
}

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
void SynthEngine::buildStartedBursts(SimdPath path) {
  BurstLanes& d = lanes->bursts;
  for (int l = d.count; l < BurstLanes::kLanes; ++l) {
    d.seed[l] = 0;
    d.k[l] = 0.0f;
    d.L[l] = 1;
    d.N[l] = 1;
    d.out[l] = nullptr;
  }
  if (path == SimdPath::kAvx2 || path == SimdPath::kAvx512)
    voiceavx2::buildBursts(d);
  else
    voicesse2::buildBursts(d);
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
  s.lfoAmpA = heldParam(*this, kLFO1Amp);
  s.lfoAmpB = heldParam(*this, kLFO2Amp);
  s.warpAmpHalf = 0.5f * heldParam(*this, kLFOWarpAmp);
  s.silentLevel = floatAtLeast(1e-6);
  s.audibleLevel = floatAtMost(1e-13);
  s.outputBound = kOutputBound;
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
// now (the lanes' bodyControls on those lanes, with the warp glide where
// render will have stepped it); what each lane held before is kept for
// undoBodyAhead.
void SynthEngine::tickBodyControlsAhead(uint32_t ahead, SimdPath path) {
  VoiceLaneData& L = *lanes;
  BodyAhead& a = bodyAhead;
  for (uint32_t m = ahead; m; m &= m - 1u) {
    const int i = __builtin_ctz(m);
    a.lfoPhase[i] = L.phaseWarp[i];
    a.envState[i] = L.filter.stage[i];
    a.envLevel[i] = L.filter.level[i];
    a.warp[i] = L.bodyWarp[i];
    a.mix[i] = L.bodyMix[i];
  }
  const VoiceLaneSample x{ahead, 0u, 0.0f, 0.0f};
  const VoiceLaneControls c{warpSmoothed + warpStep, bendFactor, highQuality};  // as render steps it
  const bool wide = path == SimdPath::kAvx2 || path == SimdPath::kAvx512;
  (wide && (ahead & 0xF0u) ? kAvx2Steps : kSse2Steps).bodyControls(L, L.settings, x, c);
}

// Audio thread: the early ticks of the voices given back; they drop out of
// the pipelined step.
void SynthEngine::undoBodyAhead(uint32_t which) {
  VoiceLaneData& L = *lanes;
  BodyAhead& a = bodyAhead;
  for (uint32_t m = which & a.voices; m; m &= m - 1u) {
    const int i = __builtin_ctz(m);
    L.phaseWarp[i] = a.lfoPhase[i];
    L.filter.stage[i] = a.envState[i];
    L.filter.level[i] = a.envLevel[i];
    L.bodyWarp[i] = a.warp[i];
    L.bodyMix[i] = a.mix[i];
  }
  a.voices &= ~which;
  if (a.voices == 0) a.controls = a.feedback = false;
}

// Audio thread, before a sample's body controls: whether the voices that
// step now had theirs ticked one sample early (a pipelined step); early
// ticks of another set of voices (never expected) are undone.
bool SynthEngine::bodyControlsAhead(uint32_t active) {
  if (!bodyAhead.controls) return false;
  if (bodyAhead.voices == active) return true;
  undoBodyAhead(bodyAhead.voices);
  return false;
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
  L.phaseA[i] = v.lfoA.phase;
  L.phaseB[i] = v.lfoB.phase;
  L.phaseWarp[i] = v.lfoWarp.phase;
  L.incA[i] = v.lfoA.increment;
  L.incB[i] = v.lfoB.increment;
  L.incWarp[i] = v.lfoWarp.increment;
  loadEnvelope(L.amp, i, v.ampEnv);
  loadEnvelope(L.filter, i, v.filterEnv);
  L.sampleCount[i] = v.sampleCount;
  L.baseDelayA[i] = v.baseDelayA;
  L.baseDelayB[i] = v.baseDelayB;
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
  v.lfoA.phase = L.phaseA[i];
  v.lfoB.phase = L.phaseB[i];
  v.lfoWarp.phase = L.phaseWarp[i];
  storeEnvelope(L.amp, i, v.ampEnv);
  storeEnvelope(L.filter, i, v.filterEnv);
  v.sampleCount = L.sampleCount[i];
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
      v.bodyWarp = L.bodyWarp[i];  // from the lanes' bodyControls (or their early tick)
      v.bodyMix = L.bodyMix[i];
      v.bodyPending = true;
      if (v.body.dueByMask()) {
        sets.due |= 1u << i;
        sets.a[i] = v.body.set1.get();
        sets.b[i] = v.body.set2.get();
      }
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
    tickBodyControlsAhead(ahead, path);
    for (int i = 0; i < kNumVoices; ++i)
      step.lambda2[i] = (ahead & (1u << i)) ? L.bodyWarp[i] : 0.5;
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
  uint32_t released = 0;  // notes let go before they started: release after this sample
  const bool wide = path == SimdPath::kAvx2 || path == SimdPath::kAvx512;
  deferBursts = true;
  for (int32_t i = 0; i < count; ++i) {
    StringVoice& v = *voices[i];
    // A note start reads and resets part of the voice: it gets the lanes'
    // state first and gives back what it set.
    const bool due = v.queuedCountdown == 0;
    if (due) {
      storeLane(i);
      if (L.bodyRowsOrder) storeBodyColumn(i);
    }
    // Without a queued note (or a choke to count) a sample begins with
    // nothing to do but forget a late release (StringVoice::beginSample).
    const bool idle = v.queuedCountdown < 0 && v.state != VoiceChoking;
    if (idle) v.releaseAfterStart = false;
    if ((!idle && v.beginSample()) || due) {
      loadLane(i);
      if (L.bodyRowsOrder && v.body.order == L.bodyRowsOrder)
        loadBodyColumn(i);
      else
        fresh |= 1u << i;
    }
    const int32_t st = v.state;
    v.bodyPending = false;
    if (v.releaseAfterStart) released |= 1u << i;
    if (st == VoiceFree) continue;
    active |= 1u << i;
    if (st == VoiceChoking) choking |= 1u << i;
  }
  deferBursts = false;
  if (L.bursts.count) buildStartedBursts(path);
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
      quantized = L.leakAudible;
      // Between its updates (every 4th sample in normal quality) a voice
      // holds its value (StringVoice::quantizedLeakSource).
      const uint32_t due = hq ? quantized : quantized & L.leakDue;
      for (uint32_t m = quantized & ~due; m; m &= m - 1u) {
        const int i = __builtin_ctz(m);
        L.leakSource[i] = voices[i]->heldLeak;
      }
      for (uint32_t m = due; m; m &= m - 1u) {
        const int i = __builtin_ctz(m);
        L.leakSource[i] = voices[i]->quantizedLeakSource(L.t[i], L.u[i], L.levelA[i], L.levelB[i],
                                                          s.leakCutoff, true);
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
    const VoiceLaneControls controls{warpSmoothed, bendFactor, hq};
    if (bodyOn && !bodyControlsAhead(active)) K.bodyControls(L, s, x, controls);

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
        v.bodyPending = true;
        bodies[pending] = &v.body;
        bodyIn[pending] = L.bodyX[i];
        bodyWarp[pending] = L.bodyWarp[i];
        bodyMix[pending] = L.bodyMix[i];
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
    }
    // The end of the sample in the lanes (StringVoice::finishSample); what
    // they report is applied voice by voice in finishSample's order.
    K.finish(L, s, x, controls);
    for (uint32_t m = L.delayDueA; m; m &= m - 1u) {
      const int i = __builtin_ctz(m);
      placeDelay(voices[i]->lineA, L.weightA, L.ceilA, i);
    }
    for (uint32_t m = L.delayDueB; m; m &= m - 1u) {
      const int i = __builtin_ctz(m);
      placeDelay(voices[i]->lineB, L.weightB, L.ceilB, i);
    }
    for (uint32_t m = L.ended; m; m &= m - 1u) voices[__builtin_ctz(m)]->state = VoiceFree;
    for (uint32_t m = released & active; m; m &= m - 1u) {
      const int i = __builtin_ctz(m);
      L.amp.stage[i] = L.filter.stage[i] = AdsrEnvelope::kRelease;  // StringVoice::releaseNote
    }
    for (uint32_t m = L.tripped; m; m &= m - 1u) {
      // The guard stops and clears the voice: it gets the lanes' state
      // first, and its lanes the cleared state; its body column the
      // cleared filter state (the coefficients stay, as in the filter).
      const int i = __builtin_ctz(m);
      storeLane(i);
      voices[i]->guardTrip();
      loadLane(i);
      if (L.bodyRowsOrder)
        for (int j = 0; j < kBodyRowCount; ++j) L.bodyRows.state[j][i] = 0.0;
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
