// SPDX-License-Identifier: GPL-3.0-or-later
// What the assignment dialog does, offered to our own host and tests
// (MachineAutomation.h).
#include <string>

#include "ScalePeerMachine.h"

namespace {

// A list box that hands each added entry to a data output.
class EntryCollector : public TwWindow {
public:
  explicit EntryCollector(CMachineDataOutput* out) : out(out) {}
  LRESULT handleMessage(UINT msg, WPARAM, LPARAM lParam) override {
    // LB_ADDSTRING carries the entry's text as a pointer in lParam; it is written out at once and
    // not kept.
    if (msg == LB_ADDSTRING && lParam != 0 && out != nullptr)
      out->Write(reinterpret_cast<char const*>(lParam));
    return 0;
  }
  // Answers every control number with itself, so listing code that looks up its list box in a
  // dialog finds this collector.
  TwWindow* dialogItem(int) override { return this; }

private:
  CMachineDataOutput* out;
};

}  // namespace

bool ScalePeerAutomation::Assign(char const* machineName, char const* entryText) {
  CMICallbacks* cb = machine.callbacks();
  if (machine.binding == nullptr || cb == nullptr || machineName == nullptr ||
      entryText == nullptr)
    return false;
  // The dialog's message when no binding can be made here.
  if (!machine.binding->canBind()) {
    TargetBinding::showCannotBind();
    return true;
  }
  if (cb->GetMachine(machineName) == nullptr) return false;
  machine.binding->assign(machineName, entryText);
  machine.updateChordModeFromBinding();
  return true;
}

void ScalePeerAutomation::Deassign() {
  if (machine.binding == nullptr) return;
  machine.binding->clear();
  machine.updateChordModeFromBinding();
}

char const* ScalePeerAutomation::DescribeAssignment() {
  return machine.binding != nullptr ? machine.binding->describeAssignment() : "No assign";
}

int ScalePeerAutomation::ListParameters(char const* machineName, int flags,
                                        CMachineDataOutput* out) {
  CMICallbacks* cb = machine.callbacks();
  if (machine.binding == nullptr || cb == nullptr || machineName == nullptr) return 0;
  // Lives only for this call; listParameters gets it as the dialog, with 0 as the control number.
  EntryCollector list(out);
  return machine.binding->listParameters(cb->GetMachine(machineName), &list, 0, flags);
}
