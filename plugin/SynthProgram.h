// SPDX-License-Identifier: GPL-3.0-or-later
// One program record: 38 parameter values and a name. The bank is 32 of
// them, and the same 176-byte layout is the program chunk.
#pragma once

#include <atomic>
#include <cstddef>
#include <bit>
#include <cstdint>
#include <type_traits>

#include "SynthEngine.h"

constexpr int kNumPrograms = 32;
constexpr int kProgramNameSize = 24;  // 23 characters and the terminator

struct SynthProgram {
  SynthProgram();  // the Init program
  // Writes the name, cut to 23 characters, zero-filling the rest.
  void setName(const char* text);
  // Gives a name with no terminator one at its last byte.
  void terminateName() {
    if (!hasTerminator()) name[kProgramNameSize - 1] = 0;
  }
  bool hasTerminator() const;

  // The values are written by setParameter on any thread (the audio thread
  // included, for controllers) while the host's other threads read the bank:
  // each is a single value loaded and stored as a relaxed atomic.
  float param(int index) const {
    return std::atomic_ref<float>(const_cast<float&>(fParams[index])).load(std::memory_order_relaxed);
  }
  void setParam(int index, float value) {
    std::atomic_ref<float>(fParams[index]).store(value, std::memory_order_relaxed);
  }
  // Copies values (one by one, as above) and name.
  void copyFrom(const SynthProgram& other);

  float fParams[kNumParams];
  char name[kProgramNameSize];
};

static_assert(std::is_trivially_copyable_v<SynthProgram>);
static_assert(std::is_standard_layout_v<SynthProgram>);
static_assert(sizeof(float) == 4);
static_assert(std::endian::native == std::endian::little, "chunks are little-endian records");
static_assert(sizeof(SynthProgram) == 176);
static_assert(offsetof(SynthProgram, name) == 152);

constexpr int32_t kProgramChunkSize = int32_t(sizeof(SynthProgram));
constexpr int32_t kBankChunkSize = kProgramChunkSize * kNumPrograms;
static_assert(kBankChunkSize == 5632);
