// SPDX-License-Identifier: GPL-3.0-or-later
// The application object of a module. A library has one (usually without a
// name); constructing it registers it with the module's own state.
#pragma once

#include "AfxModuleState.h"
#include "MessageMap.h"

class CWinApp : public CCmdTarget {
 public:
  // Inline so that the state it registers with is the module's that
  // constructs the object.
  explicit CWinApp(LPCTSTR appName = nullptr) { attach(AfxGetStaticModuleState(), appName); }
  ~CWinApp() override;

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return 0; }

  LPCTSTR m_pszAppName = nullptr;
  HINSTANCE m_hInstance = nullptr;

 private:
  void attach(AFX_MODULE_STATE* state, LPCTSTR appName);
  AFX_MODULE_STATE* state_ = nullptr;
};
