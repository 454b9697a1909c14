// SPDX-License-Identifier: GPL-3.0-or-later
// Script commands that work a machine's dialogs as a person would (a script
// must close each dialog it opens):
//   dialog NAME assign|scale|about|N   run a menu command; its dialog stays
//                                      open for the commands below
//   dialog-show                        print the open dialog's controls
//   dialog-select CONTROL ITEM         pick a list or combo item
//   dialog-type CONTROL TEXT           type into an edit box
//   dialog-erase CONTROL [COUNT]       backspace (default: everything)
//   dialog-press CONTROL               click a button (id or caption)
//   dialog-key enter|escape|tab|backtab
//   dialog-ok, dialog-cancel           click OK or Cancel
// The command runs on a user-interface thread of its own that waits inside
// the modal dialog; each dialog command hands it one action and waits until
// it is done, so the dialog's code and the script never run at the same
// time. Other script commands (tick, set, ...) may come while it is open,
// as the host's processing goes on behind a real modal dialog.


#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>

#include "DialogDriver.h"
#include "DialogText.h"
#include "Host.h"
#include "ModuleLoader.h"
#include "ScriptCommands.h"
#include "Windows.h"

namespace {

using Action = std::function<void(twmfc::DialogSession&)>;

class ScriptedDialogs final : public twmfc::DialogDriver {
 public:
  bool open(Host& host, CMachine* machine, int command, std::string& error) {
    if (running_) {
      error = "a dialog is open already";
      return false;
    }
    previous_ = twmfc::twSetDialogDriver(this);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      running_ = true;
      commandDone_ = false;
      session_ = nullptr;
    }
    out_ = &host.out();
    // A script may stop while the dialog is open, its thread waiting inside
    // the machine library: keep the library mapped until the process ends.
    pinModule(host.options().modulePath);
    CMachineInterface* iface = machine->iface;
    ui_ = std::thread([this, iface, command] {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        uiThread_ = std::this_thread::get_id();
      }
      twWatchMessageBoxes();
      iface->Command(command);
      std::lock_guard<std::mutex> lock(mutex_);
      commandDone_ = true;
      changed_.notify_all();
    });
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return session_ != nullptr || commandDone_; });
    if (session_) {
      host.out() << "  dialog " << session_->templateId() << " open: "
                 << quotedText(session_->caption()) << "\n";
    } else {
      lock.unlock();
      finish();
    }
    return true;
  }

  bool isOpen() {
    std::lock_guard<std::mutex> lock(mutex_);
    return session_ != nullptr;
  }

  // Runs one action on the dialog's thread; true when a dialog was open.
  bool act(const Action& action) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!session_) return false;
    pending_ = action;
    hasPending_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !hasPending_; });
    if (session_) return true;
    *out_ << "  dialog closed: " << dialogResultName(lastResult_) << "\n";
    // The command may go on to open another dialog.
    changed_.wait(lock, [this] { return commandDone_ || session_ != nullptr; });
    if (session_) {
      *out_ << "  dialog " << session_->templateId() << " open: "
            << quotedText(session_->caption()) << "\n";
      return true;
    }
    lock.unlock();
    finish();
    return true;
  }

  void runModal(twmfc::DialogSession& dialog) override {
    std::unique_lock<std::mutex> lock(mutex_);
    // Only the command's own thread answers, one dialog at a time; any other
    // modal dialog (a command run directly by the script) is cancelled.
    if (std::this_thread::get_id() != uiThread_ || session_) return;
    session_ = &dialog;
    changed_.notify_all();
    while (!dialog.ended()) {
      changed_.wait(lock, [this] { return hasPending_; });
      Action action = std::move(pending_);
      lock.unlock();
      action(dialog);
      lock.lock();
      if (dialog.ended()) {
        lastResult_ = dialog.result();
        session_ = nullptr;
      }
      hasPending_ = false;
      changed_.notify_all();
    }
  }

 private:
  void finish() {
    ui_.join();
    running_ = false;
    twmfc::twSetDialogDriver(previous_);
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread ui_;
  std::thread::id uiThread_;
  bool running_ = false;
  bool commandDone_ = true;
  twmfc::DialogSession* session_ = nullptr;
  bool hasPending_ = false;
  Action pending_;
  int lastResult_ = 0;
  std::ostream* out_ = &std::cout;
  twmfc::DialogDriver* previous_ = nullptr;
};

ScriptedDialogs& dialogs();

// A script that stops with a dialog open (at its end or at an error) leaves
// the dialog's thread waiting inside a machine the host has deleted by now:
// the process ends there, with an error, before anything else runs.
void endWithDialogOpen() {
  if (!dialogs().isOpen()) return;
  std::cout.flush();
  std::fprintf(stderr, "error: the script ended with a dialog open\n");
  std::fflush(nullptr);
  _exit(1);
}

// Never destroyed (see above).
ScriptedDialogs& dialogs() {
  static ScriptedDialogs* d = [] {
    std::atexit(endWithDialogOpen);
    return new ScriptedDialogs;
  }();
  return *d;
}

bool needOpen(std::string& error) {
  if (dialogs().isOpen()) return true;
  error = "no dialog is open";
  return false;
}

