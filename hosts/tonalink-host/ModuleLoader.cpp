// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModuleLoader.h"

#if defined(_WIN32)

#include <windows.h>

// Gives both platforms one set of functions around a plain void* handle, so callers need no system
// header. A handle from loadModule goes to moduleSymbol and at last to closeModule, while
// pinModule works from the path.
void* loadModule(const std::string& path, std::string& error) {
  HMODULE m = LoadLibraryA(path.c_str());
  if (m == nullptr) error = "error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(m);
}

void* moduleSymbol(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void closeModule(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }

void pinModule(const std::string& path) {
  HMODULE m = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, path.c_str(), &m);
}

#else

#include <dlfcn.h>

void* loadModule(const std::string& path, std::string& error) {
  void* m = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (m == nullptr) {
    const char* why = dlerror();
    error = why != nullptr ? why : "?";
  }
  return m;
}

void* moduleSymbol(void* module, const char* name) { return dlsym(module, name); }

void closeModule(void* module) { dlclose(module); }

void pinModule(const std::string& path) {
  // RTLD_NOLOAD yields a handle only if the library is already mapped. RTLD_NODELETE stays in
  // force after dlclose drops the extra reference.
  if (void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(lib);
}

#endif
