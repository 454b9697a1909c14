// SPDX-License-Identifier: GPL-3.0-or-later
// The value text under a knob or the fader. It formats nothing itself: the
// editor has the effect write the display string into the buffer.
#pragma once

#include "CParamDisplay.h"

class ValueDisplay : public CParamDisplay {
 public:
  explicit ValueDisplay(const CRect& size);
  ~ValueDisplay() override = default;

  void draw(CDrawContext* context) override;
  // The writable 256-byte text buffer; mark the view dirty after writing.
  virtual char* getTextBuffer() { return text; }

  static constexpr int kTextSize = 256;

 private:
  char text[kTextSize] = "---";
};
