// SPDX-License-Identifier: GPL-3.0-or-later
// A menu shown over the frame as its modal view: a column of one-line
// items, each with an optional check mark. Items that are not enabled are
// shown but cannot be chosen (a menu of such lines only is a message). A
// click on an enabled item chooses it; a click anywhere else, or Escape,
// closes the menu without a choice; Up and Down
// move the keyboard selection and Return chooses it. The frame closes the
// menu after the event that ended it; the listener hears the outcome first.
// Threads: the window thread only, like every view.
#pragma once

#include <string>
#include <vector>

#include "CColor.h"
#include "CView.h"

class CPopupMenu;

class CPopupMenuListener {
 public:
  virtual ~CPopupMenuListener() = default;
  // tag is the menu's; index the chosen item, or -1 when the menu closed
  // without a choice. The menu may be gone already.
  virtual void popupClosed(long tag, int index) = 0;
};

struct CPopupColours {
  CColor back;      // menu face
  CColor text;      // enabled items
  CColor disabled;  // items shown only
  CColor frame;     // the outline
  CColor selected;  // face of the keyboard selection
};

class CPopupMenu : public CView {
 public:
  static constexpr long kItemHeight = 18;
  static constexpr long kCheckWidth = 18;  // the column of check marks
  static constexpr long kMargin = 8;       // right of the text

  CPopupMenu(CPopupMenuListener* listener, long tag, const CPopupColours& colours);

  void addItem(const char* text, bool checked = false, bool enabled = true);
  int getNbItems() const { return int(items.size()); }
  const char* getItemText(int index) const;
  bool isItemChecked(int index) const;
  bool isItemEnabled(int index) const;
  long getTag() const { return tag; }

  // Sizes the menu for its items with the context's font metrics and puts
  // its top-left corner at where, moved as needed to lie within bounds.
  void place(CDrawContext* metrics, const CPoint& where, const CRect& bounds);
  // The item under a point in the parent's coordinates, or -1.
  int itemAt(const CPoint& where) const;
  CRect itemRect(int index) const;
  int getSelection() const { return selection; }
  bool isClosing() const { return closing; }

  void draw(CDrawContext* context) override;
  // Gets every click while the menu is open, inside it or not.
  void mouse(CDrawContext* context, CPoint& where, long buttons) override;
  long onKeyDown(CKeyCode& key) override;

 private:
  struct Item {
    std::string text;
    bool checked;
    bool enabled;
  };
  void finish(int index);
  void moveSelection(int step);

  CPopupMenuListener* listener;
  long tag;
  CPopupColours colours;
  std::vector<Item> items;
  int selection = -1;
  bool closing = false;
};
