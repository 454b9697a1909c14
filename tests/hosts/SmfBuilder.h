// SPDX-License-Identifier: GPL-3.0-or-later
// Builds Standard MIDI Files byte by byte for tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace twtest {

using Bytes = std::vector<uint8_t>;

inline void append(Bytes& b, std::initializer_list<int> values) {
  for (int v : values) b.push_back(uint8_t(v));
}

// Variable-length number: seven bits a byte, highest first, with the top bit set on all but the
// last. 384 is 3 x 128 + 0 and becomes 0x83 0x00; zero still gives one byte.
inline Bytes varLen(uint32_t n) {
  Bytes out{uint8_t(n & 0x7F)};
  while (n >>= 7) out.insert(out.begin(), uint8_t(0x80 | (n & 0x7F)));
  return out;
}

// A track body: call delta() then the event's raw bytes, then finish().
struct Track {
  Bytes body;
  // The bytes are copied as given, so leaving out the status byte writes running status. delta
  // counts from the previous event.
  Track& ev(uint32_t delta, std::initializer_list<int> bytes) {
    const Bytes d = varLen(delta);
    body.insert(body.end(), d.begin(), d.end());
    append(body, bytes);
    return *this;
  }
  // micros is the length of a quarter note and has three bytes to fit in: 1000000 is 60 bpm.
  Track& tempo(uint32_t delta, uint32_t micros) {
    return ev(delta, {0xFF, 0x51, 3, int(micros >> 16), int((micros >> 8) & 0xFF),
                      int(micros & 0xFF)});
  }
  Track& end(uint32_t delta = 0) { return ev(delta, {0xFF, 0x2F, 0}); }
  // Takes the length from the body as it stands, so call it after end().
  Bytes chunk() const {
    Bytes out{'M', 'T', 'r', 'k'};
    const uint32_t n = uint32_t(body.size());
    append(out, {int(n >> 24), int((n >> 16) & 0xFF), int((n >> 8) & 0xFF), int(n & 0xFF)});
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }
};

inline Bytes smf(int format, int division, std::initializer_list<Track> tracks) {
  Bytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
  append(out, {format >> 8, format & 0xFF, int(tracks.size()) >> 8, int(tracks.size()) & 0xFF,
               (division >> 8) & 0xFF, division & 0xFF});
  for (const Track& t : tracks) {
    const Bytes c = t.chunk();
    out.insert(out.end(), c.begin(), c.end());
  }
  return out;
}

}  // namespace twtest
