// SPDX-License-Identifier: GPL-3.0-or-later
#include "StringSynthEditor.h"

#include <memory>
#include <new>

#include "EditorResources.h"
#include "Palette.h"
#include "SynthEngine.h"

StringSynthEditor::StringSynthEditor(AudioEffectX* effect, MusicianSettings* settings)
    : AEffGUIEditor(effect) {
  if (settings) menu = std::make_unique<MusicianMenu>(*settings);
  installEditorResources();
  background = new (std::nothrow) CBitmap(kBackgroundBitmap);
  rect.top = 0;
  rect.left = 0;
  rect.bottom = int16_t(background ? background->getHeight() : 0);
  rect.right = int16_t(background ? background->getWidth() : 0);
  for (auto*& p : paramViews) p = nullptr;
  for (int i = 0; i < kNumUnits; ++i) paramViews[i] = &records[i];
}

StringSynthEditor::~StringSynthEditor() {
  if (frame) close();
  if (background) background->forget();
}

bool StringSynthEditor::open(void* parentWindow) {
  if (frame) close();  // a second open builds everything anew
  AEffGUIEditor::open(parentWindow);
  // A view that cannot be made, or a host window given in which no child
  // window can be made, leaves the editor closed.
  bool built = true;
  try {
    build(parentWindow);
    if (frame) frame->idle();  // the first picture is ready before the window's first expose
  } catch (const std::bad_alloc&) {
    built = false;
  }
  // In a window the editor needs its three bitmaps: without one it stays
  // closed rather than show a broken picture.
  const bool bitmaps = background && background->isLoaded() && knobBitmapsLoaded;
  if (!built || !frame || (parentWindow && (!frame->getPlatform() || !bitmaps))) {
    if (knobBackground) knobBackground->forget();
    if (knobHandle) knobHandle->forget();
    knobBackground = knobHandle = nullptr;
    close();
    return false;
  }
  viewsOpen.store(true, std::memory_order_release);
  return true;
}

void StringSynthEditor::build(void* parentWindow) {
  const long w = background ? background->getWidth() : 0;
  const long h = background ? background->getHeight() : 0;
  frame = new CFrame(CRect(0, 0, w, h), parentWindow, this);
  frame->setBackground(background);

  knobBackground = new CBitmap(kKnobFaceBitmap);
  knobHandle = new CBitmap(kKnobHandleBitmap);
  knobBitmapsLoaded = knobBackground->isLoaded() && knobHandle->isLoaded();
  for (auto& p : pending) p.store(false, std::memory_order_relaxed);
  anyPending.store(false, std::memory_order_relaxed);
  // From here on a change from another thread is kept for the first idle: a
  // unit built already has read its value.
  takingFlags.store(true, std::memory_order_release);

  for (int g = 0; g < kNumGroups; ++g) {
    // Filled first, then handed to the frame.
    std::unique_ptr<GroupPanel> owned(new GroupPanel(kGroupRows[g].rect, frame, kGrey128,
                                                     kSkyBlue, kGrey192, kCornerRadius,
                                                     kGroupRows[g].title, kDeepBlue));
    GroupPanel* panel = owned.get();
    for (const UnitRow& row : kUnitRows) {
      if (row.group != g) continue;
      ParamViews& record = *paramViews[row.param];
      record = ParamViews();
      switch (row.kind) {
        case UnitKind::Knob: addKnobUnit(panel, row, record); break;
        case UnitKind::Fader: addFaderUnit(panel, row, record); break;
        case UnitKind::Selector: addSelectorUnit(panel, row, record); break;
      }
    }
    frame->addView(owned.release());
    groups[g] = panel;
  }

  // The knobs hold their own references now.
  knobBackground->forget();
  knobHandle->forget();
  knobBackground = knobHandle = nullptr;
}

// Each view goes into its panel as soon as it is made, so a failure
// (out of memory) while a unit is built leaves nothing without an owner.
CaptionLabel* StringSynthEditor::makeCaption(GroupPanel* panel, const CRect& r, const char* text) {
  auto* caption = new CaptionLabel(r, text);
  panel->addView(caption);
  caption->setFont(kNormalFontSmall);
  caption->setFontColor(kGold);
  caption->setBackColor(kDeepBlue);
  return caption;
}

ValueDisplay* StringSynthEditor::makeDisplay(GroupPanel* panel, const CRect& r, int index) {
  auto* display = new ValueDisplay(r);
  panel->addView(display);
  display->setFont(kNormalFontSmall);
  display->setFontColor(kGold);
  display->setBackColor(kDeepBlue);
  effect->getParameterDisplay(index, display->getTextBuffer());
  display->setDirty();
  return display;
}

