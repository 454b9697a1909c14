// SPDX-License-Identifier: GPL-3.0-or-later
// Ids of the layer test dialog.
#define IDD_TEST 100
#define IDD_MISSING 999
#define IDC_NAME 200
#define IDC_NOTES 201
#define IDC_PLAIN 202
#define IDC_NOTIFY 203
#define IDC_COMBO 204
#define IDC_COUNT 205
#define IDC_EXTRA 206
