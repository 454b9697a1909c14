// SPDX-License-Identifier: GPL-3.0-or-later
#include "DialogWindows.h"

#include <algorithm>
#include <cstring>

namespace twmfc {

namespace {

// Folds ASCII letters only, independent of the locale; other bytes compare by their unsigned
// value.
int lowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

int compareNoCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (;; ++i) {
    // The end of a counts as 0, matching b's terminator, so a shorter text sorts first: "Ab"
    // against "abc" gives 0 - 'c', a negative result.
    int ca = i < a.size() ? lowerAscii(static_cast<unsigned char>(a[i])) : 0;
    int cb = lowerAscii(static_cast<unsigned char>(b[i]));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

bool startsWithNoCase(const std::string& s, const char* prefix) {
  // An empty prefix matches every text.
  size_t n = std::strlen(prefix);
  if (n > s.size()) return false;
  for (size_t i = 0; i < n; ++i)
    if (lowerAscii(static_cast<unsigned char>(s[i])) !=
        lowerAscii(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// Copies text into a caller's buffer of `size` bytes, always terminated;
// returns the number of characters copied.
LRESULT copyText(const std::string& text, WPARAM size, LPARAM buffer) {
  char* out = reinterpret_cast<char*>(buffer);
  if (!out || size == 0) return 0;
  // One byte is kept for the terminator: "Hello" into a size of 4 copies "Hel" and returns 3.
  size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = 0;
  return static_cast<LRESULT>(n);
}

const char* textArg(LPARAM l) {
  const char* s = reinterpret_cast<const char*>(l);
  return s ? s : "";
}

}  // namespace

Window::Window(WindowKind kind, int id, DWORD style, const Rect& rect, std::string text)
    : kind_(kind), id_(id), style_(style), rect_(rect), text_(std::move(text)) {}

Window::~Window() = default;

// The parent takes ownership. The returned pointer survives later additions, because the vector
// moves the unique_ptrs and not the windows.
Window* Window::addChild(std::unique_ptr<Window> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  return children_.back().get();
}

// Searches direct children only; when ids repeat, the one added first is returned.
Window* Window::child(int id) const {
  for (const auto& c : children_)
    if (c->id() == id) return c.get();
  return nullptr;
}

// Handles the text messages common to the window kinds and is the fallback for the overrides
// below; an unhandled message returns 0.
LRESULT Window::handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETTEXT:
      text_ = textArg(lParam);
      return TRUE;
    case WM_GETTEXT:
      return copyText(text_, wParam, lParam);
    case WM_GETTEXTLENGTH:
      // Leaves out the terminator, so callers size their buffer one larger.
      return static_cast<LRESULT>(text_.size());
    default:
      return 0;
  }
}

// Calls the parent directly, so its handler has finished before this returns. The id goes in the
// low word and the code in the high word, with the sender's handle in lParam. A window without a
// parent notifies nobody.
void Window::notifyParent(WORD code) {
  if (parent_)
    parent_->handleMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id_), code),
                            reinterpret_cast<LPARAM>(static_cast<TwWindow*>(this)));
}

ButtonWindow::ButtonWindow(int id, DWORD style, const Rect& rect, std::string text)
    : Window(WindowKind::Button, id, style, rect, std::move(text)) {}

void ButtonWindow::click() {
  if (enabled()) notifyParent(BN_CLICKED);
}

StaticWindow::StaticWindow(int id, DWORD style, const Rect& rect, std::string text)
    : Window(WindowKind::Static, id, style, rect, std::move(text)) {}

EditWindow::EditWindow(int id, DWORD style, const Rect& rect, std::string text)
    : Window(WindowKind::Edit, id, style, rect, std::move(text)),
      readOnly_((style & ES_READONLY) != 0) {}

LRESULT EditWindow::handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETTEXT:
      setTextQuietly(textArg(lParam));
      // A single-line edit reports programmatic changes too; a multi-line
      // one does not.
      if (!multiLine()) notifyParent(EN_CHANGE);
      return TRUE;
    case EM_LIMITTEXT:
      // Zero selects the largest limit instead of forbidding input. The limit is applied in
      // type(), not when WM_SETTEXT replaces the text.
      limit_ = wParam == 0 ? 0x7FFFFFFE : static_cast<size_t>(wParam);
      return 0;
    case EM_SETREADONLY:
      readOnly_ = wParam != 0;
      return TRUE;
    default:
      return Window::handleMessage(msg, wParam, lParam);
  }
}