// Runs an action that may fail with a reason.
bool act(std::string& error, const std::function<bool(twmfc::DialogSession&, std::string&)>& f) {
  if (!needOpen(error)) return false;
  bool ok = false;
  dialogs().act([&](twmfc::DialogSession& s) { ok = f(s, error); });
  return ok;
}

bool controlArg(twmfc::DialogSession& s, const std::string& which, int& index,
                std::string& error) {
  index = findDialogControl(s, which);
  if (index < 0) error = "no control " + which + " in dialog " + std::to_string(s.templateId());
  return index >= 0;
}

bool cmdDialog(ScriptContext& ctx, const ScriptArgs& args, std::string& error) {
  CMachine* m = machineArg(ctx, args[0], error);
  if (!m) return false;
  int n = -1;
  if (args[1] == "assign") n = 0;
  else if (args[1] == "scale") n = 1;
  else if (args[1] == "about") n = 2;
  else if (!parseInt(args[1], n)) {
    error = "not a command: " + args[1];
    return false;
  }
  ctx.host.out() << "dialog command " << m->name << " " << n << "\n";
  return dialogs().open(ctx.host, m, n, error);
}

bool cmdShow(ScriptContext& ctx, const ScriptArgs&, std::string& error) {
  return act(error, [&](twmfc::DialogSession& s, std::string&) {
    for (const std::string& line : describeDialog(s)) ctx.host.out() << "  " << line << "\n";
    return true;
  });
}

bool cmdSelect(ScriptContext& ctx, const ScriptArgs& args, std::string& error) {
  return act(error, [&](twmfc::DialogSession& s, std::string& why) {
    int c = 0;
    if (!controlArg(s, args[0], c, why)) return false;
    int item = findDialogItem(s, c, args[1], why);
    if (item < 0) return false;
    ctx.host.out() << "  select " << quotedText(s.itemText(c, item)) << " in " << args[0] << "\n";
    s.setFocus(c);
    s.select(c, item);  // the same item again changes nothing
    return true;
  });
}

bool cmdType(ScriptContext&, const ScriptArgs& args, std::string& error) {
  return act(error, [&](twmfc::DialogSession& s, std::string& why) {
    int c = 0;
    if (!controlArg(s, args[0], c, why)) return false;
    s.setFocus(c);
    for (char ch : args[1]) {
      char one[2] = {ch, 0};
      if (!s.typeText(c, one)) {
        why = "control " + args[0] + " takes no typing";
        return false;
      }
    }
    return true;
  });
}

bool cmdErase(ScriptContext&, const ScriptArgs& args, std::string& error) {
  int count = -1;
  if (args.size() > 1 && (!parseInt(args[1], count) || count < 0)) {
    error = "not a count: " + args[1];
    return false;
  }
  return act(error, [&](twmfc::DialogSession& s, std::string& why) {
    int c = 0;
    if (!controlArg(s, args[0], c, why)) return false;
    s.setFocus(c);
    for (int k = 0; count < 0 || k < count; ++k)
      if (!s.backspace(c)) break;
    return true;
  });
}

bool press(std::string& error, const std::string& which) {
  return act(error, [&](twmfc::DialogSession& s, std::string& why) {
    int c = 0;
    if (!controlArg(s, which, c, why)) return false;
    s.setFocus(c);  // a click focuses the button, as a mouse click does
    if (!s.click(c)) {
      why = "control " + which + " cannot be pressed";
      return false;
    }
    return true;
  });
}

bool cmdPress(ScriptContext&, const ScriptArgs& args, std::string& error) {
  return press(error, args[0]);
}
bool cmdOk(ScriptContext&, const ScriptArgs&, std::string& error) { return press(error, "1"); }
bool cmdCancel(ScriptContext&, const ScriptArgs&, std::string& error) {
  return press(error, "2");
}

bool cmdKey(ScriptContext&, const ScriptArgs& args, std::string& error) {
  const std::string& k = args[0];
  if (k != "enter" && k != "escape" && k != "tab" && k != "backtab") {
    error = "unknown key " + k + " (enter, escape, tab, backtab)";
    return false;
  }
  return act(error, [&](twmfc::DialogSession& s, std::string&) {
    if (k == "enter") s.pressEnter();
    else if (k == "escape") s.pressEscape();
    else s.nextFocus(k == "backtab");
    return true;
  });
}

ScriptCommandRegistration registration{
    {"dialog", "NAME assign|scale|about|N", 2, 2, cmdDialog,
     "run a menu command; its dialog stays open for the dialog-* commands"},
    {"dialog-show", "", 0, 0, cmdShow, "print the open dialog's controls and contents"},
    {"dialog-select", "CONTROL ITEM", 2, 2, cmdSelect,
     "pick a list or combo item (text, unique prefix or @N)"},
    {"dialog-type", "CONTROL TEXT", 2, 2, cmdType, "type into an edit box"},
    {"dialog-erase", "CONTROL [COUNT]", 1, 2, cmdErase, "backspace in an edit box (all)"},
    {"dialog-press", "CONTROL", 1, 1, cmdPress, "click a button (id or caption)"},
    {"dialog-key", "enter|escape|tab|backtab", 1, 1, cmdKey, "press a key in the dialog"},
    {"dialog-ok", "", 0, 0, cmdOk, "click OK"},
    {"dialog-cancel", "", 0, 0, cmdCancel, "click Cancel"},
};

}  // namespace
