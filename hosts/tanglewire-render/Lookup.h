// SPDX-License-Identifier: GPL-3.0-or-later
// Finds parameters and programs of a loaded plug-in by index or by name.
#pragma once

#include <string>
#include <vector>

#include "PluginHost.h"

namespace twr {

// Digits are an index; otherwise a name, matched exactly, then without case
// and surrounding blanks, then on letters and digits alone ("cutoffa" finds
// "Cutoff A").
bool findParameter(const PluginHost& host, const std::string& key, int& index, std::string& error);
// Digits are an index; otherwise a program name, exactly or without case.
bool findProgram(const PluginHost& host, const std::string& key, int& index, std::string& error);

// The same rules over any list of names (byLetters: the letters-and-digits
// step too); `what` names the kind in errors ("parameter", "preset").
bool findInNames(const std::vector<std::string>& names, const std::string& key, bool byLetters,
                 const std::string& what, int& index, std::string& error);

}  // namespace twr
