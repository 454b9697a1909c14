// SPDX-License-Identifier: GPL-3.0-or-later
// Modal dialog built from a dialog template of the current module state.
// DoModal creates the dialog's window and controls from the template, runs
// OnInitDialog, hands the dialog to the process's dialog driver until it
// ends, and returns the result given to EndDialog: IDOK, IDCANCEL, or -1
// when the template cannot be found. Without a driver the dialog is
// cancelled right after OnInitDialog.
// Thread: the user-interface thread.
#pragma once

#include "CWnd.h"

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  virtual INT_PTR DoModal();
  // Transfers the members to the controls; TRUE leaves the focus on the
  // first tab stop.
  virtual BOOL OnInitDialog();
  void EndDialog(int nResult);

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;

 protected:
  // Take the controls' data and end with IDOK (unless the transfer failed).
  virtual void OnOK();
  // End with IDCANCEL.
  virtual void OnCancel();

  DECLARE_MESSAGE_MAP()
};
