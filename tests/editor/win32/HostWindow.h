// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows editor tests' stand-in for a host's window: a plain top-level
// window to parent the editor, the message pump, and the kit's child in it.
#pragma once

#include <windows.h>

#include "Win32Window.h"

namespace hostwindow {

inline HWND make(int width, int height) {
  static const wchar_t kHostClass[] = L"TwTestHostWindow";
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kHostClass;
    return RegisterClassExW(&wc) != 0;
  }();
  if (!registered) return nullptr;
  return CreateWindowExW(0, kHostClass, L"host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, width,
                         height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

inline void dispatchAll() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

inline HWND kitChild(HWND host) { return FindWindowExW(host, nullptr, kKitWindowClass, nullptr); }

}  // namespace hostwindow
