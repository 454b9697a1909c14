// SPDX-License-Identifier: GPL-3.0-or-later
// Parameter application and texts: the one place where normalized values
// become engine settings.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "FixedFormat.h"
#include "HeldSettings.h"
#include "Maths.h"
#include "ParameterTable.h"
#include "StringSynth.h"

namespace {
constexpr float kCentRatio = 1.0005777895f;  // one cent, single precision

// Whole-number part of x, saturated to the int32 range (x is finite).
int32_t truncSaturated(float x) {
  // Converting a float outside the int32 range is undefined, so both ends are tested before the
  // cast. This bound is the largest float below 2^31.
  if (x >= 2147483520.0f) return std::numeric_limits<int32_t>::max();
  if (x <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return int32_t(x);
}

// Body filter taps for a kFilterOrder value, held to the filter's 1..30.
int32_t bodyTaps(float v) {
  // 0 gives 1 tap, 0.5 gives 15.5 and so 15, 1 gives 30. The display passes the stored value,
  // which may lie outside 0..1, so the limits are needed here too.
  const float taps = v * 29.0f + 1.0f;
  if (!(taps >= 1.0f)) return 1;
  if (taps >= 30.0f) return 30;
  return int32_t(taps);
}

// Voices in force for a kPolyphony value, held to the 1..8 voice slots.
int32_t voicesFor(float v) {
  // 0.5 gives floor(3.5) + 1 = 4 voices; the eighth voice is reached only from v = 1 up.
  const float n = std::floor(7.0f * v) + 1.0f;
  if (!(n >= 1.0f)) return 1;
  if (n >= float(kNumVoices)) return kNumVoices;
  return int32_t(n);
}

// Body types sit on a grid of twelve steps: the middle of the step.
float quantizeBodyType(float v) { return (std::floor(12.0f * v) + 0.5f) / 12.0f; }

// Float texts through vst2::formatFixed, which takes no lock on any platform.
void formatF4(char* text, float x) { vst2::formatFixed(text, kParamTextSize, x, 4, 0); }

// Fewer decimals as the frequency grows: v = 0.5 gives 50 Hz, shown as "50.00 Hz". The strncat
// bound is the room left less the terminator, so the unit is cut short if the number fills the
// buffer.
void formatFrequency(char* text, float v) {
  const float f = 200.0f * (v * v);
  const int decimals = f > 100.0f ? 1 : f > 10.0f ? 2 : f > 0.01f ? 3 : 4;
  vst2::formatFixed(text, kParamTextSize, f, decimals, 0);
  std::strncat(text, " Hz", kParamTextSize - 1 - std::strlen(text));
}

// The neutral band around one half must be tested first, or its values would fall into one of the
// other two texts. Counts rise from 1 at either end towards the middle: 0.25 gives 64.75, "64 Q",
// and 0.98 gives about 6.1, "6 N".
void formatQuantize(char* text, float v) {
  if (0.49f < v && v < 0.51f)
    std::snprintf(text, kParamTextSize, "--nq--");
  else if (v < 0.5f)
    std::snprintf(text, kParamTextSize, "%d Q", int(truncSaturated(255.0f * v + 1.0f)));
  else
    std::snprintf(text, kParamTextSize, "%d N", int(truncSaturated(255.0f * (1.0f - v) + 1.0f)));
}

const char* bodyTypeName(float v) {
  // Negative stored values are mirrored to a usable index, and the upper limit is tested on the
  // float so that a huge value is never cast to int.
  const float k = std::fabs(12.0f * v);
  return kBodyTypeNames[k >= float(kNumBodyTypes - 1) ? kNumBodyTypes - 1 : int(k)];
}

void copyText(char* dst, const char* src) { std::snprintf(dst, kParamTextSize, "%s", src); }
}  // namespace

bool StringSynth::acceptsParameter(int32_t index, float value) {
  // The unsigned cast turns a negative index into a very large one, so one comparison covers both
  // ends.
  if (uint32_t(index) >= uint32_t(kNumParams)) return false;
  // A value that is not a number has no meaning for any setting; neither has
  // a body type so large that its grid step overflows.
  if (!std::isfinite(value)) return false;
  if (index == kBodyType1 || index == kBodyType2) return std::isfinite(quantizeBodyType(value));
  return true;
}

// Writes the value to the current program and to the engine's copy, then derives the engine
// setting from a held version of it. setProgram also comes through here for each parameter it
// applies. An index without a case needs no derived setting here.
void StringSynth::setParameter(int32_t index, float value) {
  if (!acceptsParameter(index, value)) return;
  float v = value;
  // Snapped before storing, so getParameter and the program record return the middle of the step.
  // Snapping again changes nothing but rounding, as the middle lies well inside its step.
  if (index == kBodyType1 || index == kBodyType2) v = quantizeBodyType(v);
  if (programs) programs[currentProgram()].setParam(index, v);
  engine.fCurrentParams[index] = v;
  // Stored as given; what feeds the sound is held (HeldSettings.h), which
  // leaves every value inside 0..1 as it is.
  v = holdParam(index, v);

  switch (index) {
    case kCutoff1:
      // Maps 0..1 to a coefficient from 0.95 down to 0, so it stays below one; 0.96 gives 0.038.
      engine.loopPole1 = (1.0f - v) * 0.95f;
      break;
    case kSaturation1:
      engine.saturation1 = v * v * v;
      break;
    case kLFO1Freq:
      // Only the index is passed on, not v; the value was stored in engine.fCurrentParams above,
      // before the switch.
      updateLfoFrequency(kLFO1Freq);
      break;
    case kLeakage1:
      engine.leakage1 = v * v;
      engine.leakage1On = v > 0.0f;
      break;
    case kQuantization:
      engine.quantizeOn = double(v) < 0.49 || double(v) > 0.51;
      // Eight octaves of gain: 1 at v = 1, 2^-4 = 0.0625 at 0.5 and 1/256 at 0.
      engine.noiseGain = float(twmath::pow(2.0, double((1.0f - v) * -8.0f)));
      break;
    case kDetune2:
      // v counts in octaves of 1200 cents: 1 gives a ratio of about 2, and the default 0.003 gives
      // 3.6 cents.
      engine.detuneRatio2 = float(twmath::pow(double(kCentRatio), double(1200.0f * v)));
      break;
    case kCutoff2:
      engine.loopPole2 = (1.0f - v) * 0.95f;
      break;
    case kSaturation2:
      engine.saturation2 = v * v * v;
      break;
    case kLFO2Freq:
      updateLfoFrequency(kLFO2Freq);
      break;
    case kLeakage2:
      engine.leakage2 = v * v;
      engine.leakage2On = v > 0.0f;
      break;
    case kFilterOrder:
      engine.bodyOrder = bodyTaps(v);
      break;
    case kLFOWarpFreq:
      updateLfoFrequency(kLFOWarpFreq);
      break;
    case kBodyType1:
      // Snapped values sit at mid-step, so 12 v is 0.5 for "None", which turns the body off, and
      // 1.5 for the next type, which turns it on.
      engine.body1On = 12.0f * v > 1.0f;
      break;
    case kBodyType2:
      engine.body2On = 12.0f * v > 1.0f;
      break;
    case kFilterSustain:
      engine.setFilterSustain(v);
      break;
    case kMix:
      engine.mixB = 1.0f - v;
      break;
    case kVolume:
      // The fourth power gives fine control at low levels: 0.3 becomes 0.0081, about -41.8 dB.
      engine.outputGain = v * v * v * v;
      break;
    case kPolyphony:
      engine.voiceCount = voicesFor(v);
      break;
    case kQuality:
      // Set before the call, since applyQuality takes no argument.
      engine.highQuality = v > 0.5f;
      applyQuality();
      break;
    default:
      break;
  }
}

// Returns the value as stored, not the held one that feeds the sound; an index outside the set
// gives 0.
float StringSynth::getParameter(int32_t index) {
  if (uint32_t(index) >= uint32_t(kNumParams)) return 0.0f;
  return engine.fCurrentParams[index];
}

void StringSynth::getParameterName(int32_t index, char* text) {
  if (uint32_t(index) >= uint32_t(kNumParams)) return;
  if (index == kQuantization) {
    copyText(text, kQuantizeNames[engine.fCurrentParams[index] < 0.5f ? 0 : 1]);
    return;
  }
  copyText(text, kParamInfo[index].name);
}

void StringSynth::getParameterLabel(int32_t index, char* label) {
  // The bound is kQuality, not kNumParams, so that parameter's label buffer is left alone as well.
  if (uint32_t(index) >= uint32_t(kQuality)) return;
  if (kParamInfo[index].label) copyText(label, kParamInfo[index].label);
}

void StringSynth::getParameterDisplay(int32_t index, char* text) {
  // Cleared first, so an unknown index or the kEmpty kind yields an empty text instead of old
  // buffer contents.
  text[0] = 0;
  if (uint32_t(index) >= uint32_t(kNumParams)) return;
  const float v = engine.fCurrentParams[index];
  switch (kParamInfo[index].display) {
    case ParamDisplay::kPlain:
      formatF4(text, v);
      break;
    case ParamDisplay::kTime:
      formatF4(text, 16.0f * (v * v));
      break;
    case ParamDisplay::kFrequency:
      formatFrequency(text, v);
      break;
    case ParamDisplay::kQuantize:
      formatQuantize(text, v);
      break;
    case ParamDisplay::kPolarity:
      copyText(text, v > 0.5f ? "positive" : "negative");
      break;
    case ParamDisplay::kSemitones:
      formatF4(text, 12.0f * v);
      break;
    case ParamDisplay::kTopology:
      copyText(text, v < 0.5f ? "leakage" : "output");
      break;
    case ParamDisplay::kTaps:
      long2string(bodyTaps(v), text);
      break;
    case ParamDisplay::kBodyType:
      copyText(text, bodyTypeName(v));
      break;
    case ParamDisplay::kPercent:
      formatF4(text, 100.0f * v);
      break;
    case ParamDisplay::kMixRatio:
      vst2::formatFixed(text, kParamTextSize, v, 2, 0);
      break;
    case ParamDisplay::kDecibels:
      // Shown from the derived gain, not from v, so the text tells the level in force after
      // holding; the voice count below works the same way.
      dB2string(engine.outputGain, text);
      break;
    case ParamDisplay::kVoices:
      long2string(engine.voiceCount, text);
      break;
    case ParamDisplay::kEmpty:
      break;
  }
}
