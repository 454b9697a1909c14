// SPDX-License-Identifier: GPL-3.0-or-later
#include "StringVoice.h"

#include <cmath>

#include "ChokeCompletion.h"
#include "HeldSettings.h"
#include "Maths.h"
#include "RandomSource.h"
#include "SynthEngine.h"

namespace {

constexpr float kAntiDenormal = 1e-14f;
constexpr float kVelocityScale = 0.007874016f;  // 1/127

// Envelope time in seconds for a knob value: (4 v^2)^2, so 1 gives 16 s.
inline float envelopeTime(float v) {
  const float t = 4.0f * (v * v);
  return t * t;
}

// LFO rate in hertz for a knob value: 200 v^2.
inline float lfoRate(float v) { return 200.0f * (v * v); }

}  // namespace

// Constructing thread: the noise table draws from its random source.
StringVoice::StringVoice(SynthEngine* owner, int capacity)
    : lineCapacity(capacity),
      engine(owner),
      lineA(capacity),
      lineB(capacity),
      body(kBodyCapacity),
      lfoA(owner->sampleRate),
      lfoB(owner->sampleRate),
      lfoWarp(owner->sampleRate),
      noise(44100),
      ampEnv(static_cast<int>(static_cast<float>(owner->sampleRate))),
      filterEnv(static_cast<int>(static_cast<float>(owner->sampleRate))) {
  body.setOrder(engine->bodyOrder);
  body.setGain(heldParam(*engine, kResonance));
  lfoA.setRate(0.2f);
  lfoB.setRate(0.1f);
  lfoWarp.setRate(0.1f);
  lineA.setDelay(400.0f);
  lineB.setDelay(400.0f);
  selectBody(1, 1);
  selectBody(0, 0);
  state = VoiceFree;
  queuedCountdown = -1;
  antiDenormal = kAntiDenormal;
}

// Audio thread. Pitch, gain, pan, pluck, body and envelopes of a new note;
// the strings keep what they still hold, so the note sounds on top of it.
void StringVoice::startNote(int n, float velocity01, float brightness) {
  SynthEngine& e = *engine;
  loopStateA = loopStateB = dcStateBA = dcStateAB = 0.0f;
  velocityGain = 1.0f - heldParam(e, kVelocity2Volume) + velocity01;
  gainA = heldParam(e, kGain1);
  gainB = heldParam(e, kGain2);

  const float detuneFactor =
      static_cast<float>(twmath::pow(static_cast<double>(1.0005778074f), static_cast<double>(detune)));
  const float f = e.noteFrequency[n & 127] * detuneFactor;
  const float rate = e.sampleRate;
  baseDelayA = rate / f - 1.3f;
  baseDelayB = rate / (e.detuneRatio2 * f) - 1.3f;

  // Unsigned sum: the clock wraps after 2^32 samples instead of overflowing.
  RandomSource::seed(static_cast<uint32_t>(e.sampleClock) + static_cast<uint32_t>(n) +
                     static_cast<uint32_t>(static_cast<int32_t>(velocity01 * 200.0f)));
  pan = (static_cast<float>(RandomSource::next() % 1000) / 1000.0f - 0.5f) *
            heldParam(e, kRandomPan) +
        0.5f;

  if (baseDelayA < 0.0f) baseDelayA = 0.0f;
  if (baseDelayB < 0.0f) baseDelayB = 0.0f;

  lfoA.setRate(lfoRate(heldParam(e, kLFO1Freq)));
  lfoB.setRate(lfoRate(heldParam(e, kLFO2Freq)));
  lfoWarp.setRate(lfoRate(heldParam(e, kLFOWarpFreq)));

  // Held at the shortest delay a line reads soundly: a key, detune or
  // string B ratio that asks for less plays at that delay.
  lineA.setDelay(StringLine::held(baseDelayA));
  lineB.setDelay(StringLine::held(baseDelayB));

  float b = velocity01 * heldParam(e, kVelocity2Brightness) + brightness;
  if (b > 1.0f) b = 1.0f;
  e.exciteStrings(lineA, lineB, n, b);

  const float resonance = heldParam(e, kResonance);
  body.setOrder(e.bodyOrder);
  body.setGain(resonance);
  body.reset();
  selectBody(1, 1);
  selectBody(0, 0);
  body.compute(heldParam(e, kWarp), resonance, 1e-7f);

  ampEnv.setTimes(EnvelopeTimes{envelopeTime(heldParam(e, kAttack)), 0.0f, 0.99f,
                                envelopeTime(heldParam(e, kRelease))});
  ampEnv.trigger();
  filterEnv.setTimes(EnvelopeTimes{envelopeTime(heldParam(e, kFilterAttack)),
                                   envelopeTime(heldParam(e, kFilterDecay)),
                                   heldParam(e, kFilterSustain),
                                   envelopeTime(heldParam(e, kFilterRelease))});
  filterEnv.trigger();

  leakState = 0.0f;
  quantSteps = heldParam(e, kQuantization) * 255.0f + 1.0f;
  quantStepInv = 1.0f / quantSteps;
  state = VoicePlaying;
  sampleCount = 0;
  leakFollowerAB.setRelease(0.909f);
  leakFollowerAB.setAttack(0.909f);
  leakFollowerAB.reset();
  leakFollowerBA.setRelease(0.909f);
  leakFollowerBA.setAttack(0.909f);
  leakFollowerBA.reset();
}

