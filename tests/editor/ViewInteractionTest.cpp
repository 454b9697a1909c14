// SPDX-License-Identifier: GPL-3.0-or-later
// Scripted mouse and key events on the editor's controls, as tables: what
// the listener hears and the edit gestures around it.
#include <gtest/gtest.h>

#include "BarFader.h"
#include "CKnob.h"
#include "CPopupMenu.h"
#include "CaptionLabel.h"
#include "EditorTestSupport.h"
#include "GroupPanel.h"
#include "Palette.h"
#include "SegmentSelector.h"

namespace {

// A headless frame with one group at (500, 20), as the editor's Filter
// group, holding the control under test.
struct Bench {
  // Declared before frame because frame's initialiser takes its address. Members are built in this
  // order and destroyed in reverse, so the recorder outlives the frame that points to it.
  Recorder recorder;
  CFrame frame{CRect(0, 0, 851, 311), nullptr, &recorder};
  // Unset until the constructor body runs, since the group needs the address of a finished frame.
  GroupPanel* group;
  ScriptedInput* input = nullptr;

  Bench() {
    group = new GroupPanel(CRect(500, 20, 840, 193), &frame, kGrey128, kSkyBlue, kGrey192, 14,
                           "Filter", kDeepBlue);
    frame.addView(group);
  }
  // Hands back the pointer with its own type, so a test can go on calling BarFader or CKnob
  // methods on it without a cast.
  template <class T>
  T* add(T* view) {
    group->addView(view);
    frame.drawAll();  // everything drawn: nothing dirty
    return view;
  }
  // Presses at (x, y) in group coordinates with buttons, then plays the
  // further steps (group coordinates) one per idle pass.
  void press(long x, long y, long buttons, std::vector<InputStep> then = {}) {
    // The steps are written in group coordinates but the frame works in its own, so each is moved
    // by the group's origin: (24, 89) becomes (524, 109). The vector is a copy, so a caller's
    // table stays as written.
    for (InputStep& s : then) s.x += 500, s.y += 20;
    input = new ScriptedInput(frame, then);
    // The script has to be in place before the press. Tests read the result as soon as press
    // returns, so the whole gesture, release included, must play out inside onMouseDown.
    frame.setPlatform(input);
    frame.onMouseDown(CPoint(x + 500, y + 20), buttons);
  }
  // Drops the tag and context of each notification, so that a whole gesture can be compared with a
  // list of floats in one check.
  std::vector<float> values() const {
    std::vector<float> v;
    for (const Notification& n : recorder.calls) v.push_back(n.value);
    return v;
  }
};

// The editor's fader: (17, 29, 31, 149) in the group; value 1 at y 31,
// value 0 at y 147.
constexpr long kTop = 29, kH = 120;
// Sets the start value and then clears the dirty flag, so a test begins with a clean fader. The
// checks on the number of calls count on setValue itself telling the recorder nothing.
BarFader* makeFader(Bench& b, float value) {
  auto* f = b.add(new BarFader(CRect(17, kTop, 31, kTop + kH), &b.recorder, 34, kDeepBlue, kGold,
                               BarFader::kCentreBar));
  f->setValue(value);
  f->setDirty(false);
  return f;
}
// Two rows at each end are border, which leaves 116 rows of travel: y 31 gives 1, y 89 gives 1 -
// 58/116 = 0.5, y 147 gives 0. There is no clamp here; y 29 would give a little over 1, so the
// clamping cases below write 1 and 0 by hand.
float faderValueAt(long y) { return 1.0f - float(y - kTop - 2) / float(kH - 4); }

TEST(BarFaderMouse, AbsoluteSettingFollowsThePointer) {
  struct Case {
    const char* name;
    long y;
    std::vector<InputStep> moves;
    // One value for each change, the press included. The last drag has three moves but three
    // values in all, because the release repeats the position of the move before it and changes
    // nothing.
    std::vector<float> heard;
  } cases[] = {
      {"2 below the top sets 1", kTop + 2, {}, {1.0f}},
      {"H - 2 below the top sets 0", kTop + kH - 2, {}, {0.0f}},
      {"above the strip clamps to 1", kTop, {}, {1.0f}},
      {"below the strip clamps to 0", kTop + kH - 1, {}, {0.0f}},
      {"drag down then up",
       kTop + 60,
       {{24, kTop + 90, kLButton}, {24, kTop + 10, kLButton}, {24, kTop + 10, 0}},
       {faderValueAt(kTop + 60), faderValueAt(kTop + 90), faderValueAt(kTop + 10)}},
  };
  for (const Case& c : cases) {
    Bench b;
    BarFader* f = makeFader(b, 0.3f);
    b.press(24, c.y, kLButton, c.moves);
    // Floats are compared exactly, so faderValueAt must round the same way as the fader does.
    // Rewriting the formula in an equivalent form could fail here by the last bit.
    EXPECT_EQ(b.values(), c.heard) << c.name;
    // With the check on the last event below, this shows that the gesture encloses the changes:
    // begin comes before the first of them and end after the last.
    EXPECT_EQ(b.recorder.events.front(), "begin 34") << c.name;
    EXPECT_EQ(b.recorder.events.back(), "end 34") << c.name;
    EXPECT_FLOAT_EQ(f->getValue(), c.heard.back()) << c.name;
    for (const Notification& n : b.recorder.calls) EXPECT_TRUE(n.withContext) << c.name;
  }
}

// The click lands where an ordinary press would set about 0.16, so ending at 0.5 shows that the
// pointer's position is ignored. Starting at 0.5 changes nothing and must therefore stay silent.
TEST(BarFaderMouse, CtrlClickSetsTheDefaultOnce) {
  for (float start : {0.2f, 0.5f}) {
    Bench b;
    BarFader* f = makeFader(b, start);
    b.press(24, kTop + 100, kLButton | kControl);
    EXPECT_FLOAT_EQ(f->getValue(), 0.5f);
    EXPECT_EQ(b.recorder.calls.size(), start == 0.5f ? 0u : 1u) << start;
    EXPECT_TRUE(std::find(b.recorder.events.begin(), b.recorder.events.end(), "begin 34") ==
                b.recorder.events.end());
  }
}

// The direction comes from comparing the pointer's value with the current one. From 0.5, y kTop +
// 10 stands for about 0.93 and steps up, while kTop + 100 stands for about 0.16 and steps down.
// Equal values count as down.
TEST(BarFaderMouse, RightShiftTakesOneFineStep) {
  struct Case {
    float start;
    long y;
    float expected;
  } cases[] = {
      {0.5f, kTop + 10, 0.5f + BarFader::kFineStep},  // pointer above: up
      {0.5f, kTop + 100, 0.5f - BarFader::kFineStep},  // pointer below: down
      {1.0f, kTop, 1.0f},                              // never above 1
      {0.0f, kTop + kH - 1, 0.0f},                     // never below 0
      {1.0f, kTop + 2, 1.0f - BarFader::kFineStep},    // at the pointer's value: down
  };
  for (const Case& c : cases) {
    Bench b;
    BarFader* f = makeFader(b, c.start);
    b.press(24, c.y, kRButton | kShift);
    EXPECT_FLOAT_EQ(f->getValue(), c.expected) << c.start;
    // A step that the clamp cancels must not reach the listener. The two limit cases have equal
    // start and expected values and so ask for no call.
    EXPECT_EQ(b.recorder.calls.size(), c.expected == c.start ? 0u : 1u) << c.start;
  }
}

TEST(BarFaderMouse, LeftShiftCreepsTowardsThePointer) {
  Bench b;
  BarFader* f = makeFader(b, 0.5f);
  // Four passes with the button held, then release.
  std::vector<InputStep> held(3, InputStep{24, kTop + 2, kLButton | kShift});
  // The press makes the first pass and the three held steps make the others. This release ends the
  // loop without moving the value, which gives the four calls expected below.
  held.push_back({24, kTop + 2, 0});
  b.press(24, kTop + 2, kLButton | kShift, held);
  // Fatal on a wrong count, because the loop below indexes the calls.
  ASSERT_EQ(b.recorder.calls.size(), 4u);
  for (size_t i = 0; i < 4; ++i)
    EXPECT_NEAR(b.recorder.calls[i].value, 0.5f + (i + 1) * BarFader::kCreepStep, 1e-6) << i;
  EXPECT_EQ(b.recorder.events.front(), "begin 34");
  EXPECT_EQ(b.recorder.events.back(), "end 34");
  // Pressing the fader also gives it the keyboard focus.
  EXPECT_EQ(b.frame.getFocusView(), f);

  // At the pointer's value it alternates around it.
  Bench c;
  // 60 rows below the top stands for exactly 0.5, and the fader starts there. Each pass must still
  // move by one creep step, so the value can only swing around the target; the factor 1.01 leaves
  // room for rounding. A second Bench keeps the first gesture's calls out of this check.
  const long y = kTop + 60;
  BarFader* g = makeFader(c, faderValueAt(y));
  std::vector<InputStep> more(3, InputStep{24, y, kLButton | kShift});
  more.push_back({24, y, 0});
  c.press(24, y, kLButton | kShift, more);
  for (const Notification& n : c.recorder.calls)
    EXPECT_NEAR(n.value, faderValueAt(y), BarFader::kCreepStep * 1.01f);
  EXPECT_NEAR(g->getValue(), faderValueAt(y), BarFader::kCreepStep * 1.01f);
}

TEST(BarFaderWheelAndKeys, StepsAndNoContextForKeys) {
  struct Case {
    const char* name;
    float start;
    // Selects which columns count: distance and buttons for the wheel; key, modifier and keyResult
    // for a key.
    int kind;  // 0 wheel, 1 key
    float distance;
    long buttons;
    unsigned char key, modifier;
    float expected;
    long keyResult;
  } cases[] = {
      {"wheel forward", 0.5f, 0, 1.0f, 0, 0, 0, 0.6f, 0},
      {"wheel back twice", 0.5f, 0, -2.0f, 0, 0, 0, 0.3f, 0},
      {"wheel with Shift", 0.5f, 0, 1.0f, kShift, 0, 0, 0.501f, 0},
      {"wheel clamps at 1", 0.95f, 0, 1.0f, 0, 0, 0, 1.0f, 0},
      {"up", 0.5f, 1, 0, 0, VKEY_UP, 0, 0.6f, 1},
      {"right", 0.5f, 1, 0, 0, VKEY_RIGHT, 0, 0.6f, 1},
      {"down", 0.5f, 1, 0, 0, VKEY_DOWN, 0, 0.4f, 1},
      {"left with Shift", 0.5f, 1, 0, 0, VKEY_LEFT, MODIFIER_SHIFT, 0.49f, 1},
      {"down clamps at 0", 0.05f, 1, 0, 0, VKEY_DOWN, 0, 0.0f, 1},
      {"other key not handled", 0.5f, 1, 0, 0, VKEY_PAGEUP, 0, 0.5f, -1},
  };
  for (const Case& c : cases) {
    Bench b;
    BarFader* f = makeFader(b, c.start);
    if (c.kind == 0) {
      // The point is (24, 80) in the group, over the fader. The wheel is sent to the view under
      // the pointer and needs no focus.
      EXPECT_TRUE(b.frame.onWheelEvent(CPoint(524, 100), c.distance, c.buttons)) << c.name;
    } else {
      // Keys go to the focused view, and no click has come first to give the fader the focus.
      b.frame.setFocusView(f);
      CKeyCode key;
      key.virt = c.key;
      key.modifier = c.modifier;
      EXPECT_EQ(b.frame.onKeyEvent(key), c.keyResult) << c.name;
    }
    EXPECT_NEAR(f->getValue(), c.expected, 1e-6) << c.name;
    // A clamped move still counts as a change when it starts short of the limit: 0.95 to 1 is
    // heard once. Wheel changes carry a drawing context and key changes do not.
    if (c.expected != c.start) {
      ASSERT_EQ(b.recorder.calls.size(), 1u) << c.name;
      EXPECT_EQ(b.recorder.calls[0].withContext, c.kind == 0) << c.name;
    } else if (c.keyResult == -1) {
      EXPECT_TRUE(b.recorder.calls.empty()) << c.name;
    }
  }
}

// The same press on an enabled fader would set 1. An empty event list also rules out a begin or
// end without a change, and the false wheel result shows that the event was not taken.
TEST(BarFaderMouse, DisabledMouseDoesNothing) {
  Bench b;
  BarFader* f = makeFader(b, 0.3f);
  f->setMouseEnabled(false);
  b.press(24, kTop + 2, kLButton);
  EXPECT_FALSE(b.frame.onWheelEvent(CPoint(524, 100), 1.0f, 0));
  EXPECT_FLOAT_EQ(f->getValue(), 0.3f);
  EXPECT_TRUE(b.recorder.events.empty());
}

// A kit knob at (130, 29, 170, 69) in the group, centre (150, 49).
CKnob* makeKnob(Bench& b, float value) {
  auto* k = b.add(new CKnob(CRect(130, 29, 170, 69), &b.recorder, 25, nullptr, nullptr));
  // The knob is 40 pixels wide, so its radius is 20, and an inset of 8 puts the handle's circle at
  // radius 12. The valueToPoint check further down depends on this number.
  k->setInsetValue(8);
  k->setValue(value);
  k->setDirty(false);
  return k;
}

// In linear mode 200 pixels up or right cover the whole range, so 50 pixels are 0.25; with Shift
// it takes 300. Circular mode uses the angle around the centre (150, 49) instead: (180, 80) is
// down and to the right, the end of the range, while (148, 90) lies in the gap just left of
// straight down and so gives 0.
TEST(CKnobMouse, LinearAndCircularDrags) {
  struct Case {
    const char* name;
    long mode;
    float start;
    InputStep down;
    std::vector<InputStep> moves;
    float expected;
  } cases[] = {
      {"50 up is a quarter", kLinearMode, 0.25f, {150, 49, kLButton},
       {{150, 29, kLButton}, {150, -1, kLButton}, {150, -1, 0}}, 0.5f},
      {"50 right is a quarter", kLinearMode, 0.5f, {150, 49, kLButton},
       {{200, 49, kLButton}, {200, 49, 0}}, 0.75f},
      {"down lowers, clamped at 0", kLinearMode, 0.25f, {150, 49, kLButton},
       {{150, 149, kLButton}, {150, 149, 0}}, 0.0f},
      {"with Shift 75 pixels are a quarter", kLinearMode, 0.25f, {150, 49, kLButton | kShift},
       {{150, -26, kLButton | kShift}, {150, -26, 0}}, 0.5f},
      {"a release with the last move keeps the move", kLinearMode, 0.25f, {150, 49, kLButton},
       {{150, 9, 0}}, 0.45f},
      {"circular: straight up is the middle", kCircularMode, 0.1f, {150, 31, kLButton},
       {{150, 31, 0}}, 0.5f},
      {"circular: lower right is the end", kCircularMode, 0.1f, {150, 49, kLButton},
       {{180, 80, kLButton}, {180, 80, 0}}, 1.0f},
      {"circular: the gap below snaps to the nearer end", kCircularMode, 0.5f, {150, 49, kLButton},
       {{148, 90, kLButton}, {148, 90, 0}}, 0.0f},
  };
  for (const Case& c : cases) {
    Bench b;
    // The knob gets its drag mode through the recorder, which is also the frame's editor, so the
    // mode has to be set before the press.
    b.recorder.knobMode = c.mode;
    CKnob* k = makeKnob(b, c.start);
    b.press(c.down.x, c.down.y, c.down.buttons, c.moves);
    EXPECT_NEAR(k->getValue(), c.expected, 0.01f) << c.name;
    EXPECT_EQ(b.recorder.events.front(), "begin 25") << c.name;
    EXPECT_EQ(b.recorder.events.back(), "end 25") << c.name;
    EXPECT_FALSE(b.recorder.calls.empty()) << c.name;
  }
}

// One knob goes through the whole sequence, so each step starts from the result of the one before:
// 0.9, 0.5, 0.6, 0.59, 0.49, 0.5. Inserting or removing a step shifts all later numbers.
TEST(CKnobMouse, CtrlClickWheelAndKeys) {
  Bench b;
  CKnob* k = makeKnob(b, 0.9f);
  b.press(150, 49, kLButton | kControl);
  EXPECT_FLOAT_EQ(k->getValue(), 0.5f);
  EXPECT_EQ(b.recorder.events, (std::vector<std::string>{"change"}));  // no edit gesture
  EXPECT_TRUE(b.frame.onWheelEvent(CPoint(650, 69), 1.0f, 0));
  EXPECT_NEAR(k->getValue(), 0.6f, 1e-6);
  // Shift makes the knob's wheel step 0.01, ten times the fader's.
  EXPECT_TRUE(b.frame.onWheelEvent(CPoint(650, 69), -1.0f, kShift));
  EXPECT_NEAR(k->getValue(), 0.59f, 1e-6);
  CKeyCode key;
  key.virt = VKEY_DOWN;
  EXPECT_EQ(b.frame.onKeyEvent(key), 1);  // the knob has the focus since the click
  EXPECT_NEAR(k->getValue(), 0.49f, 1e-6);
  key.virt = VKEY_RIGHT;
  key.modifier = MODIFIER_SHIFT;
  EXPECT_EQ(b.frame.onKeyEvent(key), 1);
  EXPECT_NEAR(k->getValue(), 0.5f, 1e-6);
  EXPECT_FALSE(b.recorder.calls.back().withContext);
  double x = 0, y = 0;
  // The point is relative to the knob's own rectangle, whose centre is (20, 20), and not to the
  // group.
  k->valueToPoint(x, y);
  EXPECT_NEAR(x, 20.0, 1e-4);  // the middle of the range is straight up,
  EXPECT_NEAR(y, 8.0, 1e-4);   // 12 pixels above the centre
}

// The row divided by the height gives the value, and a value exactly on a boundary belongs to the
// segment above it. With two segments row 13 of 26 is 0.5 and still segment 0, and row 14 is the
// first of segment 1; with three, row 26 of 39 is still segment 1.
TEST(SegmentSelectorMouse, ClicksSelectTheSegmentUnderThePointer) {
  struct Case {
    long segments;
    long row;
    long buttons;
    long selected;
  } cases[] = {
      {2, 0, kLButton, 0},  {2, 12, kLButton, 0}, {2, 13, kLButton, 0}, {2, 14, kLButton, 1},
      {2, 25, kLButton, 1}, {2, 20, kRButton, 1}, {2, 20, kMButton, 1}, {3, 0, kLButton, 0},
      {3, 13, kLButton, 0}, {3, 14, kLButton, 1}, {3, 26, kLButton, 1}, {3, 27, kLButton, 2},
      {3, 38, kLButton, 2},
  };
  for (const Case& c : cases) {
    Bench b;
    const long top = 32;
    auto* s = b.add(new SegmentSelector(CRect(55, top, 93, top + 13 * c.segments), &b.recorder, 19,
                                        "A > B", "A > B", kDeepBlue, kGold, kDeepBlue, kSkyBlue));
    s->addEntry("B > A", "B > A");
    if (c.segments == 3) s->addEntry("Output", "Output");
    s->setValue(c.selected == 0 ? 1.0f : 0.0f);  // start away from the expected segment
    // Entries and value were set after add had drawn the frame, so it is drawn again before the
    // click.
    b.frame.drawAll();
    b.press(60, top + c.row, c.buttons);
    // The listener hears the raw fraction of the clicked row, not a value rounded to the segment.
    // Dividing in double and then narrowing to float is what makes the exact comparison below
    // hold.
    const float expected = float(double(c.row) / double(13 * c.segments));
    ASSERT_EQ(b.recorder.calls.size(), 1u) << c.segments << " row " << c.row;
    EXPECT_EQ(b.recorder.calls[0].value, expected);
    EXPECT_EQ(b.recorder.calls[0].tag, 19);
    EXPECT_EQ(s->getSelectedSegment(), c.selected) << c.segments << " row " << c.row;
  }
}

// Both clicks hit row 20 of 26 and give the same value, so the second one changes nothing and must
// not be heard.
TEST(SegmentSelectorMouse, SameClickTwiceNotifiesOnce) {
  Bench b;
  auto* s = b.add(new SegmentSelector(CRect(15, 39, 53, 65), &b.recorder, 37, "normal", "normal",
                                      kDeepBlue, kGold, kDeepBlue, kSkyBlue));
  s->addEntry("high", "high");
  b.frame.drawAll();
  b.press(20, 39 + 20, kLButton);
  b.press(20, 39 + 20, kLButton);
  EXPECT_EQ(b.recorder.calls.size(), 1u);
  EXPECT_TRUE(b.recorder.calls[0].withContext);
}

TEST(CaptionLabelDrop, FilesReplaceTheTextTextIsTaken) {
  Bench b;
  auto* caption = b.add(new CaptionLabel(CRect(9, 15, 59, 27), "Volume"));
  const char* files[] = {"/home/user/one.wav", "/home/user/two.wav"};
  // This goes through the frame, so the point is in frame coordinates: the group's 500, the
  // caption's left edge 9, then 20 more. That last 20 is the position shown in the text, after the
  // number of files and the first path.
  EXPECT_TRUE(b.frame.onDropEvent((void**)files, 2, 0, CPoint(500 + 9 + 20, 20 + 20)));
  EXPECT_STREQ(caption->getText(), "2 : /home/user/one.wav at 20");
  const char* words[] = {"hello"};
  CPoint where(19, 20);
  // Calling the view directly takes group coordinates. Type 1 is text: the drop is reported as
  // taken, yet the caption keeps what it showed.
  EXPECT_TRUE(caption->onDrop((void**)words, 1, 1, where));
  EXPECT_STREQ(caption->getText(), "2 : /home/user/one.wav at 20");
  std::string longPath(400, 'x');
  const char* big[] = {longPath.c_str()};
  CPoint at(29, 20);
  EXPECT_TRUE(caption->onDrop((void**)big, 1, 0, at));
  // The 400-character path does not fit, so the text is cut to 255 characters.
  EXPECT_EQ(std::strlen(caption->getText()), 255u);
  // An empty drop may come with a null list; it is still taken, and the list must not be read.
  EXPECT_TRUE(caption->onDrop(nullptr, 0, 0, at));
}


// Hears how each menu closed; can open the next menu from inside the
// closing event, as a listener may.
struct MenuLog : CPopupMenuListener {
  CFrame* frame = nullptr;
  std::vector<std::pair<long, int>> closed;
  // Works once: popupClosed clears it before opening the next menu, otherwise closing that one
  // would open another in turn.
  bool reopen = false;
  void popupClosed(long tag, int index) override {
    closed.push_back({tag, index});
    if (reopen) {
      reopen = false;
      open(tag + 1, {{"next", true}});
    }
  }
  // The returned pointer is good only while the menu is open, because closing removes the menu
  // from the frame. Placing it before returning matters too, as callers take their click points
  // from itemRect.
  CPopupMenu* open(long tag, std::vector<std::pair<const char*, bool>> items) {
    auto* m = new CPopupMenu(this, tag, {kDeepBlue, kGold, kSkyBlue, kGrey192, kGold});
    for (auto& [text, enabled] : items) m->addItem(text, false, enabled);
    frame->beginModal(m);
    m->place(frame->getBackBuffer(), CPoint(100, 100), CRect(0, 0, 851, 311));
    return m;
  }
};

CPoint centreOf(const CRect& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

TEST(PopupMenu, ClicksAndKeysEndTheMenuAsTheyShould) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, bool>> items;
    std::vector<int> clicks;   // item index, -1: outside the menu
    std::vector<unsigned char> keys;
    int heard;                 // -2: still open
  } cases[] = {
      {"click on an item", {{"a", true}, {"b", true}}, {1}, {}, 1},
      {"click outside", {{"a", true}}, {-1}, {}, -1},
      {"shown-only line keeps it open", {{"a", true}, {"name", false}}, {1}, {}, -2},
      {"then outside", {{"a", true}, {"name", false}}, {1, -1}, {}, -1},
      {"a message closes at any click", {{"no chooser", false}}, {0}, {}, -1},
      {"Escape", {{"a", true}}, {}, {VKEY_ESCAPE}, -1},
      {"Return without a selection", {{"a", true}}, {}, {VKEY_RETURN}, -2},
      {"Down skips shown-only lines", {{"x", false}, {"a", true}, {"b", true}}, {},
       {VKEY_DOWN, VKEY_DOWN, VKEY_RETURN}, 2},
      {"Up wraps to the last", {{"a", true}, {"b", true}, {"x", false}}, {}, {VKEY_UP, VKEY_RETURN}, 1},
  };
  for (const Case& c : cases) {
    Recorder host;
    CFrame frame(CRect(0, 0, 851, 311), nullptr, &host);
    MenuLog log;
    log.frame = &frame;
    CPopupMenu* menu = log.open(7, c.items);
    // itemRect is asked for just before each click, while the menu still exists. In every case
    // that closes by a click, that click is the last one, so a closed menu is never asked.
    for (int i : c.clicks)
      frame.onMouseDown(i < 0 ? CPoint(5, 5) : centreOf(menu->itemRect(i)), kLButton);
    for (unsigned char k : c.keys) {
      CKeyCode key;
      key.virt = k;
      // An open menu takes each key in the table, even a Return that has no selection to act on
      // and leaves it open.
      EXPECT_EQ(frame.onKeyEvent(key), 1) << c.name;
    }
    if (c.heard == -2) {
      EXPECT_TRUE(log.closed.empty()) << c.name;
      EXPECT_EQ(frame.getModalView(), menu) << c.name;
    } else {
      ASSERT_EQ(log.closed.size(), 1u) << c.name;
      EXPECT_EQ(log.closed[0], std::make_pair(7L, c.heard)) << c.name;
      EXPECT_EQ(frame.getModalView(), nullptr) << c.name;
      // No other view was added to this frame, so a count of zero means that the menu itself has
      // gone.
      EXPECT_EQ(frame.getNbViews(), 0) << c.name << ": removed from the frame";
    }
  }
}

