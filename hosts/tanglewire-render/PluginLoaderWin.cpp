// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include <cstdio>

#include "PluginLoader.h"

namespace twr {
namespace {

// Loads a plug-in DLL through the Win32 ANSI calls and turns a failed load into a one-line cause.
// Opening first checks that the file exists, then loads it, and after a bad-image error reads the
// PE header to tell a wrong bitness from a damaged or foreign file. The default path is probed
// with the same existence test, for which a directory does not count.
bool fileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The machine field of a PE file's header: 0x14c for 32-bit x86, 0x8664
// for x64; 0 when the file is no PE image.
unsigned peMachine(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  unsigned char head[64];
  unsigned machine = 0;
  if (std::fread(head, 1, sizeof head, f) == sizeof head && head[0] == 'M' && head[1] == 'Z') {
    // Bytes 60 to 63 hold the PE header's offset, low byte first: 80 00 00 00 gives 128. There
    // "PE" and two zeros must stand, and the next two bytes are the machine, so 64 86 gives
    // 0x8664.
    const long at = long(head[60]) | long(head[61]) << 8 | long(head[62]) << 16 | long(head[63]) << 24;
    unsigned char pe[6];
    if (at > 0 && at < (1L << 24) && std::fseek(f, at, SEEK_SET) == 0 &&
        std::fread(pe, 1, sizeof pe, f) == sizeof pe && pe[0] == 'P' && pe[1] == 'E' && pe[2] == 0 &&
        pe[3] == 0)
      machine = unsigned(pe[4]) | unsigned(pe[5]) << 8;
  }
  std::fclose(f);
  return machine;
}

std::string systemText(DWORD code) {
  char text[512] = {0};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, text, sizeof text, nullptr);
  std::string s(text, n);
  // System messages end in a full stop and a line break, which would split the one-line cause.
  // Without any text only the number is returned, such as "error 126".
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
  // Taken before SetErrorMode, since a further system call may overwrite the thread's last error.
  const DWORD code = library ? 0 : GetLastError();
  SetErrorMode(oldMode);
  if (!library) {
    if (code == ERROR_BAD_EXE_FORMAT) {
#ifdef _WIN64
      const unsigned own = 0x8664, other = 0x14c;
      const char* otherText = "a 32-bit DLL, which only a 32-bit host loads (the 32-bit tanglewire-render.exe)";
#else
      const unsigned own = 0x14c, other = 0x8664;
      const char* otherText = "a 64-bit DLL, which only a 64-bit host loads (the 64-bit tanglewire-render.exe)";
#endif
      const unsigned machine = peMachine(path);
      if (machine == other) why = otherText;
      else if (machine == 0) why = "not a Windows DLL";
      else if (machine == own) why = "a damaged DLL (" + systemText(code) + ")";
      else why = "a DLL for another processor";
    } else if (code == ERROR_MOD_NOT_FOUND) {
      // The file itself was found above, so this code points to one of its dependencies.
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
  // A return equal to the buffer size means the path was truncated, so the bare file name is used.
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