// Suspend. Without clear the voice only stops being rendered; with clear it
// also forgets its note and queue and silences its strings and filters.
void StringVoice::stop(bool clear) {
  state = VoiceFree;
  if (!clear) return;
  note = detune = velocity = 0;
  queuedNote = queuedDetune = queuedVelocity = 0;
  queuedCountdown = -1;
  queuedReleased = false;
  chokeRun = 0;
  lineA.clear();
  lineB.clear();
  body.reset();
  followerA.reset();
  followerB.reset();
  loopStateA = loopStateB = dcStateBA = dcStateAB = 0.0f;
  leakState = noiseState = mixLevel = levelA = levelB = 0.0f;
}

// Body type setting b (1: kBodyType1, 0: kBodyType2) into coefficient set
// `which`. Random bodies are generated into the engine's scratch table.
void StringVoice::selectBody(int b, int which) {
  SynthEngine& e = *engine;
  const float v = heldParam(e, b == 1 ? kBodyType1 : kBodyType2);
  // Seed of "t-Random": the sample clock plus b, wrapping like the clock.
  const int32_t clockSeed =
      static_cast<int32_t>(static_cast<uint32_t>(e.sampleClock) + static_cast<uint32_t>(b));
  const double* source =
      BodyFilter::bodySource(BodyFilter::bodyTypeIndex(v), e.getBodyTable(b == 1), clockSeed, note);
  body.loadSet(source, e.bodyOrder, which);
}

// Audio thread: one output sample. The steps follow the voice's signal flow
// exactly; their order matters for bit-exact output.
float StringVoice::renderSample(float inA, float inB) {
  if (!renderHead(inA, inB)) return 0.0f;
  const double y = bodyPending ? body.process(bodyIn, bodyWarp, bodyMix) : 0.0;
  return renderTail(y);
}

// Audio thread: the quantized or noise-modulated source of the A-to-B
// leakage from the loop outputs t, u and the levels of this sample,
// recomputed every 4th sample in normal quality and held in between.
float StringVoice::quantizedLeakSource(float t, float u, float lvA, float lvB, float k, bool hq) {
  if (!hq && (sampleCount % 4) != 0) return heldLeak;
  const SynthEngine& e = *engine;
  const float q = heldParam(e, kQuantization);
  float f;
  if (q >= 0.5f) {
    const float n = std::copysign(noise.next(), t);
    noiseState = (1.0f - k) * (noiseState - n) + n;
    f = lvB * noiseState * e.noiseGain + t;
  } else if (q > 0.0f) {
    f = std::copysign(std::ceil(std::fabs(u / lvA * quantSteps)) * lvA * quantStepInv, t);
  } else {  // 0, and values below it
    f = std::copysign(lvA, t);
  }
  f = f * e.leakage1;
  heldLeak = f;
  return f;
}

// The soft limiter on the leakage signals c (B to A) and d (A to B) from
// their followed levels lc and ld.
void StringVoice::limitLeakage(float ld, float lc, float& c, float& d) {
  if (ld > kLimitThreshold) {
    if (lc > kLimitThreshold) {
      const float ed = (ld - kLimitThreshold) * 20.0f;
      const float ec = (lc - kLimitThreshold) * 20.0f;
      d = d / (1.0f + ed + ed * ed * 0.5f + ed * ed * ed * 0.16666667f);
      c = c / (1.0f + ec + ec * ec * 0.5f + ec * ec * ec * 0.16666667f);
    } else {
      d = d * twmath::expf((0.0f - (ld - kLimitThreshold)) * 20.0f);
    }
  } else if (lc > kLimitThreshold) {
    c = c * twmath::expf((0.0f - (lc - kLimitThreshold)) * 20.0f);
  }
}

// Audio thread: everything of a sample up to the body filter's input. The
// body runs between head and tail (alone in renderSample, side by side with
// the other voices' bodies in the engine); nothing in the tail reads what
// another voice's head writes, so either way the result is the same.
bool StringVoice::renderHead(float inA, float inB) {
  beginSample();
  const int32_t st = state;
  bodyPending = false;
  if (st == VoiceFree) return false;
  return renderHeadSounding(st, inA, inB);
}

