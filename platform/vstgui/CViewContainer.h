// SPDX-License-Identifier: GPL-3.0-or-later
// A view holding child views in insertion order; it owns them. Children's
// rectangles are in the container's coordinates. By default the container
// composes itself in an offscreen of its size and copies that to the target
// in one step.
#pragma once

#include <vector>

#include "CBitmap.h"
#include "CView.h"

class CViewContainer : public CView {
 public:
  CViewContainer(const CRect& size, CFrame* frame, CBitmap* background = nullptr);
  // Removes and deletes every child.
  ~CViewContainer() override;

  // Takes ownership and calls the child's attached at once.
  virtual void addView(CView* view);
  // Calls removed and deletes the child.
  virtual void removeView(CView* view);
  virtual void removeAll();
  long getNbViews() const { return long(children.size()); }
  CView* getView(long index) const {
    return index >= 0 && index < getNbViews() ? children[size_t(index)] : nullptr;
  }
  bool isChild(const CView* view) const;

  void draw(CDrawContext* context) override;
  // Region repaint: fills the damaged part with the background colour and
  // redraws the children that overlap it.
  void drawRect(CDrawContext* context, const CRect& update) override;
  void mouse(CDrawContext* context, CPoint& where, long buttons) override;
  bool onWheel(CDrawContext* context, const CPoint& where, float distance) override;
  bool onDrop(void** items, long count, long type, CPoint& where) override;
  bool isDirty() const override;
  bool isContainer() const override { return true; }
  bool removed(CView* parent) override;

  // The topmost child at a point (container coordinates), or null.
  CView* getViewAt(const CPoint& where) const;
  // The deepest view at a point, descending into child containers.
  CView* getDeepestViewAt(const CPoint& where) const;

  void setBackgroundColor(const CColor& c) { backgroundColor = c; setDirty(); }
  CColor getBackgroundColor() const { return backgroundColor; }
  void setBackgroundOffset(const CPoint& p) { backgroundOffset = p; }
  const CPoint& getBackgroundOffset() const { return backgroundOffset; }
  void setBackground(CBitmap* bitmap);
  CBitmap* getBackground() const { return background; }

  void setDrawInOffscreen(bool on) { drawInOffscreen = on; }
  bool getDrawInOffscreen() const { return drawInOffscreen; }
  // The container's drawing offscreen, created on first use.
  COffscreenContext* getOffscreen();

 protected:
  // Draws every child into context (already in container coordinates).
  void drawChildren(CDrawContext* context);
  // Draws the background colour and bitmap into context (container
  // coordinates).
  void drawBackground(CDrawContext* context, const CRect& area);

  std::vector<CView*> children;
  CColor backgroundColor = kBlackCColor;
  CPoint backgroundOffset;
  CBitmap* background = nullptr;
  bool drawInOffscreen = true;
  COffscreenContext* offscreen = nullptr;
};
