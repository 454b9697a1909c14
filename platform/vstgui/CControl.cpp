// SPDX-License-Identifier: GPL-3.0-or-later
#include "CControl.h"

#include "CFrame.h"

// Ties a control's value to its redraws, its listener and its background bitmap. A new value makes
// the control dirty by differing from the last drawn one; notify passes it on while dirty, and
// setDirty(false) after drawing ends that state.
CControl::CControl(const CRect& r, CControlListener* l, long t, CBitmap* bitmap)
    : CView(r), listener(l), tag(t) {
  setBackground(bitmap);
}

CControl::~CControl() {
  if (background) background->forget();
}

void CControl::setBackground(CBitmap* bitmap) {
  // Taken before the old one is dropped, so setting the same bitmap again cannot delete it in
  // between.
  if (bitmap) bitmap->remember();
  if (background) background->forget();
  background = bitmap;
  setDirty();
}

void CControl::bounceValue() {
  float v = getValue();
  if (v > vmax)
    v = vmax;
  else if (v < vmin)
    v = vmin;
  setValue(v);
}

bool CControl::isDirty() const { return CView::isDirty() || getValue() != oldValue; }

void CControl::setDirty(bool dirtyState) {
  CView::setDirty(dirtyState);
  if (!dirtyState) oldValue = getValue();
}

void CControl::update(CDrawContext* context) {
  if (!context || !isDirty()) return;
  draw(context);
  setDirty(false);
}

long CControl::stepByArrowKey(const CKeyCode& key) {
  float step;
  switch (key.virt) {
    case VKEY_UP:
    case VKEY_RIGHT: step = 1.0f; break;
    case VKEY_DOWN:
    case VKEY_LEFT: step = -1.0f; break;
    default: return -1;
  }
  // With a wheelInc of 0.1, Shift makes the step 0.1 * 0.1 = 0.01.
  if (key.modifier & MODIFIER_SHIFT) step *= 0.1f;
  setValue(getValue() + step * wheelInc);
  bounceValue();
  notify(nullptr);
  return 1;
}

void CControl::notify(CDrawContext* context) {
  if (isDirty() && listener) listener->valueChanged(context, this);
}

void CControl::beginEdit() {
  if (parentFrame) parentFrame->beginEdit(tag);
}

void CControl::endEdit() {
  if (parentFrame) parentFrame->endEdit(tag);
}
