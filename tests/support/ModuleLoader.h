// SPDX-License-Identifier: GPL-3.0-or-later
// Loads a plug-in module the way a host of the platform does: dlopen/dlsym
// on POSIX, LoadLibrary/GetProcAddress on Windows. Test thread.
#pragma once

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace twtest {

inline void* openModule(const char* path) {
#ifdef _WIN32
  return reinterpret_cast<void*>(LoadLibraryA(path));
#else
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
}

// Why the last openModule failed, for a test's message.
inline std::string moduleError() {
#ifdef _WIN32
  return "LoadLibrary error " + std::to_string(GetLastError());
#else
  const char* why = dlerror();
  return why ? why : "unknown";
#endif
}

inline void* moduleSymbol(void* module, const char* name) {
#ifdef _WIN32
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
#else
  return dlsym(module, name);
#endif
}

inline void closeModule(void* module) {
#ifdef _WIN32
  FreeLibrary(static_cast<HMODULE>(module));
#else
  dlclose(module);
#endif
}

// Whether the module at path is still mapped in this process.
inline bool moduleResident(const char* path) {
#ifdef _WIN32
  HMODULE h = nullptr;
  // Looks the module up without loading it or taking a reference.
  const std::string name = std::string(path).substr(std::string(path).find_last_of("/\\") + 1);
  h = GetModuleHandleA(name.c_str());
  return h != nullptr;
#else
  void* h = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (!h) return false;
  dlclose(h);
  return true;
#endif
}

}  // namespace twtest
