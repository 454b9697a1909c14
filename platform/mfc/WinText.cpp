// SPDX-License-Identifier: GPL-3.0-or-later
#include "WinDefs.h"

// Implements the window text calls as WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH messages; the
// dialog item variants resolve the id with GetDlgItem first.
BOOL SetWindowText(HWND hWnd, LPCTSTR text) {
  return SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE
                                                                                    : FALSE;
}

int GetWindowText(HWND hWnd, LPTSTR buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  // Terminated up front, so the caller reads an empty string if the message writes nothing.
  buffer[0] = 0;
  return static_cast<int>(
      SendMessageA(hWnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hWnd) {
  return static_cast<int>(SendMessageA(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetDlgItemText(HWND hDlg, int id, LPCTSTR text) {
  return SetWindowText(GetDlgItem(hDlg, id), text);
}

UINT GetDlgItemText(HWND hDlg, int id, LPTSTR buffer, int size) {
  return static_cast<UINT>(GetWindowText(GetDlgItem(hDlg, id), buffer, size));
}
