// SPDX-License-Identifier: GPL-3.0-or-later
// tonalink-host --interactive SONG: a person at a terminal works the song's
// machines. SONG is a song script (machines, values) run first; then the
// screen lists the machines, Enter opens a machine's menu (its commands), and
// a dialog or message box a command opens is drawn as text and answered from
// the keyboard:
//   Tab / Shift-Tab  next / previous control
//   Up, Down, PgUp, PgDn, Home, End  move in a list or combo box
//   typing, Backspace  edit the focused edit box; in a list or combo box a
//                      letter picks the next item starting with it
//   Space  press the focused button, open or close a combo box's list
//   Enter  OK (or the focused button), Esc or Ctrl-C  Cancel
// On the main screen: p plays a "Peer Me!" ramp through the chosen machine,
// t ticks once, q or Ctrl-C quits. What the host prints (values the targets receive)
// shows in the log at the bottom.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "DialogConsole.h"
#include "DialogDriver.h"
#include "DialogText.h"
#include "Host.h"
#include "MachineAutomation.h"
#include "ScriptCommands.h"
#include "Windows.h"

namespace {

using twmfc::ControlType;
using twmfc::ControlView;
using twmfc::DialogSession;
using namespace dialogconsole;

class TerminalDialogs final : public twmfc::DialogDriver {
 public:
  explicit TerminalDialogs(Terminal& term) : term_(term) {}

  void runModal(DialogSession& d) override {
    std::map<int, int> top;  // first visible item of each list
    int dropped = -1;        // combo box whose list is open
    while (!d.ended()) {
      // One line below the dialog holds the key help.
      scale_ = fitDialog(d.width(), d.height(), 1, term_.cols(), term_.rows());
      draw(d, top, dropped);
      int key = term_.readKey();
      if (key == kEof) {
        d.pressEscape();
        break;
      }
      int f = d.focus();
      ControlView v = f >= 0 ? d.control(f) : ControlView{};
      bool list = f >= 0 && (v.type == ControlType::ListBox || v.type == ControlType::ComboBox);
      bool edit = f >= 0 && v.type == ControlType::Edit;
      bool button = f >= 0 && (v.type == ControlType::PushButton ||
                               v.type == ControlType::DefaultButton);
      int count = list ? d.itemCount(f) : 0;
      int sel = list ? d.selection(f) : -1;
      int page = list ? std::max(1, scale_.row(v.cy) - 2) : 1;
      auto move = [&](int to) {
        if (count == 0) return;
        d.select(f, std::clamp(to, 0, count - 1));
      };
      switch (key) {
        case kTab: dropped = -1; d.nextFocus(false); break;
        case kBackTab: dropped = -1; d.nextFocus(true); break;
        case kUp: if (list) move(sel < 0 ? 0 : sel - 1); break;
        case kDown: if (list) move(sel < 0 ? 0 : sel + 1); break;
        case kPageUp: if (list) move(sel - page); break;
        case kPageDown: if (list) move(sel < 0 ? page : sel + page); break;
        case kHome: if (list) move(0); break;
        case kEnd: if (list) move(count - 1); break;
        case kEnter:
          if (dropped >= 0) dropped = -1;
          else d.pressEnter();
          break;
        case kEscape:
          if (dropped >= 0) dropped = -1;
          else d.pressEscape();
          break;
        case kBackspace: if (edit) d.backspace(f); break;
        case ' ':
          if (button) d.click(f);
          else if (f >= 0 && v.type == ControlType::ComboBox) dropped = dropped == f ? -1 : f;
          else if (edit) d.typeText(f, " ");
          break;
        default:
          if (edit && key >= 0x20 && key < 0x7F) {
            char one[2] = {static_cast<char>(key), 0};
            d.typeText(f, one);
          } else if (list && key > 0x20 && key < 0x7F) {
            // As in a list control: a letter picks the next item that
            // starts with it (any case), going round.
            for (int k = 1; k <= count; ++k) {
              int i = (sel + k + count) % count;
              const char* t = d.itemText(f, i);
              if (t && std::tolower(static_cast<unsigned char>(t[0])) == std::tolower(key)) {
                d.select(f, i);
                break;
              }
            }
          }
          break;
      }
    }
  }

