// SPDX-License-Identifier: GPL-3.0-or-later
// Modal dialogs as real Win32 dialogs (Windows): the template is the
// module's own dialog resource (compiled by windres), the controls are the
// system's list boxes, combo boxes, edits and buttons, and the dialog's
// classes reach them through their messages. A dialog driver works the
// running dialog by messages too: selections, typing and clicks send what
// the controls and the dialog manager send for a person's input.
// Thread: the user-interface thread that runs the modal loop.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AfxModuleState.h"
#include "CDialog.h"
#include "DialogDriver.h"
#include "DialogDriverSlot.h"
#include "DialogTemplate.h"
#include "Win32DialogSystem.h"

namespace {

using twmfc::ControlType;
using twmfc::ControlView;

constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_REPLACESEL = 0x00C2;

class RealDialog;

// A real control as the dialog's classes see it.
class RealControl final : public TwWindow {
 public:
  RealControl(void* handle, RealDialog* dialog) : handle(handle), dialog(dialog) {}
  LRESULT handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    return twmfc::sys::sendMessage(handle, msg, wParam, lParam);
  }
  void* const handle;
  RealDialog* const dialog;
};

class Win32Session;

// The real dialog window as the dialog's classes see it.
class RealDialog final : public TwWindow {
 public:
  RealDialog(void* handle, Win32Session* session) : handle(handle), session(session) {}
  LRESULT handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    return twmfc::sys::sendMessage(handle, msg, wParam, lParam);
  }
  TwWindow* dialogItem(int id) override {
    void* item = twmfc::sys::dialogItem(handle, id);
    if (item == nullptr) return nullptr;
    std::unique_ptr<RealControl>& c = items[item];
    if (!c) c = std::make_unique<RealControl>(item, this);
    return c.get();
  }
  void* const handle;
  Win32Session* const session;

 private:
  std::map<void*, std::unique_ptr<RealControl>> items;
};

bool classIs(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = (*a >= 'a' && *a <= 'z') ? *a - 'a' + 'A' : *a;
    int cb = (*b >= 'a' && *b <= 'z') ? *b - 'a' + 'A' : *b;
    if (ca != cb) return false;
    if (ca == 0) return true;
  }
}

// One running dialog: the events of its dialog procedure, and what a driver
// sees and does. Ids, kinds and template geometry come from the template
// (the controls are made in its order); everything else from the windows.
class Win32Session final : public twmfc::DialogSession, public twmfc::sys::DialogEvents {
 public:
  Win32Session(CDialog& owner, const twmfc::DialogTemplate& t) : owner_(owner), t_(t) {}

  // ---- dialog procedure ----
  bool onInit(void* handle) override {
    dialog_ = std::make_unique<RealDialog>(handle, this);
    for (void* c = twmfc::sys::firstChild(handle); c != nullptr; c = twmfc::sys::nextSibling(c))
      controls_.push_back(c);
    if (controls_.size() > static_cast<size_t>(t_.controlCount))
      controls_.resize(static_cast<size_t>(t_.controlCount));
    texts_.resize(controls_.size());
    owner_.Attach(dialog_.get());
    // TRUE from OnInitDialog puts the focus on the first tab stop.
    bool focusFirst = owner_.OnInitDialog() != FALSE;
    if (focusFirst && focus_ < 0) nextFocus(false);
    return focusFirst;
  }

  bool onCommand(int id, int code) override {
    if (id == IDOK || id == IDCANCEL) code = BN_CLICKED;
    return owner_.OnCmdMsg(static_cast<UINT>(id), code) != FALSE;
  }

  void onRunning() override {
    if (ended_) return;
    twmfc::DialogDriver* driver = twmfc::twGetDialogDriver();
    // A program with no dialog driver slot is a host that shows its dialogs
    // to a person; a scripted one cancels a dialog no driver takes.
    if (driver == nullptr && twmfc::programDriverSlot() == nullptr) return;
    caption();
    if (driver != nullptr) driver->runModal(*this);
    if (!ended_) command(IDCANCEL);
    if (!ended_) end(IDCANCEL);
  }

  void end(int result) {
    if (ended_) return;
    ended_ = true;
    result_ = result;
    twmfc::sys::endDialog(dialog_->handle, result);
  }

  void focusOn(void* control) {
    for (size_t i = 0; i < controls_.size(); ++i)
      if (controls_[i] == control) setFocus(static_cast<int>(i));
  }

  void detach() { owner_.Detach(); }

  // ---- what a driver sees ----
  int templateId() const override { return t_.id; }
  // A driver may ask from another thread, which must not wait on the
  // dialog's (busy in the driver): the caption is read on the dialog's own
  // thread and kept.
  const char* caption() const override {
    if (twmfc::sys::ownThread(dialog_->handle))
      caption_ = twmfc::sys::windowText(dialog_->handle);
    return caption_.c_str();
  }
  const char* fontName() const override { return t_.fontName ? t_.fontName : ""; }
  int fontSize() const override { return t_.fontSize; }
  int width() const override { return t_.cx; }
  int height() const override { return t_.cy; }
  int controlCount() const override { return static_cast<int>(controls_.size()); }

