// SPDX-License-Identifier: GPL-3.0-or-later
#include "CPopupMenu.h"

#include <algorithm>

#include "CFrame.h"

// Lays out a column of text lines, paints it, and turns a click or key press into one reported
// outcome. Items are added before place, which derives the menu's size from them. The row geometry
// of itemRect then serves both draw and itemAt, so a click hits the row that was painted. Mouse
// and key input both end in finish, which latches closing, ends the modal view and tells the
// listener.
CPopupMenu::CPopupMenu(CPopupMenuListener* l, long t, const CPopupColours& c)
    : CView(CRect()), listener(l), tag(t), colours(c) {}

void CPopupMenu::addItem(const char* text, bool checked, bool enabled) {
  items.push_back({text ? text : "", checked, enabled});
  setDirty();
}

const char* CPopupMenu::getItemText(int i) const {
  // The pointer leads into the item's own string, so a later addItem may invalidate it.
  return i >= 0 && i < getNbItems() ? items[size_t(i)].text.c_str() : nullptr;
}
bool CPopupMenu::isItemChecked(int i) const {
  return i >= 0 && i < getNbItems() && items[size_t(i)].checked;
}
bool CPopupMenu::isItemEnabled(int i) const {
  return i >= 0 && i < getNbItems() && items[size_t(i)].enabled;
}

void CPopupMenu::place(CDrawContext* metrics, const CPoint& where, const CRect& bounds) {
  long textWidth = 0;
  if (metrics) {
    metrics->setFont(kNormalFontSmall);
    for (const Item& item : items)
      textWidth = std::max(textWidth, metrics->getStringWidth(item.text.c_str()));
  }
  // Longer texts are cut at the bounds; the menu never leaves them.
  const long w = std::min(kCheckWidth + textWidth + kMargin + 2, bounds.width());
  // Three items need 3 * 18 + 4 = 58 pixels: two above the first row and two below the last.
  const long h = std::min(kItemHeight * long(items.size()) + 4, bounds.height());
  // With bounds from 0 to 300, a width of 100 and where.h at 250, the left edge moves back to 200.
  const long left = std::max(bounds.left, std::min(where.h, bounds.right - w));
  const long top = std::max(bounds.top, std::min(where.v, bounds.bottom - h));
  setViewSize(CRect(left, top, left + w, top + h));
}

CRect CPopupMenu::itemRect(int i) const {
  const long top = size.top + 2 + kItemHeight * i;
  // In a menu cut short by its bounds, rows past the bottom come out without height, and draw
  // stops at the first of them.
  return CRect(size.left + 1, top, size.right - 1, std::min(top + kItemHeight, size.bottom - 1));
}

int CPopupMenu::itemAt(const CPoint& where) const {
  for (int i = 0; i < getNbItems(); ++i)
    if (itemRect(i).pointInside(where)) return i;
  return -1;
}

void CPopupMenu::draw(CDrawContext* context) {
  context->setFillColor(colours.back);
  context->fillRect(size);
  context->setFrameColor(colours.frame);
  context->drawRect(CRect(size.left, size.top, size.right - 1, size.bottom - 1));
  context->setFont(kNormalFontSmall);
  for (int i = 0; i < getNbItems(); ++i) {
    const CRect r = itemRect(i);
    if (r.isEmpty()) break;
    const Item& item = items[size_t(i)];
    const CColor ink = i == selection ? colours.back : item.enabled ? colours.text : colours.disabled;
    if (i == selection) {
      context->setFillColor(colours.selected);
      context->fillRect(r);
    }
    if (item.checked) {
      // A tick in the check column: down to the base, then up to the right.
      context->setFrameColor(ink);
      const long x = r.left + 5, y = r.top + kItemHeight / 2;
      // Two passes, the second one pixel lower, make the tick two pixels thick.
      for (long d = 0; d < 2; ++d) {
        context->moveTo(CPoint(x, y + d - 1));
        context->lineTo(CPoint(x + 3, y + 3 + d - 1));
        context->lineTo(CPoint(x + 9, y - 4 + d - 1));
      }
    }
    context->setFontColor(ink);
    context->drawString(item.text.c_str(), CRect(r.left + kCheckWidth, r.top, r.right - 2, r.bottom),
                        false, kLeftText);
  }
  setDirty(false);
}

void CPopupMenu::finish(int index) {
  // Input that arrives after the first outcome is dropped, so the listener hears one result per
  // menu.
  if (closing) return;
  closing = true;
  // Ending may delete the menu at once (outside the frame's event handling).
  CPopupMenuListener* l = listener;
  const long t = tag;
  if (CFrame* f = getFrame(); f && f->getModalView() == this) f->endModal();
  if (l) l->popupClosed(t, index);
}

void CPopupMenu::mouse(CDrawContext*, CPoint& where, long) {
  const int i = itemAt(where);
  const bool anyEnabled =
      std::any_of(items.begin(), items.end(), [](const Item& item) { return item.enabled; });
  // A shown-only line keeps a menu open; a menu with nothing to choose (a
  // message) closes at any click.
  if (i >= 0 && !items[size_t(i)].enabled && anyEnabled) return;
  finish(i >= 0 && items[size_t(i)].enabled ? i : -1);
}

void CPopupMenu::moveSelection(int step) {
  const int n = getNbItems();
  for (int k = 1; k <= n; ++k) {
    // With four items and no selection, Down gives (-1 + 1 + 8) % 4 = 0 and Up gives (4 - 1 + 8) %
    // 4 = 3. Adding 2 * n keeps the left side from going negative, where % would yield a negative
    // index. If no item is enabled the loop runs out and the selection stays.
    const int i = ((selection < 0 ? (step > 0 ? -1 : n) : selection) + step * k + 2 * n) % n;
    if (items[size_t(i)].enabled) {
      selection = i;
      setDirty();
      return;
    }
  }
}

long CPopupMenu::onKeyDown(CKeyCode& key) {
  switch (key.virt) {
    case VKEY_ESCAPE: finish(-1); return 1;
    case VKEY_UP: moveSelection(-1); return 1;
    case VKEY_DOWN: moveSelection(1); return 1;
    case VKEY_RETURN:
      // Without a selection Return is swallowed and the menu stays open.
      if (selection >= 0) finish(selection);
      return 1;
    default: return 1;  // nothing behind the menu hears keys while it is open
  }
}
