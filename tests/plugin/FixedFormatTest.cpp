// SPDX-License-Identifier: GPL-3.0-or-later
// vst2::formatFixed against the C library's printf("%*.*f"), which it
// stands in for: the same text for sampled floats of the whole range, every
// precision the plug-in uses and both widths.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "FixedFormat.h"

TEST(FixedFormat, SpecialValuesAndCutText) {
  // Exact ties go to the even digit: 0.125 gives "0.12" but 0.375 gives "0.38", and 2.5 with no
  // decimals gives "2". A negative value that rounds to zero keeps its sign, and infinity is
  // padded to the width like a number.
  const struct {
    float value;
    int decimals, width;
    const char* text;
  } cases[] = {
      {0.0f, 4, 0, "0.0000"},      {-0.0f, 4, 0, "-0.0000"},  {-0.00004f, 4, 0, "-0.0000"},
      {0.125f, 2, 0, "0.12"},      {0.375f, 2, 0, "0.38"},    {-3.66f, 2, 7, "  -3.66"},
      {2.5f, 0, 0, "2"},           {1e30f, 1, 0, "1000000015047466219876688855040.0"},
      {std::numeric_limits<float>::infinity(), 2, 7, "    inf"},
      {-std::numeric_limits<float>::infinity(), 4, 0, "-inf"},
      {std::numeric_limits<float>::quiet_NaN(), 4, 0, "nan"},
  };
  for (const auto& c : cases) {
    char text[64];
    vst2::formatFixed(text, sizeof text, c.value, c.decimals, c.width);
    EXPECT_STREQ(text, c.text) << c.value;
  }
  char small[5];
  vst2::formatFixed(small, sizeof small, 123.456f, 2, 7);
  EXPECT_STREQ(small, " 123");  // " 123.46" cut as snprintf cuts it
}

#ifndef _WIN32
TEST(FixedFormat, SameTextAsGlibcPrintf) {
  int differ = 0;
#ifndef TW_SWEEP_THIN
#define TW_SWEEP_THIN 1
#endif
  // b steps through bit patterns, not values, so small and huge floats are sampled alike. It stops
  // before 0x7F800000, the pattern of infinity, and unthinned gives 32648 patterns. Ten
  // differences end the sweep.
  for (uint64_t b = 0; b < 0x7F800000u && differ < 10; b += 65521 * TW_SWEEP_THIN) {
    for (const float v : {std::bit_cast<float>(uint32_t(b)), -std::bit_cast<float>(uint32_t(b))}) {
      for (const auto& [decimals, width] : {std::pair{1, 0}, {2, 0}, {3, 0}, {4, 0}, {2, 7}}) {
        // The largest float has 39 digits before the point; with sign, point and four decimals
        // that is 45 characters, so nothing is cut here.
        char ours[96], theirs[96];
        vst2::formatFixed(ours, sizeof ours, v, decimals, width);
        std::snprintf(theirs, sizeof theirs, "%*.*f", width, decimals, double(v));
        if (std::string(ours) != theirs) {
          ++differ;
          ADD_FAILURE() << v << ": " << ours << " against " << theirs;
        }
      }
    }
  }
}
#endif
