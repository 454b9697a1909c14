// SPDX-License-Identifier: GPL-3.0-or-later
// Build tool: draws the editor's three bitmaps and writes them as 24-bit
// BMP files into the given folder:
//   background.bmp  851 x 311  plain grey, with the title, a caption line
//                             and a block diagram of the two coupled string
//                             loops in the top-left corner
//   knob-face.bmp    40 x 40   deep blue disc with a scale, on sky blue
//   knob-handle.bmp   7 x 7    gold dot with soft edges on deep blue
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_DRIVER_H
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "BmpCodec.h"
#include "EmbeddedFonts.h"

namespace {

struct Rgb {
  double r, g, b;
};
Rgb rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }
const Rgb kGrey128 = rgb(128, 128, 128);
const Rgb kGrey192 = rgb(192, 192, 192);
const Rgb kSkyBlue = rgb(75, 183, 228);
const Rgb kDeepBlue = rgb(22, 112, 150);
const Rgb kGold = rgb(228, 189, 31);
const Rgb kInk = rgb(236, 236, 236);
const Rgb kShade = rgb(12, 72, 99);

void source(cairo_t* cr, const Rgb& c, double alpha = 1.0) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

cairo_font_face_t* faces[2];

bool loadFonts() {
  FT_Library library;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_UInt interpreter = TT_INTERPRETER_VERSION_35;
  FT_Property_Set(library, "truetype", "interpreter-version", &interpreter);
  const EmbeddedFont* data[2] = {&embeddedSansRegular(), &embeddedSansBold()};
  for (int i = 0; i < 2; ++i) {
    FT_Face face;
    if (FT_New_Memory_Face(library, data[i]->data, FT_Long(data[i]->size), 0, &face) != 0)
      return false;
    faces[i] = cairo_ft_font_face_create_for_ft_face(face, 0);
  }
  return true;
}

// Hinted text for the small labels; smooth text with true spacing for the
// caption line.
void font(cairo_t* cr, bool bold, double size, bool hinted = true) {
  cairo_set_font_face(cr, faces[bold ? 1 : 0]);
  cairo_set_font_size(cr, size);
  cairo_font_options_t* o = cairo_font_options_create();
  cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(o, hinted ? CAIRO_HINT_STYLE_FULL : CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(o, hinted ? CAIRO_HINT_METRICS_ON : CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, o);
  cairo_font_options_destroy(o);
}

double textWidth(cairo_t* cr, const char* text) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, text, &e);
  return e.x_advance;
}

void text(cairo_t* cr, double x, double baseline, const char* t) {
  cairo_move_to(cr, std::round(x), std::round(baseline));
  cairo_show_text(cr, t);
}

// A block of the diagram: a framed box with a centred label and an
// optional superscript.
void block(cairo_t* cr, double x, double y, double w, double h, const char* label,
           const char* superscript = nullptr) {
  cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1, h - 1);
  source(cr, kDeepBlue);
  cairo_fill_preserve(cr);
  source(cr, kGrey192);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  font(cr, false, 9.5);
  double width = textWidth(cr, label);
  double supWidth = 0;
  if (superscript) {
    font(cr, false, 7.5);
    supWidth = textWidth(cr, superscript) + 0.5;
    font(cr, false, 9.5);
  }
  const double x0 = x + (w - width - supWidth) / 2, base = y + h / 2 + 3.5;
  source(cr, kGold);
  text(cr, x0, base, label);
  if (superscript) {
    font(cr, false, 7.5);
    text(cr, x0 + width + 0.5, base - 4, superscript);
  }
}