void StringSynthEditor::addKnobUnit(GroupPanel* panel, const UnitRow& row, ParamViews& record) {
  const long kw = knobBackground ? knobBackground->getWidth() : 0;
  const long kh = knobBackground ? knobBackground->getHeight() : 0;
  const UnitRects r = unitRects(row, kw, kh);
  record.caption = makeCaption(panel, r.caption, row.caption);
  auto* knob = new CKnob(r.control, this, row.param, knobBackground, knobHandle, CPoint(0, 0));
  panel->addView(knob);
  knob->setValue(effect->getParameter(row.param));
  knob->setInsetValue(kKnobHandleInset);
  record.control = knob;
  record.display = makeDisplay(panel, r.display, row.param);
}

void StringSynthEditor::addFaderUnit(GroupPanel* panel, const UnitRow& row, ParamViews& record) {
  const UnitRects r = unitRects(row, 0, 0);
  record.caption = makeCaption(panel, r.caption, row.caption);
  auto* fader = new BarFader(r.control, this, row.param, kDeepBlue, kGold, BarFader::kCentreBar);
  panel->addView(fader);
  fader->setValue(effect->getParameter(row.param));
  record.control = fader;
  record.display = makeDisplay(panel, r.display, row.param);
}

void StringSynthEditor::addSelectorUnit(GroupPanel* panel, const UnitRow& row,
                                        ParamViews& record) {
  const SelectorRow* s = selectorRow(row.param);
  const UnitRects r = unitRects(row, 0, 0);
  record.caption = makeCaption(panel, r.caption, row.caption);
  auto* selector = new SegmentSelector(r.control, this, row.param, s->texts[0], s->texts[0],
                                       kDeepBlue, kGold, kDeepBlue, kSkyBlue, kSegmentsVertical);
  panel->addView(selector);
  selector->setFont(kNormalFontSmall);
  for (int k = 1; k < s->segments; ++k) selector->addEntry(s->texts[k], s->texts[k]);
  selector->setValue(effect->getParameter(row.param));
  record.control = selector;
}

void StringSynthEditor::close() {
  if (menu) menu->close();
  takingFlags.store(false, std::memory_order_release);
  viewsOpen.store(false, std::memory_order_release);
  CFrame* old = frame;
  frame = nullptr;  // setParameter leaves the records alone from here on
  for (auto*& g : groups) g = nullptr;
  delete old;
  AEffGUIEditor::close();
}

void StringSynthEditor::refresh(int index) {
  ParamViews& record = *paramViews[index];
  if (record.control) record.control->setValue(effect->getParameter(index));
  if (record.display) {
    effect->getParameterDisplay(index, record.display->getTextBuffer());
    record.display->setDirty();
  }
}

void StringSynthEditor::setParameter(int32_t index, float) {
  if (index < 0 || index >= kNumUnits) return;
  if (onWindowThread()) {
    if (!viewsOpen.load(std::memory_order_acquire)) return;
    refresh(index);
  } else {
    if (!takingFlags.load(std::memory_order_acquire)) return;
    pending[index].store(true, std::memory_order_release);
    anyPending.store(true, std::memory_order_release);
  }
  postUpdate();
}

void StringSynthEditor::idleWork() {
  if (!frame) return;
  // A choice is carried out once the buttons are up: never inside a drag's
  // loop, and a chooser's window does not open under a held button.
  if (menu && !(frame->getCurrentMouseButtons() & (kLButton | kMButton | kRButton)))
    menu->idle(frame);
  if (!anyPending.exchange(false, std::memory_order_acquire)) return;
  for (int i = 0; i < kNumUnits; ++i)
    if (pending[i].exchange(false, std::memory_order_acquire)) refresh(i);
}

bool StringSynthEditor::onContextClick(const CPoint& where) {
  if (!menu || !frame) return false;
  // On a control the click is the control's.
  const CView* under = frame->getDeepestViewAt(where);
  for (const ParamViews* record : paramViews)
    if (under && under == record->control) return false;
  menu->open(frame, where);
  return true;
}

void StringSynthEditor::valueChanged(CDrawContext* context, CControl* control) {
  if (!control) return;
  const long tag = control->getTag();
  if (tag < 0 || tag >= kNumUnits) return;
  // Comes back through setParameter, which refreshes the control and its
  // display, and tells the host.
  effectX->setParameterAutomated(int32_t(tag), control->getValue());
  if (context) control->update(context);
}
