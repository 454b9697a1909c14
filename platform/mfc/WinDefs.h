// SPDX-License-Identifier: GPL-3.0-or-later
// Window messages, notification codes, control styles and small types the
// dialog layer adds to the Windows services of platform/win.
#pragma once

#include "Window.h"    // platform/win: TwWindow, text and list/combo messages
#include "Windows.h"   // platform/win: HWND, HMODULE, message boxes, paths

#include <cstdint>

typedef int BOOL;
typedef std::uint16_t WORD;
typedef std::intptr_t INT_PTR;
typedef std::uintptr_t DWORD_PTR;
typedef const char* LPCTSTR;
typedef char* LPTSTR;
typedef HMODULE HINSTANCE;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

constexpr WORD LOWORD(DWORD_PTR v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(DWORD_PTR v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr WPARAM MAKEWPARAM(unsigned lo, unsigned hi) {
  return static_cast<WPARAM>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16));
}

// Id of controls that are never addressed (labels).
inline constexpr int IDC_STATIC = -1;

inline constexpr UINT WM_INITDIALOG = 0x0110;
inline constexpr UINT WM_COMMAND = 0x0111;

// Notification codes (high word of a WM_COMMAND wParam).
inline constexpr WORD BN_CLICKED = 0;
inline constexpr WORD LBN_SELCHANGE = 1;
inline constexpr WORD LBN_DBLCLK = 2;
inline constexpr WORD CBN_SELCHANGE = 1;
inline constexpr WORD EN_CHANGE = 0x0300;

// Messages beyond those of platform/win.
inline constexpr UINT LB_GETTOPINDEX = 0x018E;
inline constexpr UINT LB_SETTOPINDEX = 0x0197;
inline constexpr UINT CB_SHOWDROPDOWN = 0x014F;
inline constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr LRESULT LB_OKAY = 0;
inline constexpr LRESULT CB_OKAY = 0;

// Window styles.
inline constexpr DWORD WS_POPUP = 0x80000000u;
inline constexpr DWORD WS_CHILD = 0x40000000u;
inline constexpr DWORD WS_VISIBLE = 0x10000000u;
inline constexpr DWORD WS_DISABLED = 0x08000000u;
inline constexpr DWORD WS_CAPTION = 0x00C00000u;
inline constexpr DWORD WS_BORDER = 0x00800000u;
inline constexpr DWORD WS_DLGFRAME = 0x00400000u;
inline constexpr DWORD WS_VSCROLL = 0x00200000u;
inline constexpr DWORD WS_HSCROLL = 0x00100000u;
inline constexpr DWORD WS_SYSMENU = 0x00080000u;
inline constexpr DWORD WS_GROUP = 0x00020000u;
inline constexpr DWORD WS_TABSTOP = 0x00010000u;
inline constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200u;
inline constexpr DWORD WS_EX_STATICEDGE = 0x00020000u;

// Dialog styles.
inline constexpr DWORD DS_3DLOOK = 0x0004u;
inline constexpr DWORD DS_SETFONT = 0x0040u;
inline constexpr DWORD DS_MODALFRAME = 0x0080u;
inline constexpr DWORD DS_CENTER = 0x0800u;

// Control styles.
inline constexpr DWORD BS_PUSHBUTTON = 0x0000u;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x0001u;
inline constexpr DWORD SS_LEFT = 0x0000u;
inline constexpr DWORD SS_CENTER = 0x0001u;
inline constexpr DWORD SS_RIGHT = 0x0002u;
inline constexpr DWORD SS_CENTERIMAGE = 0x0200u;
inline constexpr DWORD SS_SUNKEN = 0x1000u;
inline constexpr DWORD ES_LEFT = 0x0000u;
inline constexpr DWORD ES_MULTILINE = 0x0004u;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040u;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080u;
inline constexpr DWORD ES_READONLY = 0x0800u;
inline constexpr DWORD LBS_NOTIFY = 0x0001u;
inline constexpr DWORD LBS_SORT = 0x0002u;
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100u;
inline constexpr DWORD CBS_SIMPLE = 0x0001u;
inline constexpr DWORD CBS_DROPDOWN = 0x0002u;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x0003u;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x0040u;
inline constexpr DWORD CBS_SORT = 0x0100u;

// Text calls on top of the messages (any window of the dialog layer).
BOOL SetWindowText(HWND hWnd, LPCTSTR text);
int GetWindowText(HWND hWnd, LPTSTR buffer, int size);
int GetWindowTextLength(HWND hWnd);
BOOL SetDlgItemText(HWND hDlg, int id, LPCTSTR text);
UINT GetDlgItemText(HWND hDlg, int id, LPTSTR buffer, int size);
