// SPDX-License-Identifier: GPL-3.0-or-later
// A control that shows its value as text: font, font colour, background
// colour and frame colour. Views that show other texts derive from it.
#pragma once

#include "CControl.h"

// Styles of the text view.
enum CParamDisplayStyle : long {
  kNoTextStyle = 0,
  kShadowText = 1 << 0,
  kNoFrame = 1 << 3,
  kNoDrawStyle = 1 << 4,
};

class CParamDisplay : public CControl {
 public:
  explicit CParamDisplay(const CRect& size, CBitmap* background = nullptr, long style = 0);

  // Fills the background and shows the value with two decimals.
  void draw(CDrawContext* context) override;

  void setFont(CFont f) { font = f; setDirty(); }
  CFont getFont() const { return font; }
  void setFontColor(const CColor& c) { fontColor = c; setDirty(); }
  CColor getFontColor() const { return fontColor; }
  void setBackColor(const CColor& c) { backColor = c; setDirty(); }
  CColor getBackColor() const { return backColor; }
  void setFrameColor(const CColor& c) { frameColor = c; setDirty(); }
  CColor getFrameColor() const { return frameColor; }
  void setHoriAlign(CHoriTxtAlign a) { horiAlign = a; setDirty(); }
  CHoriTxtAlign getHoriAlign() const { return horiAlign; }
  void setStyle(long s) { style = s; setDirty(); }
  long getStyle() const { return style; }

 protected:
  // Background fill, then the text centred in rect, in the view's font.
  void drawText(CDrawContext* context, const char* text, const CRect& rect);

  CFont font = kNormalFontSmall;
  CColor fontColor = kWhiteCColor;
  CColor backColor = kBlackCColor;
  CColor frameColor = kBlackCColor;
  CHoriTxtAlign horiAlign = kCenterText;
  long style;
};
