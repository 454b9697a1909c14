#include <windows.h>

#include <cstdio>

#include "PluginLoader.h"

namespace twr {
namespace {

bool fileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string systemText(DWORD code) {
  char text[512] = {0};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, text, sizeof text, nullptr);
  std::string s(text, n);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.'))
    s.pop_back();
  char number[32];
  std::snprintf(number, sizeof number, "error %lu", static_cast<unsigned long>(code));
  return s.empty() ? number : s + " (" + number + ")";
}

}  // namespace

void* openPluginLibrary(const std::string& path, std::string& why) {
  if (!fileExists(path)) {
    why = "no such file";
    return nullptr;
  }
  // No system dialog for a library that cannot be loaded: the error comes
  // back to us.
  const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE library = LoadLibraryA(path.c_str());
  const DWORD code = library ? 0 : GetLastError();
  SetErrorMode(oldMode);
  if (!library) {
    if (code == ERROR_BAD_EXE_FORMAT) {
#ifdef _WIN64
      why = "not a 64-bit Windows DLL (a 32-bit one needs the 32-bit tanglewire-render.exe)";
#else
      why = "not a 32-bit Windows DLL (a 64-bit one needs the 64-bit tanglewire-render.exe)";
#endif
    } else if (code == ERROR_MOD_NOT_FOUND) {
      why = "a DLL it needs is missing (" + systemText(code) + ")";
    } else {
      why = systemText(code);
    }
  }
  return reinterpret_cast<void*>(library);
}

void* findPluginEntry(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closePluginLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

// <build>\plugin\ next to <build>\hosts\tanglewire-render\.
std::string defaultPluginPath() {
  char self[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  if (n == 0 || n >= sizeof self) return "tanglewire-vs.dll";
  std::string dir(self, n);
  dir = dir.substr(0, dir.find_last_of("\\/"));
  const std::string build = dir + "\\..\\..\\plugin\\tanglewire-vs.dll";
  if (fileExists(build)) return build;
  const std::string beside = dir + "\\tanglewire-vs.dll";
  if (fileExists(beside)) return beside;
  return build;
}

}  // namespace twr
