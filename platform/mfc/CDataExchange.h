// SPDX-License-Identifier: GPL-3.0-or-later
// Dialog data exchange: DoDataExchange lists which member goes with which
// control; UpdateData runs it in one direction.
#pragma once

#include "CString.h"
#include "CWnd.h"

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate)
      : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}

  BOOL m_bSaveAndValidate;  // TRUE: controls to members
  CWnd* m_pDlgWnd;

  // The control's handle, or null (and the exchange marked failed) when the
  // dialog has no such control.
  HWND PrepareCtrl(int id);
  void Fail() { failed_ = true; }
  bool failed() const { return failed_; }

 private:
  bool failed_ = false;
};

// Attaches `control` to dialog control `id` (once).
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// Moves the control's text to or from `value`.
void DDX_Text(CDataExchange* pDX, int id, CString& value);
