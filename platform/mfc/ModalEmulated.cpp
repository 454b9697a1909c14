// SPDX-License-Identifier: GPL-3.0-or-later
// Modal dialogs of the dialog layer's own windows, built from the compiled
// resource tables and worked by the dialog driver (Linux).
#include "CDialog.h"

#include "AfxModuleState.h"
#include "DialogDriver.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

using twmfc::ControlType;
using twmfc::ControlView;
using twmfc::DialogWindow;
using twmfc::Window;
using twmfc::WindowKind;

// Runs a modal dialog from a compiled template: the template becomes a DialogWindow with child
// controls, the CDialog attaches to it, and a driver works it through a session until it ends. The
// session addresses controls by their position among the dialog's children and turns driver
// actions into window calls, whose notifications come back to the CDialog as the dialog's sink. It
// holds only a reference, so DoModal keeps the window alive longer than the session. Closing is a
// state and a result kept in the window, set through EndDialog and read by both the session and
// DoModal.
bool classIs(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = (*a >= 'a' && *a <= 'z') ? *a - 'a' + 'A' : *a;
    int cb = (*b >= 'a' && *b <= 'z') ? *b - 'a' + 'A' : *b;
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
}

// Class names match without regard to ASCII case, so "Button" and "BUTTON" both give a
// ButtonWindow. An unrecognised class falls through to a static, and list and combo boxes drop the
// template's text.
std::unique_ptr<Window> makeControl(const twmfc::ControlTemplate& c) {
  twmfc::Rect r{c.x, c.y, c.cx, c.cy};
  const char* text = c.text ? c.text : "";
  if (classIs(c.windowClass, "BUTTON"))
    return std::make_unique<twmfc::ButtonWindow>(c.id, c.style, r, text);
  if (classIs(c.windowClass, "EDIT"))
    return std::make_unique<twmfc::EditWindow>(c.id, c.style, r, text);
  if (classIs(c.windowClass, "LISTBOX"))
    return std::make_unique<twmfc::ListBoxWindow>(c.id, c.style, r);
  if (classIs(c.windowClass, "COMBOBOX"))
    return std::make_unique<twmfc::ComboBoxWindow>(c.id, c.style, r);
  return std::make_unique<twmfc::StaticWindow>(c.id, c.style, r, text);
}

std::unique_ptr<DialogWindow> createDialog(const twmfc::DialogTemplate& t) {
  // A std::string cannot be built from a null pointer, so an absent caption or font name becomes
  // empty.
  auto dlg = std::make_unique<DialogWindow>(t.id, t.style, twmfc::Rect{t.x, t.y, t.cx, t.cy},
                                            t.caption ? t.caption : "",
                                            t.fontName ? t.fontName : "", t.fontSize);
  for (int i = 0; i < t.controlCount; ++i) dlg->addChild(makeControl(t.controls[i]));
  return dlg;
}

// What a driver sees of a running modal dialog.
class ModalSession final : public twmfc::DialogSession {
 public:
  explicit ModalSession(DialogWindow& dlg) : dlg_(dlg) {}

  int templateId() const override { return dlg_.templateId(); }
  const char* caption() const override { return dlg_.text().c_str(); }
  const char* fontName() const override { return dlg_.fontName().c_str(); }
  int fontSize() const override { return dlg_.fontSize(); }
  int width() const override { return dlg_.rect().cx; }
  int height() const override { return dlg_.rect().cy; }

  int controlCount() const override { return static_cast<int>(dlg_.children().size()); }

  // The view borrows its text pointer from the window, so it must be fetched again after a call
  // that may change the text. An index out of range gives the default view.
  ControlView control(int index) const override {
    ControlView v{};
    Window* w = at(index);
    if (!w) return v;
    v.id = w->id();
    v.text = w->text().c_str();
    v.style = w->style();
    v.x = w->rect().x;
    v.y = w->rect().y;
    v.cx = w->rect().cx;
    v.cy = w->rect().cy;
    v.enabled = w->enabled();
    v.tabStop = w->tabStop();
    switch (w->kind()) {
      case WindowKind::Button:
        // Only the low four style bits decide: a value of 1 is the default button, while any
        // other, such as 3 for an automatic check box, is shown as a push button.
        v.type = static_cast<twmfc::ButtonWindow*>(w)->isDefault() ? ControlType::DefaultButton
                                                                   : ControlType::PushButton;
        break;
      case WindowKind::Edit: {
        auto* e = static_cast<twmfc::EditWindow*>(w);
        v.type = ControlType::Edit;
        v.multiLine = e->multiLine();
        v.readOnly = e->readOnly();
        break;
      }
      case WindowKind::ListBox: v.type = ControlType::ListBox; break;
      case WindowKind::ComboBox: v.type = ControlType::ComboBox; break;
      default: v.type = ControlType::Label; break;
    }
    return v;
  }

  // Ids may repeat, as static labels often do; the first match in child order is returned.
  int findControl(int id) const override {
    for (int i = 0; i < controlCount(); ++i)
      if (at(i)->id() == id) return i;
    return -1;
  }

  int itemCount(int index) const override {
    const twmfc::ItemList* items = itemsOf(index);
    return items ? items->count() : 0;
  }

  // Null marks a missing item or a control without a list, so an empty string is a real item's
  // text.
  const char* itemText(int index, int item) const override {
    const twmfc::ItemList* items = itemsOf(index);
    const twmfc::ItemList::Item* it = items ? items->at(item) : nullptr;
    return it ? it->text.c_str() : nullptr;
  }

  int selection(int index) const override {
    Window* w = at(index);
    if (!w) return -1;
    if (w->kind() == WindowKind::ListBox) return static_cast<twmfc::ListBoxWindow*>(w)->selection();
    if (w->kind() == WindowKind::ComboBox)
      return static_cast<twmfc::ComboBoxWindow*>(w)->selection();
    return -1;
  }

