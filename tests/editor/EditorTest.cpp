// SPDX-License-Identifier: GPL-3.0-or-later
// The synthesizer's editor over the real effect: layout, the round trip of
// values between controls and effect, open and close, threads, artwork and
// the offscreen picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

#include "EditorPicture.h"
#include "EditorResources.h"
#include "EditorTestSupport.h"
#include "Palette.h"
#include "StringSynthEdit.h"
#include "StringSynthEditor.h"
#include "SynthEngine.h"

namespace {

// One call from the effect to the host, cut down to what the tests look at; the value and pointer
// arguments are not kept.
struct HostCall {
  int32_t opcode;
  int32_t index;
  float opt;
};
// Global because the host callback is a plain function without a context of its own. No lock
// guards it: tests that start a thread join it before they go on. A test that counts the calls of
// one gesture clears it just before the gesture.
std::vector<HostCall> gCalls;

intptr_t hostCallback(AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float opt) {
  // Recorded before it is answered, so queries such as the version and the sample rate are in the
  // list as well. Tests therefore filter by opcode and do not count the whole list.
  gCalls.push_back({opcode, index, opt});
  if (opcode == audioMasterVersion) return 2400;
  if (opcode == audioMasterGetSampleRate) return 44100;
  if (opcode == audioMasterGetBlockSize) return 512;
  return 0;
}

// Returns copies in the order the calls were made, so the first element is the first call of that
// kind and later calls do not disturb the result.
std::vector<HostCall> callsOf(int32_t opcode) {
  std::vector<HostCall> out;
  for (const HostCall& c : gCalls)
    if (c.opcode == opcode) out.push_back(c);
  return out;
}

// Gives each test a new effect with its editor, not yet opened, and an empty call list. Tests open
// the editor themselves, because some look at its behaviour while closed.
struct EditorFixture : ::testing::Test {
  StringSynthEdit* effect = nullptr;
  StringSynthEditor* editor = nullptr;
  void SetUp() override {
    gCalls.clear();
    effect = new StringSynthEdit(hostCallback);
    editor = dynamic_cast<StringSynthEditor*>(effect->getEditor());
    // A fatal failure in SetUp keeps the test body from running, so the tests may use editor
    // without checking it again.
    ASSERT_NE(editor, nullptr);
  }
  // Only the effect is deleted; the editor was obtained from it and is not released separately.
  void TearDown() override { delete effect; }
  // Asks the effect for the text a display should show, so the tests compare the two sides and
  // need no fixed strings.
  std::string display(int i) {
    char text[256] = {0};
    effect->getParameterDisplay(i, text);
    return text;
  }
  // Frame coordinates of the centre of a parameter's control.
  CPoint controlCentre(int i) {
    // The control's rectangle is relative to its group and the group's to the frame, so the two
    // origins are added. For Volume, {15, 29, 55, 69} inside the group at 10, 130 gives 10 + 35 =
    // 45 and 130 + 49 = 179. The editor must be open, since the views are read.
    const CRect& c = editor->views(i).control->getViewSize();
    const CRect& g = static_cast<CView*>(editor->views(i).control->getParentView())->getViewSize();
    return CPoint(g.left + (c.left + c.right) / 2, g.top + (c.top + c.bottom) / 2);
  }
};

// The layout written out rectangle by rectangle, apart from the editor's own
// anchor tables: group, parameter, caption text, then the caption, control
// and display rectangles in group coordinates.
struct Expected {
  // The rectangles are given as left, top, right, bottom, with right and bottom one past the last
  // pixel: a knob from 15 to 55 is 40 wide.
  const char* group;
  int param;
  const char* caption;
  CRect captionRect, controlRect, displayRect;  // display empty: none
};
// One row for each of the 38 parameters. Within a group the rows must stand in the order the
// editor adds the units, because a test below derives the child index from the row order. The
// three rows with an empty last rectangle are the selectors, which have no value display.
const Expected kExpected[] = {
    {"Main", kVolume, "Volume", {9, 15, 59, 27}, {15, 29, 55, 69}, {9, 71, 59, 83}},
    {"Main", kBrightness, "Bright", {59, 15, 109, 27}, {65, 29, 105, 69}, {59, 71, 109, 83}},
    {"Main", kAttack, "Attack", {9, 95, 59, 107}, {15, 109, 55, 149}, {9, 151, 59, 163}},
    {"Main", kRelease, "Release", {59, 95, 109, 107}, {65, 109, 105, 149}, {59, 151, 109, 163}},
    {"LFOs", kLFO1Freq, "A Freq", {9, 15, 59, 27}, {15, 29, 55, 69}, {9, 71, 59, 83}},
    {"LFOs", kLFO1Amp, "A Amp", {59, 15, 109, 27}, {65, 29, 105, 69}, {59, 71, 109, 83}},
    {"LFOs", kLFO2Freq, "B Freq", {109, 15, 159, 27}, {115, 29, 155, 69}, {109, 71, 159, 83}},
    {"LFOs", kLFO2Amp, "B Amp", {159, 15, 209, 27}, {165, 29, 205, 69}, {159, 71, 209, 83}},
    {"LFOs", kLFOWarpFreq, "Wrp F", {234, 15, 284, 27}, {240, 29, 280, 69}, {234, 71, 284, 83}},
    {"LFOs", kLFOWarpAmp, "Wrp A", {284, 15, 334, 27}, {290, 29, 330, 69}, {284, 71, 334, 83}},
    {"String A", kGain1, "Decay", {9, 15, 59, 27}, {15, 29, 55, 69}, {9, 71, 59, 83}},
    {"String A", kCutoff1, "Cutoff", {59, 15, 109, 27}, {65, 29, 105, 69}, {59, 71, 109, 83}},
    {"String A", kSaturation1, "Saturation", {109, 15, 159, 27}, {115, 29, 155, 69}, {109, 71, 159, 83}},
    {"String A", kLeakage1, "Coupling", {184, 15, 234, 27}, {190, 29, 230, 69}, {184, 71, 234, 83}},
    {"String A", kQuantization, "Quantize", {234, 15, 284, 27}, {240, 29, 280, 69}, {234, 71, 284, 83}},
    {"String A", kLeakageCutoff, "Cpl Cutoff", {284, 15, 334, 27}, {290, 29, 330, 69}, {284, 71, 334, 83}},
    {"String B", kGain2, "Decay", {9, 15, 59, 27}, {15, 29, 55, 69}, {9, 71, 59, 83}},
    {"String B", kCutoff2, "Cutoff", {59, 15, 109, 27}, {65, 29, 105, 69}, {59, 71, 109, 83}},
    {"String B", kSaturation2, "Saturation", {109, 15, 159, 27}, {115, 29, 155, 69}, {109, 71, 159, 83}},
    {"String B", kDetune2, "Detune", {159, 15, 209, 27}, {165, 29, 205, 69}, {159, 71, 209, 83}},
    {"String B", kPolarity2, "Polarity", {209, 15, 259, 27}, {215, 39, 253, 65}, {}},
    {"String B", kLeakage2, "Coupling", {284, 15, 334, 27}, {290, 29, 330, 69}, {284, 71, 334, 83}},
    {"Filter", kMix, "Mix", {9, 15, 39, 27}, {17, 29, 31, 149}, {11, 151, 41, 163}},
    {"Filter", kFilterTopology, "Flt. Pos.", {49, 15, 99, 27}, {55, 32, 93, 71}, {}},
    {"Filter", kBodyType1, "Filter 1", {124, 15, 174, 27}, {130, 29, 170, 69}, {124, 71, 174, 83}},
    {"Filter", kBodyType2, "Filter 2", {174, 15, 224, 27}, {180, 29, 220, 69}, {174, 71, 224, 83}},
    {"Filter", kWarp, "Warp", {224, 15, 274, 27}, {230, 29, 270, 69}, {224, 71, 274, 83}},
    {"Filter", kResonance, "Res.", {274, 15, 324, 27}, {280, 29, 320, 69}, {274, 71, 324, 83}},
    {"Filter", kFilterOrder, "Order", {49, 95, 99, 107}, {55, 109, 95, 149}, {49, 151, 99, 163}},
    {"Filter", kFilterAttack, "Attack", {124, 95, 174, 107}, {130, 109, 170, 149}, {124, 151, 174, 163}},
    {"Filter", kFilterDecay, "Decay", {174, 95, 224, 107}, {180, 109, 220, 149}, {174, 151, 224, 163}},
    {"Filter", kFilterSustain, "Sustain", {224, 95, 274, 107}, {230, 109, 270, 149}, {224, 151, 274, 163}},
    {"Filter", kFilterRelease, "Release", {274, 95, 324, 107}, {280, 109, 320, 149}, {274, 151, 324, 163}},
    {"Misc", kQuality, "Quality", {9, 15, 59, 27}, {15, 39, 53, 65}, {}},
    {"Misc", kPolyphony, "Voices", {99, 15, 149, 27}, {105, 29, 145, 69}, {99, 71, 149, 83}},
    {"Misc", kRandomPan, "Rand Pan", {174, 15, 224, 27}, {180, 29, 220, 69}, {174, 71, 224, 83}},
    {"Misc", kVelocity2Volume, "Vel > Vol", {224, 15, 274, 27}, {230, 29, 270, 69}, {224, 71, 274, 83}},
    {"Misc", kVelocity2Brightness, "Vel > Brt", {274, 15, 324, 27}, {280, 29, 320, 69}, {274, 71, 324, 83}},
};

TEST_F(EditorFixture, GroupsInTheirOrderAtTheirRectangles) {
  ERect* r = nullptr;
  // The size is asked before the editor is opened: a host needs it to make the window.
  ASSERT_TRUE(editor->getRect(&r));
  EXPECT_EQ(r->top, 0);
  EXPECT_EQ(r->left, 0);
  EXPECT_EQ(r->bottom, 311);
  EXPECT_EQ(r->right, 851);
  // ASSERT rather than EXPECT, because everything after it goes through the frame that opening
  // creates.
  ASSERT_TRUE(editor->open(nullptr));
  CFrame* frame = editor->getFrame();
  ASSERT_EQ(frame->getNbViews(), 6);
  const struct {
    const char* title;
    CRect rect;
  } groups[] = {{"Main", {10, 130, 130, 303}},   {"LFOs", {140, 210, 490, 303}},
                {"String A", {140, 10, 490, 103}}, {"String B", {140, 110, 490, 203}},
                {"Filter", {500, 20, 840, 193}},  {"Misc", {500, 210, 840, 303}}};
  // The index ties the table to the order of the frame's children, so a group at the right place
  // but added in another order fails too.
  for (int i = 0; i < 6; ++i) {
    auto* g = dynamic_cast<GroupPanel*>(frame->getView(i));
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->getTitle(), groups[i].title);
    EXPECT_EQ(g->getViewSize(), groups[i].rect) << groups[i].title;
    EXPECT_EQ(g->getBackgroundColor(), kGrey128);
  }
  EXPECT_EQ(frame->getBackground(), editor->getBackground());
}

