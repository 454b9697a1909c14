// SPDX-License-Identifier: GPL-3.0-or-later
// The window class of the kit's Win32 frames: registered by the first
// frame that opens in a module, unregistered when the module unloads.
#pragma once

extern const wchar_t kKitWindowClass[];
