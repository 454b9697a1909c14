// SPDX-License-Identifier: GPL-3.0-or-later
// The render tool's work for an LV2 plug-in (--lv2 URI): presets in place
// of programs, control ports in place of parameters, the same render.
#pragma once

#include "MidiFile.h"
#include "Options.h"
#include "Renderer.h"

namespace twr {

// Returns the tool's exit code; the song (if any) is already read.
int runLv2(const Options& o, const MidiSong& song, const RenderPlan& plan);

}  // namespace twr
