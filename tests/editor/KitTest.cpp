// SPDX-License-Identifier: GPL-3.0-or-later
// The view kit's own behaviour: bitmaps and resources, the drawing
// primitives' pixel rules, the flood fill, containers and the frame.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "BmpCodec.h"
#include "EditorTestSupport.h"

namespace {

// Exercises the drawing kit on memory surfaces: each test builds its own bytes, bitmaps, contexts
// or view tree, runs an operation and reads pixels, counts or logged events back. The drawing
// rules sit in one table of cases, which a single test plays onto fresh surfaces; the tests after
// it cover offsets, flood fill, copying and text, and the last two drive containers through the
// frame. Surfaces start out filled with a known colour, usually kBack, so a pixel that still has
// it counts as not painted. The bitmap resource table is global state, so the tests that install
// one take it out again.
const CColor kRed{200, 30, 40, 0};
const CColor kBlue{20, 40, 220, 0};
const CColor kBack{10, 10, 10, 0};

// Gives neighbouring pixels different values, so that swapped rows, columns or channels show up:
// pixel (2, 1) is 0xff501e07. From x = 7 on the red value passes 255 (280 is 0x118); the extra
// bits fall on alpha bits that are already set, so red wraps and the pixel stays opaque.
std::vector<uint32_t> gradient(long w, long h) {
  std::vector<uint32_t> p(size_t(w * h));
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) p[size_t(y * w + x)] = 0xff000000u | uint32_t(x * 40 << 16) | uint32_t(y * 30 << 8) | 7u;
  return p;
}

TEST(BmpCodec, RoundTripsOddWidthsBottomUp) {
  // BMP rows are padded to a multiple of four bytes. At three bytes a pixel, width 1 needs one
  // byte of padding, widths 3 and 7 need three, and 40 needs none.
  for (long w : {1L, 3L, 7L, 40L}) {
    auto pixels = gradient(w, 5);
    auto bytes = encodeBmp24(pixels.data(), w, 5);
    std::vector<uint32_t> back;
    long bw = 0, bh = 0;
    ASSERT_TRUE(decodeBmp(bytes.data(), bytes.size(), back, bw, bh)) << w;
    EXPECT_EQ(bw, w);
    EXPECT_EQ(bh, 5);
    EXPECT_EQ(back, pixels);
  }
}

TEST(BmpCodec, ReadsTopDownRows) {
  auto pixels = gradient(3, 4);
  auto bytes = encodeBmp24(pixels.data(), 3, 4);
  // Negative height: rows stored top first.
  const int32_t h = -4;
  // Byte 22 is the height field: 14 bytes of file header, then the 4-byte header size and the
  // 4-byte width. The offset is not a multiple of four, hence memcpy instead of a store through an
  // int pointer.
  std::memcpy(&bytes[22], &h, 4);
  std::vector<uint32_t> back;
  long w = 0, rows = 0;
  ASSERT_TRUE(decodeBmp(bytes.data(), bytes.size(), back, w, rows));
  EXPECT_EQ(rows, 4);
  // The encoder stores the bottom row first, so the first stored row is gradient row 3, which
  // starts at index 3 * 3 = 9.
  EXPECT_EQ(back[0], pixels[3 * 3]);  // the first stored row is now the top
}

TEST(BmpCodec, RefusesMalformedData) {
  auto pixels = gradient(4, 4);
  const auto good = encodeBmp24(pixels.data(), 4, 4);
  // Each case damages one place in a good file. The offsets are BMP header fields, little-endian:
  // 10 is where the pixels start, 14 the header size, 18 the width, 28 the bits per pixel and 30
  // the compression.
  struct Case {
    const char* name;
    size_t at;
    std::vector<unsigned char> bytes;  // written at `at`; empty: cut to `at` bytes
  } cases[] = {
      {"cut in the header", 30, {}},
      {"cut in the pixels", good.size() - 1, {}},
      {"not BM", 0, {'X', 'M'}},
      {"8 bits", 28, {8, 0}},
      {"run-length compressed", 30, {1, 0, 0, 0}},
      {"zero width", 18, {0, 0, 0, 0}},
      {"huge width", 18, {0xff, 0xff, 0xff, 0x7f}},
      {"pixels past the end", 10, {0xf0, 0xff, 0xff, 0xff}},
      {"header size past the end", 14, {0xff, 0xff, 0, 0}},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that one damaged field is the only reason for the refusal.
    auto bytes = good;
    if (c.bytes.empty())
      bytes.resize(c.at);
    else
      std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + long(c.at));
    // The outputs start with stale values, so the checks below prove that a refusal clears them
    // and does not merely leave them alone.
    std::vector<uint32_t> out{1, 2};
    long w = 9, h = 9;
    EXPECT_FALSE(decodeBmp(bytes.data(), bytes.size(), out, w, h)) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
    EXPECT_EQ(w, 0) << c.name;
  }
}

