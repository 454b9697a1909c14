// SPDX-License-Identifier: GPL-3.0-or-later
#include "SegmentSelector.h"

#include <cstdio>

// Shows a row or column of text segments and marks the one the control's value falls in. The value
// is the only record of the selection: mouse() stores the pointer's relative position, and
// getSelectedSegment() works out the index again at each draw. Each entry holds two texts, for
// selected and not, and the constructor adds the first, so count is at least 1 and may be divided
// by.
SegmentSelector::SegmentSelector(const CRect& r, CControlListener* l, long t,
                                 const char* selectedText, const char* normalText,
                                 const CColor& selBack, const CColor& selText,
                                 const CColor& normBack, const CColor& normText, long lay)
    : CParamDisplay(r, nullptr, 0),
      selectedBackground(selBack),
      normalBackground(normBack),
      selectedTextColour(selText),
      normalTextColour(normText),
      layout(lay) {
  listener = l;
  tag = t;
  setValue(0.0f);
  addEntry(selectedText, normalText);
}

void SegmentSelector::addEntry(const char* selectedText, const char* normalText) {
  // Entries beyond kMaxEntries are dropped without notice, which keeps count within the array.
  if (count >= kMaxEntries) return;
  std::snprintf(entries[count][0], kTextSize, "%s", selectedText ? selectedText : "");
  std::snprintf(entries[count][1], kTextSize, "%s", normalText ? normalText : "");
  ++count;
  setDirty();
}

const char* SegmentSelector::getEntryText(long index, bool selected) const {
  if (index < 0 || index >= count) return "";
  return entries[index][selected ? 0 : 1];
}

long SegmentSelector::getSelectedSegment() const {
  // The small offset gives a value on a border to the lower segment: with two entries 0.5 becomes
  // 0.9998 and so 0, while 1.0 becomes 1.9998 and so 1.
  long s = long((double(getValue()) - 0.0001) * double(count));
  if (s < 0) s = 0;
  if (s > count - 1) s = count - 1;
  return s;
}

void SegmentSelector::draw(CDrawContext* context) {
  const long s = getSelectedSegment();
  const bool vertical = layout != kSegmentsHorizontal;
  const long extent = vertical ? size.height() : size.width();
  const long h = extent / count;
  for (long k = 0; k < count; ++k) {
    // Taken from the full extent, not as k * h, so that rounding does not add up: 41 pixels in
    // three segments start at 0, 13 and 27, where k * h would end at 26.
    const long start = long(float(k) * float(extent) / float(count));
    CRect back, textRect;
    if (vertical) {
      const long y = size.top + start;
      // The fill is drawn in by a pixel at both ends, which leaves a gap between neighbours.
      back = CRect(size.left, y + 1, size.right, y + h - 1);
      textRect = CRect(size.left, y + 2, size.right, y + h - 1);
    } else {
      const long x = size.left + start;
      back = CRect(x + 1, size.top, x + h - 1, size.bottom);
      textRect = CRect(x + 1, size.top + 1, x + h - 1, size.bottom);
    }
    const bool selected = k == s;
    context->setFillColor(selected ? selectedBackground : normalBackground);
    context->fillRect(back);
    context->setFont(font, 0, kNormalFace);
    context->setFontColor(selected ? selectedTextColour : normalTextColour);
    context->drawString(entries[k][selected ? 0 : 1], textRect, false, kCenterText);
  }
  setDirty(false);
}

void SegmentSelector::mouse(CDrawContext* context, CPoint& where, long buttons) {
  if (!mouseEnabled) return;
  // A buttons value of -1 means the state was not passed in and is read from the context.
  if (buttons == -1 && context) buttons = context->getMouseButtons();
  if (!(buttons & (kLButton | kMButton | kRButton))) return;
  double v = layout != kSegmentsHorizontal
                 ? (double(where.v) - size.top) / double(size.height())
                 : (double(where.h) - size.left) / double(size.width());
  float value = float(v);
  if (value < 0.0f) value = 0.0f;
  if (value > 1.0f) value = 1.0f;
  // The raw position is stored, not a segment's centre: 30 pixels down a 39-pixel column gives
  // about 0.77, which three entries show as segment 2.
  setValue(value);
  notify(context);
}
