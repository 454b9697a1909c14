// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing the caption and the value display share: the view's
// background, then its text one pixel right of centre, in the view's font.
#pragma once

#include "CParamDisplay.h"

void drawLabelText(CDrawContext* context, const CRect& size, CFont font, const CColor& back,
                   const CColor& fore, const char* text);
