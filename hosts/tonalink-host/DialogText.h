// SPDX-License-Identifier: GPL-3.0-or-later
// Text views of an open dialog for the host's dialog drivers: the control
// listing the scripted driver prints, and control lookups by id or caption.
#pragma once

#include <string>
#include <vector>

#include "DialogDriver.h"

// One line per control in tab order, list and combo items indented below
// their control ("*" marks the selection, ">" the focused control).
std::vector<std::string> describeDialog(const twmfc::DialogSession& dialog);

// "OK", "Cancel", "failed" (-1) or the number.
std::string dialogResultName(int result);

// A control by its id ("1001") or, for buttons and labels, by its caption
// without the "&" marks ("De-assign"); -1 when there is none.
int findDialogControl(const twmfc::DialogSession& dialog, const std::string& which);

// A list or combo item by its exact text, by a unique prefix, or by "@N"
// (position from 0); -1 when there is none. Sets `why` on failure.
int findDialogItem(const twmfc::DialogSession& dialog, int control, const std::string& which,
                   std::string& why);

// Quoted text with line breaks and control characters escaped.
std::string quotedText(const char* text);
