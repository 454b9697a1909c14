// SPDX-License-Identifier: GPL-3.0-or-later
#include "EditorResources.h"

#include <cstddef>

#include "ResourceTable.h"

extern const unsigned char twEditorBitmap1[];
extern const std::size_t twEditorBitmap1_size;
extern const unsigned char twEditorBitmap2[];
extern const std::size_t twEditorBitmap2_size;
extern const unsigned char twEditorBitmap3[];
extern const std::size_t twEditorBitmap3_size;

void installEditorResources() {
  // Static, so the pointer handed over stays valid after this function returns.
  static const BitmapResource table[] = {
      {kBackgroundBitmap, twEditorBitmap1, twEditorBitmap1_size},
      {kKnobFaceBitmap, twEditorBitmap2, twEditorBitmap2_size},
      {kKnobHandleBitmap, twEditorBitmap3, twEditorBitmap3_size},
  };
  setBitmapResources(table, sizeof table / sizeof table[0]);
}
