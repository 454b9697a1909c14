// SPDX-License-Identifier: GPL-3.0-or-later
// The eight factory programs written into records 0 to 7 of a fresh bank.
#pragma once

#include "SynthEngine.h"

constexpr int kNumFactoryPresets = 8;
// Parameters a factory program sets: every one but kQuality, which keeps
// the value of a fresh record.
constexpr int kFactoryPresetParams = kQuality;

extern const char* const kFactoryPresetNames[kNumFactoryPresets];
// One row per parameter, one column per factory program.
extern const float kFactoryPresetValues[kFactoryPresetParams][kNumFactoryPresets];
