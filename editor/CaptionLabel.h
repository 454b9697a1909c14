// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed caption above a control. A file dropped on it replaces the
// text with a note of the drop.
#pragma once

#include "CParamDisplay.h"

class CaptionLabel : public CParamDisplay {
 public:
  CaptionLabel(const CRect& size, const char* text);
  ~CaptionLabel() override = default;

  void draw(CDrawContext* context) override;
  bool onDrop(void** items, long count, long type, CPoint& where) override;

  // Copies the text (at most 255 characters) when one is given; marks the
  // view dirty in every case.
  void setText(const char* newText);
  const char* getText() const { return text; }

 private:
  char text[256] = {};
};
