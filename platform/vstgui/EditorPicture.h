// SPDX-License-Identifier: GPL-3.0-or-later
// The vendor-specific request that asks the editor for a picture of itself:
//   dispatcher(effVendorSpecific, kEditorPictureRequest, 0, path, 0)
// with path a NUL-terminated file name. The editor draws its frame offscreen
// (opening a windowless frame for the call when it is closed) and writes a
// PNG; the answer is 1 when the file was written, 0 otherwise.
#pragma once

#include <cstdint>

constexpr int32_t kEditorPictureRequest =
    (int32_t('T') << 24) | (int32_t('W') << 16) | (int32_t('E') << 8) | int32_t('P');
