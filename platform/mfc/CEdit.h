// SPDX-License-Identifier: GPL-3.0-or-later
// Edit control: its text is the window text.
#pragma once

#include "CWnd.h"

class CEdit : public CWnd {
 public:
  void SetLimitText(UINT limit) { SendMessage(EM_LIMITTEXT, limit); }
  BOOL SetReadOnly(BOOL readOnly = TRUE) {
    return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(readOnly)));
  }
};