TEST(CBitmapResources, LoadsByIdAndCountsReferences) {
  auto pixels = gradient(6, 2);
  static std::vector<unsigned char> bmp = encodeBmp24(pixels.data(), 6, 2);
  static const BitmapResource table[] = {{42, bmp.data(), bmp.size()}};
  // The table has to be in place before a bitmap is made by id, since the id is looked up in it.
  setBitmapResources(table, 1);
  CBitmap* b = new CBitmap(42);
  EXPECT_EQ(b->getWidth(), 6);
  EXPECT_EQ(b->getHeight(), 2);
  // Row 1, column 5 of a bitmap 6 wide: 1 * 6 + 5 = 11.
  EXPECT_EQ(b->getPixel(5, 1), pixels[11]);
  // An id that is not in the table still gives a usable object, of size 0 by 0, which has to be
  // released like any other.
  CBitmap* missing = new CBitmap(43);
  EXPECT_EQ(missing->getWidth(), 0);
  EXPECT_EQ(missing->getHeight(), 0);
  missing->forget();
  // A new bitmap holds one reference. This makes two, so it takes both forget calls below to
  // delete it.
  b->remember();
  EXPECT_EQ(b->getReferences(), 2);
  b->forget();
  b->forget();  // deleted now; the sanitizer build checks nothing leaks
  setBitmapResources(nullptr, 0);
}

// Each editor installs the library's table as it is made; an editor made on
// one thread must not make another thread's lookups miss.
TEST(CBitmapResources, InstallingTheSameTableAgainNeverHidesIt) {
  // One dummy byte is enough, because this test only looks entries up and never decodes them.
  static const unsigned char data[1] = {0};
  static const BitmapResource table[] = {{7, data, 1}, {8, data, 1}};
  setBitmapResources(table, 2);
  std::atomic<bool> stop{false};
  // Reinstalls the table without pause while this thread looks up id 8. That is the second entry,
  // so a moment with no table or with a shorter count would show as a miss.
  std::thread installer([&] {
    while (!stop.load()) setBitmapResources(table, 2);
  });
  int misses = 0;
  for (int i = 0; i < 2000000; ++i)
    if (!findBitmapResource(8)) ++misses;
  stop = true;
  // Join before the table is taken out: an installer still running could put it back and make the
  // last lookup succeed.
  installer.join();
  EXPECT_EQ(misses, 0);
  setBitmapResources(nullptr, 0);
  EXPECT_EQ(findBitmapResource(8), nullptr);
}

// One table of drawing cases for every back end (Cairo on Linux, GDI on
// Windows): each probe must hold on both. Where they rasterise differently
// the case probes only what both agree on, and says which pixels differ.
struct Probe {
  // Exact wants the given colour, Ink wants anything but the background (for blended rims whose
  // shade is not fixed), and Untouched wants the background itself.
  enum Kind { Exact, Ink, Untouched } kind;
  long x, y;
  CColor colour = kBack;  // for Exact
};
// The draw member is a plain function pointer, so the lambdas in the table cannot capture
// anything. Probes must lie within the 16 by 16 surface the test makes, at 0 to 15.
struct PixelCase {
  const char* name;
  void (*draw)(COffscreenContext&);
  std::vector<Probe> probes;
};

// Nine different colours, row by row, so a probe tells exactly which source pixel arrived: column
// x of row y is entry y * 3 + x.
const uint32_t kBitmap3x3[9] = {0xff010203u, 0xff040506u, 0xff070809u,  //
                                0xff0a0b0cu, 0xff0d0e0fu, 0xff101112u,  //
                                0xff131415u, 0xff161718u, 0xff191a1bu};

