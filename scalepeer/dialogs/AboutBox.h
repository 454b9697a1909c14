// SPDX-License-Identifier: GPL-3.0-or-later
// The about box of the Tonalink library.
#pragma once

// Five lines: name with an unnumbered version, year and author, web
// address, an empty line, and the credit for the idea.
extern const char kAboutText[];
extern const char kAboutCaption[];

// Shows the about box (no owner window, OK button, no icon).
void showAboutBox();
