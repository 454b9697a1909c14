// SPDX-License-Identifier: GPL-3.0-or-later
// An opaque colour of the view kit: red, green, blue and a fourth byte that
// the kit keeps but does not use for blending.
#pragma once

#include <cstdint>

struct CColor {
  unsigned char red = 0;
  unsigned char green = 0;
  unsigned char blue = 0;
  unsigned char unused = 0;

  bool operator==(const CColor& c) const {
    return red == c.red && green == c.green && blue == c.blue;
  }
  // 0xAARRGGBB with full alpha, the layout of the kit's surfaces.
  uint32_t argb() const {
    return 0xff000000u | (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
  }
  static CColor fromArgb(uint32_t p) {
    return CColor{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 0};
  }
};

constexpr CColor kBlackCColor{0, 0, 0, 0};
constexpr CColor kWhiteCColor{255, 255, 255, 0};
constexpr CColor kGreyCColor{127, 127, 127, 0};
