// SPDX-License-Identifier: GPL-3.0-or-later
#include "BmpCodec.h"

namespace {

// Converts between BMP file bytes and 0xFFRRGGBB pixels. Multi-byte fields are read and written
// byte by byte, lowest first, so neither the machine's byte order nor alignment matters. decodeBmp
// checks the headers and sizes before it allocates or reads pixels, and encodeBmp24 writes a
// 54-byte header followed by padded rows.
uint32_t le32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }

void put32(std::vector<unsigned char>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back((unsigned char)(v >> (8 * i)));
}
void put16(std::vector<unsigned char>& out, uint16_t v) {
  out.push_back((unsigned char)v);
  out.push_back((unsigned char)(v >> 8));
}

// With 4 bytes per pixel the largest image takes 16384 * 4 * 16384 = 2^30 bytes, so the size
// products in decodeBmp fit even a 32-bit size_t.
constexpr long kMaxSide = 16384;

}  // namespace

bool decodeBmp(const unsigned char* data, std::size_t size, std::vector<uint32_t>& pixels,
               long& width, long& height) {
  pixels.clear();
  width = height = 0;
  // 54 is the 14-byte file header plus the 40-byte info header, which covers the fixed offsets
  // read below.
  if (!data || size < 54 || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t pixelOffset = le32(data + 10);
  const uint32_t headerSize = le32(data + 14);
  if (headerSize < 40 || headerSize > size - 14) return false;
  const int32_t w = int32_t(le32(data + 18));
  const int32_t h = int32_t(le32(data + 22));
  const uint16_t planes = le16(data + 26);
  const uint16_t bits = le16(data + 28);
  const uint32_t compression = le32(data + 30);
  if (planes != 1 || (bits != 24 && bits != 32)) return false;
  // 0: plain; 3: bit fields, accepted for 32-bit data in the usual BGRX order.
  if (compression != 0 && !(compression == 3 && bits == 32)) return false;
  // INT32_MIN is refused because negating it would overflow where long has 32 bits.
  if (w <= 0 || h == 0 || h == INT32_MIN) return false;
  const bool topDown = h < 0;
  const long rows = topDown ? -long(h) : long(h);
  if (w > kMaxSide || rows > kMaxSide) return false;
  const std::size_t bytesPerPixel = bits / 8;
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and are stored in
  // 16.
  const std::size_t stride = (std::size_t(w) * bytesPerPixel + 3) & ~std::size_t(3);
  // The offset is tested first, since size - pixelOffset would wrap around if it were larger.
  if (pixelOffset > size || stride * std::size_t(rows) > size - pixelOffset) return false;
  pixels.resize(std::size_t(w) * std::size_t(rows));
  for (long y = 0; y < rows; ++y) {
    // For a bottom-up image of 3 rows, output row 0 comes from stored row 2.
    const long srcRow = topDown ? y : rows - 1 - y;
    const unsigned char* p = data + pixelOffset + stride * std::size_t(srcRow);
    uint32_t* out = pixels.data() + std::size_t(y) * std::size_t(w);
    for (long x = 0; x < w; ++x, p += bytesPerPixel)
      out[x] = 0xff000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
  }
  width = w;
  height = rows;
  return true;
}

std::vector<unsigned char> encodeBmp24(const uint32_t* pixels, long width, long height) {
  std::vector<unsigned char> out;
  if (!pixels || width <= 0 || height <= 0) return out;
  const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
  const uint32_t imageSize = stride * uint32_t(height);
  out.reserve(54 + imageSize);
  out.push_back('B');
  out.push_back('M');
  put32(out, 54 + imageSize);
  put32(out, 0);
  put32(out, 54);
  put32(out, 40);
  put32(out, uint32_t(width));
  // A positive height marks the rows as bottom-up, which the loop below must match by starting at
  // the last row.
  put32(out, uint32_t(height));
  put16(out, 1);
  put16(out, 24);
  put32(out, 0);
  put32(out, imageSize);
  put32(out, 2835);  // 72 dots per inch
  put32(out, 2835);
  put32(out, 0);
  put32(out, 0);
  for (long y = height - 1; y >= 0; --y) {
    const uint32_t* row = pixels + y * width;
    for (long x = 0; x < width; ++x) {
      out.push_back((unsigned char)row[x]);
      out.push_back((unsigned char)(row[x] >> 8));
      out.push_back((unsigned char)(row[x] >> 16));
    }
    // A width of 2 gives 6 colour bytes and a stride of 8, so two zero bytes follow.
    for (uint32_t pad = uint32_t(width) * 3; pad < stride; ++pad) out.push_back(0);
  }
  return out;
}
