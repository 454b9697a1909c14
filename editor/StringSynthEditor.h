// SPDX-License-Identifier: GPL-3.0-or-later
// The synthesizer's editor: six titled groups over a background picture,
// with a caption, a control and (for knobs and the fader) a value display
// for each of the 38 parameters. It holds no parameter state: controls send
// their values to the effect, and the effect's stored values come back
// through setParameter. With musician settings, a right click outside the
// controls opens their menu.
#pragma once

#include <atomic>
#include <memory>

#include "AEffGUIEditor.h"
#include "BarFader.h"
#include "CKnob.h"
#include "CaptionLabel.h"
#include "EditorLayout.h"
#include "GroupPanel.h"
#include "MusicianMenu.h"
#include "SegmentSelector.h"
#include "ValueDisplay.h"

// The views of one parameter; they belong to their group.
struct ParamViews {
  CaptionLabel* caption = nullptr;
  CControl* control = nullptr;
  ValueDisplay* display = nullptr;
};

class StringSynthEditor : public AEffGUIEditor, public CControlListener {
 public:
  // settings may be null: then there is no menu.
  explicit StringSynthEditor(AudioEffectX* effect, MusicianSettings* settings = nullptr);
  ~StringSynthEditor() override;

  // Window thread. parentWindow null builds a windowless frame.
  bool open(void* parentWindow) override;
  // Window thread: deletes the frame with every view.
  void close() override;
  // Any thread. On the window thread the views follow at once; from other
  // threads only a flag is stored, and the next idle reads the value and
  // display text back on the window thread.
  void setParameter(int32_t index, float value) override;
  // Window thread: a control moved.
  void valueChanged(CDrawContext* context, CControl* control) override;
  // Window thread: a right click; true when it opened the menu (outside
  // every control, with settings).
  bool onContextClick(const CPoint& where) override;

  const ParamViews& views(int index) const { return *paramViews[index]; }
  GroupPanel* group(int index) const { return groups[index]; }
  CBitmap* getBackground() const { return background; }
  MusicianMenu* getMenu() const { return menu.get(); }

 protected:
  void idleWork() override;

 private:
  void build(void* parentWindow);
  void refresh(int index);
  void addKnobUnit(GroupPanel* group, const UnitRow& row, ParamViews& record);
  void addFaderUnit(GroupPanel* group, const UnitRow& row, ParamViews& record);
  void addSelectorUnit(GroupPanel* group, const UnitRow& row, ParamViews& record);
  CaptionLabel* makeCaption(GroupPanel* panel, const CRect& r, const char* text);
  ValueDisplay* makeDisplay(GroupPanel* panel, const CRect& r, int index);

  CBitmap* background = nullptr;
  GroupPanel* groups[kNumGroups] = {};
  ParamViews* paramViews[kNumUnits] = {};
  ParamViews records[kNumUnits];
  CBitmap* knobBackground = nullptr;
  CBitmap* knobHandle = nullptr;
  bool knobBitmapsLoaded = false;  // both knob bitmaps, at the last build
  std::atomic<bool> pending[kNumUnits] = {};
  std::atomic<bool> anyPending{false};
  std::atomic<bool> viewsOpen{false};    // every unit built
  std::atomic<bool> takingFlags{false};  // other threads' changes are kept
  std::unique_ptr<MusicianMenu> menu;    // with settings only
};
