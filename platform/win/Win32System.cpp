// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 calls of the Windows services (see Win32System.h).
#include "Win32System.h"

#include <windows.h>

#include <atomic>

namespace twwin::sys {

unsigned moduleFileName(const void* address, char* out, unsigned size) {
  HMODULE module = nullptr;
  if (address != nullptr &&
      !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCSTR>(address), &module))
    return 0;
  return GetModuleFileNameA(module, out, size);
}

unsigned fullPathName(const char* name, unsigned size, char* out, char** filePart) {
  return GetFullPathNameA(name, size, out, filePart);
}

int messageBox(const char* text, const char* caption, unsigned type) {
  return MessageBoxA(nullptr, text, caption, type);
}

void outputDebugString(const char* text) { OutputDebugStringA(text); }

namespace {

// Set by the host's thread, read by the hooks of every watched thread.
std::atomic<BoxHandler> boxHandler{nullptr};
std::atomic<DebugHandler> debugHandler{nullptr};
thread_local HHOOK threadHook = nullptr;

std::string windowText(HWND w) {
  int n = GetWindowTextLengthA(w);
  std::string s(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
  int got = GetWindowTextA(w, s.data(), n + 1);
  s.resize(static_cast<size_t>(got > 0 ? got : 0));
  return s;
}

// A message box is a dialog of the system (instance user32, or none under
// wine) with a static text control 0xFFFF; its icon control shows one of
// the shared system icons.
bool isMessageBox(HWND w) {
  char cls[16] = {};
  GetClassNameA(w, cls, sizeof cls);
  if (lstrcmpA(cls, "#32770") != 0) return false;
  auto instance = reinterpret_cast<HMODULE>(GetWindowLongPtrA(w, GWLP_HINSTANCE));
  return (instance == nullptr || instance == GetModuleHandleA("user32.dll")) &&
         GetDlgItem(w, 0xFFFF) != nullptr;
}

struct IconSearch {
  unsigned type = 0;
};

BOOL CALLBACK findIcon(HWND child, LPARAM param) {
  auto* search = reinterpret_cast<IconSearch*>(param);
  auto icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
  if (icon == nullptr) return TRUE;
  struct { LPCSTR id; unsigned type; } const icons[] = {
      {IDI_HAND, MB_ICONERROR}, {IDI_QUESTION, MB_ICONQUESTION},
      {IDI_EXCLAMATION, MB_ICONWARNING}, {IDI_ASTERISK, MB_ICONINFORMATION}};
  for (const auto& i : icons)
    if (icon == LoadIconA(nullptr, i.id)) search->type = i.type;
  return search->type == 0;
}

BoxSeen readBox(HWND w) {
  BoxSeen box;
  box.caption = windowText(w);
  box.text = windowText(GetDlgItem(w, 0xFFFF));
  if (GetDlgItem(w, IDYES) != nullptr && GetDlgItem(w, IDNO) != nullptr) {
    box.type = MB_YESNO;
  } else if (GetDlgItem(w, IDCANCEL) != nullptr) {
    box.type = MB_OKCANCEL;
  }
  IconSearch search;
  EnumChildWindows(w, findIcon, reinterpret_cast<LPARAM>(&search));
  box.type |= search.type;
  // A system-modal box stays on top of every window.
  if (GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST) box.type |= MB_SYSTEMMODAL;
  return box;
}

// Runs after each window procedure call of the thread: once a message box
// has initialised its controls, it is read and answered.
LRESULT CALLBACK afterWindowProc(int code, WPARAM wParam, LPARAM lParam) {
  auto* m = reinterpret_cast<CWPRETSTRUCT*>(lParam);
  BoxHandler handler = boxHandler.load();
  if (code == HC_ACTION && m->message == WM_INITDIALOG && handler != nullptr &&
      isMessageBox(m->hwnd)) {
    int answer = handler(readBox(m->hwnd));
    PostMessageA(m->hwnd, WM_COMMAND, static_cast<WPARAM>(answer), 0);
  }
  return CallNextHookEx(threadHook, code, wParam, lParam);
}

LONG CALLBACK onException(EXCEPTION_POINTERS* e) {
  EXCEPTION_RECORD* r = e->ExceptionRecord;
  DebugHandler handler = debugHandler.load();
  if (r->ExceptionCode == DBG_PRINTEXCEPTION_C && r->NumberParameters >= 2 && handler != nullptr)
    handler(reinterpret_cast<const char*>(r->ExceptionInformation[1]));
  // The system's own handling (a debugger, the debug buffer) goes on.
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void watchBoxes(BoxHandler handler) {
  boxHandler = handler;
  if (threadHook == nullptr)
    threadHook = SetWindowsHookExA(WH_CALLWNDPROCRET, afterWindowProc, nullptr,
                                   GetCurrentThreadId());
}

void watchDebugOutput(DebugHandler handler) {
  if (debugHandler.exchange(handler) == nullptr) AddVectoredExceptionHandler(1, onException);
}

}  // namespace twwin::sys
