// SPDX-License-Identifier: GPL-3.0-or-later
// The window system side of a frame under X11: a child window of the
// host's window, on a display connection of its own. Input events become
// frame input; the frame's back buffer is shown with XPutImage. Everything
// runs on the host's window thread, from the editor's idle (no thread of
// its own).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <cstdint>

#include "CFrame.h"
#include "FramePlatform.h"

namespace {

// Catches the X errors of a few requests (a host window that is gone, a
// focus change refused) instead of letting Xlib's default handler end the
// host's process. The handler is process-wide, so it is set only around
// those requests and the host's own handler is put back.
class XErrorTrap {
 public:
  explicit XErrorTrap(Display* d) : display(d) {
    XSync(display, False);
    failed = false;
    previous = XSetErrorHandler(&XErrorTrap::onError);
  }
  ~XErrorTrap() {
    XSync(display, False);
    XSetErrorHandler(previous);
  }
  bool failedSoFar() {
    XSync(display, False);
    return failed;
  }

 private:
  static int onError(Display*, XErrorEvent*) {
    failed = true;
    return 0;
  }
  static inline bool failed = false;
  Display* display;
  int (*previous)(Display*, XErrorEvent*) = nullptr;
};

long buttonsFromState(unsigned int state) {
  long b = 0;
  if (state & Button1Mask) b |= kLButton;
  if (state & Button2Mask) b |= kMButton;
  if (state & Button3Mask) b |= kRButton;
  if (state & ShiftMask) b |= kShift;
  if (state & ControlMask) b |= kControl;
  if (state & Mod1Mask) b |= kAlt;
  return b;
}

long buttonBit(unsigned int button) {
  switch (button) {
    case Button1: return kLButton;
    case Button2: return kMButton;
    case Button3: return kRButton;
    default: return 0;
  }
}

class X11FramePlatform final : public CFramePlatform {
 public:
  X11FramePlatform(CFrame* f, Display* d, Window w, Visual* v, int depth, Colormap c)
      : frame(f), display(d), window(w), visual(v), depth(depth), colormap(c) {
    gc = XCreateGC(display, window, 0, nullptr);
  }

  ~X11FramePlatform() override {
    {
      XErrorTrap trap(display);  // the host may have destroyed its window first
      XFreeGC(display, gc);
      XDestroyWindow(display, window);
      XFreeColormap(display, colormap);
    }
    XCloseDisplay(display);
  }

  void pumpEvents() override {
    // Inside a gesture, wait a little for input rather than spin.
    if (gestureDepth > 0 && XPending(display) == 0) {
      pollfd p{ConnectionNumber(display), POLLIN, 0};
      poll(&p, 1, 5);
    }
    while (XPending(display) > 0) {
      XEvent e;
      XNextEvent(display, &e);
      handle(e);
    }
  }

  void present(const CRect& area) override {
    COffscreenContext* buffer = frame->getBackBuffer();
    long stride = 0;
    const uint32_t* pixels = buffer ? buffer->pixels(stride) : nullptr;
    if (!pixels) return;
    const CRect r = area.intersection(CRect(0, 0, buffer->getWidth(), buffer->getHeight()));
    if (r.isEmpty()) return;
    XImage* image = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0,
                                 reinterpret_cast<char*>(const_cast<uint32_t*>(pixels)),
                                 unsigned(buffer->getWidth()), unsigned(buffer->getHeight()), 32,
                                 int(stride * 4));
    if (!image) return;
    XPutImage(display, window, gc, image, int(r.left), int(r.top), int(r.left), int(r.top),
              unsigned(r.width()), unsigned(r.height()));
    image->data = nullptr;  // the pixels belong to the back buffer
    XDestroyImage(image);
    XFlush(display);
  }

  uintptr_t nativeWindow() const override { return uintptr_t(window); }

