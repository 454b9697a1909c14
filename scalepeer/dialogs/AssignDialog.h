// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter assignment dialog (resource 101): picks a machine of the
// song and one of its note parameters, and binds the owning machine to it.
// De-assign unbinds at once; OK binds when a machine and a parameter are
// chosen. Runs modally on the host's user-interface thread.
#pragma once

#include "CComboBox.h"
#include "CDialog.h"
#include "CListBox.h"
#include "CString.h"
#include "resource.h"

class ScalePeerMachine;

class AssignDialog : public CDialog {
 public:
  explicit AssignDialog(ScalePeerMachine* machine, CWnd* parent = nullptr);

  CListBox parameterList;  // 1001
  CComboBox machineList;   // 1000
  CString info;            // 1010
  ScalePeerMachine* machine;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void onMachineChanged();
  void onDeassign();

  DECLARE_MESSAGE_MAP()
};
