// SPDX-License-Identifier: GPL-3.0-or-later
#include "LabelText.h"

// Fills the rectangle before drawing the text, which the fill would otherwise cover, and leaves
// the given font and colours set in the context.
void drawLabelText(CDrawContext* context, const CRect& size, CFont font, const CColor& back,
                   const CColor& fore, const char* text) {
  context->setFillColor(back);
  context->fillRect(size);
  context->setFont(font, 0, kNormalFace);
  context->setFontColor(fore);
  context->drawString(text, CRect(size.left + 1, size.top, size.right, size.bottom), false,
                      kCenterText);
}