 private:
  void handle(XEvent& e) {
    switch (e.type) {
      case Expose: {
        const CRect r(e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                      e.xexpose.y + e.xexpose.height);
        frame->invalidate(r);
        if (e.xexpose.count == 0) present(CRect(0, 0, frame->getWidth(), frame->getHeight()));
        break;
      }
      case MotionNotify:
        frame->onMouseMoved(CPoint(e.xmotion.x, e.xmotion.y), buttonsFromState(e.xmotion.state));
        break;
      case ButtonPress: {
        const CPoint where(e.xbutton.x, e.xbutton.y);
        const long mods = buttonsFromState(e.xbutton.state) & (kShift | kControl | kAlt);
        if (e.xbutton.button == Button4 || e.xbutton.button == Button5) {
          if (gestureDepth == 0)
            frame->onWheelEvent(where, e.xbutton.button == Button4 ? 1.0f : -1.0f, mods);
          break;
        }
        const long buttons = buttonsFromState(e.xbutton.state) | buttonBit(e.xbutton.button);
        if (gestureDepth > 0) {  // a second button during a gesture: state only
          frame->setInputState(where, buttons);
          break;
        }
        // Keys go to the editor once it has been clicked.
        {
          XErrorTrap trap(display);
          XSetInputFocus(display, window, RevertToParent, e.xbutton.time);
        }
        ++gestureDepth;
        frame->onMouseDown(where, buttons);
        --gestureDepth;
        break;
      }
      case ButtonRelease:
        if (e.xbutton.button >= Button4 && e.xbutton.button <= 7) break;
        frame->onMouseUp(CPoint(e.xbutton.x, e.xbutton.y),
                         buttonsFromState(e.xbutton.state) & ~buttonBit(e.xbutton.button));
        break;
      case KeyPress: {
        if (gestureDepth > 0) break;
        CKeyCode key;
        switch (XLookupKeysym(&e.xkey, 0)) {
          case XK_Left: key.virt = VKEY_LEFT; break;
          case XK_Up: key.virt = VKEY_UP; break;
          case XK_Right: key.virt = VKEY_RIGHT; break;
          case XK_Down: key.virt = VKEY_DOWN; break;
          case XK_Page_Up: key.virt = VKEY_PAGEUP; break;
          case XK_Page_Down: key.virt = VKEY_PAGEDOWN; break;
          case XK_Escape: key.virt = VKEY_ESCAPE; break;
          case XK_Return:
          case XK_KP_Enter: key.virt = VKEY_RETURN; break;
          default: return;
        }
        if (e.xkey.state & ShiftMask) key.modifier |= MODIFIER_SHIFT;
        if (e.xkey.state & ControlMask) key.modifier |= MODIFIER_CONTROL;
        if (e.xkey.state & Mod1Mask) key.modifier |= MODIFIER_ALTERNATE;
        frame->onKeyEvent(key);
        break;
      }
      default:
        break;
    }
  }

  CFrame* frame;
  Display* display;
  Window window;
  Visual* visual;
  int depth;
  Colormap colormap;
  GC gc;
  int gestureDepth = 0;
};

}  // namespace

CFramePlatform* createFramePlatform(CFrame* frame, void* parentWindow) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  const int screen = DefaultScreen(display);
  // The back buffer is 32 bits per pixel, 0x00RRGGBB: a 24-bit TrueColor
  // visual with the usual masks shows it as it is.
  XVisualInfo info;
  if (!XMatchVisualInfo(display, screen, 24, TrueColor, &info) || info.red_mask != 0xff0000 ||
      info.green_mask != 0xff00 || info.blue_mask != 0xff) {
    XCloseDisplay(display);
    return nullptr;
  }
  XSetWindowAttributes attributes{};
  attributes.colormap = XCreateColormap(display, RootWindow(display, screen), info.visual, AllocNone);
  attributes.border_pixel = 0;
  attributes.background_pixel = 0x808080;
  attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                          KeyPressMask | KeyReleaseMask | StructureNotifyMask;
  const Window parent = Window(reinterpret_cast<uintptr_t>(parentWindow));
  Window window = 0;
  bool failed;
  {
    XErrorTrap trap(display);  // the parent handle comes from the host
    window = XCreateWindow(display, parent, 0, 0, unsigned(frame->getWidth()),
                           unsigned(frame->getHeight()), 0, 24, InputOutput, info.visual,
                           CWColormap | CWBorderPixel | CWBackPixel | CWEventMask, &attributes);
    if (!trap.failedSoFar()) XMapWindow(display, window);
    failed = trap.failedSoFar();
  }
  if (failed || !window) {
    XFreeColormap(display, attributes.colormap);
    XCloseDisplay(display);
    return nullptr;
  }
  XFlush(display);
  return new X11FramePlatform(frame, display, window, info.visual, 24, attributes.colormap);
}