const PixelCase kPixelCases[] = {
    {"fill: columns left ... right - 1, rows top ... bottom - 1",
     [](COffscreenContext& c) { c.setFillColor(kRed); c.fillRect(CRect(2, 2, 5, 4)); },
     {{Probe::Exact, 2, 2, kRed}, {Probe::Exact, 4, 3, kRed}, {Probe::Untouched, 5, 3},
      {Probe::Untouched, 4, 4}, {Probe::Untouched, 1, 2}}},
    {"outline: both edges included",
     [](COffscreenContext& c) { c.setFrameColor(kBlue); c.drawRect(CRect(1, 6, 4, 8)); },
     {{Probe::Exact, 1, 6, kBlue}, {Probe::Exact, 4, 8, kBlue}, {Probe::Exact, 4, 6, kBlue},
      {Probe::Exact, 1, 8, kBlue}, {Probe::Untouched, 2, 7}, {Probe::Untouched, 5, 8},
      {Probe::Untouched, 1, 9}}},
    {"horizontal and vertical lines: both end points drawn",
     [](COffscreenContext& c) {
       c.setFrameColor(kRed);
       c.moveTo(CPoint(2, 3));
       c.lineTo(CPoint(9, 3));
       // Drawn upwards, from row 9 to row 1, so the end point rule is tested against the direction
       // as well. GDI's own LineTo leaves out the last point, which is what the end probes would
       // catch.
       c.moveTo(CPoint(12, 9));
       c.lineTo(CPoint(12, 1));
     },
     {{Probe::Exact, 2, 3, kRed}, {Probe::Exact, 9, 3, kRed}, {Probe::Exact, 5, 3, kRed},
      {Probe::Untouched, 1, 3}, {Probe::Untouched, 10, 3}, {Probe::Untouched, 5, 2},
      {Probe::Untouched, 5, 4}, {Probe::Exact, 12, 1, kRed}, {Probe::Exact, 12, 9, kRed},
      {Probe::Untouched, 12, 0}, {Probe::Untouched, 12, 10}, {Probe::Untouched, 11, 5}}},
    {"45-degree line: exactly the diagonal pixels",
     [](COffscreenContext& c) {
       c.setFrameColor(kBlue);
       c.moveTo(CPoint(1, 1));
       c.lineTo(CPoint(8, 8));
     },
     {{Probe::Exact, 1, 1, kBlue}, {Probe::Exact, 4, 4, kBlue}, {Probe::Exact, 8, 8, kBlue},
      {Probe::Untouched, 2, 1}, {Probe::Untouched, 1, 2}, {Probe::Untouched, 9, 9},
      {Probe::Untouched, 0, 0}}},
    // The steps of a shallow line fall where each rasteriser puts them (they
    // agree for this line; a step at a half-pixel tie may round either way).
    {"shallow line: its end points; the steps between may differ",
     [](COffscreenContext& c) {
       c.setFrameColor(kRed);
       c.moveTo(CPoint(1, 10));
       c.lineTo(CPoint(13, 14));
     },
     {{Probe::Exact, 1, 10, kRed}, {Probe::Exact, 13, 14, kRed}, {Probe::Untouched, 0, 10},
      {Probe::Untouched, 14, 14}, {Probe::Untouched, 13, 10}, {Probe::Untouched, 1, 14}}},
    // Cairo blends the rim (soft edges), GDI draws it hard: the pixels the
    // curve passes through may differ, the inside and outside do not.
    {"filled ellipse: inside the box; the rim may differ",
     [](COffscreenContext& c) { c.setFillColor(kRed); c.fillEllipse(CRect(2, 2, 14, 12)); },
     {{Probe::Exact, 8, 7, kRed}, {Probe::Exact, 3, 7, kRed}, {Probe::Exact, 12, 7, kRed},
      {Probe::Exact, 8, 3, kRed}, {Probe::Exact, 8, 10, kRed}, {Probe::Untouched, 2, 2},
      {Probe::Untouched, 13, 11}, {Probe::Untouched, 1, 7}, {Probe::Untouched, 14, 7},
      {Probe::Untouched, 8, 1}, {Probe::Untouched, 8, 12}}},
    {"ellipse outline: on the box's edges at the middles, inside untouched",
     [](COffscreenContext& c) { c.setFrameColor(kBlue); c.drawEllipse(CRect(2, 2, 14, 12)); },
     {{Probe::Ink, 8, 2}, {Probe::Ink, 2, 7}, {Probe::Ink, 13, 7}, {Probe::Ink, 8, 11},
      {Probe::Untouched, 8, 7}, {Probe::Untouched, 2, 2}, {Probe::Untouched, 14, 7},
      {Probe::Untouched, 8, 12}}},
    {"clip rectangle: nothing outside; reset clips nothing",
     [](COffscreenContext& c) {
       c.setClipRect(CRect(4, 4, 8, 8));
       c.setFillColor(kRed);
       // Covers the whole surface, so only the clip can keep pixels outside columns 4 to 7 and
       // rows 4 to 7 unpainted.
       c.fillRect(CRect(0, 0, 16, 16));
       c.resetClipRect();
       // Pixel (0, 0) lies outside the old clip, so it turns red only if the reset really lifted
       // it.
       c.fillRect(CRect(0, 0, 1, 1));
     },
     {{Probe::Exact, 4, 4, kRed}, {Probe::Exact, 7, 7, kRed}, {Probe::Untouched, 3, 4},
      {Probe::Untouched, 8, 7}, {Probe::Untouched, 4, 3}, {Probe::Untouched, 7, 8},
      {Probe::Exact, 0, 0, kRed}}},
    {"offset: drawing and the clip both shift",
     [](COffscreenContext& c) {
       c.setOffset(CPoint(3, 2));
       // The clip is in shifted coordinates too: with the offset (3, 2) it covers columns 3 and 4
       // and rows 2 and 3, while the fill reaches well past it on all sides.
       c.setClipRect(CRect(0, 0, 2, 2));
       c.setFillColor(kBlue);
       c.fillRect(CRect(-5, -5, 10, 10));
     },
     {{Probe::Exact, 3, 2, kBlue}, {Probe::Exact, 4, 3, kBlue}, {Probe::Untouched, 5, 3},
      {Probe::Untouched, 2, 2}, {Probe::Untouched, 4, 4}}},
    {"bitmap: the part from the source offset, nothing beyond the bitmap",
     [](COffscreenContext& c) {
       CBitmap* b = new CBitmap(3, 3, kBitmap3x3);
       // Source pixel (1, 1), entry 4, lands on (5, 5), and (2, 2), entry 8, on (6, 6). The
       // rectangle is 4 by 4 but only 2 by 2 source pixels remain, so column 7 and row 7 stay
       // background.
       c.drawBitmap(*b, CRect(5, 5, 9, 9), CPoint(1, 1));
       b->forget();
     },
     {{Probe::Exact, 5, 5, CColor::fromArgb(kBitmap3x3[4])},
      {Probe::Exact, 6, 6, CColor::fromArgb(kBitmap3x3[8])},
      {Probe::Exact, 6, 5, CColor::fromArgb(kBitmap3x3[5])}, {Probe::Untouched, 7, 7},
      {Probe::Untouched, 7, 5}, {Probe::Untouched, 4, 4}, {Probe::Untouched, 5, 4}}},
    // Glyph shapes differ between the rasterisers; the clip does not.
    {"text: clipped to its rectangle",
     [](COffscreenContext& c) {
       c.setFont(kNormalFontSmall);
       c.setFontColor(kWhiteCColor);
       // Eight wide letters cannot fit in eight columns, and left alignment sends the excess to
       // the right, where the probes at columns 10 and 12 look for it.
       c.drawString("WWWWWWWW", CRect(2, 2, 10, 14), false, kLeftText);
     },
     {{Probe::Untouched, 1, 8}, {Probe::Untouched, 10, 8}, {Probe::Untouched, 12, 8},
      {Probe::Untouched, 5, 1}, {Probe::Untouched, 5, 14}}},
};

