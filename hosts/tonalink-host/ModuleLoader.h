// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a machine library: dlopen on Linux, LoadLibrary on Windows.
// Thread: the script thread.
#pragma once

#include <string>

// The library, or null with the system's reason in error.
void* loadModule(const std::string& path, std::string& error);
void* moduleSymbol(void* module, const char* name);
void closeModule(void* module);
// Keeps an already loaded library mapped until the process ends.
void pinModule(const std::string& path);
