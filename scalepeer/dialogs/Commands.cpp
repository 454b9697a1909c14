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

void runMachineCommand(ScalePeerMachine& machine, int index) {
  // Dialog templates come from this library, not from the host.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  switch (index) {
    case 0: {
      AssignDialog dialog(&machine);
      dialog.DoModal();
      // Whatever the result: chord mode anew from the binding.
      machine.updateChordModeFromBinding();
      break;
    }
    case 1: {
      ChooseScaleDialog dialog(&machine);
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