TEST(CDrawContextPixels, OneTableForEveryBackEnd) {
  for (const PixelCase& pc : kPixelCases) {
    // A new surface for each case keeps colours, clips and offsets set by one case from reaching
    // the next.
    COffscreenContext c(nullptr, 16, 16, kBack);
    pc.draw(c);
    for (const Probe& p : pc.probes) {
      const CColor got = c.getPixelColor(p.x, p.y);
      switch (p.kind) {
        case Probe::Exact:
          // EXPECT and not ASSERT, so one run on a back end reports all the probes that differ,
          // with their case and position.
          EXPECT_EQ(got, p.colour) << pc.name << " at " << p.x << "," << p.y;
          break;
        case Probe::Ink:
          EXPECT_FALSE(got == kBack) << pc.name << " at " << p.x << "," << p.y;
          break;
        case Probe::Untouched:
          EXPECT_EQ(got, kBack) << pc.name << " at " << p.x << "," << p.y;
          break;
      }
    }
  }
}

TEST(CDrawContextPixels, FillsAreHalfOpenOutlinesInclusive) {
  COffscreenContext c(nullptr, 10, 10, kBack);
  c.setFillColor(kRed);
  c.fillRect(CRect(2, 2, 5, 4));
  EXPECT_EQ(c.getPixelColor(2, 2), kRed);
  EXPECT_EQ(c.getPixelColor(4, 3), kRed);
  EXPECT_EQ(c.getPixelColor(5, 3), kBack);
  EXPECT_EQ(c.getPixelColor(4, 4), kBack);
  c.setFrameColor(kBlue);
  c.drawRect(CRect(1, 6, 4, 8));
  EXPECT_EQ(c.getPixelColor(1, 6), kBlue);
  EXPECT_EQ(c.getPixelColor(4, 8), kBlue);
  EXPECT_EQ(c.getPixelColor(2, 7), kBack);  // inside stays
  EXPECT_EQ(c.getPixelColor(5, 8), kBack);
}

