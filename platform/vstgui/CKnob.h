// SPDX-License-Identifier: GPL-3.0-or-later
// A rotary knob: a background bitmap with a handle bitmap that runs along a
// circle inside it. Value 0 sits at the start angle, value 1 at start +
// range (angles in radians, counter-clockwise from the right, so the
// default runs 270 degrees clockwise from the lower left to the lower right).
#pragma once

#include "CControl.h"

class CKnob : public CControl {
 public:
  CKnob(const CRect& size, CControlListener* listener, long tag, CBitmap* background,
        CBitmap* handle, const CPoint& offset = CPoint(0, 0));
  ~CKnob() override;

  void draw(CDrawContext* context) override;
  // Left drag: circular or linear by the frame's knob mode; Ctrl+click sets
  // the default value. Begin/end edit bracket a drag.
  void mouse(CDrawContext* context, CPoint& where, long buttons) override;
  // Wheel: distance x wheel step (a tenth of it with Shift).
  bool onWheel(CDrawContext* context, const CPoint& where, float distance) override;
  // Arrows: up/right +1, down/left -1 wheel step (a tenth with Shift).
  long onKeyDown(CKeyCode& key) override;

  void setInsetValue(long inset) { insetValue = inset; setDirty(); }
  long getInsetValue() const { return insetValue; }
  void setStartAngle(float a) { startAngle = a; setDirty(); }
  float getStartAngle() const { return startAngle; }
  void setRangeAngle(float a) { rangeAngle = a; setDirty(); }
  float getRangeAngle() const { return rangeAngle; }
  // Pixels of pointer travel for the whole range in linear mode.
  void setLinearRange(float pixels) { linearRange = pixels; }
  void setLinearFineRange(float pixels) { linearFineRange = pixels; }

  // Centre of the handle for the current value, in the knob's own
  // coordinates (0, 0 at its top-left corner).
  void valueToPoint(double& x, double& y) const;
  // Value of the angle at a point (parent coordinates), 0 ... 1 of the range.
  float valueFromPoint(const CPoint& where) const;

 protected:
  CBitmap* handle;
  CPoint offset;
  long insetValue = 3;
  float startAngle;
  float rangeAngle;
  float linearRange = 200.0f;
  float linearFineRange = 300.0f;
};
