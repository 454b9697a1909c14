// SPDX-License-Identifier: GPL-3.0-or-later
// Any byte string must load as a program or bank or be refused; what loads
// must write back to a file that loads again to the same values.
#include <cstddef>
#include <cstdint>
#include <string>

#include "PresetFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  twr::PresetTarget target;
  target.uniqueID = ('T' << 24) | ('G' << 16) | ('W' << 8) | 'R';
  target.numParams = 3;
  target.numPrograms = 2;
  std::string error;
  twr::ProgramPreset program;
  if (twr::parseProgramFile(data, size, target, program, error)) {
    const auto bytes = twr::writeProgramFile(target, program);
    twr::ProgramPreset again;
    if (!twr::parseProgramFile(bytes.data(), bytes.size(), target, again, error) ||
        again.params != program.params || again.chunk != program.chunk)
      __builtin_trap();
  }
  twr::BankPreset bank;
  if (twr::parseBankFile(data, size, target, bank, error)) {
    const auto bytes = twr::writeBankFile(target, bank);
    twr::BankPreset again;
    if (!twr::parseBankFile(bytes.data(), bytes.size(), target, again, error) ||
        again.chunk != bank.chunk || again.programs.size() != bank.programs.size())
      __builtin_trap();
  }
  return 0;
}
