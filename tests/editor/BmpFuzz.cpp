// SPDX-License-Identifier: GPL-3.0-or-later
// Bitmap data of any shape decodes or is refused, never read past its end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "BmpCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint32_t> pixels;
  long w = 0, h = 0;
  if (decodeBmp(data, size, pixels, w, h) && size_t(w) * size_t(h) != pixels.size()) __builtin_trap();
  return 0;
}
