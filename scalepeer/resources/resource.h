// SPDX-License-Identifier: GPL-3.0-or-later
// Resource ids of the Tonalink library: the two dialogs and their controls.
// Shared by the resource script and the dialog classes.
#define IDD_ASSIGN 101
#define IDD_CHOOSE_SCALE 3000

// Parameter assignment dialog.
#define IDC_MACHINE_LIST 1000
#define IDC_PARAMETER_LIST 1001
#define IDC_DEASSIGN 1003
#define IDC_MACHINE_INFO 1010

// Choose scale dialog.
#define IDC_SCALE_LIST 3001
#define IDC_SCALE_SEARCH 3002
#define IDC_SCALE_DESCRIPTION 3003
