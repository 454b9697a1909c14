// SPDX-License-Identifier: GPL-3.0-or-later
#include "CViewContainer.h"

#include <algorithm>
#include <new>

#include "CFrame.h"

namespace {
// Shifts a context's origin for the lifetime of the scope.
struct OriginShift {
  CDrawContext* context;
  CPoint saved;
  // Shifts add up when containers nest: an outer origin of 10 and an inner container at 5 draw at
  // 15, and each scope puts back the offset it found.
  OriginShift(CDrawContext* c, long dx, long dy) : context(c), saved(c->getOffset()) {
    context->setOffset(CPoint(saved.h + dx, saved.v + dy));
  }
  ~OriginShift() { context->setOffset(saved); }
};
}  // namespace

CViewContainer::CViewContainer(const CRect& r, CFrame* frame, CBitmap* bitmap) : CView(r) {
  parentFrame = frame;
  setBackground(bitmap);
}

CViewContainer::~CViewContainer() {
  // Children go first, while the members they may reach through their parent still exist. Called
  // from a destructor, this runs the class's own removeAll, not an override in a derived class.
  removeAll();
  delete offscreen;
  if (background) background->forget();
}

void CViewContainer::setBackground(CBitmap* bitmap) {
  // Taking the new reference before dropping the old one keeps the bitmap alive when the same one
  // is set again.
  if (bitmap) bitmap->remember();
  if (background) background->forget();
  background = bitmap;
  setDirty();
}

void CViewContainer::addView(CView* view) {
  if (!view) return;
  // The container owns the view from here, even when it cannot keep it.
  try {
    children.push_back(view);
  } catch (const std::bad_alloc&) {
    delete view;
    throw;
  }
  // Set before attached runs, so an override can already use getFrame. A view that has a frame
  // keeps it.
  if (!view->getFrame()) view->setFrame(parentFrame);
  view->attached(this);
  setDirty();
}

void CViewContainer::removeView(CView* view) {
  auto it = std::find(children.begin(), children.end(), view);
  if (it == children.end()) return;
  // The view leaves the list before the callbacks, so code they reach no longer finds it here.
  // Deletion comes last because both calls still use the view.
  children.erase(it);
  if (parentFrame) parentFrame->onViewRemoved(view);
  view->removed(this);
  delete view;
  setDirty();
}

void CViewContainer::removeAll() {
  // Last first, so that views added later (which may refer to earlier ones)
  // go before them.
  while (!children.empty()) {
    CView* view = children.back();
    children.pop_back();
    if (parentFrame) parentFrame->onViewRemoved(view);
    view->removed(this);
    delete view;
  }
}

bool CViewContainer::removed(CView* parent) {
  // Released on leaving the parent; the pointer must be null so that getOffscreen builds a new one
  // if the container is drawn again.
  delete offscreen;
  offscreen = nullptr;
  return CView::removed(parent);
}

bool CViewContainer::isChild(const CView* view) const {
  return std::find(children.begin(), children.end(), view) != children.end();
}

COffscreenContext* CViewContainer::getOffscreen() {
  if (!offscreen) {
    try {
      offscreen = new COffscreenContext(parentFrame, size.width(), size.height(), backgroundColor);
    } catch (const std::bad_alloc&) {
      offscreen = nullptr;  // drawn straight into the frame's context instead
    }
  }
  return offscreen;
}

void CViewContainer::drawBackground(CDrawContext* context, const CRect& area) {
  context->setFillColor(backgroundColor);
  context->fillRect(area);
  // The source point follows area, so a partial repaint shows the same piece of the bitmap as a
  // full one: with no offset, an area starting at column 40 starts with bitmap column 40.
  if (background)
    context->drawBitmap(*background, area,
                        CPoint(area.left + backgroundOffset.h, area.top + backgroundOffset.v));
}

void CViewContainer::drawChildren(CDrawContext* context) {
  for (CView* child : children) {
    child->draw(context);
    // Also covers children whose draw does not clear the flag, as the empty one in CView.
    child->setDirty(false);
  }
}

void CViewContainer::draw(CDrawContext* context) {
  const CRect local(0, 0, size.width(), size.height());
  COffscreenContext* target = drawInOffscreen ? getOffscreen() : nullptr;
  if (target) {
    // No origin shift here: the offscreen's own corner is the container's (0, 0). copyFrom then
    // places the result at size, in the parent's coordinates.
    drawBackground(target, local);
    drawChildren(target);
    target->copyFrom(context, size);
  } else {
    OriginShift shift(context, size.left, size.top);
    drawBackground(context, local);
    drawChildren(context);
  }
  setDirty(false);
}

void CViewContainer::drawRect(CDrawContext* context, const CRect& update) {
  CRect area = update.intersection(size);
  if (area.isEmpty()) return;
  // For a container at (100, 50), an update starting at (120, 60) becomes one starting at (20,
  // 10).
  area.offset(-size.left, -size.top);
  OriginShift shift(context, size.left, size.top);
  // Must follow the shift, since setClipRect adds the offset in force when it is called.
  context->setClipRect(area);
  drawBackground(context, area);
  for (CView* child : children)
    if (child->getViewSize().rectOverlap(area)) child->drawRect(context, area);
  context->resetClipRect();
}

CView* CViewContainer::getViewAt(const CPoint& where) const {
  // Children are drawn first to last, so searching backwards finds the one painted on top.
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if ((*it)->getViewSize().pointInside(where)) return *it;
  return nullptr;
}

CView* CViewContainer::getDeepestViewAt(const CPoint& where) const {
  CView* view = getViewAt(where);
  if (view && view->isContainer()) {
    auto* inner = static_cast<CViewContainer*>(view);
    CPoint local(where.h - inner->getViewSize().left, where.v - inner->getViewSize().top);
    // When no child of the inner container is hit, the container itself is the answer.
    if (CView* deeper = inner->getDeepestViewAt(local)) return deeper;
  }
  return view;
}

void CViewContainer::mouse(CDrawContext* context, CPoint& where, long buttons) {
  CPoint local(where.h - size.left, where.v - size.top);
  CView* view = getViewAt(local);
  // A child with its mouse disabled still blocks the click; it does not pass to a view underneath.
  if (!view || !view->getMouseEnabled()) return;
  OriginShift shift(context, size.left, size.top);
  // The child gets a local copy of the point, so changes it makes do not reach the caller's where.
  view->mouse(context, local, buttons);
}

bool CViewContainer::onWheel(CDrawContext* context, const CPoint& where, float distance) {
  CPoint local(where.h - size.left, where.v - size.top);
  CView* view = getViewAt(local);
  if (!view || !view->getMouseEnabled()) return false;
  OriginShift shift(context, size.left, size.top);
  return view->onWheel(context, local, distance);
}

bool CViewContainer::onDrop(void** items, long count, long type, CPoint& where) {
  CPoint local(where.h - size.left, where.v - size.top);
  CView* view = getViewAt(local);
  // Drops reach a child even when its mouse input is disabled.
  return view ? view->onDrop(items, count, type, local) : false;
}

bool CViewContainer::isDirty() const {
  if (CView::isDirty()) return true;
  // A change deep in the tree shows up in each container above it through this query, without the
  // child having to notify its parents.
  for (const CView* child : children)
    if (child->isDirty()) return true;
  return false;
}
