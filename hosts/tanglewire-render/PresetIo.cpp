// SPDX-License-Identifier: GPL-3.0-or-later
#include "PresetIo.h"

#include "FileIo.h"

namespace twr {
namespace {

// Moves presets between a loaded plug-in and preset files. Loading reads the whole file, parses it
// against the identity and counts of the live effect, and only then applies it; saving captures
// the plug-in's state first, then encodes and writes it. State travels either as an opaque chunk
// or as a name and values read one by one. Names and values are reached only through the current
// program, so bank work on parameters selects each program in turn.
bool chunkBytes(const PluginHost& host, bool program, std::vector<uint8_t>& out,
                std::string& error) {
  void* data = nullptr;
  const intptr_t size = host.dispatch(effGetChunk, program ? 1 : 0, 0, &data);
  if (size <= 0 || !data) {
    error = std::string("the plug-in gives no ") + (program ? "program" : "bank") + " chunk";
    return false;
  }
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // The plug-in only hands out a pointer to its own memory, so the bytes are copied at once,
  // before another call can change or free them.
  out.assign(p, p + size);
  return true;
}

// Reads whichever program is current; for a bank the caller selects it first.
void readParams(const PluginHost& host, ProgramPreset& p) {
  p.isChunk = false;
  p.name = host.programName();
  p.params.resize(size_t(host.numParams()));
  for (int i = 0; i < host.numParams(); ++i) p.params[size_t(i)] = host.getParameter(i);
}

// Writes into the current program. p.params must hold at least numParams() values, which parsing
// against presetTarget() and readParams() both ensure.
void writeParams(const PluginHost& host, const ProgramPreset& p) {
  host.dispatch(effBeginSetProgram);
  host.setProgramName(p.name);
  for (int i = 0; i < host.numParams(); ++i) host.setParameter(i, p.params[size_t(i)]);
  host.dispatch(effEndSetProgram);
}

}  // namespace

PresetTarget presetTarget(const PluginHost& host) {
  PresetTarget t;
  t.uniqueID = host.effect()->uniqueID;
  t.version = host.effect()->version;
  t.numParams = host.numParams();
  t.numPrograms = host.numPrograms();
  return t;
}

bool applyProgramPreset(const PluginHost& host, const ProgramPreset& preset, std::string& error) {
  if (!preset.isChunk) {
    writeParams(host, preset);
    return true;
  }
  host.dispatch(effBeginLoadProgram);
  // Index 1 marks a program chunk and 0 a bank chunk, as in chunkBytes(). An answer of 0 counts as
  // refusal.
  const intptr_t ok = host.dispatch(effSetChunk, 1, intptr_t(preset.chunk.size()),
                                    const_cast<uint8_t*>(preset.chunk.data()));
  if (!ok) {
    error = "the plug-in refused the program chunk of " + std::to_string(preset.chunk.size()) +
            " bytes";
    return false;
  }
  host.setProgram(host.program());  // a chunk is stored, not yet applied
  return true;
}

bool applyBankPreset(const PluginHost& host, const BankPreset& bank, std::string& error) {
  // Read before anything is applied, because both the chunk and the loop below can change the
  // selection.
  int current = host.program();
  if (bank.isChunk) {
    host.dispatch(effBeginLoadBank);
    const intptr_t ok = host.dispatch(effSetChunk, 0, intptr_t(bank.chunk.size()),
                                      const_cast<uint8_t*>(bank.chunk.data()));
    if (!ok) {
      error = "the plug-in refused the bank chunk of " + std::to_string(bank.chunk.size()) +
              " bytes";
      return false;
    }
  } else {
    for (size_t i = 0; i < bank.programs.size(); ++i) {
      host.setProgram(int(i));
      writeParams(host, bank.programs[i]);
    }
  }
  // The bank's own choice wins; with -1 the program selected before loading comes back. The final
  // selection is made for chunk banks as well.
  if (bank.currentProgram >= 0) current = bank.currentProgram;
  host.setProgram(current);
  return true;
}

bool captureProgramPreset(const PluginHost& host, bool asChunk, ProgramPreset& out,
                          std::string& error) {
  ProgramPreset p;
  if (asChunk) {
    p.isChunk = true;
    p.name = host.programName();
    if (!chunkBytes(host, true, p.chunk, error)) return false;
  } else {
    readParams(host, p);
  }
  out = std::move(p);
  return true;
}

bool captureBankPreset(const PluginHost& host, bool asChunk, BankPreset& out, std::string& error) {
  BankPreset bank;
  // Reading the parameters of each program means selecting it, so the selection is kept here and
  // restored after the loop.
  const int current = host.program();
  bank.currentProgram = current;
  if (asChunk) {
    bank.isChunk = true;
    if (!chunkBytes(host, false, bank.chunk, error)) return false;
  } else {
    bank.programs.resize(size_t(host.numPrograms()));
    for (int i = 0; i < host.numPrograms(); ++i) {
      host.setProgram(i);
      readParams(host, bank.programs[size_t(i)]);
    }
    host.setProgram(current);
  }
  out = std::move(bank);
  return true;
}

bool loadProgramFile(const PluginHost& host, const std::string& path, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!readWholeFile(path, kMaxPresetFileBytes, bytes, error)) return false;
  ProgramPreset preset;
  std::string why;
  // Parsing comes first and || stops at its failure, so a malformed file changes nothing in the
  // plug-in. The reason goes through `why` so that the path can be put in front.
  if (!parseProgramFile(bytes.data(), bytes.size(), presetTarget(host), preset, why) ||
      !applyProgramPreset(host, preset, why)) {
    error = path + ": " + why;
    return false;
  }
  return true;
}

bool loadBankFile(const PluginHost& host, const std::string& path, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!readWholeFile(path, kMaxPresetFileBytes, bytes, error)) return false;
  BankPreset bank;
  std::string why;
  if (!parseBankFile(bytes.data(), bytes.size(), presetTarget(host), bank, why) ||
      !applyBankPreset(host, bank, why)) {
    error = path + ": " + why;
    return false;
  }
  return true;
}

bool saveProgramFile(const PluginHost& host, const std::string& path, bool asChunk,
                     std::string& error) {
  ProgramPreset preset;
  // If the capture fails, nothing is written and a file already at that path is left alone.
  if (!captureProgramPreset(host, asChunk, preset, error)) return false;
  return writeWholeFile(path, writeProgramFile(presetTarget(host), preset), error);
}

bool saveBankFile(const PluginHost& host, const std::string& path, bool asChunk,
                  std::string& error) {
  BankPreset bank;
  // Without asChunk this steps the plug-in through all its programs, so saving is not a purely
  // passive read.
  if (!captureBankPreset(host, asChunk, bank, error)) return false;
  return writeWholeFile(path, writeBankFile(presetTarget(host), bank), error);
}

}  // namespace twr
