// SPDX-License-Identifier: GPL-3.0-or-later
#include "CWnd.h"

#include "CDataExchange.h"

#include <algorithm>

// Ties C++ objects to window handles and passes text and message calls on to those windows.
// SubclassDlgItem records a control with its parent, so detaching the parent lets go of its
// controls too; the windows themselves are not destroyed here. Commands travel back through
// windowMessage and OnCommand to the message map. UpdateData builds a fresh CDataExchange for each
// run, hands it to DoDataExchange and turns its failure flag into the result.
CWnd::~CWnd() { detachChildren(); }

BOOL CWnd::Attach(HWND hWnd) {
  if (m_hWnd || !hWnd) return FALSE;
  m_hWnd = hWnd;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  detachChildren();
  // A dialog window left with its sink would go on sending commands to an object that has let go
  // of it.
  if (auto* dlg = dynamic_cast<twmfc::DialogWindow*>(h)) dlg->setSink(nullptr);
  m_hWnd = nullptr;
  return h;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent || !parent->m_hWnd) return FALSE;
  HWND item = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
  // Attach refuses an object that already has a handle, so it is not listed with a second parent.
  if (!item || !Attach(item)) return FALSE;
  parent->attachedChildren_.push_back(this);
  return TRUE;
}

void CWnd::detachChildren() {
  std::vector<CWnd*> children;
  // The list is emptied before the first Detach, so a call that comes back here finds nothing left
  // to release.
  children.swap(attachedChildren_);
  for (CWnd* c : children) c->Detach();
  // Destroys the objects GetDlgItem handed out; pointers to them end here.
  temporaryItems_.clear();
}

CWnd* CWnd::GetDlgItem(int id) {
  auto it = temporaryItems_.find(id);
  // Repeated calls for one id return the same object.
  if (it != temporaryItems_.end()) return it->second.get();
  HWND item = ::GetDlgItem(m_hWnd, id);
  if (!item) return nullptr;
  auto w = std::make_unique<CWnd>();
  w->Attach(item);
  return (temporaryItems_[id] = std::move(w)).get();
}

void CWnd::SetWindowText(LPCTSTR text) { ::SetWindowText(m_hWnd, text); }

int CWnd::GetWindowText(LPTSTR buffer, int size) const {
  return ::GetWindowText(m_hWnd, buffer, size);
}

void CWnd::GetWindowText(CString& text) const {
  int n = GetWindowTextLength();
  ::GetWindowText(m_hWnd, text.GetBuffer(n), n + 1);
  text.ReleaseBuffer();
}

int CWnd::GetWindowTextLength() const { return ::GetWindowTextLength(m_hWnd); }

void CWnd::SetDlgItemText(int id, LPCTSTR text) { ::SetDlgItemText(m_hWnd, id, text); }

int CWnd::GetDlgItemText(int id, LPTSTR buffer, int size) const {
  return static_cast<int>(::GetDlgItemText(m_hWnd, id, buffer, size));
}

int CWnd::GetDlgItemText(int id, CString& text) const {
  HWND item = ::GetDlgItem(m_hWnd, id);
  int n = ::GetWindowTextLength(item);
  int got = ::GetWindowText(item, text.GetBuffer(n), n + 1);
  text.ReleaseBuffer();
  return got;
}

LRESULT CWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) const {
  return SendMessageA(m_hWnd, msg, wParam, lParam);
}

LRESULT CWnd::SendDlgItemMessage(int id, UINT msg, WPARAM wParam, LPARAM lParam) const {
  return SendDlgItemMessageA(m_hWnd, id, msg, wParam, lParam);
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  DoDataExchange(&dx);
  return dx.failed() ? FALSE : TRUE;
}

void CWnd::DoDataExchange(CDataExchange*) {}

#if defined(_WIN32)
namespace twmfc {
void focusRealControl(HWND control);  // ModalWin32.cpp
}
#endif

void CWnd::SetFocus() {
#if defined(_WIN32)
  twmfc::focusRealControl(m_hWnd);
#endif
  auto* self = twmfc::Window::fromHandle(m_hWnd);
  if (!self) return;
  // Focus is recorded by the parent dialog, so a window without one is left alone.
  if (auto* dlg = dynamic_cast<twmfc::DialogWindow*>(self->parent())) dlg->setFocus(self);
}

// The low word is the control id, the high word the notification code; a click on OK arrives as
// IDOK with BN_CLICKED.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM) { return OnCmdMsg(LOWORD(wParam), HIWORD(wParam)); }

LRESULT CWnd::windowMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) return OnCommand(wParam, lParam);
  return 0;
}
