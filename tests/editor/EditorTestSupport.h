// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of the editor tests: a scripted input source for a
// headless frame, a recorder of listener calls and edit gestures, and pixel
// helpers.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "CFrame.h"
#include "vstgui.h"

// Text is placed by its advance width. GDI hints the advances at a whole
// pixel size, Cairo at the font's own fractional size: GDI's words come out
// up to two pixels narrower ("Main" 22 against 24), so the same ink is
// centred up to half a pixel further off.
#ifdef _WIN32
constexpr double kTextCentreSlack = 1.5;
#else
constexpr double kTextCentreSlack = 1.0;
#endif

// One scripted input state: where the pointer is and what is held.
struct InputStep {
  long x;
  long y;
  long buttons;
};

// Feeds one step per idle pass of a modal loop; once the script is used up
// every button is released.
class ScriptedInput : public CFramePlatform {
 public:
  ScriptedInput(CFrame& f, std::vector<InputStep> s) : frame(f), steps(std::move(s)) {}
  void pumpEvents() override {
    ++passes;
    if (next < steps.size()) {
      const InputStep& s = steps[next++];
      frame.setInputState(CPoint(s.x, s.y), s.buttons);
    } else {
      frame.setInputState(frame.getCurrentMouseLocation(), 0);
    }
  }
  void present(const CRect&) override {}
  int passes = 0;

 private:
  CFrame& frame;
  std::vector<InputStep> steps;
  size_t next = 0;
};

struct Notification {
  long tag;
  float value;
  bool withContext;
};

// Listener and editor side at once: records what the views report.
class Recorder : public CControlListener, public CFrameHost {
 public:
  void valueChanged(CDrawContext* context, CControl* control) override {
    calls.push_back({control->getTag(), control->getValue(), context != nullptr});
    events.push_back("change");
    if (context) control->update(context);
  }
  void beginEdit(long tag) override { events.push_back("begin " + std::to_string(tag)); }
  void endEdit(long tag) override { events.push_back("end " + std::to_string(tag)); }
  long getKnobMode() const override { return knobMode; }

  std::vector<Notification> calls;
  std::vector<std::string> events;
  long knobMode = kLinearMode;
};

// Bounding box of the pixels inside area that differ from the background.
inline CRect inkBox(const CDrawContext& c, const CRect& area, const CColor& background) {
  long l = area.right, t = area.bottom, r = area.left - 1, b = area.top - 1;
  for (long y = area.top; y < area.bottom; ++y)
    for (long x = area.left; x < area.right; ++x)
      if (!(c.getPixelColor(x, y) == background)) {
        l = std::min(l, x); r = std::max(r, x);
        t = std::min(t, y); b = std::max(b, y);
      }
  return r < l ? CRect() : CRect(l, t, r + 1, b + 1);
}

inline bool hasColour(const CDrawContext& c, const CRect& area, const CColor& colour) {
  for (long y = area.top; y < area.bottom; ++y)
    for (long x = area.left; x < area.right; ++x)
      if (c.getPixelColor(x, y) == colour) return true;
  return false;
}

// Writes a PNG under the build tree for a person to look at and prints the
// path.
inline void writeViewPng(const CDrawContext& c, const std::string& name) {
  const std::string path = std::string(TW_EDITOR_PNG_DIR) + "/" + name + ".png";
  if (c.writePng(path.c_str())) std::printf("view picture: %s\n", path.c_str());
}

inline std::string colourName(const CColor& c) {
  char text[32];
  std::snprintf(text, sizeof text, "(%d, %d, %d)", c.red, c.green, c.blue);
  return text;
}
