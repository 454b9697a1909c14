// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows services on Windows: the system's own calls. The host side
// reads real message boxes through a hook on the watched threads and
// debugger output through a process-wide exception handler.
#include "Windows.h"

#include "Records.h"
#include "Win32System.h"

namespace {

int answerBox(const twwin::sys::BoxSeen& box) {
  TwMessageBoxRecord rec;
  rec.text = box.text;
  rec.caption = box.caption;
  rec.type = box.type;
  void* context = nullptr;
  TwMessageBoxSink sink = twwin::recordBox(rec, &context);
  if (sink != nullptr) return sink(context, rec.text.c_str(), rec.caption.c_str(), rec.type);
  return (box.type & 0xF) == MB_YESNO ? IDYES : IDOK;
}

void takeDebugLine(const char* text) {
  std::string line = text != nullptr ? text : "";
  void* context = nullptr;
  if (TwDebugSink sink = twwin::recordDebug(line, &context)) sink(context, line.c_str());
}

}  // namespace

DWORD GetModuleFileNameA(HMODULE hModule, char* lpFilename, DWORD nSize) {
  DWORD n = twwin::sys::moduleFileName(hModule, lpFilename, nSize);
  // Some systems leave a cut name unterminated; the caller gets a 0 always.
  if (n >= nSize && nSize > 0) {
    lpFilename[nSize - 1] = 0;
    n = nSize;
  }
  return n;
}

DWORD GetFullPathNameA(const char* lpFileName, DWORD nBufferLength, char* lpBuffer,
                       char** lpFilePart) {
  if (lpFileName == nullptr || lpFileName[0] == 0) return 0;
  return twwin::sys::fullPathName(lpFileName, nBufferLength, lpBuffer, lpFilePart);
}

int MessageBoxA(HWND, const char* lpText, const char* lpCaption, UINT uType) {
  return twwin::sys::messageBox(lpText, lpCaption, uType);
}

void OutputDebugStringA(const char* lpOutputString) {
  twwin::sys::outputDebugString(lpOutputString != nullptr ? lpOutputString : "");
}

bool twSetHostProgramDir(const std::string& dir) { return dir.empty(); }

void twWatchMessageBoxes() { twwin::sys::watchBoxes(answerBox); }

namespace twwin {

// Once installed, the hook and the handler stay: without a sink they keep
// recording and answer as a person at the default button would.
void boxSinkChanged(bool installed) {
  if (installed) twWatchMessageBoxes();
}

void debugSinkChanged(bool) { sys::watchDebugOutput(takeDebugLine); }

}  // namespace twwin