  // Draws a message box and waits for its answer.
  int messageBox(const char* text, const char* caption, UINT type) {
    std::vector<std::string> body = wrap(text ? text : "", 70);
    int w = 4;
    for (const std::string& l : body) w = std::max(w, static_cast<int>(l.size()) + 4);
    std::string cap = caption ? caption : "";
    const char* icon = twIconName(type);
    if (*icon) cap += std::string(" (") + icon + ")";
    w = std::max(w, static_cast<int>(cap.size()) + 6);
    bool yesNo = (type & 0xF) == MB_YESNO;
    std::string buttons = yesNo ? "[ Yes ]  [ No ]" : "[ OK ]";
    int h = static_cast<int>(body.size()) + 5;
    Canvas c(w, h);
    c.box(0, 0, w, h, '-');
    c.put(2, 0, " " + cap + " ");
    for (size_t i = 0; i < body.size(); ++i) c.put(2, 1 + static_cast<int>(i), body[i]);
    c.put(0, h - 3, "|" + std::string(static_cast<size_t>(w - 2), ' ') + "|");
    c.put((w - static_cast<int>(buttons.size())) / 2, h - 2, buttons);
    for (;;) {
      std::vector<std::string> screen = c.rows();
      screen.push_back(yesNo ? "y Yes   n No" : "Enter OK");
      term_.show(screen);
      int key = term_.readKey();
      if (key == kEof) return yesNo ? IDNO : IDOK;
      if (!yesNo && (key == kEnter || key == kEscape || key == ' ')) return IDOK;
      if (yesNo && (key == 'y' || key == 'Y')) return IDYES;
      if (yesNo && (key == 'n' || key == 'N' || key == kEscape)) return IDNO;
    }
  }

 private:
  void draw(const DialogSession& d, std::map<int, int>& top, int dropped) {
    int w = scale_.col(d.width()) + 2, h = scale_.row(d.height()) + 2;
    Canvas c(w, h);
    c.box(0, 0, w, h, '-');
    c.put(2, 0, " " + std::string(d.caption()) + " ");
    c.put(w - 5, 0, " x ");
    int focus = d.focus();
    // Labels last: on a terminal too small for the usual scale a label that
    // runs out of its cells stays readable over its neighbour's edge.
    for (int pass = 0; pass < 2; ++pass)
      for (int i = 0; i < d.controlCount(); ++i)
        if ((d.control(i).type == ControlType::Label) == (pass == 1))
          drawControl(c, d, i, i == focus, top);
    if (dropped >= 0) drawDropped(c, d, dropped);
    std::vector<std::string> screen = c.rows();
    screen.push_back("Tab next control  arrows move in lists  Space press/open  Enter OK  "
                     "Esc Cancel");
    term_.show(screen);
  }

