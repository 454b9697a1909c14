// SPDX-License-Identifier: GPL-3.0-or-later
// Included before every resource script windres compiles: the Win32
// resource names, and IDC_STATIC for controls that need no number.
#include <winresrc.h>
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
