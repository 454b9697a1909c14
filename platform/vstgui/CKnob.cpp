// SPDX-License-Identifier: GPL-3.0-or-later
#include "CKnob.h"

#include <cmath>

#include "CFrame.h"

namespace {
// Turns a value into a handle position on an arc, and pointer moves back into values. valueToPoint
// and valueFromPoint map in opposite directions over startAngle and rangeAngle, the first for
// drawing, the second for the circular modes. A drag runs in a loop inside mouse until the left
// button is released, letting the frame idle on each pass to get fresh input; each move is held in
// range by bounceValue and then passed to notify.
constexpr double kPi = 3.14159265358979323846;
}

CKnob::CKnob(const CRect& r, CControlListener* l, long t, CBitmap* bg, CBitmap* h,
             const CPoint& o)
    : CControl(r, l, t, bg), handle(h), offset(o),
      startAngle(float(5.0 * kPi / 4.0)), rangeAngle(float(-3.0 * kPi / 2.0)) {
  if (handle) handle->remember();
}

CKnob::~CKnob() {
  if (handle) handle->forget();
}

void CKnob::valueToPoint(double& x, double& y) const {
  const double span = vmax - vmin;
  // An empty range puts the handle at the start instead of dividing by zero.
  const double norm = span != 0 ? (getValue() - vmin) / span : 0.0;
  const double angle = startAngle + norm * rangeAngle;
  const double radius = size.width() / 2.0 - insetValue;
  x = size.width() / 2.0 + std::cos(angle) * radius;
  // Angles grow anticlockwise but rows grow downwards, so the sine is subtracted. Halfway, 225 -
  // 135 = 90 degrees puts the point straight above the centre.
  y = size.height() / 2.0 - std::sin(angle) * radius;
}

float CKnob::valueFromPoint(const CPoint& where) const {
  const double cx = size.left + size.width() / 2.0, cy = size.top + size.height() / 2.0;
  const double angle = std::atan2(cy - (where.v + 0.5), (where.h + 0.5) - cx);
  // Angle travelled from the start in the direction of the range.
  const double dir = rangeAngle < 0 ? -1.0 : 1.0;
  // With the pointer straight up, (90 - 225) * -1 = 135 of 270 degrees gives 0.5. fmod keeps the
  // sign of its first operand, hence the correction that follows.
  double travelled = std::fmod((angle - startAngle) * dir, 2 * kPi);
  if (travelled < 0) travelled += 2 * kPi;
  const double range = std::fabs(double(rangeAngle));
  if (travelled > range) {
    // In the gap below the knob: snap to the nearer end.
    travelled = (travelled - range) < (2 * kPi - travelled) ? range : 0.0;
  }
  return float(range > 0 ? travelled / range : 0.0);
}

void CKnob::draw(CDrawContext* context) {
  if (background) {
    context->drawBitmap(*background, size, offset);
  } else {
    context->setFillColor(kGreyCColor);
    context->fillEllipse(size);
  }
  double x, y;
  valueToPoint(x, y);
  if (handle && handle->isLoaded()) {
    const long w = handle->getWidth(), h = handle->getHeight();
    const long left = size.left + long(std::floor(x - w / 2.0 + 0.5));
    const long top = size.top + long(std::floor(y - h / 2.0 + 0.5));
    context->drawBitmap(*handle, CRect(left, top, left + w, top + h), CPoint(0, 0));
  } else {
    context->setFrameColor(kWhiteCColor);
    context->moveTo(CPoint(size.left + size.width() / 2, size.top + size.height() / 2));
    context->lineTo(CPoint(size.left + long(x), size.top + long(y)));
  }
  setDirty(false);
}

void CKnob::mouse(CDrawContext* context, CPoint& where, long buttons) {
  if (!mouseEnabled || !context) return;
  if (buttons == -1) buttons = context->getMouseButtons();
  if (!(buttons & kLButton)) return;
  if (buttons & kControl) {
    setValue(defaultValue);
    notify(context);
    return;
  }
  CFrame* frame = context->getFrame();
  const long mode = frame ? frame->getKnobMode() : kLinearMode;
  const float span = vmax - vmin;

  beginEdit();
  CPoint anchor = where;
  float anchorValue = getValue();
  bool fine = (buttons & kShift) != 0;
  float lastAngleValue = valueFromPoint(where);
  if (mode == kCircularMode) {
    setValue(vmin + lastAngleValue * span);
    bounceValue();
    notify(context);
  }
  CPoint last = where;
  for (;;) {
    // Pumps the input that the next two calls read. Without a frame the buttons read 0 and the
    // point stays put, so the loop ends on its first pass.
    if (frame) frame->doIdleStuff();
    buttons = context->getMouseButtons();
    context->getMouseLocation(where);
    // A release that came with the last move still takes that move.
    if (where == last) {
      if (!(buttons & kLButton)) break;
      continue;
    }
    const CPoint previous = last;
    last = where;
    if (mode == kLinearMode) {
      const bool nowFine = (buttons & kShift) != 0;
      if (nowFine != fine) {  // restart from the last point with the other speed
        fine = nowFine;
        anchor = previous;
        anchorValue = getValue();
      }
      const float pixels = fine ? linearFineRange : linearRange;
      // Right and up both raise the value. It is counted from the anchor, not the last point, so
      // after overshooting an end the pointer must come back as far before the value moves again.
      const float moved = float((where.h - anchor.h) + (anchor.v - where.v));
      setValue(anchorValue + moved / pixels * span);
    } else if (mode == kRelativCircularMode) {
      const float now = valueFromPoint(where);
      // Adds just the angle turned since the last move, so a click away from the handle makes no
      // jump.
      setValue(getValue() + (now - lastAngleValue) * span);
      lastAngleValue = now;
    } else {
      setValue(vmin + valueFromPoint(where) * span);
    }
    bounceValue();
    notify(context);
    if (!(buttons & kLButton)) break;
  }
  endEdit();
}

bool CKnob::onWheel(CDrawContext* context, const CPoint&, float distance) {
  if (!mouseEnabled) return false;
  const bool fine = context && (context->getMouseButtons() & kShift);
  // With a wheelInc of 0.1, a distance of 1 adds 0.1, or 0.01 with Shift.
  setValue(getValue() + distance * (fine ? wheelInc * 0.1f : wheelInc));
  bounceValue();
  notify(context);
  return true;
}

long CKnob::onKeyDown(CKeyCode& key) { return stepByArrowKey(key); }
