// SPDX-License-Identifier: GPL-3.0-or-later
#include "CaptionLabel.h"

#include <cstdio>

#include "LabelText.h"

// Paints a text buffer through the shared label routine; the constructor and file drops both fill
// it through setText(), which marks the view dirty so that the new text gets drawn.
CaptionLabel::CaptionLabel(const CRect& r, const char* caption) : CParamDisplay(r, nullptr, 0) {
  setText(caption);
}

void CaptionLabel::setText(const char* newText) {
  if (newText) std::snprintf(text, sizeof text, "%s", newText);
  setDirty();
}

void CaptionLabel::draw(CDrawContext* context) {
  drawLabelText(context, size, font, backColor, fontColor, text);
  setDirty(false);
}

bool CaptionLabel::onDrop(void** items, long count, long type, CPoint& where) {
  // Files only (type 0): the count, the first path and where it landed.
  if (count >= 1 && type == 0 && items && items[0]) {
    char note[256];
    // A path too long for the note is cut, and the landing position after it is then lost.
    std::snprintf(note, sizeof note, "%d : %s at %d", int(count),
                  static_cast<const char*>(items[0]), int(where.h - size.left));
    setText(note);
  }
  return true;
}
