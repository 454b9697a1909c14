// SPDX-License-Identifier: GPL-3.0-or-later
// The view kit in one include.
#pragma once

#include "CBitmap.h"
#include "CColor.h"
#include "CControl.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "CGeometry.h"
#include "CInput.h"
#include "CKnob.h"
#include "CParamDisplay.h"
#include "CView.h"
#include "CViewContainer.h"
#include "ResourceTable.h"