  ControlView control(int index) const override {
    ControlView v{};
    if (!valid(index)) return v;
    const twmfc::ControlTemplate& c = t_.controls[index];
    unsigned long style = twmfc::sys::windowStyle(controls_[static_cast<size_t>(index)]);
    texts_[static_cast<size_t>(index)] = twmfc::sys::windowText(controls_[static_cast<size_t>(index)]);
    v.id = c.id;
    v.type = kind(index);
    v.text = texts_[static_cast<size_t>(index)].c_str();
    v.style = static_cast<unsigned>(style);
    v.x = c.x;
    v.y = c.y;
    v.cx = c.cx;
    v.cy = c.cy;
    v.enabled = (style & WS_DISABLED) == 0;
    v.tabStop = (style & WS_TABSTOP) != 0;
    v.multiLine = v.type == ControlType::Edit && (style & ES_MULTILINE) != 0;
    v.readOnly = v.type == ControlType::Edit && (style & ES_READONLY) != 0;
    return v;
  }

  int findControl(int id) const override {
    for (int i = 0; i < controlCount(); ++i)
      if (t_.controls[i].id == id) return i;
    return -1;
  }

  int itemCount(int index) const override {
    ControlType k = kind(index);
    if (k == ControlType::ListBox) return static_cast<int>(send(index, LB_GETCOUNT, 0, 0));
    if (k == ControlType::ComboBox) return static_cast<int>(send(index, CB_GETCOUNT, 0, 0));
    return 0;
  }

  const char* itemText(int index, int item) const override {
    ControlType k = kind(index);
    if (k != ControlType::ListBox && k != ControlType::ComboBox) return nullptr;
    if (item < 0 || item >= itemCount(index)) return nullptr;
    bool list = k == ControlType::ListBox;
    LRESULT n = send(index, list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, static_cast<WPARAM>(item), 0);
    if (n < 0) return nullptr;
    itemText_.assign(static_cast<size_t>(n) + 1, '\0');
    send(index, list ? LB_GETTEXT : CB_GETLBTEXT, static_cast<WPARAM>(item),
         reinterpret_cast<LPARAM>(itemText_.data()));
    itemText_.resize(static_cast<size_t>(n));
    return itemText_.c_str();
  }

  int selection(int index) const override {
    ControlType k = kind(index);
    LRESULT s = k == ControlType::ListBox    ? send(index, LB_GETCURSEL, 0, 0)
                : k == ControlType::ComboBox ? send(index, CB_GETCURSEL, 0, 0)
                                             : -1;
    return s < 0 ? -1 : static_cast<int>(s);
  }

  int focus() const override { return focus_; }

  bool setFocus(int index) override {
    if (!valid(index) || kind(index) == ControlType::Label || !usable(index)) return false;
    focus_ = index;
    twmfc::sys::setFocus(controls_[static_cast<size_t>(index)]);
    return true;
  }

  void nextFocus(bool backwards) override {
    int n = controlCount();
    for (int k = 1; k <= n; ++k) {
      int i = focus_ < 0 ? (backwards ? n - k : k - 1)
                         : ((focus_ + (backwards ? -k : k)) % n + n) % n;
      if ((twmfc::sys::windowStyle(controls_[static_cast<size_t>(i)]) & WS_TABSTOP) &&
          usable(i)) {
        setFocus(i);
        return;
      }
    }
  }