TEST_F(EditorFixture, EveryParameterHasItsUnitAtTheTablesRectangles) {
  ASSERT_TRUE(editor->open(nullptr));
  CFrame* frame = editor->getFrame();
  // Counts how often the table names each parameter. The check after the loop wants exactly 1,
  // which catches both a row left out and a row given twice.
  std::vector<int> seen(kNumParams, 0);
  std::map<std::string, int> order;  // next child index per group
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.caption);
    ++seen[size_t(e.param)];
    const ParamViews& v = editor->views(e.param);
    ASSERT_NE(v.caption, nullptr);
    ASSERT_NE(v.control, nullptr);
    auto* group = dynamic_cast<GroupPanel*>(v.control->getParentView());
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->getTitle(), e.group);
    EXPECT_STREQ(v.caption->getText(), e.caption);
    EXPECT_EQ(v.caption->getViewSize(), e.captionRect);
    EXPECT_EQ(v.control->getViewSize(), e.controlRect);
    EXPECT_EQ(v.control->getTag(), e.param);
    EXPECT_EQ(v.control->getListener(), editor);
    EXPECT_EQ(v.caption->getFontColor(), kGold);
    EXPECT_EQ(v.caption->getBackColor(), kDeepBlue);
    EXPECT_EQ(v.caption->getFont(), kNormalFontSmall);
    // Caption, control and display follow each other in the group.
    int& next = order[e.group];
    // next refers to the entry in the map, so the count carries on at the group's next row. In
    // "Filter", Mix takes children 0, 1 and 2, the selector Flt. Pos. takes 3 and 4, and Filter 1
    // starts at 5.
    EXPECT_EQ(group->getView(next++), v.caption);
    EXPECT_EQ(group->getView(next++), v.control);
    // An empty rectangle in the table stands for a unit without a display: the pointer must be
    // null and the control a selector. No index is used up for it.
    if (e.displayRect.isEmpty()) {
      EXPECT_EQ(v.display, nullptr);
      EXPECT_NE(dynamic_cast<SegmentSelector*>(v.control), nullptr);
    } else {
      ASSERT_NE(v.display, nullptr);
      EXPECT_EQ(group->getView(next++), v.display);
      EXPECT_EQ(v.display->getViewSize(), e.displayRect);
      EXPECT_EQ(v.display->getFontColor(), kGold);
      // The text is compared with what the effect says now, so it must have been filled in while
      // opening, without any idle pass.
      EXPECT_EQ(std::string(v.display->getTextBuffer()), display(e.param));
    }
    EXPECT_FLOAT_EQ(v.control->getValue(), effect->getParameter(e.param));
    if (e.param == kMix) {
      EXPECT_NE(dynamic_cast<BarFader*>(v.control), nullptr);
    }
    if (auto* knob = dynamic_cast<CKnob*>(v.control)) {
      EXPECT_EQ(knob->getInsetValue(), 8);
      // This default is what a Ctrl+click sets, as a later test checks on a knob.
      EXPECT_FLOAT_EQ(knob->getDefaultValue(), 0.5f);
    }
  }
  for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(seen[size_t(i)], 1) << i;
  long units = 0;
  // The sum over the six groups must be 111. The loop above finds every expected view, and this
  // total shows that no extra view lies among or behind them.
  for (int g = 0; g < 6; ++g) units += static_cast<CViewContainer*>(frame->getView(g))->getNbViews();
  EXPECT_EQ(units, 38 + 38 + 35);  // captions, controls, displays: nothing else
  auto* quality = dynamic_cast<SegmentSelector*>(editor->views(kQuality).control);
  // Entry 1 is the segment that the click test below selects, the lower one.
  EXPECT_STREQ(quality->getEntryText(1, false), "high");
  auto* position = dynamic_cast<SegmentSelector*>(editor->views(kFilterTopology).control);
  EXPECT_EQ(position->getCount(), 3);
}

