// SPDX-License-Identifier: GPL-3.0-or-later
#include "Commands.h"

#include "AboutBox.h"
#include "AfxModuleState.h"
#include "AssignDialog.h"
#include "CWinApp.h"
#include "ChooseScaleDialog.h"
#include "ScalePeerMachine.h"

// The library's application object (no name). It lives in this file so that
// it is linked in wherever the commands are.
CWinApp theApp;

namespace {
// Registers an open dialog with its machine for as long as it runs.
class Running {
 public:
  Running(ScalePeerMachine& machine, ScalePeerMachine** dialogMachine) : machine_(machine) {
    command_.dialogMachine = dialogMachine;
    command_.next = machine.runningCommands;
    machine.runningCommands = &command_;
  }
  ~Running() {
    if (command_.machineGone) return;
    for (RunningCommand** p = &machine_.runningCommands; *p != nullptr; p = &(*p)->next)
      if (*p == &command_) {
        *p = command_.next;
        break;
      }
  }
  bool machineGone() const { return command_.machineGone; }

 private:
  ScalePeerMachine& machine_;
  RunningCommand command_;
};
}  // namespace

void runMachineCommand(ScalePeerMachine& machine, int index) {
  // Dialog templates come from this library, not from the host.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  switch (index) {
    case 0: {
      // A host where no binding can be made gets a message, not a dialog
      // whose choices would do nothing.
      if (machine.binding != nullptr && !machine.binding->canBind()) {
        TargetBinding::showCannotBind();
        return;
      }
      AssignDialog dialog(&machine);
      Running running(machine, &dialog.machine);
      dialog.DoModal();
      if (running.machineGone()) return;
      // Whatever the result: chord mode anew from the binding.
      machine.updateChordModeFromBinding();
      break;
    }
    case 1: {
      ChooseScaleDialog dialog(&machine);
      Running running(machine, &dialog.machine);
      dialog.DoModal();
      break;
    }
    case 2:
      showAboutBox();
      break;
    default:
      break;
  }
}
