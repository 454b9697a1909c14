// SPDX-License-Identifier: GPL-3.0-or-later
#include "PngWriter.h"

#include <algorithm>
#include <cstdio>

namespace {

// Turns 0x..RRGGBB pixels into a PNG image and writes it to a file. writePngFile calls encodePng,
// which packs the rows as RGB bytes, wraps them in a zlib stream and passes the parts to chunk,
// which frames each with its length and checksum. An empty result means unusable input, and no
// file is opened then.
uint32_t crc32(const unsigned char* data, size_t n, uint32_t crc = 0) {
  static uint32_t table[256];
  static const bool ready = [] {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    return true;
  }();
  (void)ready;
  // Inverting on entry and exit lets an earlier result be passed as crc to continue a checksum.
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
  return ~crc;
}

void put32(std::vector<unsigned char>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back((unsigned char)(v >> s));
}

void chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& body) {
  // The length counts the body alone, while the checksum below covers the type and the body.
  put32(out, uint32_t(body.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  put32(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace

std::vector<unsigned char> encodePng(const uint32_t* pixels, long width, long height, long stride) {
  std::vector<unsigned char> out;
  if (!pixels || width <= 0 || height <= 0 || stride < width || width > 0x7fffff) return out;
  // Filter byte 0 then R, G, B for every row.
  std::vector<unsigned char> raw;
  raw.reserve(size_t(height) * size_t(width * 3 + 1));
  for (long y = 0; y < height; ++y) {
    raw.push_back(0);
    const uint32_t* row = pixels + y * stride;
    for (long x = 0; x < width; ++x) {
      raw.push_back((unsigned char)(row[x] >> 16));
      raw.push_back((unsigned char)(row[x] >> 8));
      raw.push_back((unsigned char)row[x]);
    }
  }
  // zlib stream: header, stored blocks of at most 65535 bytes, Adler-32.
  std::vector<unsigned char> z{0x78, 0x01};
  size_t at = 0;
  do {
    // A stored block's length field has 16 bits: 70000 bytes become blocks of 65535 and 4465, and
    // only the last carries the final flag.
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    z.push_back(at + n == raw.size() ? 1 : 0);
    z.push_back((unsigned char)n);
    z.push_back((unsigned char)(n >> 8));
    // The length, low byte first, is followed by its complement, which readers check.
    z.push_back((unsigned char)~n);
    z.push_back((unsigned char)(~n >> 8));
    z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
    at += n;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  put32(z, (b << 16) | a);

  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  out.assign(signature, signature + 8);
  std::vector<unsigned char> header;
  put32(header, uint32_t(width));
  put32(header, uint32_t(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter, no interlace
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  return out;
}

bool writePngFile(const char* path, const uint32_t* pixels, long width, long height, long stride) {
  if (!path) return false;
  // Encoding comes before opening, so unusable input leaves an existing file as it was.
  const std::vector<unsigned char> bytes = encodePng(pixels, width, height, stride);
  if (bytes.empty()) return false;
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose runs first so the file is closed even after a short write; its result counts because
  // buffered data may fail only then.
  return std::fclose(f) == 0 && ok;
}
