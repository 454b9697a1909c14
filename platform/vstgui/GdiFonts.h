// SPDX-License-Identifier: GPL-3.0-or-later
// The kit's fonts under GDI: the built-in Liberation Sans faces, installed
// from memory for this process only (never into the system), removed when
// the module unloads. Any thread (the install is under a lock).
#pragma once

#include "EmbeddedFonts.h"

// Installs both faces once; true when they are in place. A failed install
// is tried again at the next call.
bool installKitFonts();

// Tests only: the font data the next install takes (null for the built-in
// faces); removes the faces installed so far.
void setKitFontDataForTest(const EmbeddedFont* regular, const EmbeddedFont* bold);
