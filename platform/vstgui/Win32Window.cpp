// SPDX-License-Identifier: GPL-3.0-or-later
// The window system side of a frame under Win32: a child window of the
// host's window, of a class of the kit's own. The host's message loop
// delivers its messages; a drag's modal loop takes the window's own
// messages itself, with the pointer captured. WM_PAINT shows the frame's
// back buffer. Everything runs on the host's window thread.
#include <windows.h>

#include <cstdint>
#include <mutex>

#include "CFrame.h"
#include "FramePlatform.h"
#include "GdiFonts.h"
#include "Win32Window.h"

const wchar_t kKitWindowClass[] = L"TanglewireKitFrame";

namespace {

// Looks the module up by the address of this very function, which gives the library the code lives
// in rather than the host's executable. The reference count is left alone, so there is nothing to
// free.
HINSTANCE thisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&thisModule), &module);
  return module;
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The class, registered once per module; the static's destructor runs when
// the module unloads.
struct WindowClass {
  std::mutex lock;
  bool registered = false;
  // A failed registration leaves registered false, so the next frame tries again.
  bool ensure() {
    std::lock_guard<std::mutex> guard(lock);
    if (registered) return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // Without this style a quick second press would arrive as a plain button-down and the DBLCLK
    // cases below would never be seen.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = thisModule();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kKitWindowClass;
    registered = RegisterClassExW(&wc) != 0;
    return registered;
  }
  ~WindowClass() {
    if (registered) UnregisterClassW(kKitWindowClass, thisModule());
  }
};

WindowClass& windowClass() {
  static WindowClass wc;
  return wc;
}

long modifierButtons() {
  long b = 0;
  // GetKeyState is negative while the key is down. Key messages carry no modifier flags, hence the
  // query.
  if (GetKeyState(VK_SHIFT) < 0) b |= kShift;
  if (GetKeyState(VK_CONTROL) < 0) b |= kControl;
  if (GetKeyState(VK_MENU) < 0) b |= kAlt;
  return b;
}

long buttonsFromKeys(WPARAM keys) {
  long b = 0;
  if (keys & MK_LBUTTON) b |= kLButton;
  if (keys & MK_MBUTTON) b |= kMButton;
  if (keys & MK_RBUTTON) b |= kRButton;
  if (keys & MK_SHIFT) b |= kShift;
  if (keys & MK_CONTROL) b |= kControl;
  // The MK_ flags have no bit for Alt, so it is read from the keyboard state.
  if (GetKeyState(VK_MENU) < 0) b |= kAlt;
  return b;
}

CPoint pointOf(LPARAM lParam) {
  // The halves are signed: with the pointer captured it can be left of or above the window, and
  // 0xFFFB must become -5, not 65531.
  return CPoint(long(int16_t(LOWORD(lParam))), long(int16_t(HIWORD(lParam))));
}

class Win32FramePlatform final : public CFramePlatform {
 public:
  explicit Win32FramePlatform(CFrame* f) : frame(f) {}

  ~Win32FramePlatform() override {
    if (window) {
      // Cleared before the calls below, since both send messages at once; windowProc then passes
      // them to the default handler instead of an object being destroyed.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      if (GetCapture() == window) ReleaseCapture();
      DestroyWindow(window);
    }
  }

  bool create(HWND parent) {
    // The last argument comes back in WM_NCCREATE, where windowProc stores it, so messages sent
    // during creation already find this object.
    window = CreateWindowExW(0, kKitWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                             int(frame->getWidth()), int(frame->getHeight()), parent, nullptr,
                             thisModule(), this);
    return window != nullptr;
  }

