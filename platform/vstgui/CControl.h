// SPDX-License-Identifier: GPL-3.0-or-later
// A view with a value (min ... max, default, wheel step), a tag and a
// listener that hears every change the user makes.
#pragma once

#include <atomic>

#include "CBitmap.h"
#include "CView.h"

class CControl;

class CControlListener {
 public:
  virtual ~CControlListener() = default;
  // context is null when the change came without one (arrow keys).
  virtual void valueChanged(CDrawContext* context, CControl* control) = 0;
};

class CControl : public CView {
 public:
  CControl(const CRect& size, CControlListener* listener = nullptr, long tag = 0,
           CBitmap* background = nullptr);
  ~CControl() override;

  // Any thread: the value is one 32-bit store, read by the next draw.
  virtual void setValue(float v) { value.store(v, std::memory_order_relaxed); }
  virtual float getValue() const { return value.load(std::memory_order_relaxed); }
  void setMin(float v) { vmin = v; }
  float getMin() const { return vmin; }
  void setMax(float v) { vmax = v; }
  float getMax() const { return vmax; }
  void setDefaultValue(float v) { defaultValue = v; }
  float getDefaultValue() const { return defaultValue; }
  void setWheelInc(float v) { wheelInc = v; }
  float getWheelInc() const { return wheelInc; }
  // Holds the value within min ... max.
  virtual void bounceValue();

  // Redraws the control at once when it is dirty (window thread).
  virtual void update(CDrawContext* context);
  // Dirty: marked so, or the value differs from the value last drawn.
  bool isDirty() const override;
  void setDirty(bool dirtyState = true) override;

  long getTag() const { return tag; }
  void setTag(long t) { tag = t; }
  CControlListener* getListener() const { return listener; }
  void setListener(CControlListener* l) { listener = l; }

  // Edit gestures of the control's tag, announced through the frame.
  void beginEdit();
  void endEdit();

  void setBackground(CBitmap* bitmap);
  CBitmap* getBackground() const { return background; }

 protected:
  // Tells the listener when the control is dirty.
  void notify(CDrawContext* context);
  // The arrow keys of a knob or fader: up/right +1, down/left -1 wheel step
  // (a tenth with Shift), held in range, then the listener is told without
  // a context. 1 when the key was an arrow, -1 (not handled) otherwise.
  long stepByArrowKey(const CKeyCode& key);

  CControlListener* listener;
  long tag;
  std::atomic<float> value{0.0f};
  float oldValue = -1.0f;  // the value last drawn
  float vmin = 0.0f;
  float vmax = 1.0f;
  float defaultValue = 0.5f;
  float wheelInc = 0.1f;
  CBitmap* background = nullptr;
};
