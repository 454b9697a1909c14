// Finds parameters and programs of a loaded plug-in by index or by name.
#pragma once

#include <string>

#include "PluginHost.h"

namespace twr {

// Digits are an index; otherwise a name, matched exactly, then without case
// and surrounding blanks, then on letters and digits alone ("cutoffa" finds
// "Cutoff A").
bool findParameter(const PluginHost& host, const std::string& key, int& index, std::string& error);
// Digits are an index; otherwise a program name, exactly or without case.
bool findProgram(const PluginHost& host, const std::string& key, int& index, std::string& error);

}  // namespace twr
