// SPDX-License-Identifier: GPL-3.0-or-later
// The vector paths' body filters side by side in rows (BodyLanes.h): the
// voices' columns in and out of the rows, the pipelined step's early
// controls and their undo, and one sample of every body that plays.
#include "BodyFilter.h"
#include "StringVoice.h"
#include "SynthEngine.h"
#include "VoiceLanes.h"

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
  // Coefficients made early for a voice that will not step give way to
  // those it had.
  BodyRows& r = L.bodyRows;
  for (uint32_t m = which & a.voices & a.coefs; m; m &= m - 1u) {
    const int i = __builtin_ctz(m);
    for (int j = 0; j < L.bodyRowsOrder; ++j) r.coef[j][i] = r.coefBefore[j][i];
    r.warpK[i] = r.warpKBefore[i];
    r.norm[i] = r.normBefore[i];
  }
  a.coefs &= ~which;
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

// Audio thread: one sample of the active voices' bodies in rows: due
// coefficients first, then the step, then each filter's guard and counters.
// Pipelined: where the next sample can start inside this one, its
// controls are ticked now and the step computes its feedback sums (and its
// due lanes' coefficients) too, so the next sample's step begins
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
  // free) falls due for coefficients, unless the step can make theirs. One
  // of them may still end in this sample's tail: settleBodyAhead undoes its
  // early tick and coefficients.
  const BodyKernelSet& kernels = bodyKernels(path);
  bool pipeline = nextInBlock && sets.lanes <= kernels.pipelinedLanes;
  uint32_t ahead = 0, dueNext = 0;
  // Lanes whose coefficients the pipelined step made one sample early (with
  // the controls of this sample, ticked early) are not made again.
  const uint32_t made = ready ? a.coefs & a.voices : 0u;
  // Lanes due on the next sample get their coefficients inside the fused
  // step where the kernels take that at this order
  // (BodyKernelSet::pipelinedDueOrder); elsewhere they keep it plain.
  const bool dueAhead =
      sets.lanes == 8 && kernels.pipelinedDueOrder && order >= kernels.pipelinedDueOrder;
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
      if (v.body.dueByMask() && !(made & (1u << i))) {
        sets.due |= 1u << i;
        sets.a[i] = v.body.set1.get();
        sets.b[i] = v.body.set2.get();
      }
      if (v.state != VoiceFree) {
        ahead |= 1u << i;
        if (dueAhead)
          dueNext |= v.body.dueNext() ? 1u << i : 0u;
        else
          pipeline = pipeline && !v.body.dueNext();
      }
    }
    sets.gain[i] = v.body.gain;
    sets.lambda[i] = step.lambda[i] = on ? v.bodyWarp : 0.5;
    sets.mix[i] = on ? v.bodyMix : 0.0;
    step.x[i] = on ? L.bodyX[i] : 0.0;
  }
  // Voices whose counters differ (notes started apart, blocks whose size
  // is no multiple of the interval) fall due on different samples: one or
  // two due lanes are computed alone, column by column.
  const uint32_t rest = sets.due & (sets.due - 1u);  // without the lowest
  if (sets.due && (rest & (rest - 1u)) == 0u) {
    for (uint32_t m = sets.due; m; m &= m - 1u) rowColumnCoefficients(r, sets, __builtin_ctz(m));
  } else if (sets.due) {
    kernels.rowCoefficients(r, sets);
  }

  if (!pipeline) ahead = dueNext = 0;
  a.controls = step.ahead = ahead != 0;
  a.voices = ahead;
  a.coefs = step.dueNext = dueNext;
  if (ahead) {
    tickBodyControlsAhead(ahead, path);
    for (int i = 0; i < kNumVoices; ++i) {
      const bool on = ahead & (1u << i);
      step.lambda2[i] = on ? L.bodyWarp[i] : 0.5;
      step.mix2[i] = on ? L.bodyMix[i] : 0.0;
      step.gain2[i] = voices[i]->body.gain;
    }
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
