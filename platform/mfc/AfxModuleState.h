// SPDX-License-Identifier: GPL-3.0-or-later
// Module state: which module's application object, instance handle and
// resources the dialog layer uses right now. Every module that has resources
// gets its own static state (defined by its compiled resource script); a
// call arriving from the host runs in the host application's state until it
// switches with AFX_MANAGE_STATE(AfxGetStaticModuleState()).
// Thread: the current state is per thread.
#pragma once

#include "DialogTemplate.h"
#include "WinDefs.h"

class CWinApp;

struct AFX_MODULE_STATE {
  AFX_MODULE_STATE(HINSTANCE module, const twmfc::ResourceTable* resources);

  CWinApp* m_pCurrentWinApp = nullptr;
  HINSTANCE m_hCurrentInstanceHandle;
  HINSTANCE m_hCurrentResourceHandle;
  LPCTSTR m_lpszCurrentAppName = nullptr;
  const twmfc::ResourceTable* m_resources;
  bool m_started = false;
};

// The current state (initially the host application's).
AFX_MODULE_STATE* AfxGetModuleState();
// The host application's state: null instance handle (the host program), no
// resources.
AFX_MODULE_STATE* AfxGetAppModuleState();
// Makes `state` current and returns the previous one. Entering a module's
// state for the first time runs its application's start-up (InitInstance),
// the point where a library's load would have run it.
AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state);
// This module's own state. Defined by the module's compiled resources.
AFX_MODULE_STATE* AfxGetStaticModuleState();

// Switches the module state for the lifetime of the object.
class AFX_MAINTAIN_STATE2 {
 public:
  explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state) : previous_(AfxSetModuleState(state)) {}
  ~AFX_MAINTAIN_STATE2() { AfxSetModuleState(previous_); }
  AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
  AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

 private:
  AFX_MODULE_STATE* previous_;
};

#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _afxManageState(p)

HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
CWinApp* AfxGetApp();
LPCTSTR AfxGetAppName();
// The dialog template with this id in the current state's resources, or null.
const twmfc::DialogTemplate* AfxFindDialogTemplate(int id);