// A line through points with an arrow head at the last one.
void arrow(cairo_t* cr, std::vector<std::pair<double, double>> points, const Rgb& c) {
  source(cr, c);
  cairo_set_line_width(cr, 1.0);
  for (auto& p : points) p = {p.first + 0.5, p.second + 0.5};
  cairo_move_to(cr, points[0].first, points[0].second);
  for (size_t i = 1; i < points.size() - 1; ++i) cairo_line_to(cr, points[i].first, points[i].second);
  const auto [x1, y1] = points.back();
  const auto [x0, y0] = points[points.size() - 2];
  const double a = std::atan2(y1 - y0, x1 - x0), len = 5.0, spread = 0.5;
  // The shaft stops where the head begins.
  cairo_line_to(cr, x1 - (len - 1) * std::cos(a), y1 - (len - 1) * std::sin(a));
  cairo_stroke(cr);
  cairo_move_to(cr, x1, y1);
  cairo_line_to(cr, x1 - len * std::cos(a - spread), y1 - len * std::sin(a - spread));
  cairo_line_to(cr, x1 - len * std::cos(a + spread), y1 - len * std::sin(a + spread));
  cairo_close_path(cr);
  cairo_fill(cr);
}

void drawBackground(cairo_t* cr) {
  source(cr, kGrey128);
  cairo_paint(cr);

  // Title and caption line.
  font(cr, true, 16);
  source(cr, kShade, 0.6);
  text(cr, 11, 23, "Tanglewire");
  source(cr, kGold);
  text(cr, 10, 22, "Tanglewire");
  const double w = textWidth(cr, "Tanglewire ");
  source(cr, kShade, 0.6);
  text(cr, 11 + w, 23, "VS");
  source(cr, kSkyBlue);
  text(cr, 10 + w, 22, "VS");
  font(cr, false, 10.5, false);
  source(cr, kInk);
  text(cr, 10, 36, "coupled string synthesizer");

  // Block diagram: two recirculating loops, each a loop filter H(z) and a
  // delay z^-N, summed into the output filter L(z).
  const double boxW = 30, boxH = 15;
  const double rows[2] = {52, 94};
  for (int i = 0; i < 2; ++i) {
    const double top = rows[i], mid = top + 7;
    const double loopY = i == 0 ? top - 7 : top + boxH + 7;
    block(cr, 16, top, boxW, boxH, "H(z)");
    block(cr, 56, top, boxW, boxH, "z", "\u2212N");
    arrow(cr, {{46, mid}, {55, mid}}, kInk);
    // The loop back from the delay's output to the filter's input.
    arrow(cr, {{86, mid}, {93, mid}, {93, loopY}, {8, loopY}, {8, mid}, {15, mid}}, kInk);
    // Tap into the output filter.
    arrow(cr, {{93, mid}, {99, mid}, {99, i == 0 ? 70.0 : 86.0}, {103, i == 0 ? 70.0 : 86.0}},
          kInk);
  }
  block(cr, 104, 63, 30, 31, "L(z)");
  arrow(cr, {{134, 78}, {138, 78}}, kInk);
  // Coupling between the loops.
  arrow(cr, {{71, 68}, {71, 92}}, kSkyBlue);
  arrow(cr, {{31, 93}, {31, 69}}, kSkyBlue);
}

