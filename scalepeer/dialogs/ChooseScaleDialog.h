// SPDX-License-Identifier: GPL-3.0-or-later
// The choose scale dialog (resource 3000): lists the loaded scales, narrowed
// by a search text as it is typed, shows the selected entry in full, and on
// OK asks the host to set the machine's "Scale" parameter. Runs modally on
// the host's user-interface thread.
#pragma once

#include "CDialog.h"
#include "CEdit.h"
#include "CListBox.h"
#include "resource.h"

class ScalePeerMachine;

class ChooseScaleDialog : public CDialog {
 public:
  explicit ChooseScaleDialog(ScalePeerMachine* machine, CWnd* parent = nullptr);

  CEdit description;   // 3003
  CEdit search;        // 3002
  CListBox scaleList;  // 3001
  ScalePeerMachine* machine;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  // Refills the list from the search text, keeping the selected scale
  // selected when it is still listed.
  void refill();
  void onSelectionChanged();

  DECLARE_MESSAGE_MAP()
};

// True when `text` occurs in `name`, ASCII letters compared without case.
// An empty text is found in every name that is not empty; an empty name
// contains nothing.
bool scaleNameContains(const char* name, const char* text);
// The decimal number at the start of a list entry ("17: Dorian" gives 17);
// 0 when the entry does not start with a digit.
int scaleEntryNumber(const char* entry);
