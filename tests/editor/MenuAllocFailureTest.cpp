// SPDX-License-Identifier: GPL-3.0-or-later
// Allocation failure in the right-click menu: each allocation of opening it,
// choosing an item and the idle that carries the choice out fails in turn.
// Nothing may be thrown into the window system's event handling (the
// clicks), the host's idle call answers as always, and the menu and the
// idle work again afterwards.
#include <gtest/gtest.h>

#include <string>

#include "AllocCounter.h"
#include "CPopupMenu.h"
#include "EditorFactory.h"
#include "MusicianSettings.h"
#include "StringSynthEdit.h"
#include "StringSynthEditor.h"

namespace {

intptr_t quietHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

struct Settings : MusicianSettings {
  bool pedal = false;
  std::string name = "Bohlen-Pierce";
  bool sustainPedal() const override { return pedal; }
  void setSustainPedal(bool on) override { pedal = on; }
  const char* tuningName() const override { return name.c_str(); }
  void useEqualTuning() override {}
  bool loadScalaTuning(const char*, char*, int) override { return false; }
};

TEST(MenuAllocationFailure, NothingIsThrownAndTheMenuWorksAgain) {
  const CPoint where(60, 40);
  int n = 1;
  for (; n < 2000; ++n) {
    Settings settings;
    StringSynthEdit effect(quietHost);
    auto* editor = static_cast<StringSynthEditor*>(createStringSynthEditor(&effect, &settings));
    effect.setEditor(editor);
    ASSERT_TRUE(editor->open(nullptr));
    CFrame* frame = editor->getFrame();
    AEffect* host = effect.getAeffect();  // the host's side of the effect
    allocs::failAllocation(n);
    try {
      frame->onMouseDown(where, kRButton);
      if (auto* menu = dynamic_cast<CPopupMenu*>(frame->getModalView())) {
        const CRect item = menu->itemRect(MusicianMenu::kPedalItem);
        frame->onMouseDown(CPoint(item.left + 20, item.top + 5), kLButton);
      }
    } catch (...) {
      ADD_FAILURE() << "allocation " << n << ": an exception left a click";
    }
    frame->setInputState(where, 0);
    // Through the dispatcher, as a host calls it (drawing may run out of
    // memory too; the dispatcher answers 0 then).
    host->dispatcher(host, effEditIdle, 0, 0, nullptr, 0.0f);
    allocs::failAllocation(0);
    const bool failed = allocs::allocationFailed();
    // The next idle carries out what is pending and draws.
    host->dispatcher(host, effEditIdle, 0, 0, nullptr, 0.0f);
    EXPECT_FALSE(frame->isDirty()) << "allocation " << n << ": the idle runs again";
    // Whatever failed, the next right click opens the whole menu.
    if (frame->getModalView()) frame->onMouseDown(CPoint(845, 305), kLButton);
    frame->onMouseDown(where, kRButton);
    auto* menu = dynamic_cast<CPopupMenu*>(frame->getModalView());
    ASSERT_NE(menu, nullptr) << "allocation " << n;
    EXPECT_EQ(menu->getNbItems(), 4) << "allocation " << n;
    if (!failed) break;
  }
  std::printf("right-click menu: %d allocations, each failed in turn\n", n - 1);
  EXPECT_GT(n, 3);
}

}  // namespace
