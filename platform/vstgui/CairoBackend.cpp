// SPDX-License-Identifier: GPL-3.0-or-later
// The kit's drawing backend on Linux: Cairo on 24-bit image surfaces, text
// through FreeType with the fonts built into the library. Nothing else in
// the kit calls Cairo.
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_DRIVER_H
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "CBitmap.h"
#include "CDrawContext.h"
#include "EmbeddedFonts.h"

// Draws the kit's primitives into Cairo image surfaces and copies one surface onto another. A
// DrawSurface pairs a surface with its Cairo context; an offscreen creates both and frees them,
// and the drawing methods paint nothing when there is none. Callers pass coordinates relative to
// the current offset, which is added here on the way to Cairo. Painting calls save and restore the
// Cairo state around their work, so colours and temporary clips do not leak, whereas setClipRect's
// clip stays until it is replaced or reset. Text takes its faces from one set shared by the
// process.
struct DrawSurface {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  long width = 0;
  long height = 0;
};

namespace {

// The two faces built into the library, loaded once for the process.
struct FontSet {
  FT_Library library = nullptr;
  FT_Face faces[2] = {nullptr, nullptr};
  cairo_font_face_t* cairoFaces[2] = {nullptr, nullptr};
  cairo_font_options_t* options = nullptr;
  // At unload of the library: the options are ours alone (cairo copies them
  // into each context). The faces stay: cairo's font cache may still hold
  // them, and they hold the FreeType faces.
  ~FontSet() {
    if (options) cairo_font_options_destroy(options);
  }
};

// Loads the faces on first use; call_once makes concurrent first callers wait until loading is
// over. If FreeType does not start, the set stays empty and is not tried again: selectFont then
// returns false, strings measure 0 and no text is drawn.
FontSet& fonts() {
  static FontSet set;
  static std::once_flag once;
  std::call_once(once, [] {
    if (FT_Init_FreeType(&set.library) != 0) return;
    // The classic TrueType interpreter hints in both directions: crisp
    // stems at the small sizes the editor uses.
    FT_UInt interpreter = TT_INTERPRETER_VERSION_35;
    FT_Property_Set(set.library, "truetype", "interpreter-version", &interpreter);
    const EmbeddedFont* data[2] = {&embeddedSansRegular(), &embeddedSansBold()};
    for (int i = 0; i < 2; ++i) {
      // FreeType reads the font in place without copying it, so the embedded data must outlive the
      // face. A face that fails to load leaves its Cairo slot null, which selectFont checks.
      if (FT_New_Memory_Face(set.library, data[i]->data, FT_Long(data[i]->size), 0,
                             &set.faces[i]) == 0)
        set.cairoFaces[i] = cairo_ft_font_face_create_for_ft_face(set.faces[i], 0);
    }
    // Fixed rendering options so that text looks the same on every machine,
    // whatever the desktop's font settings say.
    set.options = cairo_font_options_create();
    cairo_font_options_set_antialias(set.options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(set.options, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_hint_metrics(set.options, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_subpixel_order(set.options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
  });
  return set;
}

void setSource(cairo_t* cr, const CColor& c) {
  // Cairo takes components from 0 to 1, so 255 becomes 1.0 and 51 becomes 0.2.
  cairo_set_source_rgb(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0);
}

// Selects the font of a context into cr; returns false without a font.
bool selectFont(cairo_t* cr, long style, long cellHeight) {
  FontSet& f = fonts();
  int index = (style & kBoldFace) ? 1 : 0;
  // A missing bold face falls back to the regular one; a missing regular face has no fallback.
  if (!f.cairoFaces[index]) index = 0;
  if (!f.cairoFaces[index]) return false;
  FT_Face face = f.faces[index];
  double cell = double(face->ascender - face->descender);
  // The kit gives the height from ascender to descender, while Cairo scales by the em. With
  // ascender 1900, descender -500 and 2048 units per em, the cell is 2400 units, so a height of 12
  // becomes 12 * 2048 / 2400 = 10.24.
  double em = cell > 0 ? cellHeight * double(face->units_per_EM) / cell : double(cellHeight);
  cairo_set_font_face(cr, f.cairoFaces[index]);
  cairo_set_font_size(cr, em);
  cairo_set_font_options(cr, f.options);
  return true;
}

cairo_surface_t* wrapPixels(const uint32_t* data, long width, long height) {
  // The surface refers to the caller's pixels instead of copying them, so they must stay in place
  // until it is destroyed. Rows are taken as tightly packed, four bytes per pixel.
  return cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(data)), CAIRO_FORMAT_RGB24,
      int(width), int(height), int(width * 4));
}

}  // namespace

void CDrawContext::setClipRect(const CRect& r) {
  clip = r;
  clipping = true;
  if (!surface) return;
  // Cairo only intersects a new clip with the current one; without the reset, successive
  // rectangles would shrink the drawable area.
  cairo_reset_clip(surface->cr);
  // The offset is applied now, so a later setOffset does not move the clip.
  cairo_rectangle(surface->cr, double(r.left + offset.h), double(r.top + offset.v),
                  double(r.width()), double(r.height()));
  cairo_clip(surface->cr);
}

void CDrawContext::resetClipRect() {
  clipping = false;
  if (surface) cairo_reset_clip(surface->cr);
}

void CDrawContext::lineTo(const CPoint& p) {
  if (surface) {
    cairo_t* cr = surface->cr;
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    setSource(cr, frameColor);
    // Half a pixel puts the line on pixel centres. From (2, 3) to (6, 3) it runs from 2.5 to 6.5,
    // and the square caps extend it to cover columns 2 to 6, both ends included.
    cairo_move_to(cr, penLocation.h + offset.h + 0.5, penLocation.v + offset.v + 0.5);
    cairo_line_to(cr, p.h + offset.h + 0.5, p.v + offset.v + 0.5);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
  // The pen moves even without a surface, so a chain of lines keeps its position.
  penLocation = p;
}

void CDrawContext::fillRect(const CRect& r) {
  if (!surface || r.isEmpty()) return;
  cairo_t* cr = surface->cr;
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  setSource(cr, fillColor);
  cairo_rectangle(cr, double(r.left + offset.h), double(r.top + offset.v), double(r.width()),
                  double(r.height()));
  cairo_fill(cr);
  cairo_restore(cr);
}

// Maps a unit circle onto the box: edges 10 and 30 give centre 20 and radius 10. The scale is
// undone before the caller strokes, or the line width would be stretched with it; the path
// survives because cairo_restore does not touch it.
static void ellipsePath(cairo_t* cr, double l, double t, double r, double b) {
  cairo_save(cr);
  cairo_translate(cr, (l + r) / 2, (t + b) / 2);
  cairo_scale(cr, (r - l) / 2, (b - t) / 2);
  cairo_new_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr);
}

void CDrawContext::fillEllipse(const CRect& r) {
  if (!surface || r.isEmpty()) return;
  cairo_t* cr = surface->cr;
  cairo_save(cr);
  setSource(cr, fillColor);
  ellipsePath(cr, double(r.left + offset.h), double(r.top + offset.v),
              double(r.right + offset.h), double(r.bottom + offset.v));
  cairo_fill(cr);
  cairo_restore(cr);
}

void CDrawContext::drawEllipse(const CRect& r) {
  if (!surface || r.isEmpty()) return;
  cairo_t* cr = surface->cr;
  cairo_save(cr);
  setSource(cr, frameColor);
  cairo_set_line_width(cr, 1.0);
  // The half-pixel inset keeps the one-pixel stroke inside r, as a stroke spreads equally to both
  // sides of its path.
  ellipsePath(cr, r.left + offset.h + 0.5, r.top + offset.v + 0.5, r.right + offset.h - 0.5,
              r.bottom + offset.v - 0.5);
  cairo_stroke(cr);
  cairo_restore(cr);
}

long CDrawContext::getStringWidth(const char* text) {
  if (!surface || !text) return 0;
  cairo_t* cr = surface->cr;
  cairo_save(cr);
  long width = 0;
  if (selectFont(cr, fontStyle, fontSize)) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, text, &e);
    // The advance, unlike the ink extents, counts trailing spaces. An advance of 41.6 is reported
    // as 42.
    width = long(std::lround(e.x_advance));
  }
  cairo_restore(cr);
  return width;
}