  void drawControl(Canvas& c, const DialogSession& d, int i, bool focused,
                   std::map<int, int>& top) {
    ControlView v = d.control(i);
    int x = 1 + scale_.col(v.x), y = 1 + scale_.row(v.y), cw = std::max(1, scale_.col(v.cx)),
        ch = std::max(1, scale_.row(v.cy));
    std::string text = v.text ? v.text : "";
    switch (v.type) {
      case ControlType::PushButton:
      case ControlType::DefaultButton: {
        std::string label = v.type == ControlType::DefaultButton ? "<" + text + ">" : text;
        std::string s = "[" + aligned(label, cw - 2, 1) + "]";
        if (focused) {
          s.front() = '>';
          s.back() = '<';
        }
        c.put(x, y + (ch - 1) / 2, s);
        break;
      }
      case ControlType::Label: {
        int align = (v.style & 3) == 1 ? 1 : (v.style & 3) == 2 ? 2 : 0;
        int ty = y + (ch - 1) / 2;
        if (v.style & 0x1000) {  // sunken
          c.put(x, ty, "[" + aligned(text, cw - 2, align) + "]");
        } else if (static_cast<int>(text.size()) > cw) {
          // Cells are wider than the dialog font's letters: a label that
          // does not fit runs out of its box on the side away from its
          // alignment.
          c.put(align == 2 ? x + cw - static_cast<int>(text.size()) : x, ty, text);
        } else {
          c.put(x, ty, aligned(text, cw, align));
        }
        break;
      }
      case ControlType::Edit:
        if (v.multiLine) {
          c.box(x, y, cw, ch, focused ? '=' : '-');
          std::vector<std::string> lines = wrap(text, cw - 2);
          for (int r = 0; r < ch - 2 && r < static_cast<int>(lines.size()); ++r)
            c.put(x + 1, y + 1 + r, fit(lines[static_cast<size_t>(r)], cw - 2));
        } else {
          std::string shown = text + (focused ? "_" : "");
          int room = cw - 2;
          if (static_cast<int>(shown.size()) > room)
            shown = shown.substr(shown.size() - static_cast<size_t>(room));
          c.put(x, y + (ch - 1) / 2, (focused ? ">" : "[") + fit(shown, room) + "]");
        }
        break;
      case ControlType::ComboBox: {
        std::string s = (focused ? ">" : "[") + fit(text, cw - 4) + " v]";
        c.put(x, y, s);
        break;
      }
      case ControlType::ListBox: {
        c.box(x, y, cw, ch, focused ? '=' : '-');
        int rows = ch - 2, n = d.itemCount(i), sel = d.selection(i);
        int& first = top[i];
        if (sel >= 0 && sel < first) first = sel;
        if (sel >= first + rows) first = sel - rows + 1;
        first = std::clamp(first, 0, std::max(0, n - rows));
        for (int r = 0; r < rows && first + r < n; ++r) {
          int k = first + r;
          c.put(x + 1, y + 1 + r, fit(std::string(k == sel ? "* " : "  ") + d.itemText(i, k), cw - 2));
        }
        if (first > 0) c.put(x + cw - 1, y + 1, "^");
        if (first + rows < n) c.put(x + cw - 1, y + ch - 2, "v");
        break;
      }
    }
  }

  void drawDropped(Canvas& c, const DialogSession& d, int i) {
    ControlView v = d.control(i);
    int x = 1 + scale_.col(v.x), y = 2 + scale_.row(v.y), cw = std::max(4, scale_.col(v.cx));
    int n = d.itemCount(i), sel = d.selection(i);
    int rows = std::min(std::max(1, n), std::max(1, scale_.row(v.cy) - 1));
    int first = std::clamp(sel - rows + 1, 0, std::max(0, n - rows));
    c.clear(x, y, cw, rows + 2);
    c.box(x, y, cw, rows + 2, '-');
    for (int r = 0; r < rows && first + r < n; ++r) {
      int k = first + r;
      c.put(x + 1, y + 1 + r, fit(std::string(k == sel ? "* " : "  ") + d.itemText(i, k), cw - 2));
    }
  }

  Terminal& term_;
  CellScale scale_;
};

int terminalBox(void* context, const char* text, const char* caption, UINT type) {
  return static_cast<TerminalDialogs*>(context)->messageBox(text, caption, type);
}

// ---- main screen ----

std::vector<std::string> commandsOf(CMachine* m) {
  std::vector<std::string> out;
  const char* c = m->info ? m->info->Commands : nullptr;
  if (!c) return out;
  std::string s = c, item;
  for (char ch : s) {
    if (ch == '\n') {
      out.push_back(item);
      item.clear();
    } else {
      item += ch;
    }
  }
  if (!item.empty()) out.push_back(item);
  return out;
}

class Session {
 public:
  Session(Host& host, Terminal& term, LogBuffer& log, std::string song)
      : host_(host), term_(term), log_(log), song_(std::move(song)) {}

