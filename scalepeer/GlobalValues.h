// SPDX-License-Identifier: GPL-3.0-or-later
// The machine's packed global value block, written by the host before each
// Tick. A field holds its parameter's NoValue when nothing new arrived.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct GlobalValues {
  std::uint16_t scale;       // "Scale" 0-999, NoValue 65535
  std::uint8_t root;         // "Root" 0-11, NoValue 255
  std::uint8_t lowOctave;    // "Low octave" 0-9, NoValue 255
  std::uint8_t highOctave;   // "High octave" 0-9, NoValue 255
  std::uint16_t value;       // "Peer Me!" 0-32768, NoValue 65535
  std::uint8_t targetTrack;  // "Targ Track" 0-254 (254 = all), NoValue 255
};
#pragma pack(pop)

static_assert(sizeof(GlobalValues) == 8, "the host's block is 8 bytes");

inline constexpr std::uint16_t kNoScale = 65535;
inline constexpr std::uint8_t kNoRoot = 255;
inline constexpr std::uint8_t kNoOctave = 255;
inline constexpr std::uint16_t kNoValue = 65535;
inline constexpr std::uint8_t kNoTrack = 255;
inline constexpr int kAllTracks = 254;
inline constexpr int kMaxValue = 32768;
