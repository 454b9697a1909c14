// SPDX-License-Identifier: GPL-3.0-or-later
#include "CView.h"

#include "CViewContainer.h"

CView::CView(const CRect& r) : size(r) {}

void CView::drawRect(CDrawContext* context, const CRect& update) {
  if (!update.rectOverlap(size)) return;
  const bool pending = isDirty();
  draw(context);
  // Only a part was repainted: a change not yet shown stays for the next idle,
  // which draws the whole view.
  if (pending && update.intersection(size) != size) setDirty(true);
}

bool CView::attached(CView* parent) {
  parentView = parent;
  if (parent && !parentFrame) parentFrame = parent->getFrame();
  return true;
}

bool CView::removed(CView*) {
  parentView = nullptr;
  return true;
}
