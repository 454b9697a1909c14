// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimdPath.h"

#include <cstdlib>
#include <cstring>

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
}  // namespace

// Detected once (the first call is the engine's construction).
bool cpuHasAvx2() {
  static const bool has = detectAvx2();
  return has;
}

SimdPath supportedSimdPath(SimdPath p) {
  if (p == SimdPath::kAvx2 && !cpuHasAvx2()) return SimdPath::kSse2;
  if (p != SimdPath::kScalar && p != SimdPath::kSse2 && p != SimdPath::kAvx2) return SimdPath::kScalar;
  return p;
}

SimdPath simdPathNamed(const char* name, SimdPath otherwise) {
  if (!name) return otherwise;
  if (std::strcmp(name, "scalar") == 0) return SimdPath::kScalar;
  if (std::strcmp(name, "sse2") == 0) return SimdPath::kSse2;
  if (std::strcmp(name, "avx2") == 0) return SimdPath::kAvx2;
  return otherwise;
}

SimdPath defaultSimdPath() {
  static const SimdPath chosen =
      supportedSimdPath(simdPathNamed(std::getenv("TW_SIMD_PATH"), SimdPath::kAvx2));
  return chosen;
}

const char* simdPathName(SimdPath p) {
  switch (p) {
    case SimdPath::kScalar: return "scalar";
    case SimdPath::kSse2: return "sse2";
    case SimdPath::kAvx2: return "avx2";
  }
  return "scalar";
}
