// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's narrow vertical fader. It shows its value as a bar growing
// from the centre line (up towards 1, down towards 0). The pointer sets the
// value absolutely; Shift gives fine gestures, Ctrl+click the default, and
// the wheel and arrow keys step it.
#pragma once

#include "CControl.h"

class BarFader : public CControl {
 public:
  enum Style : long {
    kVertical = 2,        // always set
    kCentreBar = 0x4000,  // 1 at the top, 0 at the bottom, bar from the centre
  };
  static constexpr float kFineStep = 0.000025f;   // Right+Shift click
  static constexpr float kCreepStep = 0.00025f;   // Left+Shift drag, per pass

  BarFader(const CRect& size, CControlListener* listener, long tag,
           const CColor& backgroundColour, const CColor& barColour, long style);
  ~BarFader() override;

  void draw(CDrawContext* context) override;
  void mouse(CDrawContext* context, CPoint& where, long buttons) override;
  long onKeyDown(CKeyCode& key) override;
  bool onWheel(CDrawContext* context, const CPoint& where, float distance) override;
  bool removed(CView* parent) override;
  bool attached(CView* parent) override;

  // Value for a pointer at vertical position y (parent coordinates),
  // not clamped.
  float valueAtPointer(long y) const;
  long getStyle() const { return style; }
  const COffscreenContext* getOffscreen() const { return offscreen; }

 private:
  static float clampUnit(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

  CColor barColour;
  CColor backgroundColour;
  long style;
  long width;
  long height;
  COffscreenContext* offscreen = nullptr;
};
