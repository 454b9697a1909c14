// SPDX-License-Identifier: GPL-3.0-or-later
// Call-order torture of the machine interface: host call sequences a
// well-behaved host never makes, each with the outcome it must have. The
// address sanitizer build runs the same table, so a sequence that touches
// freed or foreign memory fails there.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "TestDriver.h"
#include "resource.h"

// Runs a table of call sequences, each against its own new song holding a fake host, two recording
// targets and one machine. Placing the machine and initialising it are separate steps, so a case
// can stop between them and call the machine early. In the dialog cases a TestDriver callback
// answers whatever dialog a Command call opens, and from there it may call Command again or delete
// the machine while the outer Command is still running. The expect half then inspects what reached
// the targets and the host; once the machine is destroyed it must rely on those records and the
// deleted flag, not on the machine pointer.
int controlIndex(twmfc::DialogSession& dialog, int id) { return dialog.findControl(id); }

namespace {

// Two scales whose steps each add up to an octave of twelve: 2+2+1+2+2+2+1 and 2+1+2+2+2+1+2.
const char* kScales = "2 2 1 2 2 2 1 Major\n2 1 2 2 2 1 2 Dorian\n";

struct Song {
  ProgramDir dir{kScales};
  FakeHost host;
  // Members are initialised in declaration order, so the host must stay above the targets that are
  // added to it here.
  RecordingTarget* synth = host.addTarget("Synth", kGenericInfo);
  RecordingTarget* chords = host.addTarget("Chords", kChordInfo);
  ScalePeerMachine* m = nullptr;
  bool deleted = false;

