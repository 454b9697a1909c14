// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI Tuning Standard system-exclusive messages applied to a note-frequency
// table: the bulk tuning dump (with or without a bank) and the single-note
// tuning change (real-time, and the non-real-time form with a bank). Every
// message of the device, whatever its device ID, tuning program or bank,
// retunes the one table; real-time and non-real-time forms act alike, at
// each key's next note start.
//
// Audio thread: no allocation, no lock, reads nothing outside the message.
#pragma once

#include <cstddef>
#include <cstdint>

#include "TuningTable.h"

enum class MtsResult {
  kNotTuning,  // some other system-exclusive message (or a dump request): left alone
  kApplied,    // the table was changed
  kRefused,    // a tuning message that is cut short, malformed or fails its checksum
};

// message: the whole message from F0 to F7. The table changes only on
// kApplied; a bulk dump's name (16 characters, terminated) goes to name.
MtsResult applyMtsMessage(const uint8_t* message, size_t size, TuningTable& table, char (&name)[17]);
