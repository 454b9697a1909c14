// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the Scala scale and keyboard mapping texts: the input's first byte
// says where the scale ends and the mapping begins. A refusal keeps the
// previous tuning; a tuning that loads has every key in range.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "MusicianBlock.h"
#include "ScalaTuning.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view all(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t split = size_t(data[0]) * all.size() / 255;
  TuningTable table;
  table.setEqual();
  const TuningTable before = table;
  std::string name = "before", error;
  if (buildScalaTuning(all.substr(0, split), all.substr(split), "f", table, name, error)) {
    for (float f : table.frequency)
      if (!(f >= kLowestKeyHz && f <= kHighestKeyHz)) std::abort();
    if (name.empty() || name.size() > 63) std::abort();
  } else if (!(table == before) || name != "before" || error.empty() ||
             error.find('\n') != std::string::npos) {
    std::abort();
  }
  // The same bytes as a settings block.
  MusicianRecord record;
  readMusicianBlock(data, size, record);
  return 0;
}
