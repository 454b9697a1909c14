// SPDX-License-Identifier: GPL-3.0-or-later
// Moves presets between preset files and a loaded plug-in: parameter forms
// through the program and parameter calls, chunk forms through
// effGetChunk / effSetChunk.
#pragma once

#include <string>

#include "PluginHost.h"
#include "PresetFile.h"

namespace twr {

PresetTarget presetTarget(const PluginHost& host);

// Loads into the current program; a chunk is applied by selecting the
// current program again.
bool applyProgramPreset(const PluginHost& host, const ProgramPreset& preset, std::string& error);
// Loads every program; then selects the bank's current program if it names one.
bool applyBankPreset(const PluginHost& host, const BankPreset& bank, std::string& error);

bool captureProgramPreset(const PluginHost& host, bool asChunk, ProgramPreset& out,
                          std::string& error);
// Reading the parameters of every program selects each in turn; the current
// program is selected again at the end.
bool captureBankPreset(const PluginHost& host, bool asChunk, BankPreset& out, std::string& error);

// File level: read, check against the plug-in, apply; nothing changes on failure.
bool loadProgramFile(const PluginHost& host, const std::string& path, std::string& error);
bool loadBankFile(const PluginHost& host, const std::string& path, std::string& error);
bool saveProgramFile(const PluginHost& host, const std::string& path, bool asChunk,
                     std::string& error);
bool saveBankFile(const PluginHost& host, const std::string& path, bool asChunk,
                  std::string& error);

}  // namespace twr
