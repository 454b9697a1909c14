// SPDX-License-Identifier: GPL-3.0-or-later
#include "CParamDisplay.h"

#include <cstdio>

// Paints a control's value as text: draw formats the number and passes it to drawText, which
// layers fill, bitmap, frame and string in that order.
CParamDisplay::CParamDisplay(const CRect& r, CBitmap* bitmap, long s)
    : CControl(r, nullptr, 0, bitmap), style(s) {}

void CParamDisplay::drawText(CDrawContext* context, const char* text, const CRect& rect) {
  context->setFillColor(backColor);
  // Fill, bitmap and frame cover the whole view; rect only places the text.
  context->fillRect(size);
  if (background) context->drawBitmap(*background, size, CPoint(0, 0));
  if (!(style & kNoFrame) && !(frameColor == backColor)) {
    context->setFrameColor(frameColor);
    context->drawRect(CRect(size.left, size.top, size.right - 1, size.bottom - 1));
  }
  context->setFont(font);
  context->setFontColor(fontColor);
  context->drawString(text, rect, false, horiAlign);
}

void CParamDisplay::draw(CDrawContext* context) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", double(getValue()));
  if (!(style & kNoDrawStyle)) drawText(context, text, size);
  // Cleared even with kNoDrawStyle, so a view that paints nothing does not stay dirty.
  setDirty(false);
}
