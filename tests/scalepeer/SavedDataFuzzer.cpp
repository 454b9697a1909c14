// SPDX-License-Identifier: GPL-3.0-or-later
// Loads a machine from arbitrary saved data in a song with targets, then
// works, ticks, describes and saves it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSong.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> saved(data, data + size);
  FuzzSong song;
  ScalePeerMachine* m = song.host.addScaler("Scaler", &saved);
  float buf[2 * MAX_BUFFER_LENGTH] = {};
  m->Work(buf, MAX_BUFFER_LENGTH, WM_WRITE);
  int value = size > 1 ? (data[size - 1] << 7) % 32769 : 0;
  int track = size > 2 ? data[size - 2] : 0;
  FakeHost::tick(*m, GlobalValues{0, 0, 4, 5, static_cast<std::uint16_t>(value),
                                  static_cast<std::uint8_t>(track == 255 ? 254 : track)});
  FakeHost::tick(*m, FakeHost::value(value), 100);
  for (int p = 0; p < 6; ++p) m->DescribeValue(p, value);
  m->DescribeValue(47056, 0);
  m->DescribeValue(47057, 0);
  saveOf(*m);
  return 0;
}