TEST(CDrawContextPixels, OffsetShiftsEveryOperation) {
  COffscreenContext c(nullptr, 10, 10, kBack);
  c.setOffset(CPoint(3, 4));
  c.setFillColor(kRed);
  c.fillRect(CRect(0, 0, 1, 1));
  EXPECT_EQ(c.getPixelColor(3, 4), kRed);
  EXPECT_EQ(c.getPixelColor(0, 0), kBack);
}

TEST(CDrawContextPixels, FloodFillStaysInsideItsOutline) {
  COffscreenContext c(nullptr, 20, 20, kBack);
  c.setFrameColor(kRed);
  c.drawRect(CRect(2, 2, 12, 12));
  // Same colour as the outline, so outline and filled inside together should form one solid block
  // of 11 by 11 pixels.
  c.setFillColor(kRed);
  c.floodFill(CPoint(6, 6));
  for (long y = 0; y < 20; ++y)
    for (long x = 0; x < 20; ++x) {
      // The upper bounds are inclusive because an outline draws its right and bottom edges, unlike
      // a fill.
      const bool inside = x >= 2 && x <= 12 && y >= 2 && y <= 12;
      ASSERT_EQ(c.getPixelColor(x, y), inside ? kRed : kBack) << x << "," << y;
    }
  // 4-connected: a diagonal gap does not let the fill out.
  COffscreenContext d(nullptr, 4, 4, kBack);
  // The two red pixels at (1, 0) and (0, 1) shut in the corner, which then touches the rest only
  // diagonally, at (1, 1). A fill that also went diagonally would get out there and reach (3, 3).
  d.setFillColor(kRed);
  d.fillRect(CRect(1, 0, 2, 1));
  d.fillRect(CRect(0, 1, 1, 2));
  d.setFillColor(kBlue);
  d.floodFill(CPoint(0, 0));
  EXPECT_EQ(d.getPixelColor(0, 0), kBlue);
  EXPECT_EQ(d.getPixelColor(3, 3), kBack);
  // A seed of the fill colour or outside the surface changes nothing.
  d.floodFill(CPoint(0, 0));
  d.floodFill(CPoint(-1, 40));
  EXPECT_EQ(d.getPixelColor(3, 3), kBack);
}

TEST(CDrawContextPixels, CopyFromTakesTheSourceOffset) {
  COffscreenContext src(nullptr, 4, 4, kBack);
  src.setFillColor(kRed);
  src.fillRect(CRect(2, 2, 4, 4));
  COffscreenContext dst(nullptr, 6, 6, kBlue);
  // The object called is the source and the first argument the destination. The rectangle is in
  // destination pixels and the point says where reading starts in the source.
  src.copyFrom(&dst, CRect(0, 0, 2, 2), CPoint(2, 2));
  EXPECT_EQ(dst.getPixelColor(0, 0), kRed);
  EXPECT_EQ(dst.getPixelColor(1, 1), kRed);
  EXPECT_EQ(dst.getPixelColor(2, 2), kBlue);
  // Nothing beyond the source's own pixels is painted.
  src.copyFrom(&dst, CRect(4, 4, 6, 6), CPoint(3, 3));
  // Reading starts at (3, 3), the last pixel of the 4 by 4 source, so only (4, 4) is painted; (5,
  // 5) would need source pixel (4, 4), which does not exist.
  EXPECT_EQ(dst.getPixelColor(4, 4), kRed);
  EXPECT_EQ(dst.getPixelColor(5, 5), kBlue);
}

