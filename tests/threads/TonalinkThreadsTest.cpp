// SPDX-License-Identifier: GPL-3.0-or-later
// Tonalink from the host's two threads at once: the user-interface thread
// works the assignment and choose-scale dialogs (binding, rebinding to the
// chord sibling, De-assign) and asks for value texts, while the processing
// thread ticks with new values and works. Built under ThreadSanitizer, every
// unordered access between them is reported.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FakeHost.h"
#include "TestDriver.h"
#include "resource.h"

int controlIndex(twmfc::DialogSession& dialog, int id) { return dialog.findControl(id); }

namespace {

const char* kScales = "2 2 1 2 2 2 1 Major\n2 1 2 2 2 1 2 Dorian\n";

TEST(TonalinkThreads, DialogsOnTheInterfaceThreadWhileTicking) {
  ProgramDir dir(kScales);
  FakeHost host;
  host.addTarget("Synth", kGenericInfo);
  host.addTarget("Chords", kChordInfo);
  ScalePeerMachine* m = host.addScaler("Scaler");
  float buf[2 * MAX_BUFFER_LENGTH];
  m->Work(buf, MAX_BUFFER_LENGTH, WM_WRITE);
  FakeHost::tick(*m, FakeHost::none());

  // Each assignment dialog picks the next of: the generic target's track
  // note, the chord sibling, De-assign.
  int round = 0;
  TestDriver driver([&](twmfc::DialogSession& s) {
    if (s.templateId() == IDD_CHOOSE_SCALE) {
      s.pressEscape();
      return;
    }
    const int machines = controlIndex(s, IDC_MACHINE_LIST);
    const int params = controlIndex(s, IDC_PARAMETER_LIST);
    switch (round++ % 3) {
      case 0:
        for (int i = 0; i < s.itemCount(machines); ++i)
          if (std::string(s.itemText(machines, i)) == "Synth") s.select(machines, i);
        break;
      case 1:
        for (int i = 0; i < s.itemCount(machines); ++i)
          if (std::string(s.itemText(machines, i)) == "Chords") s.select(machines, i);
        break;
      default:
        s.click(controlIndex(s, IDC_DEASSIGN));
        s.pressEscape();
        return;
    }
    if (s.itemCount(params) > 0) s.select(params, 0);
    s.pressEnter();
  });

  std::atomic<bool> stop{false};
  std::atomic<int> ticks{0};
  std::thread processing([&] {
    int v = 0;
    while (!stop) {
      GlobalValues g = FakeHost::value(v);
      g.scale = std::uint16_t(v % 2);
      FakeHost::tick(*m, g, v % 3 == 0 ? 0 : 17);
      m->Work(buf, 64, WM_WRITE);
      v = (v + 997) % 32769;
      ++ticks;
    }
  });
  char text[64];
  for (int i = 0; i < 150 || ticks < 100; ++i) {
    m->Command(i % 5 == 4 ? 1 : 0);
    for (int p = 0; p < 6; ++p) {
      const char* t = m->DescribeValue(p, (i * 131) % 32769);
      if (t) std::snprintf(text, sizeof text, "%s", t);
    }
  }
  stop = true;
  processing.join();
  EXPECT_GT(ticks.load(), 0);
}

}  // namespace
