// SPDX-License-Identifier: GPL-3.0-or-later
#include "SynthEngine.h"

#include "BodyFilter.h"
#include "HeldSettings.h"
#include "StringVoice.h"
#include "TuningTable.h"
#include "VoiceLanes.h"

// Constructing thread. Initial settings, the note table and the eight voices
// (whose noise tables draw from this thread's random source).
SynthEngine::SynthEngine() {
  fCurrentParams[kRandomPan] = 0.0f;
  fCurrentParams[kVelocity2Volume] = 0.5f;
  fCurrentParams[kVelocity2Brightness] = 0.5f;
  fCurrentParams[kResonance] = 0.8f;
  fCurrentParams[kWarp] = 0.5f;
  warpSmoothed = fCurrentParams[kWarp];

  fillEqualTemperament(noteFrequency);  // TuningTable.h

  // A voice or the lane data that cannot be made (out of memory) throws out
  // of this constructor, so the destructor never runs: what was made goes
  // here.
  // Each half of the burst scratch: kLanes / 2 floats a sample of the
  // longest burst (2 x capacity) and eight more (BurstKernels.h).
  constexpr long kBurstStore = BurstLanes::kLanes / 2 * (2 * static_cast<long>(kLineCapacity) + 8);
  try {
    for (int i = 0; i < kNumVoices; ++i) voices[i] = new StringVoice(this, kLineCapacity);
    lanes = new VoiceLaneData();
    // Zeroed, so its pages are in memory before the audio thread writes it.
    burstScratch = new float[2 * kBurstStore]();
  } catch (...) {
    delete lanes;
    lanes = nullptr;
    for (StringVoice*& v : voices) {
      delete v;
      v = nullptr;
    }
    throw;
  }
  lanes->bursts.count = 0;
  lanes->bursts.scratch = burstScratch;
  lanes->bursts.second = burstScratch + kBurstStore;
  for (int i = 0; i < kNumVoices; ++i) {
    lanes->lastOutA[i] = &voices[i]->lineA.lastOut;
    lanes->lastOutB[i] = &voices[i]->lineB.lastOut;
  }
}

SynthEngine::~SynthEngine() {
  delete[] burstScratch;
  delete lanes;
  for (StringVoice*& v : voices) {
    delete v;
    v = nullptr;
  }
}

// Audio thread. Free voice first, then the quietest one below level 1, then
// the one with the softest waiting note, then the round-robin hint.
void SynthEngine::noteOn(int32_t, int32_t velocity, int32_t note, int32_t detune, int32_t delta) {
  const int32_t count = voiceCount;
  int32_t chosen = -1;
  for (int32_t i = 0; i < count; ++i) {
    if (voices[i]->voiceState() == VoiceFree && !voices[i]->hasQueuedNote()) {
      chosen = i;
      break;
    }
  }
  if (chosen < 0) {
    float best = 1.0f;
    for (int32_t i = 0; i < count; ++i) {
      if (voices[i]->hasQueuedNote()) continue;
      const float level = voices[i]->outputLevel();
      if (level < best) {
        best = level;
        chosen = i;
      }
    }
  }
  if (chosen < 0) {
    int32_t best = 127;
    for (int32_t i = 0; i < count; ++i) {
      // A voice with nothing queued counts as a waiting note of velocity 0.
      const int32_t queued = voices[i]->hasQueuedNote() ? voices[i]->queuedVelocity : 0;
      if (queued < best) {
        best = queued;
        chosen = i;
      }
    }
  }
  if (chosen < 0) {
    // The hint may date from a larger polyphony; keep it inside the voices
    // in use so the note is heard.
    chosen = nextVoice < count ? nextVoice : nextVoice % count;
  }
  // A negative delta (a host's fault) starts the note at once rather than
  // losing it.
  voices[chosen]->queueNote(note, detune, velocity, delta < 0 ? 0 : delta);
  nextVoice = (chosen + 1) % count;
}

// Audio thread. Releases every voice sounding the note, whatever the
// polyphony. A note of that key still waiting in a queue (its note-on came
// in the same block) is released as soon as it starts.
void SynthEngine::noteOff(int32_t, int32_t, int32_t note) {
  for (StringVoice* v : voices) {
    if (v->note == note) v->releaseNote();
    if (v->hasQueuedNote() && v->queuedNote == note) v->queuedReleased = true;
  }
}

// Audio thread (controller 126): every voice stops at once, without release
// and without clearing its strings.
void SynthEngine::freeAllVoices() {
  for (StringVoice* v : voices) v->state = VoiceFree;
}

// Suspend: every voice stopped, cleared when asked.
void SynthEngine::stopAllVoices(bool clear) {
  for (StringVoice* v : voices) v->stop(clear);
}

// Parameter thread: one LFO rate into every sounding voice. Free voices take
// the rates at their next note start.
void SynthEngine::updateLfoFrequency(int32_t index) {
  if (index != kLFO1Freq && index != kLFO2Freq && index != kLFOWarpFreq) return;
  const float p = heldParam(*this, index);
  const float hertz = 200.0f * (p * p);
  for (StringVoice* v : voices) {
    if (v->voiceState() == VoiceFree) continue;
    if (index == kLFO1Freq) {
      v->lfoA.setRate(hertz);
    } else if (index == kLFO2Freq) {
      v->lfoB.setRate(hertz);
    } else {
      v->lfoWarp.setRate(hertz);
    }
  }
}

