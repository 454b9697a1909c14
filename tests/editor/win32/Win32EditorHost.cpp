// SPDX-License-Identifier: GPL-3.0-or-later
// A small Windows host for the window test (the counterpart of the X11
// one, speaking the same lines): it opens a top-level window at 0, 0, loads
// the plug-in DLL, opens the editor in that window and calls effEditIdle
// every 10 ms from its message loop. It prints what the plug-in tells it
// (automation, edit gestures) and takes commands on standard input, read by
// a second thread and handed to the window thread:
//   value N    prints the stored value of parameter N
//   check DIR  compares the editor window's pixels with the editor's
//              offscreen picture; prints MATCH or DIFF with a count
//   reopen     a handle that is no window is refused; the real one works
//   quit       closes the editor, the plug-in and the DLL, then says
//              whether the kit's window class went with the DLL
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "EditorPicture.h"
#include "../HostLines.h"
#include "PngWriter.h"
#include "Win32Window.h"
#include "vst2abi.h"

namespace {

constexpr UINT kCommand = WM_APP + 1;  // lParam: a new std::string

using hostlines::call;
using hostlines::hostCallback;

// Reads back a PNG of our own writer (8-bit RGB, stored deflate blocks).
bool readOwnPng(const std::string& path, std::vector<uint32_t>& pixels, long& w, long& h) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<unsigned char> b;
  unsigned char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) b.insert(b.end(), chunk, chunk + n);
  std::fclose(f);
  auto be32 = [&](size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
  };
  if (b.size() < 33 || std::memcmp(&b[12], "IHDR", 4) != 0) return false;
  w = long(be32(16));
  h = long(be32(20));
  std::vector<unsigned char> z;
  for (size_t at = 8; at + 12 <= b.size();) {
    const size_t len = be32(at);
    if (at + 12 + len > b.size()) return false;
    if (std::memcmp(&b[at + 4], "IDAT", 4) == 0) z.insert(z.end(), &b[at + 8], &b[at + 8] + len);
    at += 12 + len;
  }
  std::vector<unsigned char> raw;
  for (size_t at = 2; at + 5 <= z.size();) {
    const bool last = z[at] & 1;
    if (z[at] & 6) return false;  // only stored blocks
    const size_t len = size_t(z[at + 1]) | (size_t(z[at + 2]) << 8);
    at += 5;
    if (at + len > z.size()) return false;
    raw.insert(raw.end(), &z[at], &z[at] + len);
    at += len;
    if (last) break;
  }
  if (w <= 0 || h <= 0 || raw.size() != size_t(h) * size_t(w * 3 + 1)) return false;
  pixels.resize(size_t(w * h));
  for (long y = 0; y < h; ++y) {
    const unsigned char* row = &raw[size_t(y) * size_t(w * 3 + 1) + 1];
    for (long x = 0; x < w; ++x)
      pixels[size_t(y * w + x)] = (uint32_t(row[3 * x]) << 16) | (uint32_t(row[3 * x + 1]) << 8) | row[3 * x + 2];
  }
  return true;
}

// Compares the child window's pixels with the offscreen picture.
long compare(HWND child, const std::string& dir, AEffect* effect) {
  RECT r;
  GetClientRect(child, &r);
  const long w = r.right, h = r.bottom;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(child);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP shot = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, shot);
  BitBlt(memory, 0, 0, int(w), int(h), screen, 0, 0, SRCCOPY);
  GdiFlush();
  const std::string shotPath = dir + "/editor-window.png", picturePath = dir + "/editor-offscreen.png";
  std::vector<uint32_t> taken(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + w * h);
  writePngFile(shotPath.c_str(), taken.data(), w, h, w);
  SelectObject(memory, old);
  DeleteObject(shot);
  DeleteDC(memory);
  ReleaseDC(child, screen);
  long diff = -1;
  std::vector<uint32_t> picture;
  long pw = 0, ph = 0;
  if (call(effect, effVendorSpecific, kEditorPictureRequest, 0, const_cast<char*>(picturePath.c_str())) == 1 &&
      readOwnPng(picturePath, picture, pw, ph) && pw == w && ph == h) {
    diff = 0;
    for (size_t i = 0; i < picture.size(); ++i) diff += (picture[i] & 0xffffff) != (taken[i] & 0xffffff);
  }
  std::printf("screenshot %s\npicture %s\n", shotPath.c_str(), picturePath.c_str());
  return diff;
}

LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