// The second menu opens inside the first one's closing event, while the frame is still handling
// the click. Finishing off the first must not end the new modal view, and only one menu may remain
// afterwards.
TEST(PopupMenu, AMenuOpenedWhileTheLastOneClosesReplacesIt) {
  Recorder host;
  CFrame frame(CRect(0, 0, 851, 311), nullptr, &host);
  MenuLog log;
  log.frame = &frame;
  CPopupMenu* first = log.open(1, {{"a", true}});
  log.reopen = true;
  frame.onMouseDown(centreOf(first->itemRect(0)), kLButton);
  ASSERT_EQ(log.closed.size(), 1u);
  auto* second = dynamic_cast<CPopupMenu*>(frame.getModalView());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->getTag(), 2);
  EXPECT_EQ(frame.getNbViews(), 1);
  // Outside the frame's events the old menu goes at once.
  log.open(3, {{"c", true}});
  EXPECT_EQ(frame.getNbViews(), 1);
  frame.endModal();
  EXPECT_EQ(frame.getNbViews(), 0);
}

// While a menu is open it takes keys, wheel and clicks, even with the focus on the knob and the
// pointer over it. The calls return handled although the knob hears nothing.
TEST(PopupMenu, TheFrameKeepsItsViewsFromTheMenusEvents) {
  Bench b;
  auto* knob = b.add(new CKnob(CRect(130, 29, 170, 69), &b.recorder, 25, nullptr, nullptr,
                               CPoint(0, 0)));
  MenuLog log;
  log.frame = &b.frame;
  log.open(1, {{"a", true}});
  CKeyCode up;
  up.virt = VKEY_UP;
  b.frame.setFocusView(knob);
  EXPECT_EQ(b.frame.onKeyEvent(up), 1);
  EXPECT_TRUE(b.frame.onWheelEvent(CPoint(500 + 150, 20 + 49), 1.0f, 0));
  EXPECT_TRUE(b.recorder.calls.empty());
  // The closing click is the menu's, not the knob's.
  b.press(150, 49, kLButton | kControl);
  // The press is at (650, 69) in the frame, far from the menu opened at (100, 100), so it counts
  // as a click outside and closes it.
  EXPECT_EQ(log.closed.size(), 1u);
  EXPECT_TRUE(b.recorder.calls.empty());
  // Once the menu is gone the knob hears clicks again.
  b.press(150, 49, kLButton | kControl);
  EXPECT_EQ(b.recorder.calls.size(), 1u);
}

}  // namespace
