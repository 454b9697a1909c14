// One program record: 38 parameter values and a name. The bank is 32 of
// them, and the same 176-byte layout is the program chunk.
#pragma once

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
