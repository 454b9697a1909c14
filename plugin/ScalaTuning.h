// SPDX-License-Identifier: GPL-3.0-or-later
// Scala scale (.scl) and keyboard mapping (.kbm) texts to a note-frequency
// table. Text, not DSP: runs on the thread that loads a tuning, never on the
// audio thread (it allocates).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "TuningTable.h"

// The largest texts and scales taken: far beyond any published scale, small
// enough to travel inside a session.
constexpr size_t kMaxTuningTextBytes = 256 * 1024;
constexpr int kMaxScaleNotes = 2048;
constexpr int kMaxMapSize = 1024;

// Builds the table of a scale, mapped by kbm (empty: key 60 is degree 0 at
// 261.6256 Hz, the equal table's middle C, every key mapped in order). On
// refusal returns false with a one-line reason in error and leaves table
// and name untouched. name: the scale's description line (or fallback when
// that is empty), printable characters only, at most 63.
bool buildScalaTuning(std::string_view scl, std::string_view kbm, std::string_view fallbackName,
                      TuningTable& table, std::string& name, std::string& error);