// Parameter thread: body coefficient refresh every sample in high quality,
// every 8th otherwise, in every voice.
void SynthEngine::applyQuality() {
  const int interval = heldParam(*this, kQuality) > 0.5f ? 1 : 8;
  for (StringVoice* v : voices) v->body.setUpdateInterval(interval);
}

// Parameter thread: moves the filter envelope of every sounding voice to the
// new sustain level at once.
void SynthEngine::setFilterSustain(float value) {
  for (StringVoice* v : voices) {
    if (v->voiceState() != VoiceFree) v->filterEnv.setSustain(value);
  }
}

// Each voice renders in two halves around its body filter: first every
// voice's head, then all pending body filters side by side, then every
// voice's tail in voice order. The voices share nothing within a sample, so
// this gives the same bits as rendering them one after the other.
inline void SynthEngine::mixSample(float inL, float inR, float& outL, float& outR) {
  const int32_t count = voiceCount;
  const float g = 1.0f / static_cast<float>(count);
  bool sounding[kNumVoices];
  BodyFilter* bodies[kNumVoices];
  double bodyIn[kNumVoices], bodyWarp[kNumVoices], bodyMix[kNumVoices], bodyOut[kNumVoices];
  int bodyOf[kNumVoices];
  int pending = 0;
  // The bursts of the notes that start here are built after every head
  // (which reads no burst), side by side, before the tails tick the lines.
  deferBursts = true;
  for (int32_t i = 0; i < count; ++i) {
    StringVoice* v = voices[i];
    sounding[i] = v->renderHead(inL * g, inR * g);
    bodyOf[i] = -1;
    if (sounding[i] && v->bodyPending) {
      bodies[pending] = &v->body;
      bodyIn[pending] = v->bodyIn;
      bodyWarp[pending] = v->bodyWarp;
      bodyMix[pending] = v->bodyMix;
      bodyOf[i] = pending++;
    }
  }
  deferBursts = false;
  if (lanes->bursts.count) buildStartedBursts(supportedSimdPath(simdPath));
  if (pending == 1) {
    bodyOut[0] = bodies[0]->process(bodyIn[0], bodyWarp[0], bodyMix[0]);
  } else if (pending > 1) {
    BodyFilter::processBatch(bodies, bodyIn, bodyWarp, bodyMix, bodyOut, pending);
  }
  float l = 0.0f, r = 0.0f;
  for (int32_t i = 0; i < count; ++i) {
    StringVoice* v = voices[i];
    const float s = sounding[i] ? v->renderTail(bodyOf[i] >= 0 ? bodyOut[bodyOf[i]] : 0.0) : 0.0f;
    const float pan = v->pan;  // read after the render: a note start sets it
    l = l + pan * s;
    r = r + (1.0f - pan) * s;
  }
  outL = l;
  outR = r;
  // The clock wraps after 2^32 samples instead of overflowing.
  sampleClock = static_cast<int32_t>(static_cast<uint32_t>(sampleClock) + 1u);
}

// Audio thread: voices in use that sound or have a note queued.
int SynthEngine::voicesInPlay() const {
  const int32_t count = voiceCount;
  int n = 0;
  for (int32_t i = 0; i < count && i < kNumVoices; ++i)
    n += voices[i]->state != VoiceFree || voices[i]->hasQueuedNote();
  return n;
}

// Audio thread. Warp and pitch bend glide linearly across the block and land
// exactly on their targets at its end.
void SynthEngine::render(float** inputs, float** outputs, int32_t frames, bool replacing) {
  if (frames > 0) {
    const float n = static_cast<float>(frames);
    const float dW = (heldParam(*this, kWarp) - warpSmoothed) / n;
    const float dB = (bendTarget - bendFactor) / n;
    const float* inL = inputs ? inputs[0] : nullptr;
    const float* inR = inputs ? inputs[1] : nullptr;
    float* outL = outputs[0];
    float* outR = outputs[1];
    // The lanes pay off from two voices on: a block in which at most one
    // voice can sound (none other plays or has a note queued) takes the
    // scalar code, which gives the same bits.
    const SimdPath path = supportedSimdPath(simdPath);
    const bool inLanes = path != SimdPath::kScalar && voicesInPlay() > 1;
    if (inLanes) {
      loadLaneSettings();
      for (int i = 0; i < kNumVoices; ++i) loadLane(i);
      loadBodyRows();
    }
    warpStep = dW;
    for (int32_t j = 0; j < frames; ++j) {
      float l, r;
      nextInBlock = j + 1 < frames;
      if (inLanes)
        mixSampleLanes(inL ? inL[j] : 0.0f, inR ? inR[j] : 0.0f, l, r, path);
      else
        mixSample(inL ? inL[j] : 0.0f, inR ? inR[j] : 0.0f, l, r);
      const float gain = outputGain;
      if (replacing) {
        outL[j] = l * gain;
        outR[j] = r * gain;
      } else {
        outL[j] += l * gain;
        outR[j] += r * gain;
      }
      warpSmoothed += dW;
      bendFactor += dB;
    }
    if (inLanes) {
      for (int i = 0; i < kNumVoices; ++i) storeLane(i);
      storeBodyRows(0);
    }
  }
  warpSmoothed = heldParam(*this, kWarp);
  bendFactor = bendTarget;
}
