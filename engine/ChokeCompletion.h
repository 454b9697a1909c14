// SPDX-License-Identifier: GPL-3.0-or-later
// ChokeCompletion: the part of a string's choke that did not run, made good
// at its end. A choke multiplies the loop gain by 0.98 a sample for
// kChokeLength samples; a note start that comes sooner completes it here.
//   completeChoke(l, length, missing)  what the first `missing` samples of a
//                                      choke of `length` (<= kChokeLength)
//                                      samples would have done to line l
// Nothing allocates. Audio thread.
#pragma once

#include <cstdint>

class StringLine;

namespace choke {

constexpr int32_t kChokeLength = 570;

void completeChoke(StringLine& l, int32_t length, int32_t missing);

}  // namespace choke