// Appends typed characters at the end of the text. It returns false, and sends no notification,
// when nothing was accepted.
bool EditWindow::type(const std::string& s) {
  if (readOnly_ || !enabled() || s.empty()) return false;
  std::string t = text();
  bool any = false;
  for (char c : s) {
    // Keeps what fits: with a limit of 5, typing "xyz" after "abc" leaves "abcxy". Text already
    // over the limit is not cut.
    if (t.size() >= limit_) break;
    // Control characters are not text; a multi-line edit keeps line breaks.
    if (static_cast<unsigned char>(c) < 0x20 && !(multiLine() && c == '\n')) continue;
    t.push_back(c);
    any = true;
  }
  if (!any) return false;
  // The new text is stored before EN_CHANGE goes out, so a handler that reads the control sees it.
  setTextQuietly(std::move(t));
  notifyParent(EN_CHANGE);
  return true;
}

bool EditWindow::backspace() {
  if (readOnly_ || !enabled() || text().empty()) return false;
  std::string t = text();
  t.pop_back();
  setTextQuietly(std::move(t));
  notifyParent(EN_CHANGE);
  return true;
}

// Null for an index outside the list. The message handlers rely on this as their range check, -1
// included.
const ItemList::Item* ItemList::at(int index) const {
  return index >= 0 && index < count() ? &items_[static_cast<size_t>(index)] : nullptr;
}

ItemList::Item* ItemList::at(int index) {
  return index >= 0 && index < count() ? &items_[static_cast<size_t>(index)] : nullptr;
}

int ItemList::add(const char* text) {
  const char* t = text ? text : "";
  if (!sorted_) {
    items_.push_back({t, 0});
    return count() - 1;
  }
  // Sorted lists keep case-insensitive order; equal texts go after the
  // ones already there.
  auto pos = std::upper_bound(items_.begin(), items_.end(), t, [](const char* a, const Item& b) {
    return compareNoCase(b.text, a) > 0;
  });
  // upper_bound gives the place after equal texts: adding "BANANA" to "apple", "Banana", "cherry"
  // puts it at index 2. The position is only right while the items are in order.
  auto at = items_.insert(pos, {t, 0});
  return static_cast<int>(at - items_.begin());
}

int ItemList::insert(int index, const char* text) {
  const char* t = text ? text : "";
  // Index -1 and index count() both append. The sorted flag is not consulted, so an insert can
  // break the order that add() searches by.
  if (index == -1) index = count();
  if (index < 0 || index > count()) return -1;
  items_.insert(items_.begin() + index, {t, 0});
  return index;
}

bool ItemList::remove(int index) {
  if (!at(index)) return false;
  items_.erase(items_.begin() + index);
  return true;
}

// Visits the items once in a circle, beginning after start, so the start item comes last and can
// still match.
int ItemList::find(int start, const char* text, bool exact) const {
  const char* t = text ? text : "";
  int n = count();
  if (n == 0) return -1;
  // With 3 items, start 1 visits 2, 0, 1. Start 2 gives first = 3, which the modulo below turns
  // into 0; a start out of range also begins at 0.
  int first = (start < 0 || start >= n) ? 0 : start + 1;
  for (int k = 0; k < n; ++k) {
    int i = (first + k) % n;
    const std::string& s = items_[static_cast<size_t>(i)].text;
    if (exact ? compareNoCase(s, t) == 0 : startsWithNoCase(s, t)) return i;
  }
  return -1;
}

ListBoxWindow::ListBoxWindow(int id, DWORD style, const Rect& rect)
    : Window(WindowKind::ListBox, id, style, rect, ""), items_((style & LBS_SORT) != 0) {}

