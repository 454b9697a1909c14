// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimdPath.h"

#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {
bool detectAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  // The compiler's CPU model also checks that the system saves the AVX
  // registers (XGETBV), so a reported AVX2 is usable.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

// AVX-512F in the CPU (CPUID leaf 7), and a system that saves the opmask
// registers and all 32 ZMM registers in full (XCR0 bits 1, 2, 5, 6, 7),
// read with XGETBV once CPUID says the system enabled it (OSXSAVE).
// A build without the path (TW_AVX512 off) never offers it.
bool detectAvx512() {
#if defined(TW_AVX512) && (defined(__x86_64__) || defined(__i386__))
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE)) return false;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d) || !(b & bit_AVX512F)) return false;
  unsigned lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  constexpr unsigned kState = 0xE6u;  // SSE, AVX, opmask, ZMM0-15 upper, ZMM16-31
  return (lo & kState) == kState;
#else
  return false;
#endif
}
}  // namespace

// Detected once (the first call is the engine's construction).
bool cpuHasAvx2() {
  static const bool has = detectAvx2();
  return has;
}

bool cpuHasAvx512() {
  static const bool has = cpuHasAvx2() && detectAvx512();
  return has;
}

SimdPath supportedSimdPathOn(SimdPath p, bool avx2, bool avx512) {
  if (p == SimdPath::kAvx512 && !(avx512 && avx2)) p = SimdPath::kAvx2;
  if (p == SimdPath::kAvx2 && !avx2) return SimdPath::kSse2;
  if (p != SimdPath::kScalar && p != SimdPath::kSse2 && p != SimdPath::kAvx2 &&
      p != SimdPath::kAvx512)
    return SimdPath::kScalar;
  return p;
}

SimdPath supportedSimdPath(SimdPath p) { return supportedSimdPathOn(p, cpuHasAvx2(), cpuHasAvx512()); }

SimdPath simdPathNamed(const char* name, SimdPath otherwise) {
  if (!name) return otherwise;
  if (std::strcmp(name, "scalar") == 0) return SimdPath::kScalar;
  if (std::strcmp(name, "sse2") == 0) return SimdPath::kSse2;
  if (std::strcmp(name, "avx2") == 0) return SimdPath::kAvx2;
  if (std::strcmp(name, "avx512") == 0) return SimdPath::kAvx512;
  return otherwise;
}

SimdPath defaultSimdPath() {
  static const SimdPath chosen =
      supportedSimdPath(simdPathNamed(std::getenv("TW_SIMD_PATH"), SimdPath::kAvx512));
  return chosen;
}

const char* simdPathName(SimdPath p) {
  switch (p) {
    case SimdPath::kScalar: return "scalar";
    case SimdPath::kSse2: return "sse2";
    case SimdPath::kAvx2: return "avx2";
    case SimdPath::kAvx512: return "avx512";
  }
  return "scalar";
}