  void pumpEvents() override {
    if (!window) return;
    MSG m;
    // Inside a gesture, wait a little for input rather than spin.
    if (gestureDepth > 0 && !PeekMessageW(&m, window, 0, 0, PM_NOREMOVE))
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    // Only this window's messages: the host's own wait for its loop.
    while (window && PeekMessageW(&m, window, 0, 0, PM_REMOVE)) {
      // A dispatched message can destroy the window; detach() then clears window and the loop
      // ends.
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }

  uintptr_t nativeWindow() const override { return reinterpret_cast<uintptr_t>(window); }

  // Paints at once, without waiting for a WM_PAINT from the host's loop.
  void present(const CRect& area) override {
    if (!window) return;
    HDC dc = GetDC(window);
    if (!dc) return;
    show(dc, area);
    ReleaseDC(window, dc);
  }

  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (dc)
          show(dc, CRect(ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom));
        EndPaint(window, &ps);
        return 0;
      }
      case WM_ERASEBKGND:
        return 1;
      case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
      case WM_MOUSEMOVE:
        frame->onMouseMoved(pointOf(lParam), buttonsFromKeys(wParam));
        return 0;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONDBLCLK:
      case WM_MBUTTONDOWN:
      case WM_MBUTTONDBLCLK: {
        const CPoint where = pointOf(lParam);
        const long buttons = buttonsFromKeys(wParam);
        if (gestureDepth > 0) {  // a second button during a gesture: state only
          frame->setInputState(where, buttons);
          return 0;
        }
        SetFocus(window);  // keys go to the editor once it has been clicked
        SetCapture(window);
        ++gestureDepth;
        frame->onMouseDown(where, buttons);
        --gestureDepth;
        // A drag ends released; a click keeps the capture until its button-up.
        if (window && GetCapture() == window &&
            !(frame->getCurrentMouseButtons() & (kLButton | kMButton | kRButton)))
          ReleaseCapture();
        return 0;
      }
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP: {
        const long buttons = buttonsFromKeys(wParam);
        frame->onMouseUp(pointOf(lParam), buttons);
        if (gestureDepth == 0 && !(buttons & (kLButton | kMButton | kRButton)) &&
            GetCapture() == window)
          ReleaseCapture();
        return 0;
      }
      case WM_CAPTURECHANGED:
        // Capture taken away mid-drag: the gesture ends as if released.
        if (gestureDepth > 0 && reinterpret_cast<HWND>(lParam) != window)
          frame->setInputState(frame->getCurrentMouseLocation(), 0);
        return 0;
      case WM_MOUSEWHEEL: {
        if (gestureDepth > 0) return 0;
        POINT p{int16_t(LOWORD(lParam)), int16_t(HIWORD(lParam))};
        ScreenToClient(window, &p);
        const float distance = float(GET_WHEEL_DELTA_WPARAM(wParam)) / float(WHEEL_DELTA);
        frame->onWheelEvent(CPoint(p.x, p.y), distance,
                            buttonsFromKeys(GET_KEYSTATE_WPARAM(wParam)) & (kShift | kControl | kAlt));
        return 0;
      }
      case WM_KEYDOWN: {
        if (gestureDepth > 0) return 0;
        CKeyCode key;
        switch (wParam) {
          case VK_LEFT: key.virt = VKEY_LEFT; break;
          case VK_UP: key.virt = VKEY_UP; break;
          case VK_RIGHT: key.virt = VKEY_RIGHT; break;
          case VK_DOWN: key.virt = VKEY_DOWN; break;
          case VK_PRIOR: key.virt = VKEY_PAGEUP; break;
          case VK_NEXT: key.virt = VKEY_PAGEDOWN; break;
          case VK_ESCAPE: key.virt = VKEY_ESCAPE; break;
          case VK_RETURN: key.virt = VKEY_RETURN; break;
          default: return DefWindowProcW(window, message, wParam, lParam);
        }
        const long mods = modifierButtons();
        if (mods & kShift) key.modifier |= MODIFIER_SHIFT;
        if (mods & kControl) key.modifier |= MODIFIER_CONTROL;
        if (mods & kAlt) key.modifier |= MODIFIER_ALTERNATE;
        frame->onKeyEvent(key);
        return 0;
      }
      default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
  }

  // The host destroyed its window (and so this one) first.
  void detach() {
    // A running gesture is ended before the handle is dropped, as no further input will come from
    // this window.
    if (gestureDepth > 0) frame->setInputState(frame->getCurrentMouseLocation(), 0);
    window = nullptr;
  }

  HWND window = nullptr;

 private:
  void show(HDC dc, const CRect& area) {
    COffscreenContext* buffer = frame->getBackBuffer();
    long stride = 0;
    const uint32_t* pixels = buffer ? buffer->pixels(stride) : nullptr;
    if (!pixels) return;
    const CRect r = area.intersection(CRect(0, 0, buffer->getWidth(), buffer->getHeight()));
    if (r.isEmpty()) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // The stride serves as the bitmap width so that rows line up in memory; the copy below still
    // takes only the buffer's visible width.
    info.bmiHeader.biWidth = LONG(stride);
    info.bmiHeader.biHeight = -LONG(buffer->getHeight());
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Whole rows of the buffer, clipped to the area.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, int(r.left), int(r.top), int(r.right), int(r.bottom));
    StretchDIBits(dc, 0, 0, int(buffer->getWidth()), int(buffer->getHeight()), 0, 0,
                  int(buffer->getWidth()), int(buffer->getHeight()), pixels, &info,
                  DIB_RGB_COLORS, SRCCOPY);
    RestoreDC(dc, saved);
  }

  CFrame* frame;
  // Above 0 while a button-down is being handled.
  int gestureDepth = 0;
};

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* platform = static_cast<Win32FramePlatform*>(create->lpCreateParams);
    // Set here because CreateWindowExW has not returned yet, while messages sent before it does
    // already use the handle.
    platform->window = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(platform));
    return DefWindowProcW(window, message, wParam, lParam);
  }
  auto* platform = reinterpret_cast<Win32FramePlatform*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Covers messages that come before WM_NCCREATE and those after the link was cleared.
  if (!platform) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    // The last message a window receives; the link is cut so that nothing reaches the object
    // through a dead handle.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    platform->detach();
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return platform->handle(message, wParam, lParam);
}

}  // namespace

CFramePlatform* createFramePlatform(CFrame* frame, void* parentWindow) {
  HWND parent = static_cast<HWND>(parentWindow);
  if (!parent || !IsWindow(parent)) return nullptr;
  // Both must succeed before the window is made: the class has to exist for CreateWindowExW.
  if (!installKitFonts() || !windowClass().ensure()) return nullptr;
  auto* platform = new Win32FramePlatform(frame);
  if (!platform->create(parent)) {
    // The destructor accepts a null window, so a failed creation needs no other cleanup.
    delete platform;
    return nullptr;
  }
  return platform;
}
