// SPDX-License-Identifier: GPL-3.0-or-later
// The font files built into the library (Liberation Sans, regular and bold).
#pragma once

#include <cstddef>

struct EmbeddedFont {
  const unsigned char* data;
  std::size_t size;
};

const EmbeddedFont& embeddedSansRegular();
const EmbeddedFont& embeddedSansBold();
