// SPDX-License-Identifier: GPL-3.0-or-later
#include "CFrame.h"

#include "FramePlatform.h"

// Draws the views into the back buffer, routes input to them and shows the result. Changed areas
// are summed in damage through invalidate, and present hands the sum to the platform and clears
// it. An open modal view takes clicks and keys and blocks wheel turns and drops; otherwise input
// goes to the views by pointer position or focus. Modal views are removed late: while inModalEvent
// is set endModal only marks them, and finishModal removes them once the handler has returned.
CFrame::CFrame(const CRect& r, void* parent, CFrameHost* host)
    : CViewContainer(r, this), parentWindow(parent), editor(host) {
  setDrawInOffscreen(false);
  backBuffer = new COffscreenContext(this, r.width(), r.height(), backgroundColor);
  if (parent) platform = createFramePlatform(this, parent);
}

CFrame::~CFrame() {
  focusView = nullptr;
  retired.clear();  // still children: removeAll deletes them
  removeAll();
  delete platform;
  platform = nullptr;
  delete backBuffer;
}

void CFrame::draw(CDrawContext* context) {
  drawBackground(context, CRect(0, 0, size.width(), size.height()));
  drawChildren(context);
  setDirty(false);
}

namespace {
// The back buffer may be in use by a gesture with its origin shifted to a
// container; frame-level drawing always starts from the frame's origin.
struct FrameOrigin {
  CDrawContext* context;
  CPoint saved;
  explicit FrameOrigin(CDrawContext* c) : context(c), saved(c->getOffset()) {
    context->setOffset(CPoint(0, 0));
  }
  ~FrameOrigin() { context->setOffset(saved); }
};
}  // namespace

void CFrame::drawAll() {
  FrameOrigin origin(backBuffer);
  draw(backBuffer);
  invalidate(CRect(0, 0, size.width(), size.height()));
}

void CFrame::idle() {
  finishModal();
  FrameOrigin origin(backBuffer);
  if (CView::isDirty()) {
    drawAll();
  } else {
    // A view drawn again is drawn over the views after it that overlap it
    // (a menu over a group), so those are drawn again too.
    CRect drawn;
    // Child order matters, as drawn grows into one bounding box: after a dirty child at (0, 0, 10,
    // 10), a clean one at (5, 5, 20, 20) is drawn too, and the box becomes (0, 0, 20, 20) for the
    // children that follow.
    for (CView* child : children) {
      const CRect& r = child->getViewSize();
      if (!child->isDirty() && !(!drawn.isEmpty() && r.rectOverlap(drawn))) continue;
      child->draw(backBuffer);
      child->setDirty(false);
      invalidate(r);
      drawn = drawn.unite(r);
    }
  }
  present();
}

void CFrame::redrawRect(const CRect& area) {
  CRect local = area.intersection(CRect(0, 0, size.width(), size.height()));
  if (local.isEmpty()) return;
  FrameOrigin origin(backBuffer);
  // With the origin at 0 the clip is in frame coordinates. It keeps children that reach past the
  // area from drawing outside it.
  backBuffer->setClipRect(local);
  drawBackground(backBuffer, local);
  for (CView* child : children)
    if (child->getViewSize().rectOverlap(local)) child->drawRect(backBuffer, local);
  backBuffer->resetClipRect();
  invalidate(local);
  present();
}

bool CFrame::writePng(const char* path) {
  drawAll();
  return backBuffer->writePng(path);
}

void CFrame::present() {
  if (damage.isEmpty()) return;
  if (platform) platform->present(damage);
  // Cleared without a platform too, so the damage of a headless frame does not pile up.
  damage = CRect();
}

void CFrame::setInputState(const CPoint& where, long buttons) {
  currentWhere = where;
  currentButtons = buttons;
}