  // A machine placed in the song but not yet initialised.
  void place() {
    m = new ScalePeerMachine;
    // The host's list owns the machine from here on, which is what lets destroy free it by
    // resetting that entry.
    host.owned.emplace_back(m);
    host.add("Scaler", m, &kMachineInfo);
  }
  void init() { m->Init(nullptr); }
  void work() {
    float buf[2 * MAX_BUFFER_LENGTH];
    m->Work(buf, MAX_BUFFER_LENGTH, WM_WRITE);
  }
  void tick(int value) { FakeHost::tick(*m, FakeHost::value(value)); }
  std::vector<std::uint8_t> save() {
    BytesWriter out;
    m->Save(&out);
    return out.data;
  }
  // The host deletes the machine (its record stays, marked gone).
  void destroy() {
    host.remove("Scaler");
    // The entry is emptied rather than erased, so the loop's iterators stay valid.
    for (auto& o : host.owned)
      if (o.get() == m) o.reset();
    deleted = true;
  }
  // Picks a machine and its first parameter in the assignment dialog.
  static void choose(twmfc::DialogSession& s, const std::string& machine) {
    const int machines = controlIndex(s, IDC_MACHINE_LIST);
    for (int i = 0; i < s.itemCount(machines); ++i)
      if (machine == s.itemText(machines, i)) s.select(machines, i);
    // The parameter list is read only after the machine has been selected, and an empty list
    // leaves nothing selected.
    const int params = controlIndex(s, IDC_PARAMETER_LIST);
    if (s.itemCount(params) > 0) s.select(params, 0);
  }
  // Adds two separate records, so a case that expects 0 requires both to be empty.
  size_t received() const { return synth->tickedTracks.size() + host.changes.size(); }
};

struct Case {
  const char* sequence;
  std::function<void(Song&)> run;
  std::function<void(Song&)> expect;
};

const Case kCases[] = {
    {"Tick, Work and value texts before Init: nothing sent, nothing read",
     [](Song& s) {
       s.place();
       s.tick(16384);
       s.work();
       for (int p = 0; p < 6; ++p) s.m->DescribeValue(p, 100);
     },
     [](Song& s) { EXPECT_EQ(s.received(), 0u); }},
    {"Save before Init: writes nothing",
     [](Song& s) { s.place(); },
     [](Song& s) { EXPECT_TRUE(s.save().empty()); }},
    {"Command before Init: the dialogs open on an unbound machine, OK binds nothing",
     [](Song& s) {
       s.place();
       TestDriver driver([](twmfc::DialogSession& d) {
         Song::choose(d, "Synth");
         d.pressEnter();
       });
       s.m->Command(0);
       s.m->Command(1);
     },
     [](Song& s) {
       EXPECT_EQ(s.m->binding, nullptr);
       EXPECT_TRUE(s.host.changes.empty());
     }},
    {"Save before the first Tick: a new machine's data, which loads as unbound",
     [](Song& s) {
       s.place();
       s.init();
     },
     [](Song& s) {
       const std::vector<std::uint8_t> data = s.save();
       ASSERT_FALSE(data.empty());
       EXPECT_EQ(data.front(), 10);
       EXPECT_EQ(data.back(), 0);  // chord mode off
       // Feeding the bytes to a second machine checks loading as well as saving: its binding
       // object must exist and yet be unassigned.
       ScalePeerMachine* again = s.host.addScaler("Again", &data);
       EXPECT_FALSE(again->binding->isAssigned());
     }},
    {"Command while a dialog is open: the second dialog runs inside the first, both close",
     [](Song& s) {
       s.place();
       s.init();
       s.work();
       s.tick(0);
       std::vector<int> opened;
       TestDriver driver([&](twmfc::DialogSession& d) {
         opened.push_back(d.templateId());
         if (d.templateId() == IDD_ASSIGN) {
           // This call returns only when the inner dialog has closed; the same driver answers it
           // through the else branch. The outer id was pushed beforehand, hence the order checked
           // below.
           s.m->Command(1);  // the host's menu, reached from the modal loop
           Song::choose(d, "Synth");
           d.pressEnter();
         } else {
           d.pressEscape();
         }
       });
       s.m->Command(0);
       EXPECT_EQ(opened, (std::vector<int>{IDD_ASSIGN, IDD_CHOOSE_SCALE}));
       s.tick(16384);
     },
     [](Song& s) {
       EXPECT_TRUE(s.m->binding->isResolved());
       EXPECT_GT(s.received(), 0u);
     }},
    {"Machine deleted while its assignment dialog is open: OK afterwards touches nothing",
     [](Song& s) {
       s.place();
       s.init();
       TestDriver driver([&](twmfc::DialogSession& d) {
         // The machine dies while its own Command is still on the call stack, so whatever runs
         // after the dialog closes must do without it.
         s.destroy();
         Song::choose(d, "Synth");
         d.pressEnter();
       });
       s.m->Command(0);
     },
     [](Song& s) {
       EXPECT_TRUE(s.deleted);
       EXPECT_EQ(s.received(), 0u);
     }},
    {"Machine deleted while its choose-scale dialog is open: OK asks the host nothing",
     [](Song& s) {
       s.place();
       s.init();
       TestDriver driver([&](twmfc::DialogSession& d) {
         s.destroy();
         const int list = controlIndex(d, IDC_SCALE_LIST);
         if (d.itemCount(list) > 1) d.select(list, 1);
         d.pressEnter();
       });
       s.m->Command(1);
     },
     [](Song& s) { EXPECT_TRUE(s.host.changes.empty()); }},
    {"Machine deleted inside a dialog opened from another of its dialogs",
     [](Song& s) {
       s.place();
       s.init();
       TestDriver driver([&](twmfc::DialogSession& d) {
         if (d.templateId() == IDD_ASSIGN) {
           s.m->Command(1);
           Song::choose(d, "Chords");
           d.pressEnter();
         } else {
           // The inner dialog deletes the machine, then the outer one still selects a target and
           // confirms, so two nested Command calls unwind after the deletion.
           s.destroy();
           d.pressEnter();
         }
       });
       s.m->Command(0);
     },
     [](Song& s) {
       EXPECT_TRUE(s.deleted);
       EXPECT_EQ(s.received(), 0u);
     }},
};

TEST(MachineTorture, CallSequences) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sequence);
    Song song;
    c.run(song);
    c.expect(song);
  }
}

}  // namespace