// Serves the program's side of the list box. The selection is an index, so changes to the items
// must shift it to stay on the same item, and none of these messages notifies the parent.
LRESULT ListBoxWindow::handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case LB_ADDSTRING: {
      int i = items_.add(reinterpret_cast<const char*>(lParam));
      // With item 1 selected, an item added at 0 moves the selection to 2. No selection is -1,
      // which is below every valid i and so stays put.
      if (sel_ >= i) ++sel_;
      return i;
    }
    case LB_INSERTSTRING: {
      int i = items_.insert(static_cast<int>(wParam), reinterpret_cast<const char*>(lParam));
      if (i < 0) return LB_ERR;
      if (sel_ >= i) ++sel_;
      return i;
    }
    case LB_DELETESTRING: {
      int i = static_cast<int>(wParam);
      if (!items_.remove(i)) return LB_ERR;
      // Deleting the selected item leaves nothing selected; deleting an earlier one shifts the
      // index down.
      if (sel_ == i) sel_ = -1;
      else if (sel_ > i) --sel_;
      // Keeps the top index on an existing item. For an empty list min gives -1, which max raises
      // to 0.
      top_ = std::max(0, std::min(top_, items_.count() - 1));
      return items_.count();
    }
    case LB_RESETCONTENT:
      items_.clear();
      sel_ = -1;
      top_ = 0;
      return 0;
    case LB_GETCOUNT:
      return items_.count();
    case LB_SETCURSEL: {
      int i = static_cast<int>(wParam);
      if (!items_.at(i)) {
        // Only -1 clears the selection; other bad indexes leave it alone. Both return LB_ERR.
        if (i == -1) sel_ = -1;
        return LB_ERR;
      }
      sel_ = i;
      return i;
    }
    case LB_GETCURSEL:
      return sel_ >= 0 ? sel_ : LB_ERR;
    case LB_GETTEXT: {
      // The caller sizes the buffer from LB_GETTEXTLEN, as with the real
      // message; a null buffer gets nothing.
      const ItemList::Item* it = items_.at(static_cast<int>(wParam));
      if (!it) return LB_ERR;
      char* out = reinterpret_cast<char*>(lParam);
      if (!out) return LB_ERR;
      // Copies the terminator as well, though the returned length leaves it out.
      std::memcpy(out, it->text.c_str(), it->text.size() + 1);
      return static_cast<LRESULT>(it->text.size());
    }
    case LB_GETTEXTLEN: {
      const ItemList::Item* it = items_.at(static_cast<int>(wParam));
      return it ? static_cast<LRESULT>(it->text.size()) : LB_ERR;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: {
      int i = items_.find(static_cast<int>(wParam), reinterpret_cast<const char*>(lParam),
                          msg == LB_FINDSTRINGEXACT);
      return i < 0 ? LB_ERR : i;
    }
    case LB_SELECTSTRING: {
      // Selects by prefix; on a miss the old selection stays.
      int i = items_.find(static_cast<int>(wParam), reinterpret_cast<const char*>(lParam), false);
      if (i < 0) return LB_ERR;
      sel_ = i;
      return i;
    }
    case LB_GETITEMDATA: {
      const ItemList::Item* it = items_.at(static_cast<int>(wParam));
      // Stored data equal to LB_ERR cannot be told from a bad index.
      return it ? it->data : LB_ERR;
    }
    case LB_SETITEMDATA: {
      ItemList::Item* it = items_.at(static_cast<int>(wParam));
      if (!it) return LB_ERR;
      it->data = lParam;
      return 0;
    }
    case LB_GETTOPINDEX:
      return top_;
    case LB_SETTOPINDEX:
      if (!items_.at(static_cast<int>(wParam))) return LB_ERR;
      top_ = static_cast<int>(wParam);
      return 0;
    default:
      return Window::handleMessage(msg, wParam, lParam);
  }
}

// The user's side of selection: unlike LB_SETCURSEL it respects the enabled state and notifies the
// parent. Choosing the item already selected counts as no action.
bool ListBoxWindow::select(int index) {
  if (!enabled() || !items_.at(index) || index == sel_) return false;
  sel_ = index;
  // Without LBS_NOTIFY the selection still changes, but the parent is not told.
  if (style() & LBS_NOTIFY) notifyParent(LBN_SELCHANGE);
  return true;
}

ComboBoxWindow::ComboBoxWindow(int id, DWORD style, const Rect& rect)
    : Window(WindowKind::ComboBox, id, style, rect, ""), items_((style & CBS_SORT) != 0) {}

// Sets index and window text together, so the box shows the selected item; -1 finds no item and
// blanks the text.
void ComboBoxWindow::selectQuietly(int index) {
  sel_ = index;
  const ItemList::Item* it = items_.at(index);
  setTextQuietly(it ? it->text : std::string());
}