// Without the knob bitmap the knobs have no size, but captions and value
// displays keep their places.
// The picture of program 0 against the layout tables, on whichever back end
// draws it: every group's ring, face, rounded corners and title tab at its
// rectangle, and every unit's caption, control and display at theirs, by
// colours at known points. Text and the rims of curves are left to the
// back end; nothing here depends on their exact pixels.
TEST_F(EditorFixture, PictureOfProgramZeroMatchesTheLayoutTables) {
  // The program is chosen before opening, so the controls start with its values and nothing has to
  // be refreshed before the drawing.
  effect->setProgram(0);
  ASSERT_TRUE(editor->open(nullptr));
  CFrame* frame = editor->getFrame();
  // Draws everything into the back buffer, which is then read pixel by pixel. Only the offscreen
  // picture counts here; no window is involved.
  frame->drawAll();
  const COffscreenContext& pic = *frame->getBackBuffer();
  ASSERT_EQ(pic.getWidth(), 851);
  ASSERT_EQ(pic.getHeight(), 311);
  // Takes frame coordinates. The description and the position go into the message, since the same
  // check runs for many groups and units.
  auto expectAt = [&](long x, long y, const CColor& c, const std::string& what) {
    EXPECT_EQ(colourName(pic.getPixelColor(x, y)), colourName(c)) << what << " at " << x << "," << y;
  };
  for (const GroupRow& g : kGroupRows) {
    const CRect& r = g.rect;
    const std::string name = g.title;
    const long midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
    // The right edge is exclusive, so r.left - 1 and r.right are the nearest pixels outside. For
    // "Main", {10, 130, 130, 303}, these are x 9 and 130, at the height (130 + 303) / 2 = 216.
    expectAt(r.left - 1, midY, kGrey128, name + " left of the group");
    expectAt(r.right, midY, kGrey128, name + " right of the group");
    // The ring starts 7 pixels below the top of the rectangle, because the title tab rises above
    // it. In "Main" the two probes lie at y 137 for the ring and 139 for the face.
    expectAt(r.right - 20, r.top + 7, kGrey192, name + " top ring");  // right of the tab
    expectAt(r.right - 20, r.top + 9, kSkyBlue, name + " face below the ring");
    expectAt(midX, r.bottom - 2, kGrey192, name + " bottom ring");
    expectAt(midX, r.bottom - 4, kSkyBlue, name + " face above the ring");
    expectAt(r.left + 1, midY, kGrey192, name + " left ring");
    expectAt(r.left + 2, midY, kSkyBlue, name + " face right of the ring");
    expectAt(r.right - 2, midY, kGrey192, name + " right ring");
    expectAt(r.right - 4, midY, kSkyBlue, name + " face left of the ring");
    // The upper corners are taken at the ring's own height, not at the top of the rectangle. The
    // background must show there, as the rounding cuts the corner pixel away.
    for (auto [x, y] : {std::pair{r.left, r.top + 7}, {r.right - 1, r.top + 7},
                        {r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1}})
      expectAt(x, y, kGrey128, name + " rounded corner");
    expectAt(r.left + 18, r.top, kGrey192, name + " title tab frame");
    // Above the ring and beyond the tab the group draws nothing, so the frame's grey must remain.
    expectAt(r.left + 74, r.top + 3, kGrey128, name + " right of the title tab");
    // Asks only that the text colour occurs inside the tab, which holds for any font rendering.
    EXPECT_TRUE(hasColour(pic, CRect(r.left + 21, r.top + 2, r.left + 70, r.top + 13), kDeepBlue))
        << name << " title text";
  }
  for (const UnitRow& row : kUnitRows) {
    const CRect& g = kGroupRows[row.group].rect;
    // The two numbers are the size of the knob bitmap, 40 by 40; the rule for missing artwork is
    // tested separately with 0 by 0.
    const UnitRects u = unitRects(row, 40, 40);
    // The layout tables are relative to the group, while the picture uses frame coordinates, so
    // each rectangle is moved by the group's origin.
    auto place = [&](const CRect& r) { return CRect(g.left + r.left, g.top + r.top, g.left + r.right, g.top + r.bottom); };
    const std::string name = row.caption;
    const CRect caption = place(u.caption), control = place(u.control);
    expectAt(caption.left, caption.top, kDeepBlue, name + " caption corner");
    // The last pixel inside is at right - 1 and bottom - 1. Testing two opposite corners pins down
    // both the position and the size of the caption's box.
    expectAt(caption.right - 1, caption.bottom - 1, kDeepBlue, name + " caption corner");
    EXPECT_TRUE(hasColour(pic, caption, kGold)) << name << " caption text";
    if (!u.display.isEmpty()) {
      const CRect display = place(u.display);
      expectAt(display.left, display.top, kDeepBlue, name + " display corner");
      expectAt(display.right - 1, display.bottom - 1, kDeepBlue, name + " display corner");
      EXPECT_TRUE(hasColour(pic, display, kGold)) << name << " display text";
    }
    // Each kind of control is recognised by colours of its own drawing. For the fader and the
    // selector some points depend on the value, so those are searched for within the rectangle and
    // not at a fixed pixel.
    switch (row.kind) {
      case UnitKind::Knob:
        for (auto [x, y] : {std::pair{control.left, control.top}, {control.right - 1, control.bottom - 1}})
          expectAt(x, y, kSkyBlue, name + " knob face corner");
        // Below the centre, in the gap the handle never enters.
        expectAt(control.left + 20, control.top + 32, kDeepBlue, name + " knob disc");
        break;
      case UnitKind::Fader:
        expectAt(control.left, control.top, kDeepBlue, name + " fader corner");
        EXPECT_TRUE(hasColour(pic, control, kGold)) << name << " fader bar";
        break;
      case UnitKind::Selector:
        // A selector must show three colours at once: its background, the chosen segment and the
        // segments not chosen. A control drawn as all on or all off fails.
        EXPECT_TRUE(hasColour(pic, control, kDeepBlue)) << name << " segment background";
        EXPECT_TRUE(hasColour(pic, control, kGold)) << name << " selected segment";
        EXPECT_TRUE(hasColour(pic, control, kSkyBlue)) << name << " other segments";
        break;
    }
  }
  std::printf("program 0 picture checked against the layout tables\n");
}