void CDrawContext::drawString(const char* text, const CRect& r, bool opaque, CHoriTxtAlign align) {
  if (!surface || !text) return;
  if (opaque) fillRect(r);
  cairo_t* cr = surface->cr;
  cairo_save(cr);
  // Text longer than r is cut at its edges. Centred text that is too wide starts left of r and so
  // loses both ends.
  cairo_rectangle(cr, double(r.left + offset.h), double(r.top + offset.v), double(r.width()),
                  double(r.height()));
  cairo_clip(cr);
  if (selectFont(cr, fontStyle, fontSize)) {
    cairo_text_extents_t e, cap;
    cairo_text_extents(cr, text, &e);
    // Measuring a capital H instead of the text keeps the baseline the same whatever letters the
    // text holds. With top 10, height 20 and a capital height of 8, the baseline is 10 + 28 / 2 =
    // 24, leaving 6 pixels above and below the capitals.
    cairo_text_extents(cr, "H", &cap);
    double x = double(r.left);
    if (align == kCenterText)
      x = r.left + (r.width() - e.x_advance) / 2;
    else if (align == kRightText)
      x = r.right - e.x_advance;
    double baseline = r.top + (r.height() + cap.height) / 2;
    setSource(cr, fontColor);
    // Whole-pixel origins keep the glyphs crisp.
    cairo_move_to(cr, std::round(x) + offset.h, std::round(baseline) + offset.v);
    cairo_show_text(cr, text);
  }
  cairo_restore(cr);
}

