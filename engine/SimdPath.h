// SPDX-License-Identifier: GPL-3.0-or-later
// SimdPath: which arithmetic path the engine renders with. Every path gives
// the same bits; they differ only in how many voices and body filters one
// instruction serves.
//   kScalar   voices one after another, body filters four at a time in pairs
//   kSse2     body filters eight at a time in pairs (baseline x86-64)
//   kAvx2     body filters eight at a time in lanes of four doubles, in a
//             translation unit of its own compiled for AVX2 (no FMA)
//   defaultSimdPath()   chosen once from the CPU; the environment variable
//                       TW_SIMD_PATH (scalar, sse2, avx2) forces a path, and a
//                       forced AVX2 path on a CPU without it falls back to SSE2;
//                       another value counts as unset
//   supportedSimdPath(p) p, or the best path at most p that the CPU runs
//   simdPathNamed(name, otherwise)  the path called name ("scalar", "sse2",
//                       "avx2"), else otherwise (an unknown or null name)
//   simdPathName(p)     "scalar", "sse2" or "avx2"
// defaultSimdPath reads the environment the first time it is called
// (constructing thread); later calls only return the stored choice.
#pragma once

#include <cstdint>

enum class SimdPath : int32_t { kScalar = 0, kSse2 = 1, kAvx2 = 2 };

SimdPath defaultSimdPath();
SimdPath supportedSimdPath(SimdPath p);
SimdPath simdPathNamed(const char* name, SimdPath otherwise);
bool cpuHasAvx2();
const char* simdPathName(SimdPath p);
