// SPDX-License-Identifier: GPL-3.0-or-later
// SimdPath: which arithmetic path the engine renders with. Every path gives
// the same bits; they differ only in how many voices and body filters one
// instruction serves.
//   kScalar   voices one after another, body filters four at a time in pairs
//   kSse2     body filters eight at a time in pairs (baseline x86-64)
//   kAvx2     body filters eight at a time in lanes of four doubles, in a
//             translation unit of its own compiled for AVX2 (no FMA)
//   kAvx512   body filters eight at a time in one register of eight doubles
//             (AVX-512F, no FMA, units of its own); the voice steps as AVX2
//   defaultSimdPath()   chosen once from the CPU; the environment variable
//                       TW_SIMD_PATH (scalar, sse2, avx2, avx512) forces a
//                       path, and a forced path the CPU lacks falls back to
//                       the best one below it; another value counts as unset
//   supportedSimdPath(p) p, or the best path at most p that the CPU runs
//   supportedSimdPathOn(p, avx2, avx512)  the same on a CPU that has what the
//                       flags say (AVX-512 counts only with AVX2)
//   simdPathNamed(name, otherwise)  the path called name ("scalar", "sse2",
//                       "avx2", "avx512"), else otherwise (unknown or null)
//   simdPathName(p)     "scalar", "sse2", "avx2" or "avx512"
//   cpuHasAvx2(), cpuHasAvx512()  the CPU has it and the system saves its
//                       registers
// defaultSimdPath reads the environment the first time it is called
// (constructing thread); later calls only return the stored choice.
#pragma once

#include <cstdint>

enum class SimdPath : int32_t { kScalar = 0, kSse2 = 1, kAvx2 = 2, kAvx512 = 3 };

SimdPath defaultSimdPath();
SimdPath supportedSimdPath(SimdPath p);
SimdPath supportedSimdPathOn(SimdPath p, bool avx2, bool avx512);
SimdPath simdPathNamed(const char* name, SimdPath otherwise);
bool cpuHasAvx2();
bool cpuHasAvx512();
const char* simdPathName(SimdPath p);