void CDrawContext::drawBitmap(const CBitmap& bitmap, const CRect& dest, const CPoint& src) {
  if (!surface || dest.isEmpty() || bitmap.getWidth() <= 0 || bitmap.getHeight() <= 0) return;
  cairo_surface_t* image = wrapPixels(bitmap.getPixels(), bitmap.getWidth(), bitmap.getHeight());
  cairo_t* cr = surface->cr;
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // Places the bitmap so that its pixel src lands on dest's corner: with dest.left 50 and src.h 20
  // its left edge sits at 30, and column 20 appears at 50.
  cairo_set_source_surface(cr, image, double(dest.left + offset.h - src.h),
                           double(dest.top + offset.v - src.v));
  cairo_rectangle(cr, double(dest.left + offset.h), double(dest.top + offset.v),
                  double(dest.width()), double(dest.height()));
  // Only the bitmap's own pixels: nothing outside it is painted.
  cairo_clip(cr);
  cairo_rectangle(cr, double(dest.left + offset.h - src.h), double(dest.top + offset.v - src.v),
                  double(bitmap.getWidth()), double(bitmap.getHeight()));
  cairo_fill(cr);
  cairo_restore(cr);
  // Frees only the wrapper; the pixels still belong to the bitmap.
  cairo_surface_destroy(image);
}

uint32_t* CDrawContext::beginPixelWrite(long& stride) {
  stride = 0;
  if (!surface) return nullptr;
  // Completes pending Cairo drawing before the memory is touched directly. Call endPixelWrite
  // after the changes. The pointer is to the surface's first pixel, so the offset and the clip do
  // not apply to what is written.
  cairo_surface_flush(surface->surface);
  // In pixels, not bytes: a row of 400 bytes gives 100.
  stride = cairo_image_surface_get_stride(surface->surface) / 4;
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface->surface));
}

void CDrawContext::endPixelWrite() {
  // Tells Cairo the pixels changed outside its calls, so it does not go on using anything it
  // cached from them.
  if (surface) cairo_surface_mark_dirty(surface->surface);
}

long CDrawContext::getWidth() const { return surface ? surface->width : 0; }
long CDrawContext::getHeight() const { return surface ? surface->height : 0; }

const uint32_t* CDrawContext::pixels(long& stride) const {
  stride = 0;
  if (!surface) return nullptr;
  // Reading needs the flush too, but no matching end call.
  cairo_surface_flush(surface->surface);
  stride = cairo_image_surface_get_stride(surface->surface) / 4;
  return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface->surface));
}

bool CDrawContext::writePng(const char* path) const {
  if (!surface || !path) return false;
  return cairo_surface_write_to_png(surface->surface, path) == CAIRO_STATUS_SUCCESS;
}

COffscreenContext::COffscreenContext(CFrame* f, long width, long height, const CColor& background)
    : CDrawContext(f, new DrawSurface) {
  surface->width = width > 0 ? width : 0;
  surface->height = height > 0 ? height : 0;
  surface->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(surface->width),
                                                int(surface->height));
  surface->cr = cairo_create(surface->surface);
  // fillRect paints with fillColor, so the background takes its place for one call and the former
  // colour then returns.
  CColor keep = fillColor;
  fillColor = background;
  fillRect(CRect(0, 0, surface->width, surface->height));
  fillColor = keep;
}

COffscreenContext::~COffscreenContext() {
  // The context holds its own reference to the surface, so both must be released before the pixels
  // go.
  cairo_destroy(surface->cr);
  cairo_surface_destroy(surface->surface);
  delete surface;
}

void COffscreenContext::copyFrom(CDrawContext* dest, const CRect& destRect,
                                 const CPoint& srcOffset) const {
  if (!dest || !dest->getSurface() || destRect.isEmpty()) return;
  cairo_surface_flush(surface->surface);
  cairo_t* cr = dest->getSurface()->cr;
  const CPoint& o = dest->getOffset();
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // Replaces the target's pixels instead of blending with them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  double x = double(destRect.left + o.h), y = double(destRect.top + o.v);
  // With destRect.left 100, no offset and srcOffset.h 30, the offscreen's left edge sits at 70 and
  // its column 30 appears at 100.
  cairo_set_source_surface(cr, surface->surface, x - srcOffset.h, y - srcOffset.v);
  cairo_rectangle(cr, x, y, double(destRect.width()), double(destRect.height()));
  cairo_clip(cr);
  // The clip confines the copy to destRect and this rectangle to the offscreen's own area, so
  // where destRect is larger the target keeps its pixels.
  cairo_rectangle(cr, x - srcOffset.h, y - srcOffset.v, double(surface->width),
                  double(surface->height));
  cairo_fill(cr);
  cairo_restore(cr);
}