  int run() {
    for (;;) {
      const std::vector<CMachine*>& ms = host_.machines();
      if (!ms.empty()) chosen_ = std::clamp(chosen_, 0, static_cast<int>(ms.size()) - 1);
      drawMain();
      int key = term_.readKey();
      switch (key) {
        case kEof: case 'q': case 'Q': return 0;
        case kUp: --chosen_; break;
        case kDown: ++chosen_; break;
        case kEnter:
          if (!ms.empty()) menu(ms[static_cast<size_t>(chosen_)]);
          break;
        case 't': host_.tick(); break;
        case 'p':
          if (!ms.empty()) play(ms[static_cast<size_t>(chosen_)]);
          break;
        default: break;
      }
    }
  }

 private:
  void drawMain(const std::vector<std::string>* popup = nullptr, int popupSel = -1) {
    std::vector<std::string> head{
        "Tonalink host - song " + song_ + "   (ticks: " + std::to_string(host_.tickCount()) + ")",
        "", "Machines:"};
    // The machine list, with the open menu below the chosen machine.
    std::vector<std::string> list;
    size_t chosenFirst = 0, chosenEnd = 0;  // lines of the chosen machine and its menu
    const std::vector<CMachine*>& ms = host_.machines();
    for (size_t i = 0; i < ms.size(); ++i) {
      CMachine* m = ms[i];
      bool chosen = static_cast<int>(i) == chosen_;
      if (chosen) chosenFirst = list.size();
      list.push_back((chosen ? " > " : "   ") + fit(m->name, 16) + " " +
                     (m->info && m->info->Name ? m->info->Name : m->type.c_str()));
      if (popup && chosen) {
        list.push_back("     +------------------------+");
        for (size_t k = 0; k < popup->size(); ++k)
          list.push_back(std::string("     |") + (static_cast<int>(k) == popupSel ? " > " : "   ") +
                         fit((*popup)[k], 21) + "|");
        if (popup->empty()) list.push_back("     |   (no commands)        |");
        list.push_back("     +------------------------+");
      }
      if (chosen) chosenEnd = list.size();
    }
    if (ms.empty()) list.push_back("   (the song has no machines)");
    std::vector<std::string> tail;
    if (!ms.empty() && !popup) {
      CMachine* m = ms[static_cast<size_t>(chosen_)];
      tail.push_back("");
      for (const std::string& l : flow(values(m), "  ", term_.cols())) tail.push_back(l);
      if (CMachineAutomation* a = machineAutomation(m->iface))
        tail.push_back("Assigned to: " + std::string(a->DescribeAssignment()));
    }
    tail.push_back("");
    tail.push_back(popup ? "Up/Down choose a command   Enter run it   Esc close the menu"
                         : "Up/Down choose a machine  Enter its menu  p play a value ramp  t tick  "
                           "q quit");
    tail.push_back("---- host output ----");
    // A list longer than the terminal leaves shows the part around the
    // chosen machine, with a mark where lines are left out.
    const int minLog = 4;
    int room = std::max(3, term_.rows() - static_cast<int>(head.size() + tail.size()) - minLog);
    if (static_cast<int>(list.size()) > room) {
      int n = static_cast<int>(list.size()), inner = std::max(1, room - 2);
      int first = std::clamp(static_cast<int>(chosenFirst) - inner / 3, 0, n - inner);
      if (first + inner < static_cast<int>(chosenEnd)) first = static_cast<int>(chosenEnd) - inner;
      std::vector<std::string> shown;
      if (first > 0) shown.push_back("   ... " + std::to_string(first) + " more above");
      shown.insert(shown.end(), list.begin() + first, list.begin() + first + inner);
      if (first + inner < n) shown.push_back("   ... " + std::to_string(n - first - inner) + " more below");
      list = std::move(shown);
    }
    std::vector<std::string> s = head;
    s.insert(s.end(), list.begin(), list.end());
    s.insert(s.end(), tail.begin(), tail.end());
    // The log fills the rest of the terminal.
    size_t logRows = static_cast<size_t>(std::max(minLog, term_.rows() - static_cast<int>(s.size())));
    size_t from = log_.lines.size() > logRows ? log_.lines.size() - logRows : 0;
    for (size_t i = from; i < log_.lines.size(); ++i) s.push_back(log_.lines[i]);
    term_.show(s);
  }

