// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing uncompressed Windows bitmaps (BMP), the format of the
// kit's bitmap resources. Pixels are 0xFFRRGGBB, rows top to bottom.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Decodes a 24- or 32-bit uncompressed bitmap (bottom-up or top-down).
// Returns false, with the outputs cleared, for anything else or for data
// that is cut short.
bool decodeBmp(const unsigned char* data, std::size_t size, std::vector<uint32_t>& pixels,
               long& width, long& height);

// Encodes pixels as a bottom-up 24-bit bitmap.
std::vector<unsigned char> encodeBmp24(const uint32_t* pixels, long width, long height);
