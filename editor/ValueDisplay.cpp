// SPDX-License-Identifier: GPL-3.0-or-later
#include "ValueDisplay.h"

#include "LabelText.h"

ValueDisplay::ValueDisplay(const CRect& r) : CParamDisplay(r, nullptr, 0) {}

void ValueDisplay::draw(CDrawContext* context) {
  text[kTextSize - 1] = 0;  // whatever was written, the text ends in the buffer
  drawLabelText(context, size, font, backColor, fontColor, text);
  setDirty(false);
}
