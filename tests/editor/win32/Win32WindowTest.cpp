// SPDX-License-Identifier: GPL-3.0-or-later
// The kit's Win32 window under wine (null graphics driver): a child of the
// host's window, its class, input from window messages to the kit's events
// (with the pointer captured during a drag), closing in either order, the
// faults that keep it from opening, and its GDI objects.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "EditorTestSupport.h"
#include "GdiFonts.h"
#include "GdiObjectCount.h"
#include "HostWindow.h"
#include "Win32Window.h"

namespace {

HWND makeHostWindow() { return hostwindow::make(400, 300); }
using hostwindow::dispatchAll;
using hostwindow::kitChild;

LPARAM at(long x, long y) { return MAKELPARAM(x, y); }

// Records changes and whether the pointer was captured while they came.
struct CaptureRecorder : Recorder {
  HWND child = nullptr;
  int capturedChanges = 0;
  void valueChanged(CDrawContext* context, CControl* control) override {
    if (child && GetCapture() == child) ++capturedChanges;
    Recorder::valueChanged(context, control);
  }
};

struct KitWindow : ::testing::Test {
  HWND host = nullptr;
  CaptureRecorder recorder;
  CFrame* frame = nullptr;
  CKnob* knob = nullptr;

  void SetUp() override {
    host = makeHostWindow();
    ASSERT_NE(host, nullptr);
  }
  void TearDown() override {
    delete frame;
    if (host && IsWindow(host)) DestroyWindow(host);
    dispatchAll();
  }
  // A frame with one knob at (20, 20, 60, 60), tag 7.
  void openFrame() {
    frame = new CFrame(CRect(0, 0, 120, 80), host, &recorder);
    knob = new CKnob(CRect(20, 20, 60, 60), &recorder, 7, nullptr, nullptr, CPoint(0, 0));
    knob->setValue(0.5f);
    frame->addView(knob);
    frame->idle();
    recorder.child = kitChild(host);
  }
};

TEST_F(KitWindow, ChildOfTheHostAtTheFramesSize) {
  openFrame();
  ASSERT_NE(frame->getPlatform(), nullptr);
  HWND child = kitChild(host);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(GetParent(child), host);
  EXPECT_EQ(frame->getPlatform()->nativeWindow(), reinterpret_cast<uintptr_t>(child));
  EXPECT_TRUE(GetWindowLongW(child, GWL_STYLE) & WS_CHILD);
  RECT r;
  GetClientRect(child, &r);
  EXPECT_EQ(r.right - r.left, 120);
  EXPECT_EQ(r.bottom - r.top, 80);
  // Painting takes the back buffer; nothing is left to paint.
  InvalidateRect(child, nullptr, FALSE);
  UpdateWindow(child);
  EXPECT_FALSE(GetUpdateRect(child, nullptr, FALSE));
  // The class is the kit's, in this module.
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  EXPECT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), kKitWindowClass, &wc));
}

TEST_F(KitWindow, DragIsCapturedAndReachesTheListenerAsOneGesture) {
  openFrame();
  HWND child = kitChild(host);
  ASSERT_NE(child, nullptr);
  // The whole gesture waits in the queue; the knob's loop takes the moves
  // and the release itself.
  PostMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, at(40, 40));
  PostMessageW(child, WM_MOUSEMOVE, MK_LBUTTON, at(40, 30));
  PostMessageW(child, WM_MOUSEMOVE, MK_LBUTTON, at(40, 20));
  PostMessageW(child, WM_LBUTTONUP, 0, at(40, 20));
  dispatchAll();
  EXPECT_EQ(recorder.events.front(), "begin 7");
  EXPECT_EQ(recorder.events.back(), "end 7");
  ASSERT_GE(recorder.calls.size(), 1u);  // moves waiting together arrive as one
  EXPECT_NEAR(knob->getValue(), 0.5f + 20.0f / 200.0f, 1e-5f);  // 20 pixels up, linear mode
  EXPECT_EQ(recorder.capturedChanges, int(recorder.calls.size()));
  EXPECT_EQ(GetCapture(), nullptr);  // released with the button
}

TEST_F(KitWindow, LostCaptureEndsTheDrag) {
  openFrame();
  HWND child = kitChild(host);
  PostMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, at(40, 40));
  PostMessageW(child, WM_MOUSEMOVE, MK_LBUTTON, at(40, 35));
  PostMessageW(child, WM_CAPTURECHANGED, 0, LPARAM(host));
  dispatchAll();
  EXPECT_EQ(recorder.events.back(), "end 7");
}

TEST_F(KitWindow, WheelAndArrowKeysStepTheControlUnderThePointerAndInFocus) {
  openFrame();
  HWND child = kitChild(host);
  POINT p{40, 40};
  ClientToScreen(child, &p);
  const float before = knob->getValue();
  SendMessageW(child, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(p.x, p.y));
  const float afterWheel = knob->getValue();
  EXPECT_GT(afterWheel, before);
  // A click gives the knob the keyboard; the arrow steps it back down.
  PostMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, at(40, 40));  // ctrl: default value
  PostMessageW(child, WM_LBUTTONUP, 0, at(40, 40));
  dispatchAll();
  EXPECT_EQ(frame->getFocusView(), knob);
  const float afterClick = knob->getValue();
  SendMessageW(child, WM_KEYDOWN, VK_UP, 0);
  EXPECT_GT(knob->getValue(), afterClick);
  SendMessageW(child, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_FLOAT_EQ(knob->getValue(), afterClick);
  // Other keys go on to the default handling.
  EXPECT_EQ(SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS, DLGC_WANTARROWS);
}