// Works on the layout rules alone, with neither effect nor editor, so no bitmap has to be taken
// away.
TEST(EditorLayoutRules, MissingKnobBitmapEmptiesOnlyTheKnobs) {
  for (const UnitRow& row : kUnitRows) {
    if (row.kind != UnitKind::Knob) continue;
    const Expected* e = nullptr;
    // The row is found by its parameter and not by its position, so the two tables need not be in
    // the same order.
    for (const Expected& x : kExpected)
      if (x.param == row.param) e = &x;
    ASSERT_NE(e, nullptr) << row.caption;
    // A bitmap size of 0 by 0 stands for a missing bitmap. The caption and display must not depend
    // on it, and the emptied control must keep its upper left corner.
    const UnitRects r = unitRects(row, 0, 0);
    EXPECT_EQ(r.caption, e->captionRect) << row.caption;
    EXPECT_EQ(r.display, e->displayRect) << row.caption;
    EXPECT_TRUE(r.control.isEmpty()) << row.caption;
    EXPECT_EQ(r.control.left, e->controlRect.left) << row.caption;
    EXPECT_EQ(r.control.top, e->controlRect.top) << row.caption;
  }
}

TEST_F(EditorFixture, HostChangesReachControlAndDisplay) {
  ASSERT_TRUE(editor->open(nullptr));
  // These cover the kinds of control: two knobs, the fader and a selector, the last without a
  // display.
  for (int i : {int(kVolume), int(kMix), int(kQuality), int(kCutoff1)}) {
    effect->setParameter(i, 0.8125f);
    const ParamViews& v = editor->views(i);
    // Compared with the effect's own value, not with 0.8125, because the effect decides what it
    // stores. The change comes from the window's thread, so it shows without an idle pass.
    EXPECT_FLOAT_EQ(v.control->getValue(), effect->getParameter(i)) << i;
    if (v.display) {
      EXPECT_EQ(std::string(v.display->getTextBuffer()), display(i)) << i;
    }
    // The value is new but the picture is not: the control stays marked until the idle pass below
    // draws it.
    EXPECT_TRUE(v.control->isDirty()) << i;
  }
  editor->idle();
  EXPECT_FALSE(editor->getFrame()->isDirty());
  // The editor shows what the effect stored, not the value it is told.
  editor->setParameter(kVolume, 0.1f);
  // The call passes 0.1, yet the control must still equal the effect's value, which was not
  // changed by it.
  EXPECT_FLOAT_EQ(editor->views(kVolume).control->getValue(), effect->getParameter(kVolume));
  // Both ends are tried: -1 lies before the first parameter, and 38 is one past the last, which is
  // 37.
  editor->setParameter(-1, 0.5f);  // ignored
  editor->setParameter(38, 0.5f);
}

