// The view kit's own behaviour: bitmaps and resources, the drawing
// primitives' pixel rules, the flood fill, containers and the frame.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "BmpCodec.h"
#include "EditorTestSupport.h"

namespace {

const CColor kRed{200, 30, 40, 0};
const CColor kBlue{20, 40, 220, 0};
const CColor kBack{10, 10, 10, 0};

std::vector<uint32_t> gradient(long w, long h) {
  std::vector<uint32_t> p(size_t(w * h));
  for (long y = 0; y < h; ++y)
    for (long x = 0; x < w; ++x) p[size_t(y * w + x)] = 0xff000000u | uint32_t(x * 40 << 16) | uint32_t(y * 30 << 8) | 7u;
  return p;
}

TEST(BmpCodec, RoundTripsOddWidthsBottomUp) {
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
  std::memcpy(&bytes[22], &h, 4);
  std::vector<uint32_t> back;
  long w = 0, rows = 0;
  ASSERT_TRUE(decodeBmp(bytes.data(), bytes.size(), back, w, rows));
  EXPECT_EQ(rows, 4);
  EXPECT_EQ(back[0], pixels[3 * 3]);  // the first stored row is now the top
}

TEST(BmpCodec, RefusesMalformedData) {
  auto pixels = gradient(4, 4);
  const auto good = encodeBmp24(pixels.data(), 4, 4);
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
    auto bytes = good;
    if (c.bytes.empty())
      bytes.resize(c.at);
    else
      std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + long(c.at));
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
  setBitmapResources(table, 1);
  CBitmap* b = new CBitmap(42);
  EXPECT_EQ(b->getWidth(), 6);
  EXPECT_EQ(b->getHeight(), 2);
  EXPECT_EQ(b->getPixel(5, 1), pixels[11]);
  CBitmap* missing = new CBitmap(43);
  EXPECT_EQ(missing->getWidth(), 0);
  EXPECT_EQ(missing->getHeight(), 0);
  missing->forget();
  b->remember();
  EXPECT_EQ(b->getReferences(), 2);
  b->forget();
  b->forget();  // deleted now; the sanitizer build checks nothing leaks
  setBitmapResources(nullptr, 0);
}

// Each editor installs the library's table as it is made; an editor made on
// one thread must not make another thread's lookups miss.
TEST(CBitmapResources, InstallingTheSameTableAgainNeverHidesIt) {
  static const unsigned char data[1] = {0};
  static const BitmapResource table[] = {{7, data, 1}, {8, data, 1}};
  setBitmapResources(table, 2);
  std::atomic<bool> stop{false};
  std::thread installer([&] {
    while (!stop.load()) setBitmapResources(table, 2);
  });
  int misses = 0;
  for (int i = 0; i < 2000000; ++i)
    if (!findBitmapResource(8)) ++misses;
  stop = true;
  installer.join();
  EXPECT_EQ(misses, 0);
  setBitmapResources(nullptr, 0);
  EXPECT_EQ(findBitmapResource(8), nullptr);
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
  c.setFillColor(kRed);
  c.floodFill(CPoint(6, 6));
  for (long y = 0; y < 20; ++y)
    for (long x = 0; x < 20; ++x) {
      const bool inside = x >= 2 && x <= 12 && y >= 2 && y <= 12;
      ASSERT_EQ(c.getPixelColor(x, y), inside ? kRed : kBack) << x << "," << y;
    }
  // 4-connected: a diagonal gap does not let the fill out.
  COffscreenContext d(nullptr, 4, 4, kBack);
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
  src.copyFrom(&dst, CRect(0, 0, 2, 2), CPoint(2, 2));
  EXPECT_EQ(dst.getPixelColor(0, 0), kRed);
  EXPECT_EQ(dst.getPixelColor(1, 1), kRed);
  EXPECT_EQ(dst.getPixelColor(2, 2), kBlue);
  // Nothing beyond the source's own pixels is painted.
  src.copyFrom(&dst, CRect(4, 4, 6, 6), CPoint(3, 3));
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
  for (uint32_t p : first) ink += (p & 0xffffff) != kBack.argb() - 0xff000000u;
  EXPECT_GT(ink, 40u);
  COffscreenContext c(nullptr, 10, 10, kBack);
  c.setFont(kNormalFontSmall);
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
    c->fillRect(size);
  }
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
    frame.setFocusView(probe);
  }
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
  EXPECT_EQ(frame.getBackBuffer()->getPixelColor(31, 1), kRed);  // child at its place
  frame.idle();
  EXPECT_EQ(a->draws, 1);  // nothing dirty, nothing drawn
  b->setDirty();
  frame.idle();
  EXPECT_EQ(a->draws, 1);
  EXPECT_EQ(b->draws, 2);
  frame.setFocusView(b);
  right->removeView(b);
  EXPECT_EQ(frame.getFocusView(), nullptr);
}

}  // namespace