LRESULT ComboBoxWindow::handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case CB_ADDSTRING: {
      int i = items_.add(reinterpret_cast<const char*>(lParam));
      if (sel_ >= i) ++sel_;
      return i;
    }
    case CB_INSERTSTRING: {
      int i = items_.insert(static_cast<int>(wParam), reinterpret_cast<const char*>(lParam));
      if (i < 0) return CB_ERR;
      if (sel_ >= i) ++sel_;
      return i;
    }
    case CB_DELETESTRING: {
      int i = static_cast<int>(wParam);
      if (!items_.remove(i)) return CB_ERR;
      // Losing the selected item also blanks the text. When an earlier item goes, the same item
      // stays selected, so only the index needs correcting.
      if (sel_ == i) selectQuietly(-1);
      else if (sel_ > i) --sel_;
      return items_.count();
    }
    case CB_RESETCONTENT:
      items_.clear();
      selectQuietly(-1);
      return CB_OKAY;
    case CB_GETCOUNT:
      return items_.count();
    case CB_SETCURSEL: {
      int i = static_cast<int>(wParam);
      if (!items_.at(i)) {
        // Unlike the list box, a bad index of whatever value clears the selection.
        selectQuietly(-1);
        return CB_ERR;
      }
      selectQuietly(i);
      return i;
    }
    case CB_GETCURSEL:
      return sel_ >= 0 ? sel_ : CB_ERR;
    case CB_GETLBTEXT: {
      const ItemList::Item* it = items_.at(static_cast<int>(wParam));
      char* out = reinterpret_cast<char*>(lParam);
      if (!it || !out) return CB_ERR;
      std::memcpy(out, it->text.c_str(), it->text.size() + 1);
      return static_cast<LRESULT>(it->text.size());
    }
    case CB_GETLBTEXTLEN: {
      const ItemList::Item* it = items_.at(static_cast<int>(wParam));
      return it ? static_cast<LRESULT>(it->text.size()) : CB_ERR;
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT: {
      int i = items_.find(static_cast<int>(wParam), reinterpret_cast<const char*>(lParam),
                          msg == CB_FINDSTRINGEXACT);
      return i < 0 ? CB_ERR : i;
    }
    case CB_SELECTSTRING: {
      int i = items_.find(static_cast<int>(wParam), reinterpret_cast<const char*>(lParam), false);
      if (i < 0) return CB_ERR;
      selectQuietly(i);
      return i;
    }
    case CB_GETITEMDATA: {
      const ItemList::Item* it = items_.at(static_cast<int>(wParam));
      return it ? it->data : CB_ERR;
    }
    case CB_SETITEMDATA: {
      ItemList::Item* it = items_.at(static_cast<int>(wParam));
      if (!it) return CB_ERR;
      it->data = lParam;
      return CB_OKAY;
    }
    case CB_SHOWDROPDOWN:
      // Only the flag is kept; opening or closing sends no notification.
      dropped_ = wParam != 0;
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return dropped_ ? TRUE : FALSE;
    case WM_SETTEXT:
      // A drop-down list shows only its items; other combo boxes take text.
      if (dropDownList()) return CB_ERR;
      return Window::handleMessage(msg, wParam, lParam);
    default:
      return Window::handleMessage(msg, wParam, lParam);
  }
}

bool ComboBoxWindow::select(int index) {
  if (!enabled() || !items_.at(index) || index == sel_) return false;
  selectQuietly(index);
  // Sent whatever the style, and after the text was updated, so the handler reads the new choice.
  notifyParent(CBN_SELCHANGE);
  return true;
}

DialogWindow::DialogWindow(int templateId, DWORD style, const Rect& rect, std::string caption,
                           std::string fontName, int fontSize)
    : Window(WindowKind::Dialog, 0, style, rect, std::move(caption)),
      templateId_(templateId), fontName_(std::move(fontName)), fontSize_(fontSize) {}

// Commands and the initialisation message go to the attached sink, normally the CDialog object.
// With no sink they return 0; other messages get the base handling, where the text is the caption.
LRESULT DialogWindow::handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND || msg == WM_INITDIALOG)
    return sink_ ? sink_->windowMessage(msg, wParam, lParam) : 0;
  return Window::handleMessage(msg, wParam, lParam);
}

void DialogWindow::setFocus(Window* w) {
  // Null clears the focus; a window that is not a direct child is ignored.
  if (w == nullptr || w->parent() == this) focus_ = w;
}

// Moves the focus to the next child that is a tab stop, enabled and visible, wrapping at the ends.
// If none qualifies, the focus stays where it was.
void DialogWindow::nextFocus(bool backwards) {
  const auto& cs = children();
  int n = static_cast<int>(cs.size());
  if (n == 0) return;
  int cur = -1;
  for (int i = 0; i < n; ++i)
    if (cs[static_cast<size_t>(i)].get() == focus_) cur = i;
  for (int k = 1; k <= n; ++k) {
    // Without a focus the walk begins at the first child, or at the last when going backwards.
    // Adding n before the second modulo handles negative remainders: with n = 3, cur = 0 and k = 1
    // backwards, -1 becomes 2. At k = n the walk is back at the current child.
    int i = cur < 0 ? (backwards ? n - k : k - 1) : ((cur + (backwards ? -k : k)) % n + n) % n;
    Window* w = cs[static_cast<size_t>(i)].get();
    if (w->tabStop() && w->enabled() && w->visible()) {
      focus_ = w;
      return;
    }
  }
}

Window* DialogWindow::defaultButton() const {
  for (const auto& c : children())
    if (c->kind() == WindowKind::Button && static_cast<ButtonWindow*>(c.get())->isDefault())
      return c.get();
  // With no button marked as default, the child with id IDOK is used, or null if there is none.
  return child(IDOK);
}

void DialogWindow::end(int result) {
  // The first result stands; a later call cannot turn an IDOK into an IDCANCEL.
  if (ended_) return;
  ended_ = true;
  result_ = result;
}

}  // namespace twmfc
