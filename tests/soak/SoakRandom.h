// SPDX-License-Identifier: GPL-3.0-or-later
// The soak's random numbers: splitmix64, the same sequence on every
// platform and compiler, so a seed replays a run bit for bit.
#pragma once

#include <cmath>
#include <cstdint>

class SoakRandom {
 public:
  explicit SoakRandom(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n-1 (n > 0).
  int below(int n) { return int(next() % std::uint64_t(n)); }
  // lo .. hi inclusive.
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }
  bool chance(int percentTimesTen) { return below(1000) < percentTimesTen; }
  // [0, 1) from 24 bits, exactly representable.
  float unit() { return float(next() >> 40) / 16777216.0f; }
  // 1 .. max, spread evenly over the octaves.
  int logSpread(int max) {
    const int bits = below(13);  // 2^0 .. 2^12
    const int lo = 1 << bits;
    int v = lo + below(lo);
    return v > max ? max : v;
  }

 private:
  std::uint64_t state_;
};

// An episode's seed from the run's seed and the episode number.
inline std::uint64_t episodeSeed(std::uint64_t run, std::uint64_t episode) {
  SoakRandom r(run ^ (episode * 0xD1B54A32D192ED03ull));
  r.next();
  return r.next();
}
