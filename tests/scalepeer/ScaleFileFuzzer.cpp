// SPDX-License-Identifier: GPL-3.0-or-later
// Feeds arbitrary bytes to the scale file reader, whole and in two pieces.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ScaleFile.h"

namespace {
ScaleEntry slots[kNumScaleSlots];
ScaleEntry split[kNumScaleSlots];
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  // The tables outlive a call, so entries left by the previous input are cleared before the
  // readers run.
  for (ScaleEntry& e : slots) clearScaleEntry(e);
  for (ScaleEntry& e : split) clearScaleEntry(e);
  ScaleFileReader whole(slots, kNumScaleSlots);
  whole.feed(text, size);
  whole.finish();
  // The first byte picks a cut from 0 to size, so either piece may be empty: byte 25 with size 10
  // gives 25 % 11 = 3.
  size_t cut = size > 0 ? data[0] % (size + 1) : 0;
  ScaleFileReader parts(split, kNumScaleSlots);
  parts.feed(text, cut);
  parts.feed(text + cut, size - cut);
  parts.finish();
  if (whole.validLines() != parts.validLines()) __builtin_trap();
  for (int i = 0; i < kNumScaleSlots; ++i) {
    if (std::memchr(slots[i].name, 0, kScaleNameSize) == nullptr) __builtin_trap();
    // Raw bytes are compared, so even what follows a name's terminator must not depend on the cut.
    if (std::memcmp(&slots[i], &split[i], sizeof(ScaleEntry)) != 0) __builtin_trap();
    int n = degreeCount(slots[i]);
    // The result is dropped; the call only has to return for every k below the degree count.
    for (int k = 0; k < n; ++k) (void)degreeOffset(slots[i], k);
    (void)pitchClassMask(slots[i], i % 12);
  }
  return 0;
}
