#include "CView.h"

#include "CViewContainer.h"

CView::CView(const CRect& r) : size(r) {}

void CView::drawRect(CDrawContext* context, const CRect& update) {
  if (update.rectOverlap(size)) draw(context);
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