  // ---- what a driver does ----
  bool select(int index, int item) override {
    ControlType k = kind(index);
    if (ended_ || !usable(index) || item < 0 || item >= itemCount(index) ||
        item == selection(index))
      return false;
    if (k == ControlType::ListBox) {
      send(index, LB_SETCURSEL, static_cast<WPARAM>(item), 0);
      // A list box tells its dialog of a person's choice only with LBS_NOTIFY.
      if (twmfc::sys::windowStyle(controls_[static_cast<size_t>(index)]) & LBS_NOTIFY)
        notify(index, LBN_SELCHANGE);
      return true;
    }
    if (k == ControlType::ComboBox) {
      send(index, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
      notify(index, CBN_SELCHANGE);
      return true;
    }
    return false;
  }

  bool typeText(int index, const char* text) override {
    if (!editable(index) || text == nullptr) return false;
    bool multiLine = twmfc::sys::windowStyle(controls_[static_cast<size_t>(index)]) & ES_MULTILINE;
    std::string typed;
    // Control characters are not text; a multi-line edit keeps line breaks.
    for (const char* p = text; *p; ++p)
      if (static_cast<unsigned char>(*p) >= 0x20 || (multiLine && *p == '\n')) typed += *p;
    if (typed.empty()) return false;
    return replaceEnd(index, 0, typed);
  }

  bool backspace(int index) override {
    if (!editable(index)) return false;
    if (twmfc::sys::windowText(controls_[static_cast<size_t>(index)]).empty()) return false;
    return replaceEnd(index, 1, "");
  }

  bool click(int index) override {
    if (ended_ || kind(index) == ControlType::Label || !isButton(index) || !usable(index))
      return false;
    notify(index, BN_CLICKED);
    return true;
  }

  void pressEnter() override {
    int target = focus_ >= 0 && isButton(focus_) ? focus_ : -1;
    for (int i = 0; target < 0 && i < controlCount(); ++i)
      if (kind(i) == ControlType::DefaultButton) target = i;
    if (target >= 0 && usable(target)) {
      notify(target, BN_CLICKED);
    } else {
      command(IDOK);
    }
  }

  void pressEscape() override { command(IDCANCEL); }

  bool ended() const override { return ended_; }
  int result() const override { return result_; }

  // A button command as the dialog manager sends it for Enter and Escape.
  void command(int id) {
    if (!ended_)
      twmfc::sys::sendMessage(dialog_->handle, WM_COMMAND,
                              MAKEWPARAM(static_cast<unsigned>(id), BN_CLICKED), 0);
  }

 private:
  bool valid(int index) const { return index >= 0 && index < controlCount(); }

  bool usable(int index) const {
    unsigned long style = twmfc::sys::windowStyle(controls_[static_cast<size_t>(index)]);
    return (style & WS_DISABLED) == 0 && (style & WS_VISIBLE) != 0;
  }

  ControlType kind(int index) const {
    if (!valid(index)) return ControlType::Label;
    const twmfc::ControlTemplate& c = t_.controls[index];
    const char* cls = c.windowClass ? c.windowClass : "";
    if (classIs(cls, "BUTTON"))
      return (c.style & 0xF) == BS_DEFPUSHBUTTON ? ControlType::DefaultButton
                                                  : ControlType::PushButton;
    if (classIs(cls, "EDIT")) return ControlType::Edit;
    if (classIs(cls, "LISTBOX")) return ControlType::ListBox;
    if (classIs(cls, "COMBOBOX")) return ControlType::ComboBox;
    return ControlType::Label;
  }

  bool isButton(int index) const {
    ControlType k = kind(index);
    return k == ControlType::PushButton || k == ControlType::DefaultButton;
  }

  bool editable(int index) const {
    return !ended_ && kind(index) == ControlType::Edit && usable(index) &&
           (twmfc::sys::windowStyle(controls_[static_cast<size_t>(index)]) & ES_READONLY) == 0;
  }

  LRESULT send(int index, UINT msg, WPARAM wParam, LPARAM lParam) const {
    if (!valid(index)) return -1;
    return twmfc::sys::sendMessage(controls_[static_cast<size_t>(index)], msg, wParam, lParam);
  }

  // The notification a control sends its dialog.
  void notify(int index, unsigned code) {
    twmfc::sys::sendMessage(dialog_->handle, WM_COMMAND,
                            MAKEWPARAM(static_cast<unsigned>(t_.controls[index].id), code),
                            reinterpret_cast<LPARAM>(controls_[static_cast<size_t>(index)]));
  }

  // Replaces the last `erase` characters of an edit by `text`, as typing at
  // its end does; the edit control tells the dialog (EN_CHANGE) itself.
  bool replaceEnd(int index, size_t erase, const std::string& text) {
    void* edit = controls_[static_cast<size_t>(index)];
    std::string before = twmfc::sys::windowText(edit);
    WPARAM end = before.size();
    send(index, EM_SETSEL, end - erase, static_cast<LPARAM>(end));
    send(index, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    return twmfc::sys::windowText(edit) != before;
  }

  CDialog& owner_;
  const twmfc::DialogTemplate& t_;
  std::unique_ptr<RealDialog> dialog_;
  std::vector<void*> controls_;
  mutable std::vector<std::string> texts_;
  mutable std::string caption_;
  mutable std::string itemText_;
  int focus_ = -1;
  bool ended_ = false;
  int result_ = IDCANCEL;
};

}  // namespace

namespace twmfc {

// CWnd::SetFocus of a control of a running real dialog.
void focusRealControl(HWND control) {
  if (auto* c = dynamic_cast<RealControl*>(control)) c->dialog->session->focusOn(c->handle);
}

}  // namespace twmfc

INT_PTR CDialog::DoModal() {
  const twmfc::DialogTemplate* t = AfxFindDialogTemplate(static_cast<int>(m_nIDTemplate));
  if (!t || m_hWnd) return -1;
  Win32Session session(*this, *t);
  INT_PTR result = twmfc::sys::dialogBox(reinterpret_cast<const void*>(&AfxFindDialogTemplate),
                                         static_cast<int>(m_nIDTemplate), &session);
  if (m_hWnd) session.detach();
  return result;
}

void CDialog::EndDialog(int nResult) {
  if (auto* dlg = dynamic_cast<RealDialog*>(m_hWnd)) dlg->session->end(nResult);
}
