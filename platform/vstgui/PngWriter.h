// SPDX-License-Identifier: GPL-3.0-or-later
// A PNG writer of our own for back ends without one: 8-bit RGB, the image
// data in stored (uncompressed) deflate blocks. Any PNG reader opens it.
#pragma once

#include <cstdint>
#include <vector>

// Encodes pixel rows (0x..RRGGBB, stride in 32-bit words) as a PNG file's
// bytes; empty for a size of 0 or less.
std::vector<unsigned char> encodePng(const uint32_t* pixels, long width, long height,
                                     long stride);
// Writes the file; false when it cannot be written.
bool writePngFile(const char* path, const uint32_t* pixels, long width, long height,
                  long stride);
