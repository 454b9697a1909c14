// SPDX-License-Identifier: GPL-3.0-or-later
#include "BarFader.h"

#include "CFrame.h"

// Draws a vertical bar into an offscreen image and turns pointer, wheel and key gestures into
// value changes. attached() builds that image for the frame and removed() frees it; draw() makes
// one itself when there is none. valueAtPointer() maps pixels to a value for the drags and the
// fine step. Both drags run their own loop inside mouse() until the left button is up, calling the
// frame's idle pass and reading the pointer again each time round.
BarFader::BarFader(const CRect& r, CControlListener* l, long t, const CColor& back,
                   const CColor& bar, long s)
    : CControl(r, l, t, nullptr),
      barColour(bar),
      backgroundColour(back),
      style(s | kVertical),
      width(r.width()),
      height(r.height()) {}

BarFader::~BarFader() { delete offscreen; }

bool BarFader::attached(CView* parent) {
  delete offscreen;
  CFrame* frame = parent ? parent->getFrame() : parentFrame;
  offscreen = new COffscreenContext(frame, width, height, backgroundColour);
  return CControl::attached(parent);
}

bool BarFader::removed(CView* parent) {
  delete offscreen;
  // Null lets a later draw() or attached() make a fresh image, and keeps the destructor from
  // freeing this one twice.
  offscreen = nullptr;
  return CControl::removed(parent);
}

float BarFader::valueAtPointer(long y) const {
  const float t = float(y - size.top - 2) / float(height - 4);
  // With height 120 and the centre style, a pointer 31 pixels below the top gives t = 29 / 116 =
  // 0.25 and so the value 0.75.
  return (style & kCentreBar) ? 1.0f - t : t;
}

void BarFader::draw(CDrawContext* context) {
  if (!offscreen) offscreen = new COffscreenContext(parentFrame, width, height, backgroundColour);
  const bool centre = (style & kCentreBar) != 0;
  // Screen y grows downwards, so the value is flipped to put 1 at the top.
  const float v = centre ? 1.0f - getValue() : getValue();
  offscreen->setFillColor(backgroundColour);
  offscreen->fillRect(CRect(0, 0, width, height));

  const long innerTop = 2, innerBottom = height - 3, innerLeft = 2, innerRight = width - 3;
  const long h = height - 5;
  // Height 120, centre style, value 0.25: h = 115, v = 0.75, valueLine = 2 + 86 = 88. With
  // baseLine = 59 the bar runs from 59 down to 88.
  long valueLine = 2 + long(float(h) * v);
  if (valueLine < innerTop) valueLine = innerTop;
  if (valueLine > innerBottom) valueLine = innerBottom;
  // Without the centre style the bar grows from the top of the strip.
  const long baseLine = centre ? 2 + h / 2 : innerTop;
  const long top = valueLine < baseLine ? valueLine : baseLine;
  const long bottom = valueLine < baseLine ? baseLine : valueLine;

  offscreen->setFrameColor(barColour);
  offscreen->drawRect(CRect(innerLeft, top, innerRight, bottom));
  offscreen->setFillColor(barColour);
  offscreen->floodFill(CPoint((innerLeft + innerRight) / 2, (top + bottom) / 2));

  // A null context still refreshes the image and clears the dirty flag; only the copy to the view
  // is left out.
  if (context) offscreen->copyFrom(context, size, CPoint(0, 0));
  setDirty(false);
}

void BarFader::mouse(CDrawContext* context, CPoint& where, long) {
  if (!mouseEnabled || !context) return;
  CFrame* frame = context->getFrame();
  long b = context->getMouseButtons();

  // The modifier tests want the exact combination: left with both Ctrl and Shift matches none of
  // them and ends in the absolute drag.
  if (b == (kLButton | kControl)) {
    setValue(defaultValue);
    notify(context);
    return;
  }
  if (b == (kRButton | kShift)) {  // one fine step towards the pointer
    const float target = valueAtPointer(where.v);
    setValue(clampUnit(target > getValue() ? getValue() + kFineStep : getValue() - kFineStep));
    notify(context);
    return;
  }
  if (b == (kLButton | kShift)) {  // fine drag: creep towards the pointer
    beginEdit();
    if (frame) frame->setFocusView(this);
    for (;;) {
      b = context->getMouseButtons();
      // Leaves by break, not return, so that endEdit() still closes the edit begun above.
      if (!(b & kLButton)) break;
      const float target = valueAtPointer(where.v);
      // The step is fixed per pass, so crossing the whole range takes 1 / 0.00025 = 4000 passes.
      setValue(target > getValue() ? getValue() + kCreepStep : getValue() - kCreepStep);
      bounceValue();
      notify(context);
      // The newest pointer position is the one after the host's idle pass.
      if (frame) frame->doIdleStuff();
      context->getMouseLocation(where);
    }
    endEdit();
    return;
  }
  if (b & kLButton) {  // absolute: the value follows the pointer
    beginEdit();
    // The body runs before the button is tested again, so a short click without movement still
    // sets the value.
    do {
      setValue(clampUnit(valueAtPointer(where.v)));
      notify(context);
      if (frame) frame->doIdleStuff();
      context->getMouseLocation(where);
    } while (context->getMouseButtons() & kLButton);
    endEdit();
  }
}

bool BarFader::onWheel(CDrawContext* context, const CPoint&, float distance) {
  if (!mouseEnabled) return false;
  // Without a context Shift cannot be read, and the wheel then takes the full step.
  const bool fine = context && (context->getMouseButtons() & kShift);
  setValue(getValue() + (fine ? distance * 0.01f * wheelInc : distance * wheelInc));
  bounceValue();
  notify(context);
  return true;
}

long BarFader::onKeyDown(CKeyCode& key) { return stepByArrowKey(key); }
