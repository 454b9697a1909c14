// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's five colours.
#pragma once

#include "CColor.h"

constexpr CColor kGrey128{128, 128, 128, 0};   // group panel, container background
constexpr CColor kGrey192{192, 192, 192, 0};   // group border ring, title tab frame
constexpr CColor kSkyBlue{75, 183, 228, 0};    // group face, unselected segment text
constexpr CColor kDeepBlue{22, 112, 150, 0};   // label and control backgrounds, titles
constexpr CColor kGold{228, 189, 31, 0};       // caption and value text, selection, bar
