// SPDX-License-Identifier: GPL-3.0-or-later
#include "CDataExchange.h"

#include <cstdio>

// Carries out single transfers between a dialog's controls and its members. Each one looks its
// control up through PrepareCtrl, which marks the whole exchange failed when the control is
// missing, while later transfers still run.
HWND CDataExchange::PrepareCtrl(int id) {
  HWND h = m_pDlgWnd ? ::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
  if (!h) {
    char line[64];
    std::snprintf(line, sizeof line, "dialog data exchange: no control %d", id);
    OutputDebugStringA(line);
    Fail();
  }
  return h;
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
  // Already attached by an earlier exchange; a repeated UpdateData must not attach again.
  if (control.m_hWnd) return;
  if (!pDX->PrepareCtrl(id)) return;
  control.SubclassDlgItem(static_cast<UINT>(id), pDX->m_pDlgWnd);
}

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
  HWND h = pDX->PrepareCtrl(id);
  if (!h) return;
  if (pDX->m_bSaveAndValidate) {
    int n = GetWindowTextLength(h);
    // The extra character is the terminator, for which GetBuffer leaves room.
    GetWindowText(h, value.GetBuffer(n), n + 1);
    value.ReleaseBuffer();
  } else {
    SetWindowText(h, value);
  }
}
