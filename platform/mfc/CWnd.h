// SPDX-License-Identifier: GPL-3.0-or-later
// A window object: a C++ object attached to a window handle. Controls are
// attached to their dialog's windows by DDX_Control; the dialog itself is
// attached while it runs and routes its controls' notifications through its
// message map.
// Thread: the user-interface thread.
#pragma once

#include "CString.h"
#include "DialogWindows.h"
#include "MessageMap.h"

#include <map>
#include <memory>
#include <vector>

class CDataExchange;

class CWnd : public CCmdTarget, public twmfc::MessageSink {
 public:
  CWnd() = default;
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  BOOL Attach(HWND hWnd);
  HWND Detach();
  // Attaches this object to control `id` of `parent`'s dialog; the parent
  // detaches it again when its window goes.
  BOOL SubclassDlgItem(UINT id, CWnd* parent);

  // A window object for control `id`, kept by this window until it detaches;
  // null when there is no such control.
  CWnd* GetDlgItem(int id);

  void SetWindowText(LPCTSTR text);
  int GetWindowText(LPTSTR buffer, int size) const;
  void GetWindowText(CString& text) const;
  int GetWindowTextLength() const;
  void SetDlgItemText(int id, LPCTSTR text);
  int GetDlgItemText(int id, LPTSTR buffer, int size) const;
  int GetDlgItemText(int id, CString& text) const;

  LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;
  LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const;

  // Moves data between the members and the controls (TRUE: controls to
  // members). FALSE when a transfer failed.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  virtual void DoDataExchange(CDataExchange* pDX);

  void SetFocus();

 protected:
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  LRESULT windowMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Detaches every control attached to this window.
  void detachChildren();

 private:
  std::vector<CWnd*> attachedChildren_;
  std::map<int, std::unique_ptr<CWnd>> temporaryItems_;
};