TEST_F(KitWindow, ClosesWhenTheFrameGoesAndWhenTheHostDestroysItsWindowFirst) {
  openFrame();
  HWND child = kitChild(host);
  delete frame;
  frame = nullptr;
  EXPECT_FALSE(IsWindow(child));
  EXPECT_TRUE(IsWindow(host));

  openFrame();
  child = kitChild(host);
  ASSERT_NE(child, nullptr);
  DestroyWindow(host);  // the host first: the child goes with it
  EXPECT_FALSE(IsWindow(child));
  frame->idle();  // still usable headless
  frame->doIdleStuff();
  delete frame;
  frame = nullptr;
}

// Faults that keep a frame from getting a window: it stays headless, and
// the editor over it answers the open with 0 (StringSynthEditor::open).
TEST(KitWindowFaults, AHandleThatIsNoWindowGivesNoPlatform) {
  for (uintptr_t bogus : {uintptr_t(0x1234), uintptr_t(0xdeadbee0)}) {
    CFrame frame(CRect(0, 0, 50, 50), reinterpret_cast<void*>(bogus), nullptr);
    EXPECT_EQ(frame.getPlatform(), nullptr);
  }
}

TEST(KitWindowFaults, AClassOfTheSameNameAlreadyThereGivesNoPlatformUntilItIsGone) {
  // Somebody else's class under the kit's name in this module.
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kKitWindowClass;
  ASSERT_NE(RegisterClassExW(&wc), 0);
  HWND host = makeHostWindow();
  {
    CFrame frame(CRect(0, 0, 50, 50), host, nullptr);
    EXPECT_EQ(frame.getPlatform(), nullptr);
    EXPECT_EQ(kitChild(host), nullptr);
  }
  ASSERT_TRUE(UnregisterClassW(kKitWindowClass, GetModuleHandleW(nullptr)));
  {
    CFrame frame(CRect(0, 0, 50, 50), host, nullptr);
    EXPECT_NE(frame.getPlatform(), nullptr);
  }
  DestroyWindow(host);
}

TEST(KitWindowFaults, FontsThatCannotBeInstalledGiveNoPlatformAndLeakNothing) {
  static const unsigned char junk[64] = {1, 2, 3};
  const EmbeddedFont bad{junk, sizeof junk};
  setKitFontDataForTest(&bad, &bad);
  HWND host = makeHostWindow();
  const long before = gdicount::gdiObjects();
  {
    CFrame frame(CRect(0, 0, 50, 50), host, nullptr);
    EXPECT_EQ(frame.getPlatform(), nullptr);
    EXPECT_EQ(kitChild(host), nullptr);
  }
  EXPECT_EQ(gdicount::gdiObjects(), before);
  setKitFontDataForTest(nullptr, nullptr);
  EXPECT_TRUE(installKitFonts());
  {
    CFrame frame(CRect(0, 0, 50, 50), host, nullptr);
    EXPECT_NE(frame.getPlatform(), nullptr);
  }
  DestroyWindow(host);
}

// Open and close many times, two frames open at once, a drag and text in
// each: the process holds as many GDI objects afterwards as before.
TEST(KitWindowGdi, OpenAndCloseLeaveNoGdiObject) {
  ASSERT_GE(gdicount::gdiObjects(), 0) << "no way to count GDI objects here";
  HWND hosts[2] = {makeHostWindow(), makeHostWindow()};
  auto cycle = [&] {
    CFrame* frames[2];
    for (int i = 0; i < 2; ++i) {
      frames[i] = new CFrame(CRect(0, 0, 120, 80), hosts[i], nullptr);
      EXPECT_NE(frames[i]->getPlatform(), nullptr);  // the class made once serves both
      frames[i]->addView(new CKnob(CRect(20, 20, 60, 60), nullptr, 1, nullptr, nullptr, CPoint()));
      frames[i]->getBackBuffer()->drawString("Volume", CRect(0, 0, 60, 14));
      frames[i]->idle();
      HWND child = kitChild(hosts[i]);
      PostMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, at(40, 40));
      PostMessageW(child, WM_MOUSEMOVE, MK_LBUTTON, at(40, 30));
      PostMessageW(child, WM_LBUTTONUP, 0, at(40, 30));
      InvalidateRect(child, nullptr, FALSE);
      dispatchAll();
    }
    for (CFrame* f : frames) delete f;
    dispatchAll();
  };
  cycle();  // first use: the fonts, the class and GDI's own caches
  const long before = gdicount::gdiObjects();
  for (int i = 0; i < 40; ++i) cycle();
  EXPECT_EQ(gdicount::gdiObjects(), before);
  for (HWND h : hosts) DestroyWindow(h);
}

}  // namespace
