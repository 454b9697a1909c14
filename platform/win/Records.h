// SPDX-License-Identifier: GPL-3.0-or-later
// What every back end of the Windows services shares: the message-box and
// debug sinks and the records of what the user was shown.
#pragma once

#include "Windows.h"

namespace twwin {

// Records the box and gives the sink installed now (null: none).
TwMessageBoxSink recordBox(const TwMessageBoxRecord& box, void** context);
// Records the line and gives the debug sink installed now (null: none).
TwDebugSink recordDebug(const std::string& line, void** context);

// The back end's part of installing a sink (Posix.cpp, Win32.cpp).
void boxSinkChanged(bool installed);
void debugSinkChanged(bool installed);

}  // namespace twwin
