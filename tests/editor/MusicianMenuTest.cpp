// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's right-click menu over the real effect with stand-in musician
// settings: where a right click opens it, what it shows, what each item
// switches, the file chooser's answers (Linux: stand-in chooser programs on
// PATH), the messages, and the picture of the open menu.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CPopupMenu.h"
#include "EditorFactory.h"
#include "EditorTestSupport.h"
#include "MusicianSettings.h"
#include "Palette.h"
#include "SegmentSelector.h"
#include "StringSynthEdit.h"
#include "StringSynthEditor.h"
#include "SynthEngine.h"

#ifndef _WIN32
#include "FakeChooserPath.h"
#endif

namespace {

intptr_t quietHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  if (opcode == audioMasterVersion) return 2400;
  if (opcode == audioMasterGetSampleRate) return 44100;
  if (opcode == audioMasterGetBlockSize) return 512;
  return 0;
}

struct FakeSettings : MusicianSettings {
  bool pedal = false;
  std::string name = "12-tone equal";
  std::vector<std::string> loaded;
  const char* refusal = nullptr;  // loadScalaTuning refuses with it
  int equalCalls = 0;

  bool sustainPedal() const override { return pedal; }
  void setSustainPedal(bool on) override { pedal = on; }
  const char* tuningName() const override { return name.c_str(); }
  void useEqualTuning() override {
    ++equalCalls;
    name = "12-tone equal";
  }
  bool loadScalaTuning(const char* path, char* message, int size) override {
    loaded.push_back(path);
    if (refusal) {
      std::snprintf(message, size_t(size), "%s", refusal);
      return false;
    }
    name = "Just major, 7 notes";
    return true;
  }
};

// Where no group lies: the title corner of the background.
const CPoint kBackground(60, 40);

struct MenuFixture : ::testing::Test {
  FakeSettings settings;
  StringSynthEdit effect{quietHost};
  StringSynthEditor* editor = nullptr;
  CFrame* frame = nullptr;

  void SetUp() override {
    editor = static_cast<StringSynthEditor*>(createStringSynthEditor(&effect, &settings));
    ASSERT_NE(editor, nullptr);
    effect.setEditor(editor);
    ASSERT_TRUE(editor->open(nullptr));
    frame = editor->getFrame();
    frame->setPlatform(new ScriptedInput(*frame, {}));
    editor->idle();
  }
  CPopupMenu* menu() const { return dynamic_cast<CPopupMenu*>(frame->getModalView()); }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    if (CPopupMenu* m = menu())
      for (int i = 0; i < m->getNbItems(); ++i) out.push_back(m->getItemText(i));
    return out;
  }
  CPoint itemCentre(int i) const {
    const CRect r = menu()->itemRect(i);
    return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // Right click at where, then a left click on item i, then the idle that
  // carries the choice out.
  void choose(int i, CPoint where = kBackground) {
    frame->onMouseDown(where, kRButton);
    ASSERT_NE(menu(), nullptr);
    frame->onMouseDown(itemCentre(i), kLButton);
    EXPECT_EQ(menu(), nullptr) << "closed by the choice";
    editor->idle();
  }
  CPoint controlCentre(int i) const {
    const CRect& c = editor->views(i).control->getViewSize();
    const CRect& g = static_cast<CView*>(editor->views(i).control->getParentView())->getViewSize();
    return CPoint(g.left + (c.left + c.right) / 2, g.top + (c.top + c.bottom) / 2);
  }
};

TEST(MusicianMenuOff, WithoutSettingsARightClickOpensNothing) {
  StringSynth effect(quietHost);
  StringSynthEditor editor(&effect);  // no settings
  ASSERT_TRUE(editor.open(nullptr));
  editor.getFrame()->onMouseDown(kBackground, kRButton);
  EXPECT_EQ(editor.getFrame()->getModalView(), nullptr);
  EXPECT_EQ(editor.getMenu(), nullptr);
  editor.close();
}

// The plug-in's own editor switches the effect's own settings.
TEST(MusicianMenuOff, ThePluginsEditorHasTheEffectsSettings) {
  StringSynthEdit effect(quietHost);
  auto* editor = static_cast<StringSynthEditor*>(effect.getEditor());
  ASSERT_TRUE(editor->open(nullptr));
  editor->getFrame()->onMouseDown(kBackground, kRButton);
  EXPECT_NE(editor->getMenu(), nullptr);
  EXPECT_STREQ(effect.musician().tuningName(), "12-tone equal");
  editor->close();
}

