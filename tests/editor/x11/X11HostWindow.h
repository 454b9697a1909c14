// SPDX-License-Identifier: GPL-3.0-or-later
// What the X11 test hosts share: the host's top-level window with the
// editor opened in it, and the screenshot check.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "../HostLines.h"
#include "EditorPicture.h"
#include "vst2abi.h"

// Compares the child window's pixels with the editor's offscreen picture;
// writes both as DIR/NAME-window.png and DIR/NAME-offscreen.png. The count
// of differing pixels, -1 when either picture could not be made.
inline long compareWithPicture(Display* d, Window child, const std::string& dir,
                               const std::string& name, AEffect* effect) {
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
  const std::string shotPath = dir + "/" + name + "-window.png";
  const std::string picturePath = dir + "/" + name + "-offscreen.png";
  cairo_surface_write_to_png(screen, shotPath.c_str());
  long diff = -1;
  if (hostlines::call(effect, effVendorSpecific, kEditorPictureRequest, 0,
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


// Opens the display (waiting for the server a little), a top-level window of
// the editor's size at 0, 0, opens the editor in it and idles it until it is
// drawn. Prints READY with the size and the editor's window; false on
// failure, with a line on standard error.
struct HostWindow {
  Display* display = nullptr;
  Window parent = 0;
  Window child = 0;

  bool open(AEffect* effect) {
    for (int i = 0; i < 100 && !(display = XOpenDisplay(nullptr)); ++i) usleep(50000);
    if (!display) {
      std::fprintf(stderr, "no X display\n");
      return false;
    }
    hostlines::call(effect, effOpen);
    ERect* rect = nullptr;
    hostlines::call(effect, effEditGetRect, 0, 0, &rect);
    if (!rect) return false;
    const int w = rect->right - rect->left, h = rect->bottom - rect->top;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;  // exactly at 0, 0 with or without a window manager
    attributes.background_pixel = 0;
    parent = XCreateWindow(display, DefaultRootWindow(display), 0, 0, unsigned(w), unsigned(h), 0,
                           CopyFromParent, InputOutput, CopyFromParent,
                           CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, parent);
    XSync(display, False);
    if (hostlines::call(effect, effEditOpen, 0, 0, reinterpret_cast<void*>(parent)) != 1) {
      std::fprintf(stderr, "effEditOpen failed\n");
      return false;
    }
    for (int i = 0; i < 20; ++i) {
      hostlines::call(effect, effEditIdle);
      usleep(10000);
    }
    child = firstChild();
    std::printf("READY %d x %d child %lu\n", w, h, (unsigned long)child);
    std::fflush(stdout);
    return true;
  }
  Window firstChild(unsigned* count = nullptr) const {
    Window root, up, *children = nullptr;
    unsigned n = 0;
    XQueryTree(display, parent, &root, &up, &children, &n);
    const Window first = n > 0 ? children[0] : 0;
    if (children) XFree(children);
    if (count) *count = n;
    return first;
  }
  // Idles the editor for a while, then compares (see compareWithPicture).
  long check(AEffect* effect, const std::string& dir, const std::string& name) {
    for (int i = 0; i < 10; ++i) {
      hostlines::call(effect, effEditIdle);
      usleep(10000);
    }
    XSync(display, False);
    return compareWithPicture(display, child, dir, name, effect);
  }
  // The answer to "check DIR": MATCH, or DIFF with the count.
  void answerCheck(AEffect* effect, std::string dir, const std::string& name) {
    while (!dir.empty() && (dir.back() == '\n' || dir.back() == '\r')) dir.pop_back();
    const long diff = check(effect, dir, name);
    if (diff == 0)
      std::printf("MATCH\n");
    else
      std::printf("DIFF %ld\n", diff);
  }
  void close(AEffect* effect) {
    hostlines::call(effect, effEditClose);
    hostlines::call(effect, effClose);
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
  }
};
