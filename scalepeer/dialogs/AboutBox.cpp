// SPDX-License-Identifier: GPL-3.0-or-later
#include "AboutBox.h"

#include "Windows.h"

// Keeps the about text and caption as constants and passes both to one message box call, which
// blocks until dismissed.
const char kAboutText[] =
    "Quorix Tonalink v?.?\n"
    "2026 by the Tanglewire team\n"
    "www.quorix.example\n"
    "\n"
    "Idea: a tracker musician who wanted every value to land on a scale";
const char kAboutCaption[] = "Quorix Tonalink";

void showAboutBox() { MessageBoxA(nullptr, kAboutText, kAboutCaption, MB_OK); }
