// SPDX-License-Identifier: GPL-3.0-or-later
// A small X11 host for the window test: it opens a top-level window, loads
// the plug-in with dlopen, opens the editor as a child of that window and
// calls effEditIdle every 10 ms. It prints what the plug-in tells it
// (automation, edit gestures) and takes commands on standard input:
//   value N    prints the stored value of parameter N
//   check DIR  compares a screenshot of the editor window with the editor's
//              offscreen picture; prints MATCH or DIFF with a count
//   quit       closes the editor and the plug-in
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "EditorPicture.h"
#include "../HostLines.h"
#include "vst2abi.h"

namespace {

using hostlines::call;
using hostlines::hostCallback;

// Compares the child window's pixels with the offscreen picture.
long compare(Display* d, Window child, const std::string& dir, AEffect* effect) {
  XWindowAttributes a;
  XGetWindowAttributes(d, child, &a);
  XImage* shot = XGetImage(d, child, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (!shot) return -1;
  cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_RGB24, a.width, a.height);
  auto* sp = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(screen));
  const int sstride = cairo_image_surface_get_stride(screen) / 4;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) sp[y * sstride + x] = uint32_t(XGetPixel(shot, x, y)) & 0xffffff;
  XDestroyImage(shot);
  cairo_surface_mark_dirty(screen);
  const std::string shotPath = dir + "/editor-window.png", picturePath = dir + "/editor-offscreen.png";
  cairo_surface_write_to_png(screen, shotPath.c_str());
  long diff = -1;
  if (call(effect, effVendorSpecific, kEditorPictureRequest, 0,
           const_cast<char*>(picturePath.c_str())) == 1) {
    cairo_surface_t* pic = cairo_image_surface_create_from_png(picturePath.c_str());
    if (cairo_surface_status(pic) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_width(pic) == a.width &&
        cairo_image_surface_get_height(pic) == a.height) {
      auto* pp = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(pic));
      const int pstride = cairo_image_surface_get_stride(pic) / 4;
      diff = 0;
      for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
          diff += (pp[y * pstride + x] & 0xffffff) != sp[y * sstride + x];
    }
    cairo_surface_destroy(pic);
  }
  cairo_surface_destroy(screen);
  std::printf("screenshot %s\npicture %s\n", shotPath.c_str(), picturePath.c_str());
  return diff;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: x11_editor_host PLUGIN\n");
    return 2;
  }
  Display* d = nullptr;
  for (int i = 0; i < 100 && !(d = XOpenDisplay(nullptr)); ++i) usleep(50000);
  if (!d) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 1;
  }
  using Entry = AEffect* (*)(audioMasterCallback);
  auto entry = reinterpret_cast<Entry>(dlsym(lib, "VSTPluginMain"));
  if (!entry) entry = reinterpret_cast<Entry>(dlsym(lib, "main"));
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

  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;  // exactly at 0, 0 with or without a window manager
  attributes.background_pixel = 0;
  Window parent = XCreateWindow(d, DefaultRootWindow(d), 0, 0, unsigned(w), unsigned(h), 0,
                                CopyFromParent, InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWBackPixel, &attributes);
  XMapRaised(d, parent);
  XSync(d, False);
  if (call(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(parent)) != 1) {
    std::fprintf(stderr, "effEditOpen failed\n");
    return 1;
  }
  for (int i = 0; i < 20; ++i) {
    call(effect, effEditIdle);
    usleep(10000);
  }
  Window root, up, *children = nullptr;
  unsigned count = 0;
  XQueryTree(d, parent, &root, &up, &children, &count);
  const Window child = count > 0 ? children[0] : 0;
  if (children) XFree(children);
  std::printf("READY %d x %d child %lu\n", w, h, (unsigned long)child);
  std::fflush(stdout);

  std::string line;
  for (;;) {
    call(effect, effEditIdle);
    pollfd p{0, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) continue;
    char buffer[512];
    if (!std::fgets(buffer, sizeof buffer, stdin)) break;
    line = buffer;
    if (line.rfind("value ", 0) == 0) {
      const int index = std::atoi(line.c_str() + 6);
      std::printf("VALUE %d %.6f\n", index, double(effect->getParameter(effect, index)));
    } else if (line.rfind("check ", 0) == 0) {
      std::string dir = line.substr(6);
      while (!dir.empty() && (dir.back() == '\n' || dir.back() == '\r')) dir.pop_back();
      for (int i = 0; i < 10; ++i) {
        call(effect, effEditIdle);
        usleep(10000);
      }
      XSync(d, False);
      const long diff = compare(d, child, dir, effect);
      if (diff == 0)
        std::printf("MATCH\n");
      else
        std::printf("DIFF %ld\n", diff);
    } else if (line.rfind("reopen", 0) == 0) {
      // A window id that does not exist is refused without harm; the real
      // one works again afterwards.
      call(effect, effEditClose);
      const intptr_t bogus = call(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(0x7fffff0)));
      call(effect, effEditClose);
      const intptr_t real = call(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(parent));
      XQueryTree(d, parent, &root, &up, &children, &count);
      if (children) XFree(children);
      std::printf("REOPEN bogus %ld real %ld children %u\n", long(bogus), long(real), count);
    } else if (line.rfind("quit", 0) == 0) {
      break;
    }
    std::fflush(stdout);
  }
  call(effect, effEditClose);
  call(effect, effClose);
  XDestroyWindow(d, parent);
  XCloseDisplay(d);
  std::printf("BYE\n");
  return 0;
}