void drawKnobFace(cairo_t* cr) {
  source(cr, kSkyBlue);
  cairo_paint(cr);
  const double c = 20.0;
  // Shadow, disc, rim.
  cairo_arc(cr, c + 0.6, c + 0.8, 19.6, 0, 2 * M_PI);
  source(cr, kShade, 0.35);
  cairo_fill(cr);
  cairo_arc(cr, c, c, 19.5, 0, 2 * M_PI);
  source(cr, kDeepBlue);
  cairo_fill(cr);
  cairo_arc(cr, c, c, 18.9, 0, 2 * M_PI);
  source(cr, kShade, 0.55);
  cairo_set_line_width(cr, 1.0);
  cairo_stroke(cr);
  // Scale: eleven ticks over the 270 degrees the handle travels.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i <= 10; ++i) {
    const double a = 5 * M_PI / 4 - i * (3 * M_PI / 2) / 10;
    const double inner = (i == 0 || i == 5 || i == 10) ? 15.6 : 16.6;
    cairo_move_to(cr, c + std::cos(a) * inner, c - std::sin(a) * inner);
    cairo_line_to(cr, c + std::cos(a) * 17.8, c - std::sin(a) * 17.8);
    source(cr, kSkyBlue, 0.75);
    cairo_set_line_width(cr, 1.1);
    cairo_stroke(cr);
  }
  // A raised cap in the middle, lit from the upper left.
  cairo_pattern_t* cap = cairo_pattern_create_radial(c - 2, c - 2, 0.5, c, c, 6.5);
  cairo_pattern_add_color_stop_rgb(cap, 0, 0.30, 0.62, 0.76);
  cairo_pattern_add_color_stop_rgb(cap, 1, kDeepBlue.r * 0.85, kDeepBlue.g * 0.85, kDeepBlue.b * 0.85);
  cairo_arc(cr, c, c, 6.0, 0, 2 * M_PI);
  cairo_set_source(cr, cap);
  cairo_fill(cr);
  cairo_pattern_destroy(cap);
  cairo_arc(cr, c, c, 6.0, 0, 2 * M_PI);
  source(cr, kShade, 0.6);
  cairo_set_line_width(cr, 0.8);
  cairo_stroke(cr);
}

void drawKnobHandle(cairo_t* cr, cairo_surface_t* surface) {
  source(cr, kDeepBlue);
  cairo_paint(cr);
  cairo_pattern_t* dot = cairo_pattern_create_radial(2.8, 2.8, 0.3, 3.5, 3.5, 3.3);
  cairo_pattern_add_color_stop_rgb(dot, 0, 0.99, 0.90, 0.45);
  cairo_pattern_add_color_stop_rgb(dot, 0.55, kGold.r, kGold.g, kGold.b);
  cairo_pattern_add_color_stop_rgb(dot, 1, kGold.r * 0.82, kGold.g * 0.82, kGold.b * 0.82);
  cairo_arc(cr, 3.5, 3.5, 3.2, 0, 2 * M_PI);
  cairo_set_source(cr, dot);
  cairo_fill(cr);
  cairo_pattern_destroy(dot);
  // The four corners are the disc's own colour, so the handle blends in.
  cairo_surface_flush(surface);
  auto* p = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
  const int stride = cairo_image_surface_get_stride(surface) / 4;
  const uint32_t blue = 0xff000000u | (22u << 16) | (112u << 8) | 150u;
  p[0] = p[6] = p[6 * stride] = p[6 * stride + 6] = blue;
  cairo_surface_mark_dirty(surface);
}

bool writeBmp(cairo_surface_t* s, const std::string& path) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s) / 4;
  const auto* data = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s));
  std::vector<uint32_t> pixels;
  for (int y = 0; y < h; ++y) pixels.insert(pixels.end(), data + y * stride, data + y * stride + w);
  const std::vector<unsigned char> bmp = encodeBmp24(pixels.data(), w, h);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bmp.data(), 1, bmp.size(), f) == bmp.size();
  return std::fclose(f) == 0 && ok;
}

bool make(const std::string& path, int w, int h, int which) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(s);
  if (which == 1) drawBackground(cr);
  if (which == 2) drawKnobFace(cr);
  if (which == 3) drawKnobHandle(cr, s);
  cairo_destroy(cr);
  const bool ok = writeBmp(s, path);
  cairo_surface_destroy(s);
  if (!ok) std::fprintf(stderr, "artwork: cannot write %s\n", path.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: artwork OUTPUT_FOLDER\n");
    return 2;
  }
  if (!loadFonts()) {
    std::fprintf(stderr, "artwork: cannot load the built-in fonts\n");
    return 1;
  }
  const std::string dir = argv[1];
  const bool ok = make(dir + "/background.bmp", 851, 311, 1) &&
                  make(dir + "/knob-face.bmp", 40, 40, 2) &&
                  make(dir + "/knob-handle.bmp", 7, 7, 3);
  return ok ? 0 : 1;
}