TEST_F(MenuFixture, RightClickOpensTheMenuOnlyOutsideTheControls) {
  const CRect caption = editor->views(kVolume).caption->getViewSize();  // Main at (10, 130)
  struct Case {
    const char* name;
    CPoint where;
    bool opens;
  } cases[] = {
      {"background", kBackground, true},
      {"group face between knob rows", CPoint(10 + 60, 130 + 89), true},
      {"a caption", CPoint(10 + caption.left + 5, 130 + caption.top + 5), true},
      {"a knob", controlCentre(kVolume), false},
      {"the fader", controlCentre(kMix), false},
      {"a selector", controlCentre(kQuality), false},
  };
  for (const Case& c : cases) {
    frame->onMouseDown(c.where, kRButton);
    EXPECT_EQ(menu() != nullptr, c.opens) << c.name;
    if (menu()) frame->onMouseDown(CPoint(845, 305), kLButton);  // outside: closes
    EXPECT_EQ(menu(), nullptr) << c.name;
    editor->idle();
  }
  // A left click on the background opens nothing.
  frame->onMouseDown(kBackground, kLButton);
  EXPECT_EQ(menu(), nullptr);
}

TEST_F(MenuFixture, RightClickOnAControlDoesWhatItDidBefore) {
  auto* quality = dynamic_cast<SegmentSelector*>(editor->views(kQuality).control);
  const CRect q = quality->getViewSize();
  frame->onMouseDown(CPoint(500 + q.left + 5, 210 + q.top + 20), kRButton);
  EXPECT_EQ(menu(), nullptr);
  EXPECT_EQ(quality->getSelectedSegment(), 1);
  EXPECT_GT(effect.getParameter(kQuality), 0.5f);
}

TEST_F(MenuFixture, ItemsFollowTheSettings) {
  frame->onMouseDown(kBackground, kRButton);
  ASSERT_NE(menu(), nullptr);
  EXPECT_EQ(texts(), (std::vector<std::string>{"Sustain pedal", "Tuning: 12-tone equal",
                                               "Load Scala tuning..."}));
  EXPECT_FALSE(menu()->isItemChecked(MusicianMenu::kPedalItem));
  EXPECT_TRUE(menu()->isItemChecked(MusicianMenu::kEqualItem));
  EXPECT_TRUE(menu()->isItemEnabled(MusicianMenu::kLoadItem));
  // Inside the frame, at the click.
  EXPECT_EQ(menu()->getViewSize().left, kBackground.h);
  EXPECT_EQ(menu()->getViewSize().top, kBackground.v);
  CKeyCode escape;
  escape.virt = VKEY_ESCAPE;
  EXPECT_EQ(frame->onKeyEvent(escape), 1);
  EXPECT_EQ(menu(), nullptr);

  settings.pedal = true;
  settings.name = "Bohlen-Pierce, 13 steps";
  frame->onMouseDown(CPoint(840, 300), kRButton);  // the bottom-right corner of the Misc group
  ASSERT_NE(menu(), nullptr);
  EXPECT_EQ(texts(), (std::vector<std::string>{"Sustain pedal", "Tuning: 12-tone equal",
                                               "Load Scala tuning...",
                                               "Tuning: Bohlen-Pierce, 13 steps"}));
  EXPECT_TRUE(menu()->isItemChecked(MusicianMenu::kPedalItem));
  EXPECT_FALSE(menu()->isItemChecked(MusicianMenu::kEqualItem));
  EXPECT_TRUE(menu()->isItemChecked(MusicianMenu::kTuningNameItem));
  EXPECT_FALSE(menu()->isItemEnabled(MusicianMenu::kTuningNameItem));
  // Moved in to lie within the frame.
  const CRect r = menu()->getViewSize();
  EXPECT_LE(r.right, 851);
  EXPECT_LE(r.bottom, 311);
  EXPECT_GT(r.width(), 100);
  // The name is shown, not chosen: the menu stays open.
  frame->onMouseDown(itemCentre(MusicianMenu::kTuningNameItem), kLButton);
  EXPECT_NE(menu(), nullptr);
}

