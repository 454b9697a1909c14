// SPDX-License-Identifier: GPL-3.0-or-later
// Where a machine looks for its scale library, in order:
//  1. scales.txt beside the machine's own library (the folder a host's
//     machine path names; in a Windows installation that folder is
//     gear\generators\ below the host program);
//  2. on Linux, gear/generators/scales.txt below that folder (where the
//     install puts it beside Tonalink.so);
//  3. gear/generators/scales.txt below the host program's folder.
// A place that names the same file as an earlier one, or whose name does
// not fit, is left out. Fixed buffers: Init allocates nothing for it.
#pragma once

#include "Windows.h"

struct ScaleFilePlaces {
  static constexpr int kMax = 3;
  static constexpr int kChars = MAX_PATH + 32;
  char path[kMax][kChars] = {};
  int count = 0;
};

void findScaleFilePlaces(ScaleFilePlaces& places);