TEST_F(EditorFixture, KnobDragReachesTheHostAsAutomation) {
  ASSERT_TRUE(editor->open(nullptr));
  // A start value of 0.25 leaves room for the drag, so the results are not cut off at 1.
  effect->setParameter(kVolume, 0.25f);
  editor->idle();
  // Cleared after the preparation, so that the counts below belong to the drag alone.
  gCalls.clear();
  CFrame* frame = editor->getFrame();
  const CPoint c = controlCentre(kVolume);
  // Each entry is one reading of the mouse: its position and the buttons held. The pointer moves
  // up 20 and then 50 pixels from the start, and the last reading releases the button at the same
  // place.
  auto* input = new ScriptedInput(*frame, {{c.h, c.v - 20, kLButton}, {c.h, c.v - 50, kLButton},
                                           {c.h, c.v - 50, 0}});
  // The scripted input must be in place before the click, because the whole drag runs inside
  // onMouseDown, which returns only after the release.
  frame->setPlatform(input);
  frame->onMouseDown(c, kLButton);
  const auto automate = callsOf(audioMasterAutomate);
  // Two movements give two changes, and the release adds none. This is an ASSERT because the
  // elements are read next.
  ASSERT_EQ(automate.size(), 2u);
  EXPECT_EQ(automate[0].index, kVolume);
  // The knob moves 0.005 for each pixel: 0.25 + 20 * 0.005 = 0.35, then 0.25 + 50 * 0.005 = 0.5.
  // Distances count from where the drag began.
  EXPECT_NEAR(automate[0].opt, 0.35f, 1e-6);
  EXPECT_NEAR(automate.back().opt, 0.5f, 1e-6);
  EXPECT_NEAR(effect->getParameter(kVolume), 0.5f, 1e-6);
  // The host needs one begin and one end around the whole gesture, not a pair for each movement,
  // to record it as a single edit.
  ASSERT_EQ(callsOf(audioMasterBeginEdit).size(), 1u);
  ASSERT_EQ(callsOf(audioMasterEndEdit).size(), 1u);
  EXPECT_EQ(callsOf(audioMasterBeginEdit)[0].index, kVolume);
  // The display follows through the effect.
  EXPECT_EQ(std::string(editor->views(kVolume).display->getTextBuffer()), display(kVolume));
  // What the gesture and the idle passes inside it drew is exactly a full
  // redraw of the editor: nothing drawn at a shifted origin.
  editor->idle();
  long stride = 0;
  const uint32_t* p = frame->getBackBuffer()->pixels(stride);
  // Copied, because the full redraw below writes into the same back buffer. The stride counts
  // pixels, so stride * 311 covers every row together with any padding.
  std::vector<uint32_t> during(p, p + stride * 311);
  frame->drawAll();
  // The address is asked for again after the redraw instead of trusting the earlier one.
  p = frame->getBackBuffer()->pixels(stride);
  EXPECT_TRUE(std::equal(during.begin(), during.end(), p));
}

