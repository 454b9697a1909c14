// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes MIDI Tuning Standard messages: the input is one message exactly
// (the sanitizer sees any read past it). Only an applied message changes
// the table, and every key stays in range.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "MtsTuning.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> message(data, data + size);  // exactly size bytes
  TuningTable table;
  table.setEqual();
  const TuningTable before = table;
  char name[17];
  std::memset(name, 'z', sizeof name);
  const MtsResult r = applyMtsMessage(message.data(), message.size(), table, name);
  if (r != MtsResult::kApplied && !(table == before)) std::abort();
  for (float f : table.frequency)
    if (!(f >= kLowestKeyHz && f <= kHighestKeyHz)) std::abort();
  return 0;
}
