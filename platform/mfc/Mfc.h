// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog layer in one include: application object, module state,
// strings, windows, message maps, data exchange, dialogs and controls.
#pragma once

#include "AfxModuleState.h"
#include "CComboBox.h"
#include "CDataExchange.h"
#include "CDialog.h"
#include "CEdit.h"
#include "CListBox.h"
#include "CString.h"
#include "CWinApp.h"
#include "CWnd.h"
#include "DialogTemplate.h"
#include "MessageMap.h"
