// SPDX-License-Identifier: GPL-3.0-or-later
#include "ApplyOrder.h"

// The 38 entries listed are the numbers 0 to 37, each once.
const int kApplyOrder[kNumParams] = {
    3,  4,  5,  15, 8,  13, 14, 12, 34, 9,  0,  25, 26, 22, 21, 20, 1,  2,  19,
    27, 28, 29, 30, 35, 6,  7,  16, 17, 23, 24, 10, 18, 11, 31, 32, 33, 36, 37,
};
