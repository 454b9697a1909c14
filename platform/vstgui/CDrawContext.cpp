// SPDX-License-Identifier: GPL-3.0-or-later
// The parts of a context that every back end shares: its state, the
// frame's input, the standard fonts, outlines made of fills, and the flood
// fill on the surface's pixels.
#include "CDrawContext.h"

#include <algorithm>
#include <vector>

#include "CFrame.h"

// Keeps the drawing state and does the work that is the same on every back end. Outlines go
// through fillRect with the colours swapped, while the flood fill writes straight to the pixel
// rows. The flood fill adds the offset to reach surface pixels; the mouse location has it taken
// off.
CDrawContext::CDrawContext(CFrame* f, DrawSurface* s) : frame(f), surface(s) {}

long CDrawContext::getMouseButtons() const { return frame ? frame->getCurrentMouseButtons() : 0; }

void CDrawContext::getMouseLocation(CPoint& where) const {
  if (!frame) return;
  const CPoint& p = frame->getCurrentMouseLocation();
  where = CPoint(p.h - offset.h, p.v - offset.v);
}

long standardFontHeight(CFont font) {
  static const long heights[kNumStandardFonts] = {12, 18, 14, 12, 11, 10, 9, 12};
  return (font >= 0 && font < kNumStandardFonts) ? heights[font] : 11;
}

void CDrawContext::setFont(CFont f, long size, long style) {
  // An unknown font is replaced before its height is looked up, so with size 0 it gives 11.
  font = (f >= 0 && f < kNumStandardFonts) ? f : kNormalFontSmall;
  fontSize = size > 0 ? size : standardFontHeight(font);
  fontStyle = style;
}

void CDrawContext::drawRect(const CRect& r) {
  // fillRect paints in fillColor, so the frame colour takes its place until the end.
  CColor keep = fillColor;
  fillColor = frameColor;
  // Fills leave out right and bottom, hence the + 1: (2, 3, 5, 6) covers columns 2 to 5 and rows 3
  // to 6.
  fillRect(CRect(r.left, r.top, r.right + 1, r.top + 1));
  fillRect(CRect(r.left, r.bottom, r.right + 1, r.bottom + 1));
  fillRect(CRect(r.left, r.top, r.left + 1, r.bottom + 1));
  fillRect(CRect(r.right, r.top, r.right + 1, r.bottom + 1));
  fillColor = keep;
}

void CDrawContext::floodFill(const CPoint& start) {
  long stride = 0;
  uint32_t* data = beginPixelWrite(stride);
  if (!data) return;
  long x0 = start.h + offset.h, y0 = start.v + offset.v;
  long minX = 0, minY = 0, maxX = getWidth(), maxY = getHeight();
  if (clipping) {
    minX = std::max(minX, clip.left + offset.h);
    minY = std::max(minY, clip.top + offset.v);
    maxX = std::min(maxX, clip.right + offset.h);
    maxY = std::min(maxY, clip.bottom + offset.v);
  }
  if (x0 < minX || y0 < minY || x0 >= maxX || y0 >= maxY) return;
  const uint32_t mask = 0x00ffffffu;
  const uint32_t target = data[y0 * stride + x0] & mask;
  const uint32_t fill = fillColor.argb();
  // Without this exit painted pixels would still match the target, and the loop could run forever.
  if (target == (fill & mask)) return;
  // Scanline fill with an explicit stack: no recursion depth to run out of.
  std::vector<CPoint> stack;
  stack.push_back(CPoint(x0, y0));
  while (!stack.empty()) {
    CPoint p = stack.back();
    stack.pop_back();
    uint32_t* row = data + p.v * stride;
    // The pixel may have been painted as part of another span since it was pushed.
    if ((row[p.h] & mask) != target) continue;
    long l = p.h, r = p.h;
    while (l - 1 >= minX && (row[l - 1] & mask) == target) --l;
    while (r + 1 < maxX && (row[r + 1] & mask) == target) ++r;
    for (long x = l; x <= r; ++x) row[x] = fill;
    for (long y : {p.v - 1, p.v + 1}) {
      if (y < minY || y >= maxY) continue;
      const uint32_t* other = data + y * stride;
      // Pushes just the first pixel of each matching run: with x from 2 to 6 and a mismatch at 4,
      // that is 2 and 5. Testing x == l first also keeps other[x - 1] from being read left of
      // minX.
      for (long x = l; x <= r; ++x)
        if ((other[x] & mask) == target && (x == l || (other[x - 1] & mask) != target))
          stack.push_back(CPoint(x, y));
    }
  }
  endPixelWrite();
}

uint32_t CDrawContext::getPixel(long x, long y) const {
  long stride = 0;
  const uint32_t* data = pixels(stride);
  if (!data || x < 0 || y < 0 || x >= getWidth() || y >= getHeight()) return 0;
  return data[y * stride + x] | 0xff000000u;
}