  int focus() const override {
    for (int i = 0; i < controlCount(); ++i)
      if (at(i) == dlg_.focus()) return i;
    return -1;
  }

  bool setFocus(int index) override {
    Window* w = at(index);
    // A refused control leaves the focus where it was.
    if (!w || !w->enabled() || !w->visible() || w->kind() == WindowKind::Static) return false;
    dlg_.setFocus(w);
    return true;
  }

  void nextFocus(bool backwards) override { dlg_.nextFocus(backwards); }

  bool select(int index, int item) override {
    Window* w = at(index);
    // A handler may end the dialog while the driver is still looping; a selection arriving after
    // that is refused, so it cannot run handlers again.
    if (!w || dlg_.ended()) return false;
    if (w->kind() == WindowKind::ListBox) return static_cast<twmfc::ListBoxWindow*>(w)->select(item);
    if (w->kind() == WindowKind::ComboBox)
      return static_cast<twmfc::ComboBoxWindow*>(w)->select(item);
    return false;
  }

  bool typeText(int index, const char* text) override {
    Window* w = at(index);
    if (!w || w->kind() != WindowKind::Edit || !text || dlg_.ended()) return false;
    return static_cast<twmfc::EditWindow*>(w)->type(text);
  }

  bool backspace(int index) override {
    Window* w = at(index);
    if (!w || w->kind() != WindowKind::Edit || dlg_.ended()) return false;
    return static_cast<twmfc::EditWindow*>(w)->backspace();
  }

  bool click(int index) override {
    Window* w = at(index);
    if (!w || w->kind() != WindowKind::Button || !w->enabled() || dlg_.ended()) return false;
    static_cast<twmfc::ButtonWindow*>(w)->click();
    return true;
  }

  void pressEnter() override {
    Window* f = dlg_.focus();
    // A focused button takes Enter ahead of the default button. With focus in an edit the default
    // button is clicked, and if there is none, IDOK is sent as a command.
    Window* target = (f && f->kind() == WindowKind::Button) ? f : dlg_.defaultButton();
    if (target && target->kind() == WindowKind::Button)
      static_cast<twmfc::ButtonWindow*>(target)->click();
    else
      command(IDOK);
  }

  void pressEscape() override { command(IDCANCEL); }

  bool ended() const override { return dlg_.ended(); }
  int result() const override { return dlg_.result(); }

  // Sends a button command as the dialog manager does for Enter and Escape
  // when the dialog has no such button.
  void command(int id) {
    // The id goes in the low word and the code in the high word: IDCANCEL is 2 and BN_CLICKED is
    // 0, so Escape sends a wParam of 2. The zero lParam means no control handle.
    if (!dlg_.ended())
      dlg_.handleMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), BN_CLICKED), 0);
  }

 private:
  Window* at(int index) const {
    const auto& cs = dlg_.children();
    return (index >= 0 && index < static_cast<int>(cs.size())) ? cs[static_cast<size_t>(index)].get()
                                                              : nullptr;
  }

  const twmfc::ItemList* itemsOf(int index) const {
    Window* w = at(index);
    if (!w) return nullptr;
    if (w->kind() == WindowKind::ListBox) return &static_cast<twmfc::ListBoxWindow*>(w)->items();
    if (w->kind() == WindowKind::ComboBox) return &static_cast<twmfc::ComboBoxWindow*>(w)->items();
    return nullptr;
  }

  DialogWindow& dlg_;
};

}  // namespace

INT_PTR CDialog::DoModal() {
  const twmfc::DialogTemplate* t = AfxFindDialogTemplate(static_cast<int>(m_nIDTemplate));
  // An object that already has a window is refused, which also stops a nested DoModal on the same
  // CDialog.
  if (!t || m_hWnd) return -1;
  // Out of memory, while the dialog is made or while it is open, closes it
  // with -1, as a dialog that could not be made; nothing is thrown at the
  // caller.
  std::unique_ptr<DialogWindow> dlg;
  try {
    dlg = createDialog(*t);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  Attach(dlg.get());
  INT_PTR result = -1;
  try {
    // The sink is set before OnInitDialog so that notifications raised during initialisation
    // already reach this object.
    dlg->setSink(this);
    ModalSession session(*dlg);
    // TRUE from OnInitDialog puts the focus on the first tab stop; FALSE
    // keeps whatever focus the dialog set itself.
    if (OnInitDialog()) {
      // Clearing the focus first makes the search start at the beginning, not after a control that
      // OnInitDialog focused.
      dlg->setFocus(nullptr);
      dlg->nextFocus(false);
    }
    // OnInitDialog may itself call EndDialog; the driver is then never started and that result is
    // returned.
    if (!dlg->ended()) {
      if (twmfc::DialogDriver* driver = twmfc::twGetDialogDriver()) driver->runModal(session);
      // A driver that stops, or no driver at all, cancels the dialog.
      if (!dlg->ended()) session.command(IDCANCEL);
      // A dialog whose Cancel handler keeps it open still closes here.
      if (!dlg->ended()) dlg->end(IDCANCEL);
    }
    result = dlg->result();
  } catch (const std::bad_alloc&) {
    // This replaces even a result that EndDialog had already stored.
    result = -1;
  }
  // Detaching comes before dlg is destroyed on return, so the CDialog is not left with a handle to
  // a deleted window.
  Detach();
  return result;
}

// Only marks the window as ended; DoModal still owns it and reads the result once the driver
// returns. Without an attached dialog window the cast gives null and nothing happens.
void CDialog::EndDialog(int nResult) {
  if (auto* dlg = dynamic_cast<DialogWindow*>(m_hWnd)) dlg->end(nResult);
}