  // The chosen machine's global values as the host keeps them, with the
  // machine's own value texts ("-": the host has sent none yet).
  static std::vector<std::string> values(CMachine* m) {
    std::vector<std::string> items{m->name + ":"};
    for (int i = 0; m->info && i < m->info->numGlobalParameters; ++i) {
      int v = i < static_cast<int>(m->stateValues.size()) ? m->stateValues[static_cast<size_t>(i)] : -1;
      std::string item = std::string(m->info->Parameters[i]->Name) + " ";
      if (v < 0) {
        item += "-";
      } else {
        const char* text = m->iface->DescribeValue(i, v);
        item += text ? text : std::to_string(v);
      }
      items.push_back(item);
    }
    return items;
  }

  void menu(CMachine* m) {
    std::vector<std::string> items = commandsOf(m);
    int sel = 0;
    for (;;) {
      drawMain(&items, sel);
      int key = term_.readKey();
      if (key == kEof || key == kEscape) return;
      if (key == kUp && sel > 0) --sel;
      if (key == kDown && sel + 1 < static_cast<int>(items.size())) ++sel;
      if (key == kEnter) {
        if (items.empty()) return;
        host_.out() << "command " << m->name << " " << sel << " (" << items[static_cast<size_t>(sel)]
                    << ")\n";
        m->iface->Command(sel);
        // A running host ticks on behind the menu; one tick here delivers
        // what the command asked the host for (a new Scale value, say)
        // before the person looks again.
        host_.tick();
        return;
      }
    }
  }

  // A rising "Peer Me!" value, one tick each, on machines that have it.
  void play(CMachine* m) {
    int param = -1;
    for (int i = 0; m->info && i < m->info->numGlobalParameters; ++i)
      if (std::string(m->info->Parameters[i]->Name) == "Peer Me!") param = i;
    if (param < 0) {
      host_.out() << m->name << " has no \"Peer Me!\" parameter\n";
      return;
    }
    host_.out() << "play " << m->name << ": Peer Me! 0 to 32768\n";
    for (int v = 0; v <= 32768; v += 4096) {
      std::string error;
      if (!host_.setGlobal(m, param, v, error)) {
        host_.out() << error << "\n";
        return;
      }
      host_.tick();
    }
  }

  Host& host_;
  Terminal& term_;
  LogBuffer& log_;
  std::string song_;
  int chosen_ = 0;
};

int runInteractive(Host& host, const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::cerr << "usage: tonalink-host --interactive SONG\n";
    return 2;
  }
  std::ifstream in(args[0]);
  if (!in) {
    std::cerr << "cannot read " << args[0] << "\n";
    return 1;
  }
  LogBuffer log;
  std::streambuf* saved = std::cout.rdbuf(&log);
  int rc = runScript(host, in, args[0]);
  if (rc != 0) {
    std::cout.rdbuf(saved);
    for (const std::string& l : log.lines) std::cout << l << "\n";
    return rc;
  }
  {
    Terminal term;
    TerminalDialogs dialogs(term);
    twmfc::DialogDriver* previous = twmfc::twSetDialogDriver(&dialogs);
    twSetMessageBoxSink(terminalBox, &dialogs);
    Session session(host, term, log, args[0]);
    rc = session.run();
    twSetMessageBoxSink(nullptr, nullptr);
    twmfc::twSetDialogDriver(previous);
  }
  std::cout.flush();
  std::cout.rdbuf(saved);
  return rc;
}

HostModeRegistration mode{{"--interactive", "SONG", runInteractive}};

}  // namespace
