// SPDX-License-Identifier: GPL-3.0-or-later
// A column of up to ten text segments, one highlighted as selected; a
// click selects the segment under the pointer. The value v selects segment
// trunc((v - 0.0001) x count).
#pragma once

#include "CParamDisplay.h"

enum SegmentLayout : long { kSegmentsVertical = 0, kSegmentsHorizontal = 1 };

class SegmentSelector : public CParamDisplay {
 public:
  static constexpr int kMaxEntries = 10;
  static constexpr int kTextSize = 80;

  SegmentSelector(const CRect& size, CControlListener* listener, long tag,
                  const char* selectedText, const char* normalText,
                  const CColor& selectedBackground, const CColor& selectedTextColour,
                  const CColor& normalBackground, const CColor& normalTextColour,
                  long layout = kSegmentsVertical);
  ~SegmentSelector() override = default;

  void draw(CDrawContext* context) override;
  void mouse(CDrawContext* context, CPoint& where, long buttons) override;
  // Adds a segment at the end; does nothing once there are ten.
  virtual void addEntry(const char* selectedText, const char* normalText);

  long getCount() const { return count; }
  long getSelectedSegment() const;
  const char* getEntryText(long index, bool selected) const;

 private:
  CColor selectedBackground;
  CColor normalBackground;
  CColor selectedTextColour;
  CColor normalTextColour;
  long count = 0;
  char entries[kMaxEntries][2][kTextSize] = {};
  long layout;
};
