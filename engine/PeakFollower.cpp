// SPDX-License-Identifier: GPL-3.0-or-later
#include "PeakFollower.h"

// Everything is inline in the header.
