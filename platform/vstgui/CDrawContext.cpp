// The non-drawing part of a context: its state and the frame's input.
#include "CDrawContext.h"

#include "CFrame.h"

CDrawContext::CDrawContext(CFrame* f, DrawSurface* s) : frame(f), surface(s) {}

long CDrawContext::getMouseButtons() const { return frame ? frame->getCurrentMouseButtons() : 0; }

void CDrawContext::getMouseLocation(CPoint& where) const {
  if (!frame) return;
  const CPoint& p = frame->getCurrentMouseLocation();
  where = CPoint(p.h - offset.h, p.v - offset.v);
}
