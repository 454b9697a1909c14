// SPDX-License-Identifier: GPL-3.0-or-later
// The synthesizer's editor in a Win32 window under wine, through the
// effect's dispatcher: open in the host's window, idle, close in either
// order, two instances at once, and the faults that make effEditOpen answer
// 0 (a handle that is no window, the window class taken, the fonts not
// installable, a bitmap missing) with no GDI object left behind and the
// plug-in still playing.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "EditorResources.h"
#include "GdiFonts.h"
#include "GdiObjectCount.h"
#include "ResourceTable.h"
#include "StringSynthEdit.h"
#include "StringSynthEditor.h"
#include "HostWindow.h"
#include "Win32Window.h"

namespace {

intptr_t hostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  if (opcode == audioMasterVersion) return 2400;
  if (opcode == audioMasterGetSampleRate) return 44100;
  if (opcode == audioMasterGetBlockSize) return 512;
  return 0;
}

HWND makeHostWindow() { return hostwindow::make(900, 360); }
using hostwindow::dispatchAll;
using hostwindow::kitChild;

intptr_t dispatch(AEffect* e, int32_t op, intptr_t value = 0, void* ptr = nullptr) {
  return e->dispatcher(e, op, 0, value, ptr, 0);
}

// A note and one block: the synthesizer still sounds.
bool stillPlays(AEffect* e) {
  dispatch(e, effMainsChanged, 1);
  VstMidiEvent on;
  std::memset(&on, 0, sizeof on);
  on.type = kVstMidiType;
  on.byteSize = sizeof on;
  on.midiData[0] = char(0x90);
  on.midiData[1] = 60;
  on.midiData[2] = 100;
  VstEvents list{1, 0, {reinterpret_cast<VstEvent*>(&on), nullptr}};
  dispatch(e, effProcessEvents, 0, &list);
  std::vector<float> left(2048), right(2048);
  float* outs[2] = {left.data(), right.data()};
  float peak = 0;
  for (int b = 0; b < 4; ++b) {
    e->processReplacing(e, nullptr, outs, 512);
    for (float v : left) peak = std::max(peak, std::fabs(v));
  }
  dispatch(e, effMainsChanged, 0);
  return peak > 0 && std::isfinite(peak);
}

struct EditorWindow : ::testing::Test {
  HWND host = nullptr;
  StringSynthEdit* effect = nullptr;
  AEffect* e = nullptr;
  void SetUp() override {
    host = makeHostWindow();
    ASSERT_NE(host, nullptr);
    effect = new StringSynthEdit(hostCallback);
    e = effect->getAeffect();
  }
  void TearDown() override {
    dispatch(e, effEditClose);
    delete effect;
    if (IsWindow(host)) DestroyWindow(host);
    dispatchAll();
  }
};

TEST_F(EditorWindow, OpensAChildOfTheEditorsSizeIdlesAndCloses) {
  ERect* r = nullptr;
  ASSERT_EQ(dispatch(e, effEditGetRect, 0, &r), 1);
  ASSERT_EQ(dispatch(e, effEditOpen, 0, host), 1);
  HWND child = kitChild(host);
  ASSERT_NE(child, nullptr);
  RECT c;
  GetClientRect(child, &c);
  EXPECT_EQ(c.right, r->right - r->left);
  EXPECT_EQ(c.bottom, r->bottom - r->top);
  // A change from the host shows at the next idle; painting empties the
  // update region.
  effect->setParameterAutomated(kVolume, 0.9f);
  dispatch(e, effEditIdle);
  InvalidateRect(child, nullptr, FALSE);
  UpdateWindow(child);
  EXPECT_FALSE(GetUpdateRect(child, nullptr, FALSE));
  dispatch(e, effEditClose);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(kitChild(host), nullptr);
}

TEST_F(EditorWindow, HostDestroyingItsWindowFirstThenClosing) {
  ASSERT_EQ(dispatch(e, effEditOpen, 0, host), 1);
  HWND child = kitChild(host);
  DestroyWindow(host);
  EXPECT_FALSE(IsWindow(child));
  dispatch(e, effEditIdle);
  dispatch(e, effEditClose);
  EXPECT_TRUE(stillPlays(e));
  // And the editor opens again in a new window.
  host = makeHostWindow();
  EXPECT_EQ(dispatch(e, effEditOpen, 0, host), 1);
  EXPECT_NE(kitChild(host), nullptr);
}

