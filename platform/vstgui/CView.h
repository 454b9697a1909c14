// SPDX-License-Identifier: GPL-3.0-or-later
// The base of every view of the kit: a rectangle in its parent's
// coordinates, a dirty flag, and the input hooks. Interaction goes through
// mouse, onWheel, onKeyDown and onDrop; painting only through draw.
// Threads: views are built, drawn and given input on the window thread; only
// setDirty (and CControl::setValue) may come from another thread, each one
// atomic store.
#pragma once

#include <atomic>

#include "CDrawContext.h"
#include "CGeometry.h"
#include "CInput.h"

class CFrame;

class CView {
 public:
  explicit CView(const CRect& size);
  virtual ~CView() = default;
  CView(const CView&) = delete;
  CView& operator=(const CView&) = delete;

  virtual void draw(CDrawContext*) {}
  // Redraws the part of the view inside update (parent coordinates).
  virtual void drawRect(CDrawContext* context, const CRect& update);
  // where is in the parent's coordinates; buttons are the state at the
  // click (CButtonState bits).
  virtual void mouse(CDrawContext*, CPoint&, long /*buttons*/) {}
  virtual bool onWheel(CDrawContext*, const CPoint&, float /*distance*/) { return false; }
  // 1 when the key was handled, -1 when not.
  virtual long onKeyDown(CKeyCode&) { return -1; }
  virtual long onKeyUp(CKeyCode&) { return -1; }
  // Items dropped on the view: count texts, type 0 for files, 1 for text.
  virtual bool onDrop(void** /*items*/, long /*count*/, long /*type*/, CPoint& /*where*/) {
    return false;
  }

  virtual bool isDirty() const { return dirty.load(std::memory_order_relaxed); }
  virtual void setDirty(bool value = true) { dirty.store(value, std::memory_order_relaxed); }

  // Called when the view is added to a parent and when it leaves it.
  virtual bool attached(CView* parent);
  virtual bool removed(CView* parent);
  bool isAttached() const { return parentView != nullptr; }

  virtual bool isContainer() const { return false; }

  void setMouseEnabled(bool enabled) { mouseEnabled = enabled; }
  bool getMouseEnabled() const { return mouseEnabled; }

  const CRect& getViewSize() const { return size; }
  void setViewSize(const CRect& r) { size = r; setDirty(); }
  long getWidth() const { return size.width(); }
  long getHeight() const { return size.height(); }

  CFrame* getFrame() const { return parentFrame; }
  void setFrame(CFrame* frame) { parentFrame = frame; }
  CView* getParentView() const { return parentView; }

 protected:
  CRect size;
  CFrame* parentFrame = nullptr;
  CView* parentView = nullptr;
  bool mouseEnabled = true;
  std::atomic<bool> dirty{true};
};