// Audio thread: a due queued note starts now and renders its first sample
// (returns true); a waiting one chokes whatever the voice still plays.
bool StringVoice::beginSample() {
  releaseAfterStart = false;
  if (queuedCountdown == 0) {
    completeChoke();
    note = queuedNote;
    detune = queuedDetune;
    velocity = queuedVelocity;
    queuedNote = queuedDetune = queuedVelocity = 0;
    queuedCountdown = -1;
    startNote(note, static_cast<float>(velocity) * kVelocityScale, heldParam(*engine, kBrightness));
    // A key let go while its note still waited: the note sounds its first
    // sample, then goes into its release instead of hanging on.
    releaseAfterStart = queuedReleased;
    queuedReleased = false;
    return true;
  }
  if (queuedCountdown > 0) {
    // Until the choke's length before the start the old sound plays on.
    if (queuedCountdown <= kChokeSamples) state = VoiceChoking;
    queuedCountdown -= 1;
  }
  if (state == VoiceChoking) chokeRun += 1;
  return false;
}

// Audio thread, at a note start: a choke that began less than kChokeSamples
// before it (the note came that close to the start of its block) is
// completed in the strings. A voice below 1e-5, the level at which a
// choking voice counts as silent, has nothing left to choke.
void StringVoice::completeChoke() {
  const int32_t ran = chokeRun;
  chokeRun = 0;
  if (ran >= kChokeSamples || !(static_cast<double>(mixLevel) >= 1e-5)) return;
  choke::completeChoke(lineA, kChokeSamples, kChokeSamples - ran);
  choke::completeChoke(lineB, kChokeSamples, kChokeSamples - ran);
  if (queuedOnFree) {
    // A free voice renders only while it chokes: its LFOs and its
    // alternating offset get the samples of the choke that did not run.
    const bool bodyOn = engine->body1On || engine->body2On;
    for (int32_t k = ran; k < kChokeSamples; ++k) {
      lfoA.tick();
      lfoB.tick();
      if (bodyOn) lfoWarp.tick();
      antiDenormal = -antiDenormal;
    }
  }
}

bool StringVoice::renderHeadSounding(int32_t st, float inA, float inB) {
  const SynthEngine& e = *engine;
  const float ad = antiDenormal;

  // String signals with the instrument's input, then saturation
  // y = x + k (x - x^3) and the loop low-passes.
  const float a = lineA.lastOutput() + inA;
  const float b = lineB.lastOutput() + inB;
  const float sat1 = e.saturation1, sat2 = e.saturation2;
  const float a1 = sat1 * a - (sat1 * a) * (a * a) + a;
  const float b1 = sat2 * b - (sat2 * b) * (b * b) + b;
  loopStateA = (loopStateA - a1) * e.loopPole1 + a1;
  const float t = loopStateA;
  loopStateB = (loopStateB - b1) * e.loopPole2 + b1;
  const float u = loopStateB;

  levelA = followerA.tick(t);
  levelB = followerB.tick(u);
  mixLevel = levelA + (levelB - levelA) * e.mixB;

  // A-to-B leakage: a smoothed copy of string A, or its quantized or
  // noise-modulated form, recomputed every 4th sample in normal quality.
  const float k = heldParam(e, kLeakageCutoff);
  const bool hq = e.highQuality;
  float d;
  if (e.quantizeOn && static_cast<double>(levelB) > 1e-13) {
    const float f = quantizedLeakSource(t, u, levelA, levelB, k, hq);
    leakState = (1.0f - k) * (leakState - f) + f + ad;
    d = leakState;
  } else {
    leakState = (1.0f - k) * (leakState - t) + t + ad;
    d = leakState * e.leakage1;
  }

  // B-to-A leakage, then the soft limiter on both leakage signals.
  float c = u * e.leakage2;
  const float ld = leakFollowerAB.tick(d);
  const float lc = leakFollowerBA.tick(c);
  limitLeakage(ld, lc, c, d);

  // A queued note chokes the old sound quickly.
  if (st == VoiceChoking) {
    gainA = gainA * 0.98f;
    gainB = gainB * 0.98f;
    if (static_cast<double>(mixLevel) < 1e-5) {
      state = VoiceFree;  // the rest of this sample is still rendered
    }
  }

  const float topology = heldParam(e, kFilterTopology);
  const bool bodyOn = e.body1On || e.body2On;
  if (e.leakage1On || e.leakage2On) {
    dcStateBA = (dcStateBA - c) * 0.97f + c;
    dcStateAB = (dcStateAB - d) * 0.97f + d;
    c = c - dcStateBA;
    d = d - dcStateAB;
  }
  sign = heldParam(e, kPolarity2) > 0.5f ? 1.0f : -1.0f;
  blend = a1 + (b1 - a1) * e.mixB;
  loopA = t;
  loopB = u;
  leakBA = c;
  leakAB = d;
  highQualityNow = hq;
  if (topology >= 0.6666667f) {
    bodyPlace = kBodyOnOutput;
  } else {
    bodyPlace = topology > 0.33333334f ? kBodyInLeakBA : kBodyInLeakAB;
  }
  if (bodyOn) {
    tickBodyControls();
    const float x = bodyPlace == kBodyOnOutput ? blend : (bodyPlace == kBodyInLeakBA ? c : d);
    bodyIn = x + ad;
    bodyPending = true;
  }
  return true;
}

