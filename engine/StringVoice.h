// SPDX-License-Identifier: GPL-3.0-or-later
// StringVoice: one note played by two coupled waveguide strings (A and B),
// with saturation and a low-pass in each loop, two leakage paths between the
// strings (A to B optionally quantized or noise-modulated), a soft limiter and
// DC blockers on the leakage, and a warped all-pole body in one of three
// places. Everything is allocated at construction; a note only computes.
//
//   StringVoice(engine, lineCapacity)  constructing thread
//   renderSample(inA, inB) -> float    audio thread: starts a due queued note,
//                                      renders one sample, applies the end rules
//   renderHead / renderTail            audio thread: renderSample in two halves
//                                      around the body filter (the engine runs
//                                      the voices' body filters side by side)
//   startNote(note, velocity01, brightness)   audio thread (through the queue)
//   stop(clear)                        suspend: free, and with clear also silent
//   guardTrip()                        audio thread: a voice that ran away is
//                                      freed and silenced, its queue kept
//   outputLevel(), voiceState()        pool queries
//   selectBody(b, which)               load body set `which` from body type b
#pragma once

#include <cmath>
#include <cstdint>

#include "AdsrEnvelope.h"
#include "BodyFilter.h"
#include "ChokeCompletion.h"
#include "NoiseTable.h"
#include "PeakFollower.h"
#include "Relaxed.h"
#include "StringLine.h"
#include "SynthEngine.h"
#include "TableLfo.h"

class SynthEngine;

enum VoiceStateCode : int32_t {
  VoicePlaying = 2,
  VoiceFree = 6,
  VoiceChoking = 7,
};

class StringVoice final {
 public:
  StringVoice(SynthEngine* engine, int lineCapacity);
  StringVoice(const StringVoice&) = delete;
  StringVoice& operator=(const StringVoice&) = delete;

  virtual float renderSample(float inA, float inB);
  virtual void stop(bool clear);
  virtual void startNote(int note, float velocity01, float brightness);
  virtual float outputLevel() { return mixLevel; }
  virtual int voiceState() { return state; }
  virtual void selectBody(int b, int which);
  // Declared after the operations so that they keep vtable slots 0..5.
  virtual ~StringVoice() = default;

  bool hasQueuedNote() const { return queuedCountdown >= 0; }
  // Queues a note to start after `countdown` samples, replacing a queued one.
  void queueNote(int32_t n, int32_t det, int32_t vel, int32_t countdown) {
    queuedCountdown = countdown;
    queuedNote = n;
    queuedDetune = det;
    queuedVelocity = vel;
    queuedReleased = false;
    queuedOnFree = state == VoiceFree;
  }
  // Note-off: both envelopes enter their release stage.
  void releaseNote() {
    ampEnv.release();
    filterEnv.release();
  }

  // renderSample in two halves around the body filter, for an engine that
  // runs the body filters of its voices side by side: renderHead returns
  // false for a free voice (its sample is 0); otherwise, when bodyPending,
  // the caller passes body.process(bodyIn, bodyWarp, bodyMix) to renderTail.
  bool renderHead(float inA, float inB);
  float renderTail(double bodyOut);
  // The start of renderHead: a due queued note starts (true) or a waiting
  // one chokes the voice. The engine's lane paths call it, then do the rest
  // of the sample side by side with the other voices (VoiceLanes.h).
  bool beginSample();
  float quantizedLeakSource(float t, float u, float lvA, float lvB, float k, bool hq);
  static void limitLeakage(float ld, float lc, float& c, float& d);
  static constexpr float kLimitThreshold = 0.6f;
  void tickBodyControls();
  float finishSample(float t, float u, float out);

  // The output guard: when the strings (t, u) or the output sample o are not
  // finite or beyond kOutputBound, the voice is freed and silenced at once
  // (guardTrip) and its sample is 0. Every bounded sample passes untouched.
  float guarded(float t, float u, float o) {
    if (std::fabs(t) <= kOutputBound && std::fabs(u) <= kOutputBound &&
        std::fabs(o) <= kOutputBound)
      return o;
    guardTrip();
    return 0.0f;
  }
  void guardTrip();

  // Plain state, in the order of the voice's data model.
  float pan = 0.0f;  // weight of the left output; the right gets 1 - pan
  int lineCapacity;
  SynthEngine* engine;
  StringLine lineA, lineB;
  BodyFilter body;
  TableLfo lfoA, lfoB, lfoWarp;
  NoiseTable noise;
  AdsrEnvelope ampEnv, filterEnv;
  PeakFollower followerA, followerB, leakFollowerAB, leakFollowerBA;
  float loopStateA = 0.0f, loopStateB = 0.0f;
  float dcStateBA = 0.0f, dcStateAB = 0.0f;
  float gainA = 0.0f, gainB = 0.0f;
  float leakState = 0.0f;
  float heldLeak = 0.0f;
  float mixLevel = 0.0f;
  float levelA = 0.0f, levelB = 0.0f;
  float baseDelayA = 0.0f, baseDelayB = 0.0f;
  float noiseState = 0.0f;
  float antiDenormal = 1e-14f;
  float quantSteps = 0.0f, quantStepInv = 0.0f;
  float velocityGain = 0.0f;
  int32_t sampleCount = 0;
  Relaxed<int32_t> state{VoiceFree};  // read by the parameter thread's pushes
  int32_t note = 0, detune = 0, velocity = 0;
  int32_t queuedNote = 0, queuedDetune = 0, queuedVelocity = 0;
  int32_t queuedCountdown = -1;  // >= 0 exactly when a note is queued
  bool queuedReleased = false;   // its note-off came before it started
  int32_t chokeRun = 0;          // samples choked for the queued note so far
  bool queuedOnFree = false;     // the voice was free when its note was queued

  // A queued note chokes the old sound during the last kChokeSamples
  // samples before its start: the loop gains fall by 0.98 a sample, and
  // 0.98^570 < 1e-5, the level at which a choking voice counts as silent,
  // so after 570 samples the strings feed back nothing audible and a longer
  // choke would change nothing. A note closer than that to the start of
  // its block gets the rest of the choke at its start (completeChoke), so
  // the strings restart with what a full choke leaves, whatever the block
  // size and the note's place in its block.
  static constexpr int32_t kChokeSamples = choke::kChokeLength;
  void completeChoke();

  // Carried from renderHead to renderTail within one sample.
  enum BodyPlace : int32_t { kBodyOnOutput, kBodyInLeakBA, kBodyInLeakAB };
  bool bodyPending = false;  // the body filter runs on this sample
  bool highQualityNow = false;
  bool releaseAfterStart = false;
  BodyPlace bodyPlace = kBodyOnOutput;
  double bodyIn = 0.0;
  float bodyWarp = 0.0f, bodyMix = 0.0f;
  float loopA = 0.0f, loopB = 0.0f;   // t and u: the loop low-pass outputs
  float leakBA = 0.0f, leakAB = 0.0f;  // c and d after limiter and DC blockers
  float sign = 1.0f, blend = 0.0f;

 private:
  bool renderHeadSounding(int32_t st, float inA, float inB);
};
