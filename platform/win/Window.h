// SPDX-License-Identifier: GPL-3.0-or-later
// Windows and dialog controls as the machine library sees them: something a
// message can be sent to, and a dialog that finds its controls by number. A
// dialog layer derives its windows from TwWindow.
#pragma once

#include "Windows.h"

class TwWindow {
public:
  virtual ~TwWindow() = default;
  // Answers one message; unknown messages give 0.
  virtual LRESULT handleMessage(UINT, WPARAM, LPARAM) { return 0; }
  // The control with this number inside a dialog, or null.
  virtual TwWindow* dialogItem(int) { return nullptr; }
};

// Text messages.
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_GETTEXT = 0x000D;          // wParam = buffer size
inline constexpr UINT WM_GETTEXTLENGTH = 0x000E;

// List-box messages. Item texts are copied; LB_GETTEXT's buffer must hold
// LB_GETTEXTLEN + 1 characters.
inline constexpr LRESULT LB_ERR = -1;
inline constexpr UINT LB_ADDSTRING = 0x0180;        // lParam text -> index
inline constexpr UINT LB_INSERTSTRING = 0x0181;     // wParam index (-1 = end)
inline constexpr UINT LB_DELETESTRING = 0x0182;
inline constexpr UINT LB_SELITEMRANGEEX = 0x0183;
inline constexpr UINT LB_RESETCONTENT = 0x0184;
inline constexpr UINT LB_SETSEL = 0x0185;
inline constexpr UINT LB_SETCURSEL = 0x0186;        // wParam index (-1 = none)
inline constexpr UINT LB_GETSEL = 0x0187;
inline constexpr UINT LB_GETCURSEL = 0x0188;        // -> index or LB_ERR
inline constexpr UINT LB_GETTEXT = 0x0189;          // wParam index, lParam buffer
inline constexpr UINT LB_GETTEXTLEN = 0x018A;
inline constexpr UINT LB_GETCOUNT = 0x018B;
inline constexpr UINT LB_SELECTSTRING = 0x018C;     // wParam start (-1), lParam prefix
inline constexpr UINT LB_FINDSTRING = 0x018F;       // prefix, case-insensitive
inline constexpr UINT LB_SETITEMDATA = 0x019A;
inline constexpr UINT LB_GETITEMDATA = 0x0199;
inline constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;  // whole text, case-insensitive

// Combo-box messages, same meanings as the list-box ones.
inline constexpr LRESULT CB_ERR = -1;
inline constexpr UINT CB_GETEDITSEL = 0x0140;
inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_DELETESTRING = 0x0144;
inline constexpr UINT CB_GETCOUNT = 0x0146;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_GETLBTEXT = 0x0148;
inline constexpr UINT CB_GETLBTEXTLEN = 0x0149;
inline constexpr UINT CB_INSERTSTRING = 0x014A;
inline constexpr UINT CB_RESETCONTENT = 0x014B;
inline constexpr UINT CB_FINDSTRING = 0x014C;
inline constexpr UINT CB_SELECTSTRING = 0x014D;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_GETITEMDATA = 0x0150;
inline constexpr UINT CB_SETITEMDATA = 0x0151;
inline constexpr UINT CB_FINDSTRINGEXACT = 0x0158;

inline LRESULT SendMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return hWnd != nullptr ? hWnd->handleMessage(msg, wParam, lParam) : 0;
}

inline HWND GetDlgItem(HWND hDlg, int nIDDlgItem) {
  return hDlg != nullptr ? hDlg->dialogItem(nIDDlgItem) : nullptr;
}

inline LRESULT SendDlgItemMessageA(HWND hDlg, int nIDDlgItem, UINT msg,
                                   WPARAM wParam, LPARAM lParam) {
  return SendMessageA(GetDlgItem(hDlg, nIDDlgItem), msg, wParam, lParam);
}
