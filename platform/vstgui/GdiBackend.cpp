// SPDX-License-Identifier: GPL-3.0-or-later
// The kit's drawing backend on Windows: GDI on 32-bit top-down DIB sections
// (the same 0x00RRGGBB words as the Cairo back end), text with the fonts
// built into the library, installed privately from memory. Nothing else in
// the kit calls GDI for drawing.
#include <windows.h>

#include <cmath>
#include <mutex>
#include <string>

#include "CBitmap.h"
#include "CDrawContext.h"
#include "GdiFonts.h"
#include "PngWriter.h"

// Draws the kit's shapes, text and bitmaps through a memory DC whose selected bitmap exposes its
// pixels as 32-bit words. COffscreenContext creates and frees that surface; the CDrawContext
// methods draw on it, adding offset to the kit's coordinates, and paint nothing when ready finds
// no DC or pixels. Pens, brushes and fonts live for one call and are deleted once the DC no longer
// holds them. Direct pixel access goes through pixels, which flushes GDI first. Text depends on
// the two embedded faces, installed on first use under a lock.
struct DrawSurface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  uint32_t* bits = nullptr;
  long width = 0;
  long height = 0;
};

namespace {

// CreateFontW finds the faces by this name, so it must equal the family name inside the font data;
// GDI quietly substitutes another face when nothing matches.
const wchar_t kFaceName[] = L"Liberation Sans";

// The installed faces, removed at module unload.
struct InstalledFonts {
  std::mutex lock;
  HANDLE handles[2] = {nullptr, nullptr};
  // Index 0 is regular, 1 is bold; null selects the built-in face. Only the pointer is kept, so
  // the object must still exist at the next install.
  const EmbeddedFont* source[2] = {nullptr, nullptr};
  // Takes no lock itself: installKitFonts and setKitFontDataForTest call it while holding the
  // mutex, which cannot be locked twice by one thread. Nulling the handles makes a second call
  // harmless.
  void remove() {
    for (HANDLE& h : handles) {
      if (h) RemoveFontMemResourceEx(h);
      h = nullptr;
    }
  }
  ~InstalledFonts() { remove(); }
};

InstalledFonts& installed() {
  static InstalledFonts fonts;
  return fonts;
}

// A COLORREF has red in its low byte, the reverse of the surface's words: pure red is 0x000000FF
// here but 0x00FF0000 in the pixels.
COLORREF colorRef(const CColor& c) { return RGB(c.red, c.green, c.blue); }

// A context of zero size, or one whose bitmap could not be made, still has a DrawSurface, so
// testing the pointer alone is not enough.
bool ready(const DrawSurface* s) { return s && s->dc && s->bits; }

// A font object for the context's font; the caller deletes it. The height
// asked for is the cell height (ascent plus descent), as the Cairo back end
// sizes its faces.
HFONT createFont(long cellHeight, long style) {
  if (!installKitFonts()) return nullptr;
  // A positive height asks for the cell height; a negative one would mean the character height and
  // give larger text.
  return CreateFontW(int(cellHeight), 0, 0, 0, (style & kBoldFace) ? FW_BOLD : FW_NORMAL, FALSE,
                     FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS,
                     ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, kFaceName);
}

std::wstring widen(const char* text) {
  // The length -1 makes the count include the NUL: "abc" gives 4, an empty text 1 and a failure 0,
  // so both of the last two return an empty string.
  const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (n <= 1) return std::wstring();
  std::wstring out(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
  // Drops the NUL, since callers pass size() as the number of characters to measure and draw.
  out.resize(size_t(n - 1));
  return out;
}

// A BITMAPINFO for top-down 32-bit rows.
BITMAPINFO dibInfo(long width, long height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = LONG(width);
  // The negative height puts row 0 at the top; a positive one would turn the image upside down.
  info.bmiHeader.biHeight = -LONG(height);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace

bool installKitFonts() {
  InstalledFonts& f = installed();
  std::lock_guard<std::mutex> guard(f.lock);
  if (f.handles[0] && f.handles[1]) return true;
  const EmbeddedFont* data[2] = {f.source[0] ? f.source[0] : &embeddedSansRegular(),
                                 f.source[1] ? f.source[1] : &embeddedSansBold()};
  for (int i = 0; i < 2; ++i) {
    if (f.handles[i]) continue;
    DWORD count = 0;
    f.handles[i] = AddFontMemResourceEx(const_cast<unsigned char*>(data[i]->data),
                                        DWORD(data[i]->size), nullptr, &count);
    // All or nothing: if one face fails, the other is removed too, so the next call starts afresh.
    if (!f.handles[i] || count == 0) {
      f.remove();
      return false;
    }
  }
  return true;
}

void setKitFontDataForTest(const EmbeddedFont* regular, const EmbeddedFont* bold) {
  InstalledFonts& f = installed();
  std::lock_guard<std::mutex> guard(f.lock);
  // Without the removal, installKitFonts would see both handles set and return before looking at
  // the new data.
  f.remove();
  f.source[0] = regular;
  f.source[1] = bold;
}

void CDrawContext::setClipRect(const CRect& r) {
  clip = r;
  clipping = true;
  if (!ready(surface)) return;
  // Clip regions are in device units, so the offset is added here. Right and bottom are exclusive,
  // and the new region replaces the former one rather than narrowing it.
  HRGN region = CreateRectRgn(int(r.left + offset.h), int(r.top + offset.v),
                              int(r.right + offset.h), int(r.bottom + offset.v));
  SelectClipRgn(surface->dc, region);  // the DC keeps a copy
  if (region) DeleteObject(region);
}

void CDrawContext::resetClipRect() {
  clipping = false;
  if (ready(surface)) SelectClipRgn(surface->dc, nullptr);
}

void CDrawContext::lineTo(const CPoint& p) {
  if (ready(surface)) {
    HDC dc = surface->dc;
    HPEN pen = CreatePen(PS_SOLID, 1, colorRef(frameColor));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, int(penLocation.h + offset.h), int(penLocation.v + offset.v), nullptr);
    // From x = 2 to x = 5 this paints 2, 3 and 4; SetPixelV then adds 5.
    LineTo(dc, int(p.h + offset.h), int(p.v + offset.v));
    // GDI leaves out the last pixel; the kit's lines include both ends.
    SetPixelV(dc, int(p.h + offset.h), int(p.v + offset.v), colorRef(frameColor));
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  // Kept without the offset, and moved even when there is no surface, so a chain of lineTo calls
  // continues from the right point.
  penLocation = p;
}

void CDrawContext::fillRect(const CRect& r) {
  if (!ready(surface) || r.isEmpty()) return;
  // FillRect leaves out the right and bottom edges: left 10 and right 14 paint the four columns 10
  // to 13.
  RECT rc{LONG(r.left + offset.h), LONG(r.top + offset.v), LONG(r.right + offset.h),
          LONG(r.bottom + offset.v)};
  HBRUSH brush = CreateSolidBrush(colorRef(fillColor));
  FillRect(surface->dc, &rc, brush);
  DeleteObject(brush);
}

// Ellipse with a one-pixel pen covers the box's columns left ... right - 1
// and rows top ... bottom - 1, as the kit's fills do.
void CDrawContext::fillEllipse(const CRect& r) {
  if (!ready(surface) || r.isEmpty()) return;
  HDC dc = surface->dc;
  // Ellipse draws its outline with the selected pen, so the pen takes the fill colour too;
  // otherwise the shape would get a rim of another colour.
  HPEN pen = CreatePen(PS_SOLID, 1, colorRef(fillColor));
  HBRUSH brush = CreateSolidBrush(colorRef(fillColor));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  Ellipse(dc, int(r.left + offset.h), int(r.top + offset.v), int(r.right + offset.h),
          int(r.bottom + offset.v));
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

void CDrawContext::drawEllipse(const CRect& r) {
  if (!ready(surface) || r.isEmpty()) return;
  HDC dc = surface->dc;
  HPEN pen = CreatePen(PS_SOLID, 1, colorRef(frameColor));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  // The hollow brush leaves the inside untouched. It is a stock object, so only the pen is deleted
  // below.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Ellipse(dc, int(r.left + offset.h), int(r.top + offset.v), int(r.right + offset.h),
          int(r.bottom + offset.v));
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

// Measures with the same font drawString makes, so the width in pixels agrees with what is drawn.
// The answer is 0 without a surface, a text or a font.
long CDrawContext::getStringWidth(const char* text) {
  if (!ready(surface) || !text) return 0;
  const std::wstring wide = widen(text);
  HFONT f = createFont(fontSize, fontStyle);
  if (!f) return 0;
  HGDIOBJ old = SelectObject(surface->dc, f);
  SIZE extent{};
  GetTextExtentPoint32W(surface->dc, wide.c_str(), int(wide.size()), &extent);
  SelectObject(surface->dc, old);
  DeleteObject(f);
  return extent.cx;
}

void CDrawContext::drawString(const char* text, const CRect& r, bool opaque, CHoriTxtAlign align) {
  if (!ready(surface) || !text) return;
  // Painted before the font is made, so the background appears even when no font can be had.
  if (opaque) fillRect(r);
  HFONT f = createFont(fontSize, fontStyle);
  if (!f) return;
  HDC dc = surface->dc;
  const std::wstring wide = widen(text);
  // Saves the clip, font, alignment and colours together. RestoreDC brings them back, which also
  // deselects the font so that it can be deleted.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, int(r.left + offset.h), int(r.top + offset.v), int(r.right + offset.h),
                    int(r.bottom + offset.v));
  SelectObject(dc, f);
  SIZE extent{};
  GetTextExtentPoint32W(dc, wide.c_str(), int(wide.size()), &extent);
  // The capital height is the ink height of "H".
  GLYPHMETRICS cap{};
  // Each FIXED lists its fraction before its whole part, so {0, 1} is 1.0.
  const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  double capHeight = 0;
  // If the metrics cannot be had, capHeight stays 0 and the baseline falls on the middle of the
  // rectangle.
  if (GetGlyphOutlineW(dc, L'H', GGO_METRICS, &cap, 0, nullptr, &identity) != GDI_ERROR)
    capHeight = double(cap.gmBlackBoxY);
  double x = double(r.left);
  if (align == kCenterText)
    x = r.left + (r.width() - double(extent.cx)) / 2;
  else if (align == kRightText)
    x = double(r.right - extent.cx);
  // Centres the capitals, not the whole cell: with top 10, height 20 and capitals 10 high the
  // baseline is 25, leaving 5 pixels above and 5 below.
  const double baseline = r.top + (r.height() + capHeight) / 2;
  SetTextAlign(dc, TA_LEFT | TA_BASELINE | TA_NOUPDATECP);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colorRef(fontColor));
  TextOutW(dc, int(std::lround(x) + offset.h), int(std::lround(baseline) + offset.v),
           wide.c_str(), int(wide.size()));
  RestoreDC(dc, saved);
  DeleteObject(f);
}

void CDrawContext::drawBitmap(const CBitmap& bitmap, const CRect& dest, const CPoint& src) {
  if (!ready(surface) || dest.isEmpty() || bitmap.getWidth() <= 0 || bitmap.getHeight() <= 0)
    return;
  HDC dc = surface->dc;
  const long w = bitmap.getWidth(), h = bitmap.getHeight();
  const BITMAPINFO info = dibInfo(w, h);
  // The whole bitmap at its place, clipped to the destination: only the
  // bitmap's own pixels are painted.
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, int(dest.left + offset.h), int(dest.top + offset.v),
                    int(dest.right + offset.h), int(dest.bottom + offset.v));
  // Shifting the bitmap back by src brings the wanted part under the clip: with a left edge at 50
  // and src.h 20 it starts at 30, so its column 20 shows at 50. Source and target sizes are equal,
  // so nothing is scaled.
  StretchDIBits(dc, int(dest.left + offset.h - src.h), int(dest.top + offset.v - src.v), int(w),
                int(h), 0, 0, int(w), int(h), bitmap.getPixels(), &info, DIB_RGB_COLORS, SRCCOPY);
  RestoreDC(dc, saved);
}

long CDrawContext::getWidth() const { return surface ? surface->width : 0; }
long CDrawContext::getHeight() const { return surface ? surface->height : 0; }

const uint32_t* CDrawContext::pixels(long& stride) const {
  stride = 0;
  if (!ready(surface)) return nullptr;
  GdiFlush();  // GDI may batch drawing calls
  // Rows of 32-bit pixels need no padding, so the stride in words is the width.
  stride = surface->width;
  return surface->bits;
}

// The flush in pixels matters here too: drawing still batched could otherwise land on top of what
// the caller writes.
uint32_t* CDrawContext::beginPixelWrite(long& stride) {
  return const_cast<uint32_t*>(pixels(stride));
}

// Nothing to hand back, as the caller wrote straight into the bitmap's memory.
void CDrawContext::endPixelWrite() {}

bool CDrawContext::writePng(const char* path) const {
  long stride = 0;
  const uint32_t* data = pixels(stride);
  return data && writePngFile(path, data, surface->width, surface->height, stride);
}

COffscreenContext::COffscreenContext(CFrame* f, long width, long height, const CColor& background)
    : CDrawContext(f, new DrawSurface) {
  // Negative sizes become 0; the context then has no DC and its drawing calls do nothing.
  surface->width = width > 0 ? width : 0;
  surface->height = height > 0 ? height : 0;
  if (surface->width > 0 && surface->height > 0) {
    const BITMAPINFO info = dibInfo(surface->width, surface->height);
    void* bits = nullptr;
    surface->dc = CreateCompatibleDC(nullptr);
    if (surface->dc)
      surface->bitmap = CreateDIBSection(surface->dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (surface->bitmap) {
      // The DC's first bitmap is kept because GDI cannot delete a bitmap still selected into a DC;
      // the destructor puts it back first.
      surface->previous = SelectObject(surface->dc, surface->bitmap);
      surface->bits = static_cast<uint32_t*>(bits);
    }
  }
  // The background goes through fillRect, which reads fillColor, so the context's own colour is
  // set aside and restored.
  CColor keep = fillColor;
  fillColor = background;
  fillRect(CRect(0, 0, surface->width, surface->height));
  fillColor = keep;
}

COffscreenContext::~COffscreenContext() {
  if (surface->dc && surface->previous) SelectObject(surface->dc, surface->previous);
  if (surface->bitmap) DeleteObject(surface->bitmap);
  if (surface->dc) DeleteDC(surface->dc);
  delete surface;
}

void COffscreenContext::copyFrom(CDrawContext* dest, const CRect& destRect,
                                 const CPoint& srcOffset) const {
  if (!dest || !ready(dest->getSurface()) || !ready(surface) || destRect.isEmpty()) return;
  GdiFlush();
  const CPoint& o = dest->getOffset();
  // Nothing beyond this surface's own pixels is painted.
  const long x = destRect.left + o.h, y = destRect.top + o.v;
  // Where this whole surface would lie in the destination. With x 100, srcOffset.h 10 and width 50
  // it spans 90 to 140; a destRect 60 wide is cut to 100 to 140, and copying starts at source
  // column 10.
  const CRect placed(x - srcOffset.h, y - srcOffset.v, x - srcOffset.h + surface->width,
                     y - srcOffset.v + surface->height);
  const CRect area = CRect(x, y, x + destRect.width(), y + destRect.height()).intersection(placed);
  if (area.isEmpty()) return;
  BitBlt(dest->getSurface()->dc, int(area.left), int(area.top), int(area.width()),
         int(area.height()), surface->dc, int(area.left - placed.left), int(area.top - placed.top),
         SRCCOPY);
}
