// SPDX-License-Identifier: GPL-3.0-or-later
// The order in which a program's values are applied: settings that others
// depend on come first. Every format's glue applies a set of values in it.
#pragma once

#include "SynthEngine.h"

extern const int kApplyOrder[kNumParams];
