// SPDX-License-Identifier: GPL-3.0-or-later
// The standard VST 2.x preset files: .fxp (one program) and .fxb (a bank),
// big-endian, each either parameter values (FxCk / FxBk) or an opaque chunk
// (FPCh / FBCh). Pure byte work: nothing here talks to a plug-in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace twr {

// What a file must match to be loaded into a plug-in.
struct PresetTarget {
  int32_t uniqueID = 0;
  int32_t version = 1;  // the plug-in's version, written into saved files
  int numParams = 0;
  int numPrograms = 0;
};

struct ProgramPreset {
  std::string name;             // at most 27 characters are stored
  bool isChunk = false;
  std::vector<float> params;    // !isChunk: numParams values, each 0 to 1
  std::vector<uint8_t> chunk;   // isChunk: the plug-in's own bytes
};

struct BankPreset {
  bool isChunk = false;
  int currentProgram = -1;              // -1 when the file does not say
  std::vector<ProgramPreset> programs;  // !isChunk: numPrograms parameter programs
  std::vector<uint8_t> chunk;           // isChunk
};

constexpr size_t kProgramNameBytes = 28;
constexpr size_t kProgramHeaderBytes = 56;  // up to the values or the chunk size
constexpr size_t kBankHeaderBytes = 156;    // up to the programs or the chunk size
constexpr size_t kMaxPresetFileBytes = 64u << 20;

// Both parsers check magic, owner, counts and length before they fill
// `out`; on failure they return false with a one-line reason.
bool parseProgramFile(const uint8_t* data, size_t size, const PresetTarget& target,
                      ProgramPreset& out, std::string& error);
bool parseBankFile(const uint8_t* data, size_t size, const PresetTarget& target, BankPreset& out,
                   std::string& error);

std::vector<uint8_t> writeProgramFile(const PresetTarget& target, const ProgramPreset& program);
std::vector<uint8_t> writeBankFile(const PresetTarget& target, const BankPreset& bank);

// 'TGWR' -> "TGWR"; bytes outside printable ASCII as \xNN.
std::string fourCCText(int32_t code);

}  // namespace twr
