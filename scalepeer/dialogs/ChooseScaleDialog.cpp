// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChooseScaleDialog.h"

#include "CDataExchange.h"
#include "ScalePeerMachine.h"

#include <cstdio>

namespace {

// Longest search text read from the search box.
constexpr int kSearchChars = 254;

// Takes an unsigned char so that bytes above 127 stay positive and pass through unchanged.
int lowerAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

}  // namespace

bool scaleNameContains(const char* name, const char* text) {
  if (!name || !text) return false;
  // Tries each start position in turn: for "Dorian" and "RIA", start 2 matches three characters,
  // reaches the end of text and returns true.
  for (size_t start = 0; name[start]; ++start) {
    size_t k = 0;
    while (text[k] && name[start + k] &&
           lowerAscii(static_cast<unsigned char>(name[start + k])) ==
               lowerAscii(static_cast<unsigned char>(text[k])))
      ++k;
    if (!text[k]) return true;
  }
  return false;
}

int scaleEntryNumber(const char* entry) {
  int n = 0;
  for (const char* p = entry; p && *p >= '0' && *p <= '9'; ++p) {
    n = n * 10 + (*p - '0');
    // Stops before n can overflow: n is at most 99999 before another digit, so at most 999999
    // after it.
    if (n > 99999) break;  // list entries carry slot numbers 0-999
  }
  return n;
}

BEGIN_MESSAGE_MAP(ChooseScaleDialog, CDialog)
ON_EN_CHANGE(IDC_SCALE_SEARCH, refill)
ON_LBN_SELCHANGE(IDC_SCALE_LIST, onSelectionChanged)
END_MESSAGE_MAP()

ChooseScaleDialog::ChooseScaleDialog(ScalePeerMachine* machine, CWnd* parent)
    : CDialog(IDD_CHOOSE_SCALE, parent), machine(machine) {}

void ChooseScaleDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SCALE_DESCRIPTION, description);
  DDX_Control(pDX, IDC_SCALE_SEARCH, search);
  DDX_Control(pDX, IDC_SCALE_LIST, scaleList);
}

void ChooseScaleDialog::refill() {
  int remembered = 0;
  // The selection is read before ResetContent discards it, and kept as a slot number because
  // filtering shifts list positions.
  int sel = scaleList.GetCurSel();
  if (sel != LB_ERR) {
    CString text;
    scaleList.GetText(sel, text);
    remembered = scaleEntryNumber(text);
  }
  scaleList.ResetContent();
  char searchText[kSearchChars + 1] = {};
  search.GetWindowText(searchText, sizeof searchText);
  if (!machine) return;
  for (int slot = 0; slot < kNumScaleSlots; ++slot) {
    const ScaleEntry& e = machine->scales[slot];
    // A first step of 0 marks an empty slot, which is never listed.
    if (e.steps[0] == 0 || !scaleNameContains(e.name, searchText)) continue;
    CString entry;
    entry.Format("%i: %s", slot, e.name);
    int index = scaleList.AddString(entry);
    if (slot == remembered) scaleList.SetCurSel(index);
  }
}

BOOL ChooseScaleDialog::OnInitDialog() {
  // Attaches the controls through DoDataExchange; refill needs them.
  CDialog::OnInitDialog();
  refill();
  // Select the current scale's own entry. (Its list position equals its
  // number only while no empty slot comes before it.) When the current slot
  // is not listed, nothing is selected, so OK changes nothing.
  int current = machine ? int(machine->currentScale) : -1;
  char prefix[16];
  // The colon and space end the number, so "1: " selects slot 1 and cannot match "17: Dorian".
  std::snprintf(prefix, sizeof prefix, "%i: ", current);
  // Clearing matters because refill, starting with nothing selected, may already have selected
  // slot 0.
  if (current < 0 || scaleList.SelectString(-1, prefix) == LB_ERR) scaleList.SetCurSel(-1);
  return TRUE;
}

void ChooseScaleDialog::onSelectionChanged() {
  int sel = scaleList.GetCurSel();
  if (sel == LB_ERR) return;
  CString text;
  scaleList.GetText(sel, text);
  description.SetWindowText(text);
}

void ChooseScaleDialog::OnOK() {
  int sel = scaleList.GetCurSel();
  CMICallbacks* cb = machine ? machine->callbacks() : nullptr;
  if (sel != LB_ERR && cb) {
    CString text;
    scaleList.GetText(sel, text);
    // The slot number comes from the entry's text, not its position, which differs once slots are
    // skipped: "17: Dorian" sends 17 wherever it stands.
    cb->ControlChange(machine->ownMachine, 1, 0, 0, scaleEntryNumber(text));
  }
  CDialog::OnOK();
}