void CFrame::onMouseDown(const CPoint& where, long buttons) {
  setInputState(where, buttons);
  if (modalView) {
    CPoint local = where;  // a modal view is the frame's child
    // While this is set, endModal and beginModal leave the running view in place, so its handler
    // does not return into a deleted object.
    inModalEvent = true;
    if (!modalEnding) modalView->mouse(backBuffer, local, buttons);
    inModalEvent = false;
    finishModal();
    invalidate(CRect(0, 0, size.width(), size.height()));
    present();
    return;
  }
  // The editor is asked about a right click alone: buttons 4 or 4 + 8 (with Shift) qualify, while
  // 4 + 1 (left held too) goes on to the views.
  if ((buttons & kRButton) && !(buttons & (kLButton | kMButton)) && editor &&
      editor->onContextClick(where)) {
    invalidate(CRect(0, 0, size.width(), size.height()));
    present();
    return;
  }
  // A click gives the keyboard to the control under the pointer.
  if (CView* view = getDeepestViewAt(where); view && !view->isContainer() && view->getMouseEnabled())
    focusView = view;
  // A copy, because a view's mouse loop may overwrite the point as the pointer moves.
  CPoint local = where;
  CViewContainer::mouse(backBuffer, local, buttons);
  // Whatever the gesture drew went into the back buffer.
  invalidate(CRect(0, 0, size.width(), size.height()));
  present();
}

bool CFrame::onWheelEvent(const CPoint& where, float distance, long buttons) {
  setInputState(where, buttons);
  if (modalView) return true;  // nothing behind a menu turns
  bool taken = CViewContainer::onWheel(backBuffer, where, distance);
  invalidate(CRect(0, 0, size.width(), size.height()));
  present();
  return taken;
}

long CFrame::onKeyEvent(CKeyCode key) {
  if (modalView) {
    inModalEvent = true;
    if (!modalEnding) modalView->onKeyDown(key);
    inModalEvent = false;
    finishModal();
    return 1;  // every key belongs to the modal view
  }
  long result = -1;
  if (focusView) result = focusView->onKeyDown(key);
  // -1 means not handled, so the key gets a second try at the view under the pointer, unless that
  // is the focus view which has just refused it.
  if (result == -1) {
    CView* under = getDeepestViewAt(currentWhere);
    if (under && under != focusView && !under->isContainer()) result = under->onKeyDown(key);
  }
  return result;
}

bool CFrame::onDropEvent(void** items, long count, long type, const CPoint& where) {
  if (modalView) return false;
  CPoint local = where;
  return CViewContainer::onDrop(items, count, type, local);
}

void CFrame::onViewRemoved(CView* view) {
  if (focusView == view) focusView = nullptr;
  if (modalView == view) {
    modalView = nullptr;
    modalEnding = false;
  }
  // The focus or modal view may sit deep inside the removed container, so its children are checked
  // as well, level by level.
  if (view && view->isContainer()) {
    auto* container = static_cast<CViewContainer*>(view);
    for (long i = 0; i < container->getNbViews(); ++i) onViewRemoved(container->getView(i));
  }
}

void CFrame::beginModal(CView* view) {
  if (!view) return;
  if (modalView) {
    CView* old = modalView;
    modalView = nullptr;
    // The mark belonged to the old view; left set, it would make the next finishModal remove the
    // new one.
    modalEnding = false;
    if (inModalEvent) {
      retired.push_back(old);  // its handler is still running
    } else {
      removeView(old);
    }
  }
  addView(view);
  modalView = view;
  focusView = nullptr;
}

void CFrame::endModal() {
  if (modalView) modalEnding = true;
  if (!inModalEvent) finishModal();
}

void CFrame::finishModal() {
  if (inModalEvent) return;
  if (modalView && modalEnding) removeView(modalView);  // clears modalView
  while (!retired.empty()) {
    CView* old = retired.back();
    retired.pop_back();
    removeView(old);
  }
}

void CFrame::beginEdit(long tag) {
  if (editor) editor->beginEdit(tag);
}

void CFrame::endEdit(long tag) {
  if (editor) editor->endEdit(tag);
}

long CFrame::getKnobMode() const { return editor ? editor->getKnobMode() : kLinearMode; }

void CFrame::doIdleStuff() {
  present();
  if (platform) platform->pumpEvents();
  if (editor) editor->doIdleStuff();
}

void CFrame::setPlatform(CFramePlatform* p) {
  // Setting the same platform again must not delete the object that stays in use.
  if (p == platform) return;
  delete platform;
  platform = p;
}
