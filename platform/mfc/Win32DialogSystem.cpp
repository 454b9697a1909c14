// SPDX-License-Identifier: GPL-3.0-or-later
// The Win32 calls of the real-dialog back end (see Win32DialogSystem.h).
#include "Win32DialogSystem.h"

#include <windows.h>

namespace twmfc::sys {

namespace {

// Runs modal dialogs from a module's templates and forwards their messages to a DialogEvents
// object. dialogBox passes the object's pointer as the init parameter, dialogProc stores it in the
// dialog's DWLP_USER slot at WM_INITDIALOG, and later messages fetch it from there until endDialog
// ends the loop. Only the pointer is kept, so the object must outlive the dialog.
constexpr UINT kRunning = WM_APP + 0x7A1;

INT_PTR CALLBACK dialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer; messages such as WM_SETFONT arrive earlier,
  // hence the null tests below.
  auto* events = reinterpret_cast<DialogEvents*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      events = reinterpret_cast<DialogEvents*>(lParam);
      // Stored before onInit, since a control changed there can send WM_COMMAND back into this
      // procedure at once.
      SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      bool focusFirst = events->onInit(dialog);
      // Posted rather than sent, so it is handled only when the message loop fetches it, after
      // initialisation has returned.
      PostMessageA(dialog, kRunning, 0, 0);
      return focusFirst ? TRUE : FALSE;
    }
    case WM_COMMAND:
      return events != nullptr && events->onCommand(LOWORD(wParam), HIWORD(wParam)) ? TRUE
                                                                                    : FALSE;
    case kRunning:
      if (events != nullptr) events->onRunning();
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

std::intptr_t dialogBox(const void* moduleAddress, int templateId, DialogEvents* events) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCSTR>(moduleAddress), &module))
    return -1;
  return DialogBoxParamA(module, MAKEINTRESOURCEA(templateId), nullptr, dialogProc,
                         reinterpret_cast<LPARAM>(events));
}

void endDialog(void* dialog, int result) { EndDialog(static_cast<HWND>(dialog), result); }

std::intptr_t sendMessage(void* window, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
  return SendMessageA(static_cast<HWND>(window), msg, wParam, lParam);
}

void* dialogItem(void* dialog, int id) { return GetDlgItem(static_cast<HWND>(dialog), id); }

void* firstChild(void* window) { return GetWindow(static_cast<HWND>(window), GW_CHILD); }

void* nextSibling(void* window) { return GetWindow(static_cast<HWND>(window), GW_HWNDNEXT); }

std::string windowText(void* window) {
  HWND w = static_cast<HWND>(window);
  int n = GetWindowTextLengthA(w);
  // One byte extra for the terminator: "abc" gives n = 3, a buffer of 4, and the final resize to 3
  // drops it.
  std::string s(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
  int got = GetWindowTextA(w, s.data(), n + 1);
  s.resize(static_cast<size_t>(got > 0 ? got : 0));
  return s;
}

unsigned long windowStyle(void* window) {
  return static_cast<unsigned long>(GetWindowLongA(static_cast<HWND>(window), GWL_STYLE));
}

void setFocus(void* window) { SetFocus(static_cast<HWND>(window)); }

bool ownThread(void* window) {
  return GetWindowThreadProcessId(static_cast<HWND>(window), nullptr) == GetCurrentThreadId();
}

}  // namespace twmfc::sys
