// SPDX-License-Identifier: GPL-3.0-or-later
// Each editor view drawn into an offscreen of its own size, checked from
// pixel tables, and written as a PNG under the build tree.
#include <gtest/gtest.h>

#include "BarFader.h"
#include "CPopupMenu.h"
#include "CaptionLabel.h"
#include "EditorTestSupport.h"
#include "GroupPanel.h"
#include "Palette.h"
#include "SegmentSelector.h"
#include "ValueDisplay.h"

namespace {

// Positions are in the pixels of the offscreen being checked; what is only used to name the spot
// in a failure message.
struct PixelCheck {
  long x, y;
  CColor colour;
  const char* what;
};

// Compares the names of the colours, so a failure prints something readable. The checks are not
// fatal: one wrong pixel does not hide the rest of the table.
void expectPixels(const CDrawContext& c, const std::vector<PixelCheck>& table) {
  for (const PixelCheck& p : table)
    EXPECT_EQ(colourName(c.getPixelColor(p.x, p.y)), colourName(p.colour))
        << p.what << " at " << p.x << "," << p.y;
}

// The centre of the ink inside area lies within a pixel of the centre of
// target (both as continuous coordinates); across, within the back end's
// text slack (EditorTestSupport.h).
void expectCentred(const CDrawContext& c, const CRect& area, const CColor& back,
                   const CRect& target, const char* what, bool vertically = true) {
  const CRect ink = inkBox(c, area, back);
  // Stops this helper only; the calling test carries on. Without ink there is no centre to
  // measure.
  ASSERT_FALSE(ink.isEmpty()) << what;
  EXPECT_LE(std::fabs((ink.left + ink.right) / 2.0 - (target.left + target.right) / 2.0),
            kTextCentreSlack)
      << what << ": ink " << ink.left << ".." << ink.right;
  // Skipped for texts whose ink is not centred by itself, such as one with a descender.
  if (vertically) {
    EXPECT_LE(std::fabs((ink.top + ink.bottom) / 2.0 - (target.top + target.bottom) / 2.0), 1.0)
        << what << ": ink " << ink.top << ".." << ink.bottom;
  }
}

struct GroupPanelPixels : ::testing::Test {
  static constexpr long W = 120, H = 173;  // the editor's Main group
  // Comes before group because the group's constructor takes the frame's address.
  CFrame frame{CRect(0, 0, 200, 200), nullptr, nullptr};
  // Not added to the frame: the fixture owns the panel and draws it directly, so panel coordinates
  // and offscreen coordinates are the same.
  GroupPanel group{CRect(0, 0, W, H), &frame, kGrey128, kSkyBlue, kGrey192, 14, "Main", kDeepBlue};
  // Black is not one of the panel's colours, so a pixel that draw leaves out shows up as a wrong
  // one.
  COffscreenContext out{nullptr, W, H, kBlackCColor};
  void SetUp() override { group.draw(&out); }
};

TEST_F(GroupPanelPixels, FaceRingTabAndCorners) {
  // The body starts at row 7, below the strip that holds the tab, and its ring is two pixels wide.
  // On the right the ring covers columns 117 and 118 and at the bottom rows 170 and 171, which
  // leaves the last column and row in the panel colour. The corner radius is 14, so the left arc
  // ends at row 7 + 14 = 21.
  expectPixels(out, {
      {100, 3, kGrey128, "strip above the body"},
      {5, 3, kGrey128, "left of the tab"},
      {100, 0, kGrey128, "right of the tab"},
      {100, 7, kGrey192, "top ring"},
      {100, 8, kGrey192, "top ring"},
      {100, 9, kSkyBlue, "face below the top ring"},
      {0, 90, kGrey192, "left ring"},
      {1, 90, kGrey192, "left ring"},
      {2, 90, kSkyBlue, "face right of the left ring"},
      {W - 4, 90, kSkyBlue, "face left of the right ring"},
      {W - 3, 90, kGrey192, "right ring"},
      {W - 2, 90, kGrey192, "right ring"},
      {W - 1, 90, kGrey128, "panel column at the right edge"},
      {60, H - 4, kSkyBlue, "face above the bottom ring"},
      {60, H - 3, kGrey192, "bottom ring"},
      {60, H - 2, kGrey192, "bottom ring"},
      {60, H - 1, kGrey128, "panel row at the bottom edge"},
      {60, 60, kSkyBlue, "face"},
      {0, 7, kGrey128, "outside the top-left corner"},
      {1, 8, kGrey128, "outside the top-left corner"},
      {W - 1, 7, kGrey128, "outside the top-right corner"},
      {W - 2, 8, kGrey128, "outside the top-right corner"},
      {0, H - 1, kGrey128, "outside the bottom-left corner"},
      {1, H - 2, kGrey128, "outside the bottom-left corner"},
      {W - 1, H - 1, kGrey128, "outside the bottom-right corner"},
      {W - 2, H - 2, kGrey128, "outside the bottom-right corner"},
      {14, 9, kSkyBlue, "face where the top-left arc meets the straight ring"},
      {14, 8, kGrey192, "ring where the top-left arc meets the straight ring"},
      {0, 7 + 14, kGrey192, "left ring where the arc ends"},
      {18, 0, kGrey192, "tab frame, left"},
      {72, 0, kGrey192, "tab frame, right"},
      {73, 0, kGrey128, "right of the tab"},
      {17, 0, kGrey128, "left of the tab"},
      {45, 1, kGrey192, "tab frame, top"},
      {19, 5, kGrey192, "tab frame, left side"},
      {71, 5, kGrey192, "tab frame, right side"},
      {21, 4, kSkyBlue, "tab face"},
      {19, 10, kSkyBlue, "tab opened into the face"},
      {19, 8, kSkyBlue, "ring opened under the tab"},
      {20, 7, kSkyBlue, "ring opened under the tab"},
      {17, 7, kGrey192, "top ring left of the tab"},
  });
}

// The squares have the corner radius as their side: 120 - 14 = 106 and 173 - 14 = 159. The points
// at row 158 and at columns 14 and 105 are therefore the first ones outside them.
TEST_F(GroupPanelPixels, BottomCornersOccupyTheirSquares) {
  // Inside the squares (0, 159, 14, 173) and (106, 159, 120, 173) the arc
  // runs from ring to panel; just outside them the straight ring is whole.
  expectPixels(out, {
      {0, 158, kGrey192, "left ring above the bottom-left square"},
      {10, 165, kSkyBlue, "face inside the bottom-left square"},
      {14, 171, kGrey192, "bottom ring right of the bottom-left square"},
      {105, 171, kGrey192, "bottom ring left of the bottom-right square"},
      {118, 158, kGrey192, "right ring above the bottom-right square"},
      {2, 170, kGrey128, "corner of the bottom-left square"},
      {117, 170, kGrey128, "corner of the bottom-right square"},
  });
}

TEST_F(GroupPanelPixels, TitleCentredInTheTab) {
  // The searched area stays inside the tab's frame, whose sides would otherwise count as ink and
  // pull the measured centre. The target is the text area, columns 23 to 67, with its centre at
  // 45.5.
  expectCentred(out, CRect(21, 3, 70, 13), kSkyBlue, CRect(23, 1, 68, 13), "title");
  // The centring check accepts ink of any colour; this one makes sure that the title has its own.
  EXPECT_TRUE(hasColour(out, CRect(21, 3, 70, 13), kDeepBlue));
  writeViewPng(out, "group-panel-main");
}

TEST(GroupPanelTitle, TabKeepsItsSizeForLongTitles) {
  CFrame frame(CRect(0, 0, 200, 200), nullptr, nullptr);
  const char* longTitle =
      "A title far longer than the tab and longer than the seventy-nine characters the panel keeps";
  GroupPanel group(CRect(0, 0, 120, 60), &frame, kGrey128, kSkyBlue, kGrey192, 14, longTitle,
                   kDeepBlue);
  // The panel keeps 79 characters of the longer title, and the pixels below show that even those
  // do not widen the tab or run past the text area.
  EXPECT_EQ(std::strlen(group.getTitle()), 79u);
  COffscreenContext out(nullptr, 120, 60, kBlackCColor);
  group.draw(&out);
  expectPixels(out, {{73, 0, kGrey128, "right of the tab"},
                     {72, 0, kGrey192, "tab frame"},
                     {69, 5, kSkyBlue, "text area ends at 68"}});
}

TEST(GroupPanelDrawing, ChildrenOverThePanelAndRegionRepaint) {
  CFrame frame(CRect(0, 0, 200, 200), nullptr, nullptr);
  auto* group = new GroupPanel(CRect(10, 20, 130, 110), &frame, kGrey128, kSkyBlue, kGrey192,
                               14, "LFOs", kDeepBlue);
  frame.addView(group);
  auto* caption = new CaptionLabel(CRect(9, 15, 59, 27), "A Freq");
  // Differs from the panel's face, so that one pixel tells whether the caption or the panel was
  // drawn there.
  caption->setBackColor(kDeepBlue);
  group->addView(caption);
  frame.drawAll();
  // Refers to the live buffer and is not a copy, so the later checks see what was drawn in
  // between.
  const COffscreenContext& buffer = *frame.getBackBuffer();
  EXPECT_EQ(buffer.getPixelColor(10 + 9, 20 + 15), kDeepBlue);  // caption in group coordinates
  EXPECT_EQ(buffer.getPixelColor(10 + 60, 20 + 60), kSkyBlue);
  // Paint over a damaged part and repaint it: the panel image comes back.
  COffscreenContext* b = frame.getBackBuffer();
  // Filling the buffer behind the frame's back marks nothing as dirty. From here on, a pixel that
  // is no longer black must have been repainted.
  b->setFillColor(kBlackCColor);
  b->fillRect(CRect(0, 0, 200, 200));
  frame.redrawRect(CRect(60, 60, 90, 90));
  EXPECT_EQ(buffer.getPixelColor(70, 80), kSkyBlue);
  EXPECT_EQ(buffer.getPixelColor(59, 80), kBlackCColor);  // outside the damage
  // A dirty child makes the next idle redraw the group from its image.
  b->fillRect(CRect(0, 0, 200, 200));
  // Changing the text makes the caption dirty. The pixel checked after the idle, (60, 60) in the
  // group, lies outside the caption, so it shows that the panel behind it was drawn again as well.
  caption->setText("Rate");
  frame.idle();
  EXPECT_EQ(buffer.getPixelColor(70, 80), kSkyBlue);
  EXPECT_EQ(buffer.getPixelColor(5, 5), kBlackCColor);  // the frame itself was not dirty
}

// A view may lose its dirty flag only when the whole of it has been repainted. If a partial
// repaint cleared it, the rest of the caption would keep its old colour after the idle.
TEST(GroupPanelDrawing, RegionRepaintOverPartOfAChangedViewLeavesItForTheIdle) {
  CFrame frame(CRect(0, 0, 200, 200), nullptr, nullptr);
  auto* group = new GroupPanel(CRect(10, 20, 130, 110), &frame, kGrey128, kSkyBlue, kGrey192,
                               14, "Misc", kDeepBlue);
  frame.addView(group);
  auto* caption = new CaptionLabel(CRect(9, 15, 59, 27), "Voices");
  caption->setBackColor(kDeepBlue);
  group->addView(caption);
  frame.drawAll();
  COffscreenContext* b = frame.getBackBuffer();
  // The caption changes colour, and before the idle a damaged strip over
  // its left half is repainted.
  caption->setBackColor(kGold);
  // The strip covers columns 9 to 29 of a caption that runs from 9 to 58, in group coordinates.
  // Column 12 is therefore repainted now, while column 56 has to wait.
  frame.redrawRect(CRect(10 + 9, 20 + 15, 10 + 30, 20 + 27));
  EXPECT_EQ(b->getPixelColor(10 + 12, 20 + 16), kGold);      // inside the damage
  EXPECT_EQ(b->getPixelColor(10 + 56, 20 + 16), kDeepBlue);  // not yet
  EXPECT_TRUE(caption->isDirty());
  frame.idle();
  EXPECT_EQ(b->getPixelColor(10 + 56, 20 + 16), kGold);
  // Asked of the frame, so nothing below it may be left dirty either.
  EXPECT_FALSE(frame.isDirty());
  // A repaint that covers the whole view shows the change: nothing is left.
  caption->setBackColor(kDeepBlue);
  frame.redrawRect(CRect(0, 0, 200, 200));
  EXPECT_EQ(b->getPixelColor(10 + 56, 20 + 16), kDeepBlue);
  EXPECT_FALSE(caption->isDirty());
}

TEST(LabelPixels, CaptionAndDisplayTextCentred) {
  struct Case {
    const char* name;
    long w;
    const char* text;
    // False for "Cpl Cutoff", which has a descender, and for the display without a value, whose
    // dashes have no capitals.
    bool capitalHeight;  // ink from the capital line to the baseline
  } cases[] = {{"caption-volume", 50, "Volume", true},      {"caption-mix", 30, "Mix", true},
               {"caption-cpl-cutoff", 50, "Cpl Cutoff", false}, {"display-value", 50, "0.50", true},
               {"display-new", 50, nullptr, false},         {"display-mix", 30, "50 %", true}};
  for (const Case& c : cases) {
    COffscreenContext out(nullptr, c.w, 12, kBlackCColor);
    // The common base of both classes, so one set of calls serves either kind. Of the two pointers
    // below, just the one that fits the case is set.
    CParamDisplay* view;
    CaptionLabel* caption = nullptr;
    ValueDisplay* display = nullptr;
    // The first seven letters of the name decide which class is tested, so a new caption case has
    // to start with "caption". The name is also used for the image file.
    if (std::strncmp(c.name, "caption", 7) == 0) {
      view = caption = new CaptionLabel(CRect(0, 0, c.w, 12), c.text);
    } else {
      view = display = new ValueDisplay(CRect(0, 0, c.w, 12));
      // Written straight into the display's buffer, with its size as the limit. The case without a
      // text leaves the buffer alone and expects dashes in it after the draw.
      if (c.text) std::snprintf(display->getTextBuffer(), 256, "%s", c.text);
    }
    view->setFont(kNormalFontSmall);
    view->setFontColor(kGold);
    view->setBackColor(kDeepBlue);
    view->draw(&out);
    // Opposite corners in the background colour show that the fill reaches the first and last
    // pixel.
    expectPixels(out, {{0, 0, kDeepBlue, c.name}, {c.w - 1, 11, kDeepBlue, c.name}});
    EXPECT_TRUE(hasColour(out, CRect(0, 0, c.w, 12), kGold)) << c.name;
    // Centred in the rectangle shifted one pixel right.
    // Texts with descenders or without capitals are centred by the capital
    // band, not by their own ink; only their horizontal centre is checked.
    expectCentred(out, CRect(0, 0, c.w, 12), kDeepBlue, CRect(1, 0, c.w, 12), c.name,
                  c.capitalHeight);
    writeViewPng(out, c.name);
    if (display && !c.text) {
      EXPECT_STREQ(display->getTextBuffer(), "---");
    }
    // The view was never added to a container, so the test has to delete it.
    delete view;
  }
}

struct SelectorCase {
  const char* name;
  std::vector<const char*> texts;
  float value;
  long selected;
};

TEST(SegmentSelectorPixels, SegmentColoursForEachSelection) {
  // These are the boundary rules of the mouse test, reached through setValue: with two entries 0.5
  // is still the first segment and 0.5002 the second, while with three entries 0.5 falls in the
  // middle one.
  const SelectorCase cases[] = {
      {"polarity-0", {"- ive", "+ ive"}, 0.0f, 0},
      {"polarity-0.5", {"- ive", "+ ive"}, 0.5f, 0},
      {"polarity-0.5002", {"- ive", "+ ive"}, 0.5002f, 1},
      {"polarity-1", {"- ive", "+ ive"}, 1.0f, 1},
      {"quality-0.5", {"normal", "high"}, 0.5f, 0},
      {"quality-1", {"normal", "high"}, 1.0f, 1},
      {"position-0", {"A > B", "B > A", "Output"}, 0.0f, 0},
      {"position-0.5", {"A > B", "B > A", "Output"}, 0.5f, 1},
      {"position-1", {"A > B", "B > A", "Output"}, 1.0f, 2},
  };
  // A colour that the selector is not given, so rows it leaves unpainted can be told from its
  // background.
  const CColor kParent{1, 2, 3, 0};
  for (const SelectorCase& c : cases) {
    const long n = long(c.texts.size()), H = 13 * n;
    COffscreenContext out(nullptr, 38, H, kParent);
    SegmentSelector selector(CRect(0, 0, 38, H), nullptr, 11, c.texts[0], c.texts[0], kDeepBlue,
                             kGold, kDeepBlue, kSkyBlue);
    // Starts at 1 because the constructor has already taken the first entry.
    for (long k = 1; k < n; ++k) selector.addEntry(c.texts[size_t(k)], c.texts[size_t(k)]);
    selector.setFont(kNormalFontSmall);
    selector.setValue(c.value);
    selector.draw(&out);
    EXPECT_EQ(selector.getSelectedSegment(), c.selected) << c.name;
    for (long k = 0; k < n; ++k) {
      const long y = 13 * k;
      // Each segment is 13 rows high but paints only rows 1 to 11 of them, which leaves the parent
      // visible between neighbours.
      expectPixels(out, {{0, y, kParent, "row above the segment is not painted"},
                         {0, y + 1, kDeepBlue, "segment background"},
                         {37, y + 11, kDeepBlue, "segment background"},
                         {0, y + 12, kParent, "row below the segment is not painted"}});
      const CRect text(0, y + 2, 38, y + 12);
      const bool selected = k == c.selected;
      // Checked both ways: the selected segment has gold text and no sky blue, and the others the
      // reverse. A segment drawn in both colours would fail.
      EXPECT_EQ(hasColour(out, text, kGold), selected) << c.name << " segment " << k;
      EXPECT_EQ(hasColour(out, text, kSkyBlue), !selected) << c.name << " segment " << k;
    }
    writeViewPng(out, std::string("selector-") + c.name);
  }
}

// The constructor gives entry "0" and the loop offers 11 more, twelve in all. The last entry kept
// is "9", so the extra ones are dropped and do not replace earlier ones.
TEST(SegmentSelectorEntries, AddEntryStopsAtTen) {
  SegmentSelector s(CRect(0, 0, 38, 130), nullptr, 0, "0", "0", kDeepBlue, kGold, kDeepBlue,
                    kSkyBlue);
  for (int i = 1; i < 12; ++i) {
    // Reused on each pass and gone after the loop, so reading "9" back at the end also requires
    // the selector to keep its own copy of the text.
    char t[8];
    std::snprintf(t, sizeof t, "%d", i);
    s.addEntry(t, t);
  }
  EXPECT_EQ(s.getCount(), 10);
  EXPECT_STREQ(s.getEntryText(9, true), "9");
}

TEST(BarFaderPixels, BarExtentForValues) {
  // 14 x 120: inner rectangle 2 ... 11 by 2 ... 117, centre line 59.
  struct Case {
    float value;
    // The bar runs from the centre row 59 to the row of the value, and a quarter of the range is
    // 29 rows: 0.25 ends at 88 and 0.75 starts at 30. At 0.5 one row is left. The two ends differ
    // by a row, with 58 rows below the centre and 57 above.
    long top, bottom;  // rows of the bar, both included
  } cases[] = {{0.0f, 59, 117}, {0.25f, 59, 88}, {0.5f, 59, 59}, {0.75f, 30, 59}, {1.0f, 2, 59}};
  for (const Case& c : cases) {
    BarFader fader(CRect(0, 0, 14, 120), nullptr, 34, kDeepBlue, kGold, BarFader::kCentreBar);
    // The fader is in no frame, so the test makes the attached and removed calls that a container
    // would make. After removed the fader must no longer hold an offscreen.
    fader.attached(nullptr);
    fader.setValue(c.value);
    COffscreenContext out(nullptr, 14, 120, kBlackCColor);
    fader.draw(&out);
    for (long y = 0; y < 120; ++y)
      for (long x = 0; x < 14; ++x) {
        const bool bar = x >= 2 && x <= 11 && y >= c.top && y <= c.bottom;
        // Fatal, unlike the tables above: a misplaced bar would otherwise report hundreds of the
        // 1680 pixels.
        ASSERT_EQ(colourName(out.getPixelColor(x, y)), colourName(bar ? kGold : kDeepBlue))
            << "value " << c.value << " at " << x << "," << y;
      }
    char name[40];
    std::snprintf(name, sizeof name, "fader-%.2f", double(c.value));
    writeViewPng(out, name);
    fader.removed(nullptr);
    EXPECT_EQ(fader.getOffscreen(), nullptr);
  }
}


// A menu of four items at (10, 10) in a frame-sized offscreen: outline,
// face, the keyboard selection, check marks in their column only, and the
// text colours of enabled and shown-only items.
TEST(PopupMenuPixels, OutlineFaceSelectionMarksAndText) {
  CFrame frame(CRect(0, 0, 300, 120), nullptr, nullptr);
  // Drawn directly and never made modal. No listener is needed, because nothing here closes the
  // menu.
  CPopupMenu menu(nullptr, 1, {kDeepBlue, kGold, kSkyBlue, kGrey192, kGold});
  menu.addItem("Sustain pedal", true);
  menu.addItem("Tuning: 12-tone equal", false);
  menu.addItem("Load Scala tuning...", false);
  menu.addItem("Tuning: 19-tone equal", true, false);
  COffscreenContext out(&frame, 300, 120, kGrey128);
  // Fixes the menu's size and position, which itemRect and the drawing below depend on.
  menu.place(&out, CPoint(10, 10), CRect(0, 0, 300, 120));
  CKeyCode down;
  down.virt = VKEY_DOWN;
  // Nothing is selected at first, so the first Down goes to item 0 and the next to item 1.
  menu.onKeyDown(down);
  menu.onKeyDown(down);  // the second item
  menu.draw(&out);
  writeViewPng(out, "popup-menu");
  const CRect r = menu.getViewSize();
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 10);
  // Four items, plus four rows that belong to the menu's edges.
  EXPECT_EQ(r.height(), 4 * CPopupMenu::kItemHeight + 4);
  // The right and bottom edges are exclusive: the pixel one before them is still outline, and the
  // pixel at them is already outside.
  expectPixels(out, {
      {r.left, r.top, kGrey192, "outline, top left"},
      {r.right - 1, r.bottom - 1, kGrey192, "outline, bottom right"},
      {r.right, r.bottom, kGrey128, "outside"},
      {r.left + 1, r.top + 1, kDeepBlue, "face"},
      {r.left + 2, menu.itemRect(1).top + 1, kGold, "selected item's face"},
      {r.left + 2, menu.itemRect(2).top + 1, kDeepBlue, "next item's face"},
  });
  // Splits an item at the check column, with the lambda below taking the rest, so a mark and a
  // letter of the same colour cannot be mistaken for each other.
  auto column = [&](int i) {
    const CRect item = menu.itemRect(i);
    return CRect(item.left, item.top, item.left + CPopupMenu::kCheckWidth, item.bottom);
  };
  auto text = [&](int i) {
    const CRect item = menu.itemRect(i);
    return CRect(item.left + CPopupMenu::kCheckWidth, item.top, item.right, item.bottom);
  };
  EXPECT_TRUE(hasColour(out, column(0), kGold)) << "mark of the pedal";
  // Item 2 stands for the unmarked ones. Item 1 has no mark either, but it is selected and its
  // gold face would fill the column.
  EXPECT_FALSE(hasColour(out, column(2), kGold)) << "no mark";
  EXPECT_TRUE(hasColour(out, column(3), kSkyBlue)) << "mark of a shown-only item";
  EXPECT_TRUE(hasColour(out, text(0), kGold));
  // On the gold face of the selection the text must change colour to stay readable.
  EXPECT_TRUE(hasColour(out, text(1), kDeepBlue)) << "selected: text in the face colour";
  EXPECT_TRUE(hasColour(out, text(3), kSkyBlue));
  EXPECT_FALSE(hasColour(out, text(3), kGold));
  // Text starts right of the check column.
  const CRect ink = inkBox(out, text(2), kDeepBlue);
  // Items start one pixel inside the outline, hence the 1 before the width of the check column.
  EXPECT_GE(ink.left, r.left + 1 + CPopupMenu::kCheckWidth);
  EXPECT_LE(ink.right, r.right - 1);
}

}  // namespace
