// SPDX-License-Identifier: GPL-3.0-or-later
// Full sweeps of the engine's own maths (engine/Maths.h) against the
// references in tests/maths/MathsReference.h, on every thread of the
// machine (TW_SWEEP_THREADS sets how many):
//   expf: every float (the limiter passes every negative one), against the
//         correctly rounded e^x;
//   pow:  every parameter value in [0, 1] for the noise gain and the string
//         B ratio, against today's float(C library pow) (the note detune and
//         bend arguments are few: tests/maths checks every one).
// Exits non-zero on any difference. Not a Google Benchmark: it takes no
// options and prints one line per sweep with its time.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "Maths.h"
#include "MathsReference.h"

using namespace twmathref;

namespace {

struct Counts {
  std::atomic<uint64_t> checked{0}, wrong{0}, undecided{0}, firstWrong{~0ull};
};

// Splits [first, last] into chunks taken by the threads in turn.
template <typename F>
void sweep(const char* name, uint64_t first, uint64_t last, F&& one, Counts& c) {
  const auto start = std::chrono::steady_clock::now();
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  if (const char* env = std::getenv("TW_SWEEP_THREADS")) threads = std::max(1, std::atoi(env));
  constexpr uint64_t kChunk = 1u << 20;
  std::atomic<uint64_t> next{first};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      uint64_t checked = 0, wrong = 0, undecided = 0;
      for (;;) {
        const uint64_t lo = next.fetch_add(kChunk);
        if (lo > last) break;
        const uint64_t hi = std::min(last, lo + kChunk - 1);
        for (uint64_t b = lo; b <= hi; ++b) {
          const int r = one(uint32_t(b));
          ++checked;
          if (r == 1) {
            ++wrong;
            uint64_t seen = c.firstWrong.load();
            while (b < seen && !c.firstWrong.compare_exchange_weak(seen, b)) {
            }
          }
          if (r == 2) ++undecided;
        }
      }
      c.checked += checked;
      c.wrong += wrong;
      c.undecided += undecided;
    });
  }
  for (auto& t : pool) t.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-34s %12llu arguments, %llu wrong, %llu undecided, %.1f s on %u threads\n", name,
              (unsigned long long)c.checked, (unsigned long long)c.wrong,
              (unsigned long long)c.undecided, seconds, threads);
  if (c.wrong) std::printf("  first wrong argument: bits 0x%08llx\n", (unsigned long long)c.firstWrong);
}

// 0 same, 1 wrong, 2 reference undecided.
int expfCase(uint32_t bits) {
  const float x = floatOf(bits);
  bool decided = false;
  const float expected = referenceExpf(x, decided);
  if (!decided) return 2;
  return bitsOf(twmath::expf(x)) == bitsOf(expected) ? 0 : 1;
}

int powCase(double base, double y) {
  return float(twmath::pow(base, y)) == float(std::pow(base, y)) ? 0 : 1;
}

}  // namespace

int main() {
  Counts negative, positive, noise, ratio;
  sweep("expf, every negative float", 0x80000000u, 0xFF800000u, expfCase, negative);
  sweep("expf, every positive float", 0x00000000u, 0x7F800000u, expfCase, positive);
  // Neighbouring values of v often give the same exponent: each distinct
  // exponent once (v runs upwards, so the exponents are monotonic).
  sweep("pow, noise gain, v in [0, 1]", 0x00000000u, 0x3F800000u,
        [](uint32_t b) {
          const float v = floatOf(b);
          if (b > 0 && noiseGainExponent(floatOf(b - 1)) == noiseGainExponent(v)) return 0;
          return powCase(2.0, noiseGainExponent(v));
        },
        noise);
  sweep("pow, string B ratio, v in [0, 1]", 0x00000000u, 0x3F800000u,
        [](uint32_t b) {
          const float v = floatOf(b);
          if (b > 0 && detune2Exponent(floatOf(b - 1)) == detune2Exponent(v)) return 0;
          return powCase(double(kCentRatio), detune2Exponent(v));
        },
        ratio);
  const uint64_t bad = negative.wrong + negative.undecided + positive.wrong + positive.undecided +
                       noise.wrong + ratio.wrong;
  std::printf(bad ? "maths sweeps: FAILED\n" : "maths sweeps: every argument as required\n");
  return bad ? 1 : 0;
}