TEST(EditorWindowGdi, TwoInstancesOpenAndCloseManyTimesLeaveNoGdiObject) {
  ASSERT_GE(gdicount::gdiObjects(), 0) << "no way to count GDI objects here";
  HWND hosts[2] = {makeHostWindow(), makeHostWindow()};
  StringSynthEdit* effects[2] = {new StringSynthEdit(hostCallback), new StringSynthEdit(hostCallback)};
  auto cycle = [&] {
    for (int i = 0; i < 2; ++i) {
      AEffect* fx = effects[i]->getAeffect();
      ASSERT_EQ(dispatch(fx, effEditOpen, 0, hosts[i]), 1);
      effects[i]->setParameterAutomated(kCutoff1, 0.3f);
      dispatch(fx, effEditIdle);
      InvalidateRect(kitChild(hosts[i]), nullptr, FALSE);
      dispatchAll();
    }
    for (StringSynthEdit* fx : effects) dispatch(fx->getAeffect(), effEditClose);
    dispatchAll();
  };
  cycle();  // first use: the fonts, the class and GDI's own caches
  const long before = gdicount::gdiObjects();
  for (int i = 0; i < 25; ++i) cycle();
  EXPECT_EQ(gdicount::gdiObjects(), before);
  for (StringSynthEdit* fx : effects) delete fx;
  for (HWND h : hosts) DestroyWindow(h);
}

// Each fault: effEditOpen answers 0, no child window is left, the GDI count
// is as before, the plug-in still plays, and once the fault is gone the
// editor opens.
struct Fault {
  const char* name;
  void (*cause)(HWND& parent);
  void (*cure)(HWND& parent);
};

BitmapResource gWithoutKnob[2];

const Fault kFaults[] = {
    // First: the kit registers its class at the first window it makes.
    {"the window class name taken in this module",
     [](HWND&) {
       WNDCLASSEXW wc{};
       wc.cbSize = sizeof wc;
       wc.lpfnWndProc = DefWindowProcW;
       wc.hInstance = GetModuleHandleW(nullptr);
       wc.lpszClassName = kKitWindowClass;
       RegisterClassExW(&wc);
     },
     [](HWND&) { UnregisterClassW(kKitWindowClass, GetModuleHandleW(nullptr)); }},
    {"a handle that is no window",
     [](HWND& parent) { parent = reinterpret_cast<HWND>(uintptr_t(0x4321)); },
     [](HWND&) {}},
    {"fonts that cannot be installed",
     [](HWND&) {
       static const unsigned char junk[32] = {7};
       static const EmbeddedFont bad{junk, sizeof junk};
       setKitFontDataForTest(&bad, &bad);
     },
     [](HWND&) { setKitFontDataForTest(nullptr, nullptr); }},
    {"the knob bitmap missing",
     [](HWND&) {
       gWithoutKnob[0] = *findBitmapResource(kBackgroundBitmap);
       gWithoutKnob[1] = *findBitmapResource(kKnobHandleBitmap);
       setBitmapResources(gWithoutKnob, 2);
     },
     [](HWND&) { installEditorResources(); }},
};

TEST(EditorWindowFaults, OpenAnswersZeroAndNothingLeaks) {
  for (const Fault& f : kFaults) {
    SCOPED_TRACE(f.name);
    HWND host = makeHostWindow();
    auto* effect = new StringSynthEdit(hostCallback);
    AEffect* fx = effect->getAeffect();
    // Warm: the fonts and GDI's own caches in place, by an open and close
    // (windowless until the kit's class is registered).
    ASSERT_EQ(dispatch(fx, effEditOpen, 0, &f == kFaults ? nullptr : host), 1);
    dispatch(fx, effEditClose);
    const long before = gdicount::gdiObjects();
    HWND parent = host;
    f.cause(parent);
    EXPECT_EQ(dispatch(fx, effEditOpen, 0, parent), 0);
    EXPECT_EQ(kitChild(host), nullptr);
    EXPECT_EQ(effect->getEditor()->isOpen(), false);
    dispatch(fx, effEditIdle);  // harmless on a closed editor
    dispatch(fx, effEditClose);
    EXPECT_EQ(gdicount::gdiObjects(), before);
    EXPECT_TRUE(stillPlays(fx));
    parent = host;
    f.cure(parent);
    EXPECT_EQ(dispatch(fx, effEditOpen, 0, parent), 1);
    EXPECT_NE(kitChild(host), nullptr);
    dispatch(fx, effEditClose);
    delete effect;
    DestroyWindow(host);
  }
}

}  // namespace