TEST_F(EditorFixture, SelectorClickAndCtrlClickAndArrowKeys) {
  ASSERT_TRUE(editor->open(nullptr));
  CFrame* frame = editor->getFrame();
  // The empty script means that no movement follows the click, so a press acts on its own.
  frame->setPlatform(new ScriptedInput(*frame, {}));
  editor->idle();
  // Lower segment of "Quality".
  const CRect q = editor->views(kQuality).control->getViewSize();
  // The "Misc" group starts at 500, 210. The selector is 26 pixels high, from 39 to 65, so 20
  // pixels below its top lies past the middle at 13 and hits the lower segment.
  frame->onMouseDown(CPoint(500 + q.left + 5, 210 + q.top + 20), kLButton);
  EXPECT_EQ(dynamic_cast<SegmentSelector*>(editor->views(kQuality).control)->getSelectedSegment(), 1);
  // The list was not cleared since SetUp, so this also shows that opening the editor and the idle
  // pass send no automation of their own.
  ASSERT_EQ(callsOf(audioMasterAutomate).size(), 1u);
  EXPECT_EQ(callsOf(audioMasterAutomate)[0].index, kQuality);
  EXPECT_GT(effect->getParameter(kQuality), 0.5f);
  // Ctrl+click on a knob: the kit default, whatever the parameter.
  gCalls.clear();
  frame->onMouseDown(controlCentre(kCutoff2), kLButton | kControl);
  EXPECT_FLOAT_EQ(effect->getParameter(kCutoff2), 0.5f);
  // An arrow key: no draw context; the control is redrawn at the next idle.
  gCalls.clear();
  // The click before has set the knob to 0.5 and given it the keyboard, so the arrow key acts on
  // it without another click.
  const float before = effect->getParameter(kCutoff2);
  CKeyCode up;
  up.virt = VKEY_UP;
  EXPECT_EQ(frame->onKeyEvent(up), 1);
  // One key step is 0.1, here from 0.5 to 0.6. The min allows for the upper end of the range.
  EXPECT_NEAR(effect->getParameter(kCutoff2), std::min(1.0f, before + 0.1f), 1e-6);
  EXPECT_TRUE(editor->views(kCutoff2).control->isDirty());
  editor->idle();
  EXPECT_FALSE(editor->views(kCutoff2).control->isDirty());
}

TEST_F(EditorFixture, HostKnobModeAndHostKeys) {
  ASSERT_TRUE(editor->open(nullptr));
  CFrame* frame = editor->getFrame();
  frame->setPlatform(new ScriptedInput(*frame, {}));
  // The mode travels in the value argument. The result 1 means accepted; the unknown mode 7
  // further down is refused with 0.
  EXPECT_EQ(effect->dispatcher(effSetEditKnobMode, 0, kCircularMode, nullptr, 0), 1);
  EXPECT_EQ(editor->getKnobMode(), kCircularMode);
  EXPECT_EQ(effect->dispatcher(effSetEditKnobMode, 0, 7, nullptr, 0), 0);
  // Circular: a click straight above the centre is the middle of the range.
  const CRect k = editor->views(kVolume).control->getViewSize();
  // Group origin plus the middle of the knob gives x 45, and 130 + 29 + 2 gives y 161, which is 18
  // pixels above the centre at 179.
  frame->onMouseDown(CPoint(10 + (k.left + k.right) / 2, 130 + k.top + 2), kLButton);
  // The wide tolerance is for the angle, which is worked out from whole pixels.
  EXPECT_NEAR(effect->getParameter(kVolume), 0.5f, 0.02f);
  // Keys from the host go to the control clicked last.
  const float before = effect->getParameter(kVolume);
  // The host passes the character as the index, the virtual key as the value and the modifiers as
  // the float. With Shift the step is 0.01, a tenth of the plain one.
  EXPECT_EQ(effect->dispatcher(effEditKeyDown, 0, VKEY_DOWN, nullptr, float(MODIFIER_SHIFT)), 1);
  EXPECT_NEAR(effect->getParameter(kVolume), before - 0.01f, 1e-5);
  // A plain letter is not used by the knob. The result 0 tells the host that the key is still its
  // own to handle.
  EXPECT_EQ(effect->dispatcher(effEditKeyDown, 'a', 0, nullptr, 0), 0);
}

TEST_F(EditorFixture, ClosedEditorIgnoresChangesAndReopensComplete) {
  EXPECT_FALSE(editor->isOpen());
  effect->setParameter(kWarp, 0.9f);  // closed: nothing to touch
  ASSERT_TRUE(editor->open(nullptr));
  // Opening reads the values from the effect, so a change made while there was no window is not
  // lost.
  EXPECT_FLOAT_EQ(editor->views(kWarp).control->getValue(), effect->getParameter(kWarp));
  editor->close();
  // Closing takes the frame away, so the two changes that follow must get by without any view.
  EXPECT_EQ(editor->getFrame(), nullptr);
  effect->setParameter(kWarp, 0.2f);
  effect->setParameter(kMix, 0.7f);
  ASSERT_TRUE(editor->open(nullptr));
  EXPECT_FLOAT_EQ(editor->views(kWarp).control->getValue(), effect->getParameter(kWarp));
  EXPECT_EQ(std::string(editor->views(kMix).display->getTextBuffer()), display(kMix));
  EXPECT_EQ(editor->getFrame()->getNbViews(), 6);
  ASSERT_TRUE(editor->open(nullptr));  // open while open builds anew
  // Still six groups: the second opening replaces the old views and does not add to them.
  EXPECT_EQ(editor->getFrame()->getNbViews(), 6);
}

TEST_F(EditorFixture, ProgramChangeRefreshesEveryUnit) {
  ASSERT_TRUE(editor->open(nullptr));
  editor->idle();
  // A single call changes the whole set of values. The loop runs without an idle pass, so every
  // control and display must have been updated within this call.
  effect->setProgram(3);
  for (int i = 0; i < kNumParams; ++i) {
    EXPECT_FLOAT_EQ(editor->views(i).control->getValue(), effect->getParameter(i)) << i;
    if (editor->views(i).display) {
      EXPECT_EQ(std::string(editor->views(i).display->getTextBuffer()), display(i)) << i;
    }
  }
}

