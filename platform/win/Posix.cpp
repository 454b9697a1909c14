// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows services on Linux.
#include "Windows.h"
#include "Records.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Answers the module-name, path, message-box and debugger calls with POSIX means. Module names
// come from /proc/self/exe or dladdr, and full paths are worked out on the text alone, with getcwd
// giving the base for relative names. Boxes and debug lines are recorded first; the recorder hands
// back the sink, which is then called with no lock held here. The only state kept in this file is
// the program folder, guarded by its mutex.
std::mutex programDirMutex;
std::string programDir;

// Copies text into a caller's buffer the way the module-name call does.
DWORD copyOut(const std::string& text, char* out, DWORD size) {
  if (out == nullptr || size == 0) return 0;
  // The terminating 0 counts towards size: with size 4, "abc" fits and returns 3, while "abcd" is
  // cut to "abc" and returns 4.
  if (text.size() + 1 > size) {
    std::memcpy(out, text.data(), size - 1);
    out[size - 1] = 0;
    return size;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

std::string executablePath() {
  char buf[PATH_MAX];
  // readlink adds no terminating 0, so one byte is held back for it.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  buf[n] = 0;
  return buf;
}

std::string baseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string hostProgramPath() {
  std::string dir;
  {
    std::lock_guard<std::mutex> lock(programDirMutex);
    dir = programDir;
  }
  if (dir.empty()) {
    const char* env = std::getenv("TW_PROGRAM_DIR");
    if (env != nullptr) dir = env;
  }
  std::string exe = executablePath();
  if (dir.empty()) return exe;
  if (dir.back() != '/') dir += '/';
  // Only the folder is replaced: with /opt/app set and the executable at /usr/bin/run, the result
  // is /opt/app/run. "host" stands in when the executable's path can't be read.
  std::string name = baseName(exe);
  return dir + (name.empty() ? std::string("host") : name);
}

// Lexical normalisation of an absolute path.
std::string normalise(const std::string& path) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    // A ".." at the root has nothing to remove and is dropped: /a/./b/../c gives /a/c, and /../a
    // gives /a.
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  if (out.empty()) out = "/";
  // Keep a trailing separator: the name then has no file part.
  if (path.size() > 1 && path.back() == '/' && out != "/") out += '/';
  return out;
}

}  // namespace

DWORD GetModuleFileNameA(HMODULE hModule, char* lpFilename, DWORD nSize) {
  // Out of memory fails the call, as on Windows; nothing is thrown at the caller.
  try {
    if (hModule == nullptr) {
      std::string path = hostProgramPath();
      return path.empty() ? 0 : copyOut(path, lpFilename, nSize);
    }
    Dl_info info{};
    if (dladdr(hModule, &info) == 0 || info.dli_fname == nullptr) return 0;
    std::string name = info.dli_fname;
    char resolved[PATH_MAX];
    // If the path can't be resolved, the name dladdr reported is used as it stands.
    if (realpath(name.c_str(), resolved) != nullptr) name = resolved;
    return copyOut(name, lpFilename, nSize);
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

DWORD GetFullPathNameA(const char* lpFileName, DWORD nBufferLength,
                       char* lpBuffer, char** lpFilePart) {
  // Out of memory fails the call (0).
  try {
    if (lpFileName == nullptr || lpFileName[0] == 0) return 0;
    std::string path = lpFileName;
    if (path[0] != '/') {
      char cwd[PATH_MAX];
      if (getcwd(cwd, sizeof cwd) == nullptr) return 0;
      path = std::string(cwd) + "/" + path;
    }
    std::string full = normalise(path);
    // The size needed counts the 0, the length written doesn't: /a/b returns 5 for a 4-byte
    // buffer, but 4 once it fits.
    if (lpBuffer == nullptr || full.size() + 1 > nBufferLength)
      return static_cast<DWORD>(full.size() + 1);
    std::memcpy(lpBuffer, full.c_str(), full.size() + 1);
    if (lpFilePart != nullptr) {
      // full starts with a slash, so rfind finds one.
      size_t slash = full.rfind('/');
      *lpFilePart = slash + 1 < full.size() ? lpBuffer + slash + 1 : nullptr;
    }
    return static_cast<DWORD>(full.size());
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int MessageBoxA(HWND hWnd, const char* lpText, const char* lpCaption, UINT uType) {
  // Out of memory: no box, and 0 as on Windows.
  try {
    TwMessageBoxRecord rec;
    rec.text = lpText != nullptr ? lpText : "";
    rec.caption = lpCaption != nullptr ? lpCaption : "Error";
    rec.type = uType;
    rec.hasOwner = hWnd != nullptr;
    void* context = nullptr;
    TwMessageBoxSink sink = twwin::recordBox(rec, &context);
    if (sink != nullptr) return sink(context, rec.text.c_str(), rec.caption.c_str(), uType);
    const char* icon = twIconName(uType);
    std::fprintf(stderr, "[message box] %s%s%s%s\n%s\n", rec.caption.c_str(),
                 *icon ? " (" : "", icon, *icon ? ")" : "", rec.text.c_str());
    // The low four bits hold the button set, so 0x34 (yes/no with a warning icon) still compares
    // equal to MB_YESNO.
    return (uType & 0xF) == MB_YESNO ? IDYES : IDOK;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

void OutputDebugStringA(const char* lpOutputString) {
  // Out of memory: the line is dropped.
  try {
    std::string line = lpOutputString != nullptr ? lpOutputString : "";
    void* context = nullptr;
    TwDebugSink sink = twwin::recordDebug(line, &context);
    if (sink != nullptr) sink(context, line.c_str());
  } catch (const std::bad_alloc&) {
    return;
  }
}

// Takes effect at the next query for a null module; the folder isn't checked for existence.
bool twSetHostProgramDir(const std::string& dir) {
  std::lock_guard<std::mutex> lock(programDirMutex);
  programDir = dir;
  return true;
}

// Nothing to hook: MessageBoxA fetches the current sink at each call, whichever thread makes it.
void twWatchMessageBoxes() {}

namespace twwin {
void boxSinkChanged(bool) {}
void debugSinkChanged(bool) {}
}  // namespace twwin
