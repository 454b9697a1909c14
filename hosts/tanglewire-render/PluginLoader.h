// SPDX-License-Identifier: GPL-3.0-or-later
// The platform's way of loading a plug-in library: dlopen on POSIX
// (PluginLoaderPosix.cpp), LoadLibrary on Windows (PluginLoaderWin.cpp).
// Main thread.
#pragma once

#include <string>

namespace twr {

// The library handle, or null with a one-line cause in `why` (the file is
// missing, is no library, or is built for the other bitness).
void* openPluginLibrary(const std::string& path, std::string& why);
// The address of an exported function, or null.
void* findPluginEntry(void* library, const char* name);
void closePluginLibrary(void* library);

// The build's plug-in next to the tool's build folder, else a library beside
// the tool, else (POSIX) an installed one.
std::string defaultPluginPath();

}  // namespace twr