TEST_F(EditorFixture, BankChunkLoadLeavesTheOpenEditorAsItWas) {
  ASSERT_TRUE(editor->open(nullptr));
  editor->idle();
  // The state before the load is kept as copies; the texts are copied into strings because the
  // displays reuse their buffers.
  std::vector<float> values;
  std::vector<std::string> texts;
  for (int i = 0; i < kNumParams; ++i) {
    values.push_back(editor->views(i).control->getValue());
    texts.push_back(editor->views(i).display ? editor->views(i).display->getTextBuffer() : "");
  }
  // The current program's record (0) is overwritten by the record of
  // program 5; the stored values stay until the next program change.
  void* data = nullptr;
  // The bank is 5632 bytes. With the record length of 176 used below, that is 32 programs.
  ASSERT_EQ(effect->getChunk(&data, false), 5632);
  // The bytes go into a vector of the test's own, so the edit does not touch the block the effect
  // handed out.
  std::vector<unsigned char> bank(static_cast<unsigned char*>(data),
                                  static_cast<unsigned char*>(data) + 5632);
  // Copies bytes 880 to 1055, the record with index 5, over bytes 0 to 175, the record with index
  // 0. All other records stay as they were.
  std::copy(bank.begin() + 5 * 176, bank.begin() + 6 * 176, bank.begin());
  ASSERT_EQ(effect->setChunk(bank.data(), 5632, false), 1);
  EXPECT_FALSE(editor->getFrame()->isDirty());
  for (int i = 0; i < kNumParams; ++i) {
    // An exact comparison, since the values must not have been touched at all, not even set again
    // to something close.
    EXPECT_EQ(editor->views(i).control->getValue(), values[size_t(i)]) << i;
    if (editor->views(i).display) {
      EXPECT_EQ(editor->views(i).display->getTextBuffer(), texts[size_t(i)]) << i;
    }
  }
  // Choosing the program applies the new record, and the editor follows.
  effect->setProgram(0);
  // Counts the controls that moved. Without it the loop would also pass if choosing the program
  // did nothing, because control and effect would agree on the old values.
  int changed = 0;
  for (int i = 0; i < kNumParams; ++i) {
    EXPECT_FLOAT_EQ(editor->views(i).control->getValue(), effect->getParameter(i)) << i;
    changed += editor->views(i).control->getValue() != values[size_t(i)];
  }
  EXPECT_GT(changed, 0);
}

TEST_F(EditorFixture, OtherThreadsOnlyLeaveAFlagForTheNextIdle) {
  ASSERT_TRUE(editor->open(nullptr));
  editor->idle();
  // A copy of the text, since a pointer into the display would show the new text later and the
  // comparison would prove nothing.
  const std::string before = editor->views(kAttack).display->getTextBuffer();
  std::thread audio([&] { effect->setParameter(kAttack, 0.95f); });
  // Joined before the check, so the change is complete in the effect and the only thing
  // outstanding is the editor's own update.
  audio.join();
  // The old text must still be there: the other thread may not touch a view. The next idle pass,
  // on the window's thread, brings the display up to date.
  EXPECT_EQ(std::string(editor->views(kAttack).display->getTextBuffer()), before);
  editor->idle();
  EXPECT_FLOAT_EQ(editor->views(kAttack).control->getValue(), effect->getParameter(kAttack));
  EXPECT_EQ(std::string(editor->views(kAttack).display->getTextBuffer()), display(kAttack));
}

// An effect whose automation thread changes the volume while the editor is
// being built: right after the last value display has been filled, when the
// Volume unit (built first) already reads its value.
struct AutomatedWhileOpening : StringSynthEdit {
  using StringSynthEdit::StringSynthEdit;
  // Off until the test sets it, so calls made while the effect is being prepared do not start the
  // thread.
  bool armed = false;
  void getParameterDisplay(int32_t index, char* text) override {
    StringSynthEdit::getParameterDisplay(index, text);
    // kVelocity2Brightness belongs to the last unit of the last group, so by now the other units
    // have been filled with their values.
    if (!armed || index != kVelocity2Brightness) return;
    // Switched off before the thread starts, so the hook runs once only, even if the change leads
    // to another request for a text.
    armed = false;
    // The change has to come from another thread, because one from the window's thread would take
    // the direct way to the views. Joining at once fixes the moment and makes the test repeatable.
    std::thread automation([this] { setParameter(kVolume, 0.875f); });
    automation.join();
  }
};

TEST(EditorOpening, AChangeFromAnotherThreadDuringOpenIsShownAtTheNextIdle) {
  AutomatedWhileOpening effect(hostCallback);
  auto* editor = dynamic_cast<StringSynthEditor*>(effect.getEditor());
  ASSERT_NE(editor, nullptr);
  // Set before the hook is armed: this is the value Volume is built with, and it is clearly
  // different from the later 0.875.
  effect.setParameter(kVolume, 0.25f);
  effect.armed = true;
  ASSERT_TRUE(editor->open(nullptr));
  // Shows that the hook really ran. Otherwise the test could pass without any change during
  // opening.
  ASSERT_FALSE(effect.armed);
  ASSERT_FLOAT_EQ(effect.getParameter(kVolume), 0.875f);
  // The pending change must have survived the end of open, so that this first idle pass finds it.
  // If opening cleared the mark last, Volume would stay at 0.25.
  editor->idle();
  EXPECT_FLOAT_EQ(editor->views(kVolume).control->getValue(), 0.875f);
  char text[256] = {0};
  effect.getParameterDisplay(kVolume, text);
  EXPECT_STREQ(editor->views(kVolume).display->getTextBuffer(), text);
  // The effect is a local object here and goes at the end of the scope, so the editor is closed
  // while it still exists.
  editor->close();
}