TEST(CDrawContextText, BuiltInFontDrawsTheSameEveryTime) {
  auto render = [] {
    COffscreenContext c(nullptr, 60, 14, kBack);
    c.setFont(kNormalFontSmall);
    c.setFontColor(kWhiteCColor);
    c.drawString("Volume 0.50", CRect(0, 0, 60, 14));
    std::vector<uint32_t> p;
    for (long y = 0; y < 14; ++y)
      for (long x = 0; x < 60; ++x) p.push_back(c.getPixel(x, y));
    return p;
  };
  const auto first = render();
  EXPECT_EQ(first, render());
  size_t ink = 0;
  // Compares colours without alpha: the subtraction takes the 0xff alpha off the background,
  // leaving 0x0a0a0a. Each differing pixel adds one, and more than 40 of the 840 must differ, so
  // two equally blank pictures cannot pass.
  for (uint32_t p : first) ink += (p & 0xffffff) != kBack.argb() - 0xff000000u;
  EXPECT_GT(ink, 40u);
  COffscreenContext c(nullptr, 10, 10, kBack);
  c.setFont(kNormalFontSmall);
  // A range and not an exact width: six letters at very roughly four to seven pixels each.
  EXPECT_GT(c.getStringWidth("Volume"), 25);
  EXPECT_LT(c.getStringWidth("Volume"), 45);
}

// A view that records its life in the tree.
struct ProbeView : CView {
  ProbeView(const CRect& r, std::vector<std::string>& l) : CView(r), log(l) {}
  ~ProbeView() override { log.push_back("deleted"); }
  bool attached(CView* p) override { log.push_back("attached"); return CView::attached(p); }
  bool removed(CView* p) override { log.push_back("removed"); return CView::removed(p); }
  void draw(CDrawContext* c) override {
    ++draws;
    c->setFillColor(kRed);
    // The view's rectangle is relative to its container, so the context must already be shifted to
    // the container's place when this runs.
    c->fillRect(size);
  }
  // Held by reference and written to by the destructor, so the log must outlive the view; the
  // tests declare it before the frame.
  std::vector<std::string>& log;
  int draws = 0;
};

TEST(CViewContainerTree, OwnsChildrenAndCallsAttachedAndRemoved) {
  std::vector<std::string> log;
  {
    CFrame frame(CRect(0, 0, 50, 50), nullptr, nullptr);
    auto* group = new CViewContainer(CRect(10, 10, 40, 40), &frame);
    frame.addView(group);
    auto* probe = new ProbeView(CRect(2, 2, 6, 6), log);
    group->addView(probe);
    EXPECT_EQ(probe->getFrame(), &frame);
    EXPECT_EQ(probe->getParentView(), group);
    // Leaves the focus on the probe while the tree is torn down, so the frame's destructor has to
    // cope with a focus view that is being deleted.
    frame.setFocusView(probe);
  }
  // Compares the whole list: each event must come exactly once, and removal must come before
  // deletion.
  EXPECT_EQ(log, (std::vector<std::string>{"attached", "removed", "deleted"}));
}

TEST(CFrameIdle, RedrawsOnlyDirtyContainersAndClearsTheFocusOfRemovedViews) {
  std::vector<std::string> log;
  CFrame frame(CRect(0, 0, 60, 30), nullptr, nullptr);
  auto* left = new CViewContainer(CRect(0, 0, 30, 30), &frame);
  auto* right = new CViewContainer(CRect(30, 0, 60, 30), &frame);
  frame.addView(left);
  frame.addView(right);
  auto* a = new ProbeView(CRect(1, 1, 5, 5), log);
  auto* b = new ProbeView(CRect(1, 1, 5, 5), log);
  left->addView(a);
  right->addView(b);
  frame.idle();
  EXPECT_EQ(a->draws, 1);
  EXPECT_EQ(b->draws, 1);
  // The right container starts at column 30 and its child at column 1, so the child's first pixel
  // is at 31.
  EXPECT_EQ(frame.getBackBuffer()->getPixelColor(31, 1), kRed);  // child at its place
  frame.idle();
  EXPECT_EQ(a->draws, 1);  // nothing dirty, nothing drawn
  // Marks only the child; the next idle has to find it through its container and leave the left
  // side alone.
  b->setDirty();
  frame.idle();
  EXPECT_EQ(a->draws, 1);
  EXPECT_EQ(b->draws, 2);
  frame.setFocusView(b);
  // The container owns its children, so b is not touched after this; what counts is that the frame
  // no longer points to it.
  right->removeView(b);
  EXPECT_EQ(frame.getFocusView(), nullptr);
}

}  // namespace