// Audio thread: the body's warp and blend of this sample. The warp is the
// smoothed kWarp plus the warp LFO, kept inside the range where the warped
// filter is defined; the blend follows the filter envelope.
void StringVoice::tickBodyControls() {
  const SynthEngine& e = *engine;
  const float w0 = 0.5f * heldParam(e, kLFOWarpAmp) * lfoWarp.tick() + e.warpSmoothed;
  bodyWarp = w0 < 0.0001f ? 0.0001f : (w0 > 0.999f ? 0.999f : w0);
  bodyMix = filterEnv.tick();
}

// Audio thread: the rest of the sample from the body filter's output y
// (ignored when no body was pending): the line inputs, the amplitude
// envelope, the delay modulation and the end rules.
float StringVoice::renderTail(double y) {
  const float ad = antiDenormal;
  const float t = loopA, u = loopB;
  float c = leakBA, d = leakAB;
  float out;
  if (bodyPlace == kBodyOnOutput) {
    // Body on the voice output.
    lineA.tick(gainA * t + c + ad);
    lineB.tick(sign * gainB * u + d + ad);
    out = (bodyPending ? static_cast<float>(y) : blend) * velocityGain;
  } else {
    // Body in a leakage path: B to A above 1/3, A to B below.
    if (bodyPending) {
      if (bodyPlace == kBodyInLeakBA) {
        c = static_cast<float>(y);
      } else {
        d = static_cast<float>(y);
      }
    }
    c = c < -0.5f ? -0.5f : (c > 0.5f ? 0.5f : c);
    d = d < -0.5f ? -0.5f : (d > 0.5f ? 0.5f : d);
    lineA.tick(gainA * t - c + ad);
    lineB.tick(sign * gainB * u + ad + d);
    out = blend * velocityGain;
  }
  antiDenormal = -ad;
  return finishSample(t, u, out);
}

// Audio thread: the end of a sample after the string lines took their
// inputs: the amplitude envelope on the output `out`, the delay modulation,
// the end rules and the output guard (on the loop outputs t, u too).
float StringVoice::finishSample(float t, float u, float out) {
  const SynthEngine& e = *engine;
  const float g = ampEnv.tick();
  if (ampEnv.getState() == AdsrEnvelope::kIdle) state = VoiceFree;
  // The count wraps (as unsigned) instead of overflowing on a note held for
  // days; 2^32 is a multiple of 8, so the update cadence stays the same.
  sampleCount = static_cast<int32_t>(static_cast<uint32_t>(sampleCount) + 1u);

  // Delay modulation by the LFOs and the pitch bend, every 8th sample in
  // normal quality; the LFOs advance every sample either way.
  if (highQualityNow || (sampleCount % 8) == 0) {
    const float bend = e.bendFactor;
    if (baseDelayA > 0.0f) {
      lineA.setDelay(
          StringLine::held((1.0f + lfoA.tick() * heldParam(e, kLFO1Amp)) * (baseDelayA * bend)));
    }
    if (baseDelayB > 0.0f) {
      lineB.setDelay(
          StringLine::held((1.0f + lfoB.tick() * heldParam(e, kLFO2Amp)) * (baseDelayB * bend)));
    }
  } else {
    lfoA.tick();
    lfoB.tick();
  }

  if (static_cast<double>(mixLevel) < 1e-6 && static_cast<uint32_t>(sampleCount) > 44100u) {
    state = VoiceFree;
  }
  if (releaseAfterStart) releaseNote();
  return guarded(t, u, out * g);
}

// Audio thread: the guard found a runaway. Like stop(true), but a note
// waiting in the queue still starts at its frame, and the held leakage value
// is forgotten too; the engine counts the trip.
void StringVoice::guardTrip() {
  state = VoiceFree;
  lineA.clear();
  lineB.clear();
  body.reset();
  followerA.reset();
  followerB.reset();
  leakFollowerAB.reset();
  leakFollowerBA.reset();
  loopStateA = loopStateB = dcStateBA = dcStateAB = 0.0f;
  leakState = noiseState = heldLeak = mixLevel = levelA = levelB = 0.0f;
  engine->voiceGuardTrips = engine->voiceGuardTrips + 1u;
}
