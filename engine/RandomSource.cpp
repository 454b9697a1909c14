// SPDX-License-Identifier: GPL-3.0-or-later
#include "RandomSource.h"

// Everything is inline in the header; this unit keeps the header compiled
// on its own as part of the engine library.
