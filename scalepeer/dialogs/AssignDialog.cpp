// SPDX-License-Identifier: GPL-3.0-or-later
#include "AssignDialog.h"

#include "CDataExchange.h"
#include "ScalePeerMachine.h"

namespace {
// Longest machine name read back from the machine list.
constexpr int kMachineNameChars = 127;
}  // namespace

// OK needs no entry here because OnOK is a virtual override.
BEGIN_MESSAGE_MAP(AssignDialog, CDialog)
ON_CBN_SELCHANGE(IDC_MACHINE_LIST, onMachineChanged)
ON_BN_CLICKED(IDC_DEASSIGN, onDeassign)
END_MESSAGE_MAP()

AssignDialog::AssignDialog(ScalePeerMachine* machine, CWnd* parent)
    : CDialog(IDD_ASSIGN, parent), machine(machine) {}

void AssignDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PARAMETER_LIST, parameterList);
  DDX_Control(pDX, IDC_MACHINE_LIST, machineList);
  DDX_Text(pDX, IDC_MACHINE_INFO, info);
}

BOOL AssignDialog::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the list members to their controls; they
  // cannot be used before it.
  CDialog::OnInitDialog();
  TargetBinding* binding = machine ? machine->binding : nullptr;
  CMICallbacks* cb = machine ? machine->callbacks() : nullptr;
  if (!binding || !cb) return TRUE;
  const char* ownName = cb->GetMachineName(machine->ownMachine);
  if (!ownName) ownName = "";
  CString line;
  line.Format("%s, (current assign: %s)", ownName, binding->describeAssignment());
  SetDlgItemText(IDC_MACHINE_INFO, line);
  binding->fillMachineList(m_hWnd, IDC_MACHINE_LIST, ownName);
  // Selecting from code sends no CBN_SELCHANGE, so the parameter list is filled here, before
  // selectParameter looks for its entry in it.
  if (binding->isResolved() && binding->selectMachine(m_hWnd, IDC_MACHINE_LIST)) {
    binding->listParameters(binding->target(), m_hWnd, IDC_PARAMETER_LIST, kAssignDialogFlags);
    binding->selectParameter(m_hWnd, IDC_PARAMETER_LIST);
  }
  return TRUE;
}

void AssignDialog::onMachineChanged() {
  char name[kMachineNameChars + 1] = {};
  machineList.GetWindowText(name, sizeof name);
  CMICallbacks* cb = machine ? machine->callbacks() : nullptr;
  CMachine* chosen = (name[0] && cb) ? cb->GetMachine(name) : nullptr;
  // A name the host no longer knows lists nothing, like an empty choice.
  if (!chosen || !machine->binding) {
    parameterList.ResetContent();
    return;
  }
  machine->binding->listParameters(chosen, m_hWnd, IDC_PARAMETER_LIST, kAssignDialogFlags);
}

// Unbinds before the dialog ends, so cancelling afterwards does not bring the old binding back.
void AssignDialog::onDeassign() {
  if (machine && machine->binding) machine->binding->clear();
  // SetCurSel sends no notification either, hence the direct call below: it reads an empty name
  // and empties the parameter list.
  machineList.SetCurSel(-1);
  onMachineChanged();
}

void AssignDialog::OnOK() {
  char name[kMachineNameChars + 1] = {};
  machineList.GetWindowText(name, sizeof name);
  int entry = parameterList.GetCurSel();
  // Without both choices the binding stays as it is; after a de-assign the name is empty, so OK
  // leaves the machine unbound.
  if (name[0] && entry != LB_ERR && machine && machine->binding) {
    CString text;
    parameterList.GetText(entry, text);
    machine->binding->assign(name, text);
  }
  // Comes last because it ends the dialog, and the lists must be read before that.
  CDialog::OnOK();
}
