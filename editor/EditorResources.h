// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's bitmap resources, built into the library: 1 the background
// (851 x 311), 2 the knob face (40 x 40), 3 the knob handle (7 x 7).
#pragma once

enum EditorBitmapId : long { kBackgroundBitmap = 1, kKnobFaceBitmap = 2, kKnobHandleBitmap = 3 };

// Installs the library's resource table for the kit; safe to call again.
void installEditorResources();