TEST_F(MenuFixture, EachItemSwitchesItsSetting) {
  choose(MusicianMenu::kPedalItem);
  EXPECT_TRUE(settings.pedal);
  choose(MusicianMenu::kPedalItem);
  EXPECT_FALSE(settings.pedal);
  settings.name = "19-tone equal";
  choose(MusicianMenu::kEqualItem);
  EXPECT_EQ(settings.equalCalls, 1);
  EXPECT_EQ(settings.name, "12-tone equal");
  // With the keyboard: Down to the first item, Return.
  frame->onMouseDown(kBackground, kRButton);
  CKeyCode down, enter;
  down.virt = VKEY_DOWN;
  enter.virt = VKEY_RETURN;
  frame->onKeyEvent(down);
  EXPECT_EQ(menu()->getSelection(), MusicianMenu::kPedalItem);
  frame->onKeyEvent(enter);
  EXPECT_EQ(menu(), nullptr);
  editor->idle();
  EXPECT_TRUE(settings.pedal);
  // Closed without a choice: nothing changes.
  frame->onMouseDown(kBackground, kRButton);
  frame->onMouseDown(CPoint(845, 305), kLButton);
  editor->idle();
  EXPECT_TRUE(settings.pedal);
  EXPECT_EQ(settings.equalCalls, 1);
}

TEST_F(MenuFixture, WhileOpenTheMenuTakesEveryClickKeyAndWheelTurn) {
  frame->onMouseDown(kBackground, kRButton);
  const float volume = effect.getParameter(kVolume);
  CKeyCode up;
  up.virt = VKEY_UP;
  frame->onWheelEvent(controlCentre(kVolume), 1.0f, 0);
  frame->onKeyEvent(up);
  EXPECT_FLOAT_EQ(effect.getParameter(kVolume), volume);
  // A click outside only closes the menu: the knob under it does not move.
  frame->onMouseDown(controlCentre(kVolume), kLButton | kControl);
  EXPECT_EQ(menu(), nullptr);
  EXPECT_FLOAT_EQ(effect.getParameter(kVolume), volume);
}

TEST_F(MenuFixture, AHostChangeUnderTheOpenMenuLeavesTheMenuOnTop) {
  // Over the String A group's "Decay" knob.
  const CPoint knob = controlCentre(kGain1);
  frame->onMouseDown(CPoint(knob.h - 30, knob.v - 10), kRButton);
  ASSERT_NE(menu(), nullptr);
  editor->idle();
  const CRect r = menu()->getViewSize();
  ASSERT_TRUE(r.pointInside(knob));
  COffscreenContext* pixels = frame->getBackBuffer();
  const CColor face = pixels->getPixelColor(r.left + 3, r.bottom - 3);
  EXPECT_EQ(colourName(face), colourName(kDeepBlue));
  effect.setParameter(kGain1, effect.getParameter(kGain1) > 0.5f ? 0.1f : 0.9f);
  EXPECT_TRUE(editor->views(kGain1).control->isDirty());
  editor->idle();
  EXPECT_FALSE(editor->views(kGain1).control->isDirty());
  EXPECT_EQ(colourName(pixels->getPixelColor(r.left + 3, r.bottom - 3)), colourName(kDeepBlue));
  EXPECT_EQ(colourName(pixels->getPixelColor(r.left, r.top + 5)), colourName(kGrey192))
      << "outline";
  // Closed: what was under the menu is drawn again, as a full drawing has it.
  frame->onMouseDown(CPoint(845, 305), kLButton);
  editor->idle();
  std::vector<uint32_t> after;
  for (long y = r.top; y < r.bottom; y += 3)
    for (long x = r.left; x < r.right; x += 3) after.push_back(pixels->getPixel(x, y));
  frame->drawAll();
  size_t k = 0, differ = 0;
  for (long y = r.top; y < r.bottom; y += 3)
    for (long x = r.left; x < r.right; x += 3) differ += after[k++] != pixels->getPixel(x, y);
  EXPECT_EQ(differ, 0u);
}