TEST(EditorArtwork, BitmapsHaveTheirSizesAndColours) {
  // The bitmaps are looked up by number, so the resources must be installed before the first one
  // is made.
  installEditorResources();
  const struct {
    long id, w, h;
  } sizes[] = {{1, 851, 311}, {2, 40, 40}, {3, 7, 7}};
  for (const auto& s : sizes) {
    CBitmap* b = new CBitmap(s.id);
    EXPECT_EQ(b->getWidth(), s.w) << s.id;
    EXPECT_EQ(b->getHeight(), s.h) << s.id;
    // The bitmaps are reference counted: forget gives up the test's reference in place of a
    // delete.
    b->forget();
  }
  CBitmap* bg = new CBitmap(1);
  // Plain grey outside the top-left corner that no group covers.
  for (long y = 0; y < 311; ++y)
    for (long x = 0; x < 851; ++x)
      if (x >= 140 || y >= 130) {
        // The mask drops the top byte, alpha, so only red, green and blue are compared.
        ASSERT_EQ(bg->getPixel(x, y) & 0xffffff, kGrey128.argb() & 0xffffff) << x << "," << y;
      }
  // The corner is 140 by 130, which is 18200 pixels. Asking for more than 500 that are not grey
  // proves something is drawn there without fixing its exact shape.
  size_t marked = 0;
  for (long y = 0; y < 130; ++y)
    for (long x = 0; x < 140; ++x) marked += (bg->getPixel(x, y) & 0xffffff) != (kGrey128.argb() & 0xffffff);
  EXPECT_GT(marked, 500u);  // title, caption line and diagram
  // Both string lines of the diagram carry the same blocks: a filter H(z)
  // (left, 30 x 15) and a delay z^-N (right), one row at y 52, one at y 94.
  for (long left : {16L, 56L})
    for (long y = 0; y < 15; ++y)
      for (long x = left; x < left + 30; ++x)
        ASSERT_EQ(bg->getPixel(x, 52 + y), bg->getPixel(x, 94 + y)) << x << "," << y;
  bg->forget();
  CBitmap* face = new CBitmap(2);
  for (auto [x, y] : {std::pair{0L, 0L}, {39L, 0L}, {0L, 39L}, {39L, 39L}})
    EXPECT_EQ(CColor::fromArgb(face->getPixel(x, y)), kSkyBlue);
  // Where the handle runs (12 pixels from the centre) the disc is deep blue.
  for (int i = 0; i < 16; ++i) {
    // Sixteen points in steps of 22.5 degrees around the centre at 20, 20; the first is x 32, y
    // 20. The handle is drawn over this ring, so its background has to be even.
    const double a = i * 3.14159265 / 8;
    const long x = long(20 + 12 * std::cos(a)), y = long(20 + 12 * std::sin(a));
    EXPECT_EQ(CColor::fromArgb(face->getPixel(x, y)), kDeepBlue) << x << "," << y;
  }
  face->forget();
  CBitmap* handle = new CBitmap(3);
  for (auto [x, y] : {std::pair{0L, 0L}, {6L, 0L}, {0L, 6L}, {6L, 6L}})
    EXPECT_EQ(CColor::fromArgb(handle->getPixel(x, y)), kDeepBlue);
  // The middle pixel of the 7 by 7 handle. Limits are used in place of an exact colour: high red
  // and green with low blue, a golden tone against the deep blue of the corners.
  const CColor mid = CColor::fromArgb(handle->getPixel(3, 3));
  EXPECT_GT(mid.red, 200);
  EXPECT_GT(mid.green, 160);
  EXPECT_LT(mid.blue, 110);
  handle->forget();
}

TEST_F(EditorFixture, OffscreenPictureOfTheWholeEditor) {
  const std::string path = std::string(TW_EDITOR_PNG_DIR) + "/editor.png";
  // Removes the picture of an earlier run, so that an old file cannot pass for a new one.
  std::remove(path.c_str());
  // Closed: a windowless frame is made for the picture and goes again.
  ASSERT_EQ(effect->dispatcher(effVendorSpecific, kEditorPictureRequest, 0,
                               const_cast<char*>(path.c_str()), 0),
            1);
  // The request must leave the editor as it was found, closed and without a frame.
  EXPECT_EQ(editor->getFrame(), nullptr);
  // A PNG: the signature, then the header chunk with the size.
  unsigned char head[24] = {0};
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // 24 bytes reach just to the end of the height: 8 for the signature, 4 for the chunk length, 4
  // for its type, then 4 each for width and height.
  EXPECT_EQ(std::fread(head, 1, sizeof head, f), sizeof head);
  std::fclose(f);
  EXPECT_EQ(std::memcmp(head, "\x89PNG\r\n\x1a\n", 8), 0);
  EXPECT_EQ(std::memcmp(head + 12, "IHDR", 4), 0);
  auto be32 = [&](int at) {
    // PNG stores numbers with the highest byte first. The width 851 is stored as 0, 0, 3, 83, and
    // 3 * 256 + 83 = 851.
    return (uint32_t(head[at]) << 24) | (uint32_t(head[at + 1]) << 16) | (uint32_t(head[at + 2]) << 8) | head[at + 3];
  };
  EXPECT_EQ(be32(16), 851u);
  EXPECT_EQ(be32(20), 311u);
  std::printf("editor picture: %s\n", path.c_str());
  // A path that cannot be written must be reported as 0 and not as success.
  EXPECT_EQ(effect->dispatcher(effVendorSpecific, kEditorPictureRequest, 0,
                               const_cast<char*>("/nonexistent-folder/x.png"), 0),
            0);
  // An unknown vendor request is answered with 0, and its null pointer must not be used as a path.
  EXPECT_EQ(effect->dispatcher(effVendorSpecific, 12345, 0, nullptr, 0), 0);
}

}  // namespace
