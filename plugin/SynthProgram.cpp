// SPDX-License-Identifier: GPL-3.0-or-later
#include "SynthProgram.h"

#include <cstring>

#include "ParameterTable.h"

// Fills, names and copies one program record; a fresh one starts from the table's default values
// and the name Init.
SynthProgram::SynthProgram() {
  for (int i = 0; i < kNumParams; ++i) fParams[i] = kParamInfo[i].initDefault;
  setName("Init");
}

void SynthProgram::setName(const char* text) {
  std::memset(name, 0, sizeof name);
  if (!text) return;
  // Stops one short of the array, so the zero fill above leaves a terminator even after a cut.
  for (int i = 0; i < kProgramNameSize - 1 && text[i]; ++i) name[i] = text[i];
}

void SynthProgram::copyFrom(const SynthProgram& other) {
  for (int i = 0; i < kNumParams; ++i) setParam(i, other.param(i));
  std::memcpy(name, other.name, sizeof name);
}

bool SynthProgram::hasTerminator() const {
  return std::memchr(name, 0, sizeof name) != nullptr;
}