TEST_F(MenuFixture, PictureOfTheOpenMenu) {
  settings.pedal = true;
  settings.name = "Just major, 7 notes";
  frame->onMouseDown(CPoint(150, 60), kRButton);
  ASSERT_NE(menu(), nullptr);
  const CRect r = menu()->getViewSize();
  const std::string path = std::string(TW_EDITOR_PNG_DIR) + "/editor-menu.png";
  ASSERT_TRUE(editor->writePicture(path.c_str()));
  std::printf("editor menu picture: %s\n", path.c_str());
  COffscreenContext* pixels = frame->getBackBuffer();
  // Check marks (gold ink in the check column) on the pedal and the Scala
  // tuning, none on the default tuning.
  auto checkColumn = [&](int i) {
    const CRect item = menu()->itemRect(i);
    return CRect(item.left, item.top, item.left + CPopupMenu::kCheckWidth, item.bottom);
  };
  EXPECT_TRUE(hasColour(*pixels, checkColumn(MusicianMenu::kPedalItem), kGold));
  EXPECT_FALSE(hasColour(*pixels, checkColumn(MusicianMenu::kEqualItem), kGold));
  EXPECT_FALSE(hasColour(*pixels, checkColumn(MusicianMenu::kEqualItem), kSkyBlue));
  // The shown-only name in the disabled colour, with its mark.
  EXPECT_TRUE(hasColour(*pixels, checkColumn(MusicianMenu::kTuningNameItem), kSkyBlue));
  // Text of every item in its colour.
  for (int i = 0; i < 3; ++i) {
    const CRect item = menu()->itemRect(i);
    EXPECT_TRUE(hasColour(*pixels, CRect(item.left + CPopupMenu::kCheckWidth, item.top,
                                         item.right, item.bottom), kGold)) << i;
  }
  EXPECT_EQ(colourName(pixels->getPixelColor(r.left, r.top)), colourName(kGrey192));
}

#ifndef _WIN32
TEST_F(MenuFixture, LoadScalaTuningThroughTheChooser) {
  struct Case {
    const char* name;
    const char* zenity;   // null: no chooser installed
    const char* refusal;  // the settings refuse the file with it
    std::vector<std::string> loaded;
    const char* message;  // shown afterwards, or null
  } cases[] = {
      {"chosen and loaded", "echo '/home/me/tunings/just major.scl'", nullptr,
       {"/home/me/tunings/just major.scl"}, nullptr},
      {"chosen and refused", "echo /home/me/bad.scl", "line 4: a ratio of zero",
       {"/home/me/bad.scl"}, "line 4: a ratio of zero"},
      {"cancelled", "exit 1", nullptr, {}, nullptr},
      {"no chooser installed", nullptr, nullptr, {}, "no file chooser: install zenity or kdialog"},
  };
  for (const Case& c : cases) {
    FakeChooserPath path;
    if (c.zenity) path.program("zenity", c.zenity);
    settings.loaded.clear();
    settings.refusal = c.refusal;
    choose(MusicianMenu::kLoadItem);
    for (int i = 0; i < 2000 && editor->getMenu()->getChooser().isRunning(); ++i) {
      usleep(1000);
      editor->idle();
    }
    EXPECT_FALSE(editor->getMenu()->getChooser().isRunning()) << c.name;
    EXPECT_EQ(settings.loaded, c.loaded) << c.name;
    if (c.message) {
      ASSERT_NE(menu(), nullptr) << c.name;
      EXPECT_EQ(texts(), std::vector<std::string>{c.message}) << c.name;
      const std::string png = std::string(TW_EDITOR_PNG_DIR) + "/editor-menu-message.png";
      editor->writePicture(png.c_str());
      // Any click closes the message.
      frame->onMouseDown(itemCentre(0), kLButton);
    }
    EXPECT_EQ(menu(), nullptr) << c.name;
    editor->idle();
  }
}

TEST_F(MenuFixture, ClosingTheEditorEndsAChooserStillOpen) {
  FakeChooserPath path;
  path.program("zenity", "exec /bin/sleep 60");
  choose(MusicianMenu::kLoadItem);
  EXPECT_TRUE(editor->getMenu()->getChooser().isRunning());
  // The menu shows the load item as unavailable while the chooser is open.
  frame->onMouseDown(kBackground, kRButton);
  EXPECT_FALSE(menu()->isItemEnabled(MusicianMenu::kLoadItem));
  editor->close();
  EXPECT_FALSE(editor->getMenu()->getChooser().isRunning());
  EXPECT_TRUE(settings.loaded.empty());
  ASSERT_TRUE(editor->open(nullptr));
  frame = editor->getFrame();
  frame->onMouseDown(kBackground, kRButton);
  EXPECT_TRUE(menu()->isItemEnabled(MusicianMenu::kLoadItem));
}
#endif

}  // namespace
