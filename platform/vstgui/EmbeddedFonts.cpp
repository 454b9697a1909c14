// SPDX-License-Identifier: GPL-3.0-or-later
#include "EmbeddedFonts.h"

// Pairs each font's linked-in byte array with its size in one static EmbeddedFont per face, so
// callers may keep the returned reference or its address.
extern const unsigned char twFontSansRegular[];
extern const std::size_t twFontSansRegular_size;
extern const unsigned char twFontSansBold[];
extern const std::size_t twFontSansBold_size;

const EmbeddedFont& embeddedSansRegular() {
  static const EmbeddedFont font{twFontSansRegular, twFontSansRegular_size};
  return font;
}

const EmbeddedFont& embeddedSansBold() {
  static const EmbeddedFont font{twFontSansBold, twFontSansBold_size};
  return font;
}
