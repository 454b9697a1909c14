// SPDX-License-Identifier: GPL-3.0-or-later
// Test support: writes a parameter value and the engine settings derived
// from it, the way the plug-in's parameter path does, so the engine can be
// driven without the plug-in. Also a playable starting sound.
#pragma once

#include <cmath>

#include "SynthEngine.h"

inline void setParam(SynthEngine& e, int index, float v) {
  if (index == kBodyType1 || index == kBodyType2) v = (std::floor(12.0f * v) + 0.5f) / 12.0f;
  e.fCurrentParams[index] = v;
  switch (index) {
    case kCutoff1: e.loopPole1 = (1.0f - v) * 0.95f; break;
    case kCutoff2: e.loopPole2 = (1.0f - v) * 0.95f; break;
    case kSaturation1: e.saturation1 = v * v * v; break;
    case kSaturation2: e.saturation2 = v * v * v; break;
    case kLeakage1: e.leakage1 = v * v; e.leakage1On = v > 0.0f; break;
    case kLeakage2: e.leakage2 = v * v; e.leakage2On = v > 0.0f; break;
    case kQuantization:
      e.quantizeOn = v < 0.49 || v > 0.51;
      e.noiseGain = static_cast<float>(std::pow(2.0, static_cast<double>((1.0f - v) * -8.0f)));
      break;
    case kDetune2:
      e.detuneRatio2 = static_cast<float>(
          std::pow(static_cast<double>(1.0005777895f), static_cast<double>(1200.0f * v)));
      break;
    case kFilterOrder: e.bodyOrder = static_cast<int>(v * 29.0f + 1.0f); break;
    case kBodyType1: e.body1On = 12.0f * v > 1.0f; break;
    case kBodyType2: e.body2On = 12.0f * v > 1.0f; break;
    case kFilterSustain: e.setFilterSustain(v); break;
    case kMix: e.mixB = 1.0f - v; break;
    case kVolume: e.outputGain = v * v * v * v; break;
    case kPolyphony: e.voiceCount = static_cast<int>(std::floor(7.0f * v)) + 1; break;
    case kQuality: e.highQuality = v > 0.5f; e.applyQuality(); break;
    case kLFO1Freq:
    case kLFO2Freq:
    case kLFOWarpFreq: e.updateLfoFrequency(index); break;
    default: break;
  }
}

// A plucked sound close to the first factory program: both strings ring,
// light leakage with the noise modulation, a guitar-to-viola body in the
// A-to-B leakage path, eight voices at a moderate volume.
inline void applyTestSound(SynthEngine& e) {
  static const float kValues[kNumParams] = {
      0.335581f, 0.0f,  0.3f,    0.96f,   0.99f,  0.009155f, 0.09999f, 0.011719f,
      0.059207f, 0.98f, 3e-05f,  1.0f,    0.003f, 0.281f,    0.98f,    0.01144f,
      0.161f,    0.019196f, 0.01f, 0.0f,  1.0f / 29.0f * 9.0f, 0.91f, 0.8f, 0.001f,
      0.05f,     0.2f,  0.6f,    0.27f,   0.125f, 0.44f,     0.04f,    0.5f,
      0.5f,      0.5f,  0.0f,    0.5f,    1.0f,   0.0f};
  for (int i = 0; i < kNumParams; ++i) setParam(e, i, kValues[i]);
}