int children(HWND parent) {
  int n = 0;
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++n;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: win32_editor_host PLUGIN.dll\n");
    return 2;
  }
  std::string path = argv[1];
  HMODULE lib = LoadLibraryA(path.c_str());
  if (!lib && !path.empty() && path[0] == '/') lib = LoadLibraryA(("Z:" + path).c_str());  // a build machine path under wine
  if (!lib) {
    std::fprintf(stderr, "LoadLibrary %s: error %lu\n", path.c_str(), GetLastError());
    return 1;
  }
  using Entry = AEffect* (*)(audioMasterCallback);
  auto entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(lib, "VSTPluginMain")));
  if (!entry) entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(lib, "main")));
  AEffect* effect = entry ? entry(hostCallback) : nullptr;
  if (!effect || !(effect->flags & effFlagsHasEditor)) {
    std::fprintf(stderr, "no plug-in editor\n");
    return 1;
  }
  call(effect, effOpen);
  ERect* rect = nullptr;
  call(effect, effEditGetRect, 0, 0, &rect);
  if (!rect) return 1;
  const int w = rect->right - rect->left, h = rect->bottom - rect->top;

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = hostProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TwWindowTestHost";
  RegisterClassExW(&wc);
  // A pop-up window: exactly at 0, 0, the editor's size, no frame.
  HWND parent = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"editor", WS_POPUP | WS_VISIBLE,
                                0, 0, w, h, nullptr, nullptr, wc.hInstance, nullptr);
  if (!parent || call(effect, effEditOpen, 0, 0, parent) != 1) {
    std::fprintf(stderr, "effEditOpen failed\n");
    return 1;
  }
  SetForegroundWindow(parent);
  const DWORD windowThread = GetCurrentThreadId();
  std::thread reader([windowThread] {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
      auto* line = new std::string(buffer);
      while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
      while (!PostThreadMessageW(windowThread, kCommand, 0, reinterpret_cast<LPARAM>(line))) Sleep(5);
      if (*line == "quit") return;
    }
    PostThreadMessageW(windowThread, kCommand, 0, reinterpret_cast<LPARAM>(new std::string("quit")));
  });
  auto pump = [&](int ms) {
    const DWORD end = GetTickCount() + DWORD(ms);
    do {
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == kCommand) {
          PostThreadMessageW(windowThread, kCommand, m.wParam, m.lParam);  // back for the loop below
          return false;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
      }
      call(effect, effEditIdle);
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    } while (GetTickCount() < end);
    return true;
  };
  pump(200);
  HWND child = FindWindowExW(parent, nullptr, kKitWindowClass, nullptr);
  std::printf("READY %d x %d child %p\n", w, h, static_cast<void*>(child));
  std::fflush(stdout);

  bool running = true;
  while (running) {
    MSG m;
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      call(effect, effEditIdle);
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      continue;
    }
    if (m.message != kCommand) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
      continue;
    }
    std::string* line = reinterpret_cast<std::string*>(m.lParam);
    if (line->rfind("value ", 0) == 0) {
      const int index = std::atoi(line->c_str() + 6);
      std::printf("VALUE %d %.6f\n", index, double(effect->getParameter(effect, index)));
    } else if (line->rfind("check ", 0) == 0) {
      pump(100);
      const long diff = compare(child, line->substr(6), effect);
      if (diff == 0)
        std::printf("MATCH\n");
      else
        std::printf("DIFF %ld\n", diff);
    } else if (*line == "reopen") {
      call(effect, effEditClose);
      const intptr_t bogus = call(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(0x7fffff0)));
      call(effect, effEditClose);
      const intptr_t real = call(effect, effEditOpen, 0, 0, parent);
      child = FindWindowExW(parent, nullptr, kKitWindowClass, nullptr);
      std::printf("REOPEN bogus %ld real %ld children %d\n", long(bogus), long(real), children(parent));
    } else if (*line == "quit") {
      running = false;
    }
    delete line;
    std::fflush(stdout);
  }
  reader.join();
  call(effect, effEditClose);
  call(effect, effClose);
  const bool childGone = !IsWindow(child);
  FreeLibrary(lib);
  WNDCLASSEXW probe{};
  probe.cbSize = sizeof probe;
  const bool classGone = !GetClassInfoExW(lib, kKitWindowClass, &probe);
  DestroyWindow(parent);
  std::printf("BYE child %s class %s\n", childGone ? "gone" : "left", classGone ? "gone" : "left");
  std::fflush(stdout);
  return childGone && classGone ? 0 : 3;
}
