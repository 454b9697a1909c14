// SPDX-License-Identifier: GPL-3.0-or-later
#include "CComboBox.h"
#include "CListBox.h"

// Reads an item's text into a CString by asking for its length, sizing the buffer to match and
// then copying; a bad index empties the string.
void CListBox::GetText(int index, CString& text) const {
  int n = GetTextLen(index);
  if (n < 0) {
    text.Empty();
    return;
  }
  GetText(index, text.GetBuffer(n));
  text.ReleaseBuffer(n);
}

void CComboBox::GetLBText(int index, CString& text) const {
  int n = GetLBTextLen(index);
  if (n < 0) {
    text.Empty();
    return;
  }
  GetLBText(index, text.GetBuffer(n));
  text.ReleaseBuffer(n);
}
