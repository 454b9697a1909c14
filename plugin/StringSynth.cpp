// SPDX-License-Identifier: GPL-3.0-or-later
#include "StringSynth.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {
constexpr const char* kEffectName = "Tanglewire";
constexpr const char* kVendorName = "tanglewire-audio.example";
constexpr const char* kProductName = "Tangle Wire Plucked String Synthesizer";
constexpr int32_t kVendorVersion = 1;

// Copies text into a host buffer of size bytes, always terminated.
void copyText(char* dst, const char* src, size_t size) {
  std::snprintf(dst, size, "%s", src);
}
}  // namespace

StringSynth::StringSynth(audioMasterCallback audioMaster)
    : AudioEffectX(audioMaster, kNumPrograms, kNumParams),
      programs(nullptr) {
  // Made once the members are: a member that cannot be made (out of memory)
  // throws before this body, and the bank must not be left behind then.
  programs = new (std::nothrow) SynthProgram[kNumPrograms];
  if (audioMaster) {
    setNumInputs(kNumInputs);
    setNumOutputs(kNumOutputs);
    canProcessReplacing(true);
    hasVu(false);
    hasClip(false);
    isSynth(true);
    setUniqueID(kUniqueId);
  }
  // Controller map: modulation wheel to the filter sustain, 105 to 107 to
  // the leakage cut-off, the body resonance and the warp.
  for (int32_t& target : ccToParam) target = -1;
  ccToParam[1] = kFilterSustain;
  ccToParam[105] = kLeakageCutoff;
  ccToParam[106] = kResonance;
  ccToParam[107] = kWarp;
  engine.sampleRate = getSampleRate();

  loadFactoryPresets();
  if (programs) setProgram(0);
  suspend();
}

StringSynth::~StringSynth() { delete[] programs; }

void StringSynth::process(float** inputs, float** outputs, int32_t sampleFrames) {
  render(inputs, outputs, sampleFrames, false);
}

void StringSynth::processReplacing(float** inputs, float** outputs, int32_t sampleFrames) {
  render(inputs, outputs, sampleFrames, true);
}

void StringSynth::setSampleRate(float newRate) {
  // A rate the voices cannot work with is not taken.
  if (!(newRate > 0.0f) || !std::isfinite(newRate)) return;
  AudioEffectX::setSampleRate(newRate);
  engine.sampleRate = newRate;
}

void StringSynth::setBlockSize(int32_t newSize) { AudioEffectX::setBlockSize(newSize); }

void StringSynth::suspend() { engine.stopAllVoices(true); }

void StringSynth::resume() { wantEvents(1); }

bool StringSynth::getOutputProperties(int32_t index, VstPinProperties* properties) {
  if (index < 0 || index >= kNumOutputs) return false;
  std::snprintf(properties->label, sizeof properties->label, "Tanglewire %1d", int(index + 1));
  properties->flags = kVstPinIsActive | kVstPinIsStereo;
  return true;
}

bool StringSynth::getEffectName(char* name) {
  copyText(name, kEffectName, kVstMaxEffectNameLen);
  return true;
}

bool StringSynth::getVendorString(char* text) {
  copyText(text, kVendorName, kVstMaxVendorStrLen);
  return true;
}

bool StringSynth::getProductString(char* text) {
  copyText(text, kProductName, kVstMaxProductStrLen);
  return true;
}

int32_t StringSynth::getVendorVersion() { return kVendorVersion; }

int32_t StringSynth::canDo(const char* text) {
  if (text && (std::strcmp(text, "receiveVstEvents") == 0 ||
               std::strcmp(text, "receiveVstMidiEvent") == 0))
    return 1;
  return -1;
}

void StringSynth::render(float** inputs, float** outputs, int32_t frames, bool replacing) {
  serviceAudio();
  if (!outputs || !outputs[0] || !outputs[1]) return;
  engine.render(inputs, outputs, frames, replacing);
  // The last check: nothing that is not finite or beyond the bound leaves
  // the call (when adding, the sum with what the host passed in); a
  // subnormal sample (a tiny volume or gain), slow to work with on many
  // machines, leaves as a zero of its sign. Every other sample is left as it
  // is.
  uint32_t trips = 0;
  for (int c = 0; c < kNumOutputs; ++c) {
    float* out = outputs[c];
    for (int32_t j = 0; j < frames; ++j) {
      if (!(std::fabs(out[j]) <= kOutputBound)) {
        out[j] = 0.0f;
        ++trips;
      } else if (std::fpclassify(out[j]) == FP_SUBNORMAL) {
        out[j] = std::copysign(0.0f, out[j]);
      }
    }
  }
  if (trips) outputTrips = outputTrips + trips;
}

void StringSynth::applyQuality() { engine.applyQuality(); }

void StringSynth::updateLfoFrequency(int32_t index) { engine.updateLfoFrequency(index); }

void StringSynth::noteOff(int32_t stamp, int32_t velocity, int32_t note) {
  engine.noteOff(stamp, velocity, note);
}

void StringSynth::noteOn(int32_t stamp, int32_t velocity, int32_t note, int32_t detune,
                         int32_t delta) {
  engine.noteOn(stamp, velocity, note, detune, delta);
}

double* StringSynth::getBodyTable(bool second) { return engine.getBodyTable(second); }
