// SPDX-License-Identifier: GPL-3.0-or-later
// The 38 host-visible parameters: name, unit label, how the value is shown,
// and the value a fresh program record receives.
#pragma once

#include <cstdint>

#include "SynthEngine.h"

enum class ParamDisplay : uint8_t {
  kPlain,        // "%0.4f" of v
  kTime,         // "%0.4f" of 16 v^2 (seconds)
  kFrequency,    // 200 v^2 in Hz, decimals by range
  kQuantize,     // "--nq--", "n Q" or "n N"
  kPolarity,     // "positive" / "negative"
  kSemitones,    // "%0.4f" of 12 v
  kTopology,     // "leakage" / "output"
  kTaps,         // whole number of body filter taps
  kBodyType,     // body type name
  kPercent,      // "%0.4f" of 100 v
  kMixRatio,     // "%0.2f" of v
  kDecibels,     // output gain in dB
  kVoices,       // voices in force
  kEmpty,        // no text
};

struct ParamInfo {
  const char* name;   // index 9 has two names, see kQuantizeNames
  const char* label;  // null: the host's label buffer is left as it is
  ParamDisplay display;
  float initDefault;
};

extern const ParamInfo kParamInfo[kNumParams];

// Names of kQuantization: below one half it quantizes, above it adds noise.
extern const char* const kQuantizeNames[2];

// Names of the twelve body types, indexed by the integer part of 12 v.
constexpr int kNumBodyTypes = 12;
extern const char* const kBodyTypeNames[kNumBodyTypes];
