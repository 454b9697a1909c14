// SPDX-License-Identifier: GPL-3.0-or-later
// --sustain and --scl/--kbm: the synthesizer's musician settings, handed to
// it as a host restores a session: the bank chunk with the settings block.
#pragma once

#include <string>

#include "Options.h"
#include "PluginHost.h"

namespace twr {

// False with a one-line reason: the plug-in is not the synthesizer, a file
// cannot be read or its tuning is refused, or the chunk is not taken.
bool applyMusicianSettings(const PluginHost& host, const Options& options, std::string& error);

}  // namespace twr
