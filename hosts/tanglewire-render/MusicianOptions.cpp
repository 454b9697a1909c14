// SPDX-License-Identifier: GPL-3.0-or-later
#include "MusicianOptions.h"

#include <cstdint>
#include <vector>

#include "FileIo.h"
#include "MusicianBlock.h"
#include "ScalaTuning.h"
#include "SynthProgram.h"
#include "vst2abi.h"

namespace twr {

// Pushes the sustain and tuning choices into a running synthesizer by fetching its bank chunk,
// appending a settings block and handing the result back. The plug-in's ID is checked first, and
// the tuning files are read and test-built before any chunk call, so a bad file leaves the plug-in
// untouched.
bool applyMusicianSettings(const PluginHost& host, const Options& o, std::string& error) {
  AEffect* fx = host.effect();
  if (fx->uniqueID != vst2::fourCC('T', 'G', 'W', 'R')) {
    error = "--sustain, --scl and --kbm are settings of the Tanglewire synthesizer only";
    return false;
  }
  MusicianRecord record;
  record.sustain = o.sustain;
  if (!o.sclPath.empty()) {
    std::vector<uint8_t> scl, kbm;
    if (!readWholeFile(o.sclPath, kMaxTuningTextBytes, scl, error)) return false;
    if (!o.kbmPath.empty() && !readWholeFile(o.kbmPath, kMaxTuningTextBytes, kbm, error)) return false;
    record.kind = TuningKind::kScala;
    record.scl.assign(scl.begin(), scl.end());
    record.kbm.assign(kbm.begin(), kbm.end());
    // Building the table serves as a check here: the record carries the file texts, and the table
    // goes no further.
    TuningTable table;
    std::string why;
    const size_t slash = o.sclPath.find_last_of("/\\");
    const std::string base = o.sclPath.substr(slash == std::string::npos ? 0 : slash + 1);
    // The name given is the file name without folder and last extension: "scales/just.scl" gives
    // "just".
    if (!buildScalaTuning(record.scl, record.kbm, base.substr(0, base.rfind('.')), table,
                          record.name, why)) {
      error = o.sclPath + ": " + why;
      return false;
    }
  }
  void* data = nullptr;
  const intptr_t size = host.dispatch(effGetChunk, 0, 0, &data);
  if (size < kBankChunkSize || !data) {
    error = "the plug-in gave no bank chunk";
    return false;
  }
  // Copies exactly the bank part, so bytes after it are dropped before the new block is appended.
  std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + kBankChunkSize);
  record.program = int32_t(host.program());
  appendMusicianBlock(record, chunk);
  if (host.dispatch(effSetChunk, 0, intptr_t(chunk.size()), chunk.data()) != 1) {
    error = "the plug-in refused its settings";
    return false;
  }
  return true;
}

}  // namespace twr
