// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing contexts of the view kit. A context draws on a surface of pixels
// (0xAARRGGBB, opaque) through an origin offset; every coordinate handed to
// it is shifted by that offset. The pixel work lives in one file per back
// end (CairoBackend.cpp, GdiBackend.cpp).
#pragma once

#include <cstdint>

#include "CColor.h"
#include "CGeometry.h"

class CBitmap;
class CFrame;
struct DrawSurface;  // the backend's surface

// Standard fonts of the kit. Number 4 is the small normal font the editor
// uses for all its text.
enum CFont : long {
  kSystemFont = 0,
  kNormalFontVeryBig,
  kNormalFontBig,
  kNormalFont,
  kNormalFontSmall,
  kNormalFontSmaller,
  kNormalFontVerySmall,
  kSymbolFont,
  kNumStandardFonts
};

enum CTxtFace : long { kNormalFace = 0, kBoldFace = 1, kItalicFace = 2 };

enum CHoriTxtAlign : long { kLeftText = 0, kCenterText, kRightText };

// Cell height (ascent plus descent) in pixels of each standard font.
long standardFontHeight(CFont font);

class CDrawContext {
 public:
  CDrawContext(CFrame* frame, DrawSurface* surface);
  virtual ~CDrawContext() = default;
  CDrawContext(const CDrawContext&) = delete;
  CDrawContext& operator=(const CDrawContext&) = delete;

  // Lines and outlines, one pixel wide, in the frame colour.
  void moveTo(const CPoint& p) { penLocation = p; }
  void lineTo(const CPoint& p);
  // Outline through the four corners: covers columns left ... right and
  // rows top ... bottom, both edges included.
  void drawRect(const CRect& r);
  void drawEllipse(const CRect& r);

  // Fills in the fill colour: columns left ... right - 1, rows top ...
  // bottom - 1. Ellipses are inscribed in that box with soft edges.
  void fillRect(const CRect& r);
  void fillEllipse(const CRect& r);

  // Replaces the 4-connected area of the start pixel's colour with the
  // fill colour.
  void floodFill(const CPoint& start);

  // Text on one line, vertically centred (the capital height centred in
  // the rectangle) and aligned horizontally; clipped to the rectangle.
  // With opaque set the rectangle is first filled with the fill colour.
  void drawString(const char* text, const CRect& r, bool opaque = false,
                  CHoriTxtAlign align = kCenterText);
  long getStringWidth(const char* text);

  // Copies a part of a bitmap: destination rectangle, source offset.
  void drawBitmap(const CBitmap& bitmap, const CRect& dest, const CPoint& srcOffset);

  void setFrameColor(const CColor& c) { frameColor = c; }
  void setFillColor(const CColor& c) { fillColor = c; }
  void setFontColor(const CColor& c) { fontColor = c; }
  CColor getFrameColor() const { return frameColor; }
  CColor getFillColor() const { return fillColor; }
  CColor getFontColor() const { return fontColor; }
  // Size 0 takes the standard font's own height.
  void setFont(CFont font, long size = 0, long style = kNormalFace);
  CFont getFont() const { return font; }
  long getFontSize() const { return fontSize; }

  void setOffset(const CPoint& o) { offset = o; }
  const CPoint& getOffset() const { return offset; }
  // Clip rectangle in the context's (offset) coordinates.
  void setClipRect(const CRect& r);
  void resetClipRect();

  // Input state of the frame this context belongs to; the location is in
  // the context's coordinates (the offset taken off).
  long getMouseButtons() const;
  void getMouseLocation(CPoint& where) const;
  CFrame* getFrame() const { return frame; }

  // Surface access, in surface coordinates (no offset).
  long getWidth() const;
  long getHeight() const;
  uint32_t getPixel(long x, long y) const;
  CColor getPixelColor(long x, long y) const { return CColor::fromArgb(getPixel(x, y)); }
  // Pixel rows of the surface (stride in 32-bit words), for blitting.
  const uint32_t* pixels(long& stride) const;
  // Writes the surface as a PNG; false when the file cannot be written.
  bool writePng(const char* path) const;

  DrawSurface* getSurface() const { return surface; }

 protected:
  // The back end's writable pixel rows (null without a surface), and the
  // note that they were written.
  uint32_t* beginPixelWrite(long& stride);
  void endPixelWrite();

  CFrame* frame;
  DrawSurface* surface;
  CPoint offset;
  CPoint penLocation;
  CColor frameColor = kBlackCColor;
  CColor fillColor = kWhiteCColor;
  CColor fontColor = kWhiteCColor;
  CFont font = kNormalFontSmall;
  long fontSize = 11;
  long fontStyle = kNormalFace;
  CRect clip;
  bool clipping = false;
};

// A context with a surface of its own, filled with the background colour.
class COffscreenContext : public CDrawContext {
 public:
  COffscreenContext(CFrame* frame, long width, long height,
                    const CColor& background = kBlackCColor);
  ~COffscreenContext() override;

  // Copies this surface into dest: the destination rectangle (in dest's
  // coordinates) from srcOffset in this surface.
  void copyFrom(CDrawContext* dest, const CRect& destRect,
                const CPoint& srcOffset = CPoint(0, 0)) const;
};
