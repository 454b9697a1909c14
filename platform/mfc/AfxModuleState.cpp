// SPDX-License-Identifier: GPL-3.0-or-later
#include "AfxModuleState.h"

#include "CWinApp.h"

#include <cstring>

// Keeps track of which module is current on a thread and answers the instance, resource,
// application and dialog lookups from that module's state. A thread that has not switched yet
// falls back to the host state, which is built on first use. CWinApp::attach fills in a state's
// application pointer and name, and the first switch into that state starts the application. An
// application therefore has to be attached before its state is first entered.
AFX_MODULE_STATE::AFX_MODULE_STATE(HINSTANCE module, const twmfc::ResourceTable* resources)
    : m_hCurrentInstanceHandle(module), m_hCurrentResourceHandle(module), m_resources(resources) {}

namespace {
thread_local AFX_MODULE_STATE* currentState = nullptr;
}

AFX_MODULE_STATE* AfxGetAppModuleState() {
  static AFX_MODULE_STATE app(nullptr, nullptr);
  return &app;
}

AFX_MODULE_STATE* AfxGetModuleState() {
  return currentState ? currentState : AfxGetAppModuleState();
}

AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state) {
  AFX_MODULE_STATE* previous = AfxGetModuleState();
  // Null selects the host state, so currentState is non-null from here on.
  currentState = state ? state : AfxGetAppModuleState();
  if (!currentState->m_started) {
    // Set before InitInstance runs, so a nested switch into the same state does not start the
    // application twice. It is set even when no application is attached yet.
    currentState->m_started = true;
    if (CWinApp* app = currentState->m_pCurrentWinApp) app->InitInstance();
  }
  return previous;
}

HINSTANCE AfxGetInstanceHandle() { return AfxGetModuleState()->m_hCurrentInstanceHandle; }
HINSTANCE AfxGetResourceHandle() { return AfxGetModuleState()->m_hCurrentResourceHandle; }
CWinApp* AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }
LPCTSTR AfxGetAppName() { return AfxGetModuleState()->m_lpszCurrentAppName; }

const twmfc::DialogTemplate* AfxFindDialogTemplate(int id) {
  return twmfc::findDialog(AfxGetModuleState()->m_resources, id);
}

namespace twmfc {

const DialogTemplate* findDialog(const ResourceTable* table, int id) {
  if (!table) return nullptr;
  for (int i = 0; i < table->dialogCount; ++i)
    if (table->dialogs[i].id == id) return &table->dialogs[i];
  return nullptr;
}

const char* findVersionString(const ResourceTable* table, const char* key) {
  if (!table || !table->version || !key) return nullptr;
  const VersionInfo& v = *table->version;
  for (int i = 0; i < v.stringCount; ++i)
    if (std::strcmp(v.strings[i].key, key) == 0) return v.strings[i].value;
  return nullptr;
}

}  // namespace twmfc

void CWinApp::attach(AFX_MODULE_STATE* state, LPCTSTR appName) {
  state_ = state;
  m_pszAppName = appName;
  m_hInstance = state->m_hCurrentInstanceHandle;
  state->m_pCurrentWinApp = this;
  state->m_lpszCurrentAppName = appName;
}

CWinApp::~CWinApp() {
  // A later application may have attached to the same state; only the registered one clears the
  // pointer.
  if (state_ && state_->m_pCurrentWinApp == this) state_->m_pCurrentWinApp = nullptr;
}
