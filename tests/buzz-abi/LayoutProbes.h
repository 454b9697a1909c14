// SPDX-License-Identifier: GPL-3.0-or-later
// Records of one field each: their size is the field's, so the layout dumps
// give the sizes of bool, of the enums and of the event-handler pointer.
#pragma once

#include "MachineInterface.h"

struct TwProbeBool { bool value; };
struct TwProbeParameterType { CMPType value; };
struct TwProbeEventType { BEventType value; };
struct TwProbeEventHandler { EVENT_HANDLER_PTR value; };
