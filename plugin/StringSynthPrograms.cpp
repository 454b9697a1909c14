// SPDX-License-Identifier: GPL-3.0-or-later
// The bank: program selection, names, copies and chunks.
#include <cstring>

#include "ApplyOrder.h"
#include "FactoryPresets.h"
#include "StringSynth.h"

namespace {
bool validProgram(int32_t index) { return index >= 0 && index < kNumPrograms; }
}  // namespace

void StringSynth::loadFactoryPresets() {
  if (!programs) return;
  for (int p = 0; p < kNumFactoryPresets; ++p) {
    SynthProgram& record = programs[p];
    for (int i = 0; i < kFactoryPresetParams; ++i) record.fParams[i] = kFactoryPresetValues[i][p];
    record.setName(kFactoryPresetNames[p]);
  }
}

void StringSynth::setProgram(int32_t program) {
  if (!programs || !validProgram(program)) return;
  setCurrentProgram(program);
  for (int index : kApplyOrder) setParameter(index, programs[program].param(index));
}

void StringSynth::setProgramName(char* name) {
  if (programs) programs[currentProgram()].setName(name);
}

void StringSynth::getProgramName(char* name) {
  if (!programs) {
    name[0] = 0;
    return;
  }
  std::memcpy(name, programs[currentProgram()].name, kProgramNameSize);
  name[kProgramNameSize - 1] = 0;
}

bool StringSynth::getProgramNameIndexed(int32_t category, int32_t index, char* text) {
  (void)category;
  if (!programs || !validProgram(index)) return false;
  std::memcpy(text, programs[index].name, kProgramNameSize);
  text[kProgramNameSize - 1] = 0;
  return true;
}

bool StringSynth::copyProgram(int32_t destination) {
  if (!programs || !validProgram(destination)) return false;
  programs[destination].copyFrom(programs[currentProgram()]);
  return true;
}

// A bank chunk is the 32 records, followed by the musician's settings block
// while any of them is on (MusicianBlock.h); a program chunk is one record.
int32_t StringSynth::getChunk(void** data, bool isPreset) {
  if (!programs) return 0;
  if (isPreset) {
    *data = &programs[currentProgram()];
    return kProgramChunkSize;
  }
  const MusicianRecord settings = musicianState.record(currentProgram());
  if (!settings.anyOn()) {
    *data = programs;
    return kBankChunkSize;
  }
  // Host's thread: the records are copied value by value, as setParameter
  // may write one meanwhile.
  static_assert(kBankChunkSize % kProgramChunkSize == 0);
  SynthProgram copy[kNumPrograms];
  for (int i = 0; i < kNumPrograms; ++i) copy[i].copyFrom(programs[i]);
  chunkBuffer.assign(reinterpret_cast<const uint8_t*>(copy),
                     reinterpret_cast<const uint8_t*>(copy) + kBankChunkSize);
  appendMusicianBlock(settings, chunkBuffer);
  *data = chunkBuffer.data();
  return int32_t(chunkBuffer.size());
}

int32_t StringSynth::setChunk(void* data, int32_t byteSize, bool isPreset) {
  if (!programs || !data) return 0;
  SynthProgram* first = isPreset ? &programs[currentProgram()] : programs;
  const int count = isPreset ? 1 : kNumPrograms;
  const int32_t recordBytes = kProgramChunkSize * count;
  if (isPreset ? byteSize != recordBytes : byteSize < recordBytes) return 0;
  // The host may hand back the very block getChunk lent it, so the records
  // are staged first; then each value is stored whole, as setParameter on
  // the audio thread may write one of them meanwhile.
  SynthProgram staged[kNumPrograms];
  const auto* bytes = static_cast<const unsigned char*>(data);
  const auto* bank = reinterpret_cast<const unsigned char*>(programs);
  const bool lentRecords = bytes >= bank && bytes + recordBytes <= bank + kBankChunkSize &&
                           (bytes - bank) % kProgramChunkSize == 0;
  if (lentRecords) {
    // Whole records of our own bank, as getChunk lends them.
    const auto* lent = reinterpret_cast<const SynthProgram*>(data);
    for (int i = 0; i < count; ++i) staged[i].copyFrom(lent[i]);
  } else {
    std::memcpy(staged, data, size_t(recordBytes));
  }
  // The settings block after a bank; without one, or with one that is
  // damaged or whose tuning does not load, every setting is off.
  MusicianRecord settings;
  const bool withSettings =
      !isPreset && byteSize > recordBytes &&
      readMusicianBlock(bytes + recordBytes, size_t(byteSize - recordBytes), settings);
  for (int i = 0; i < count; ++i) {
    staged[i].terminateName();
    first[i].copyFrom(staged[i]);
  }
  if (isPreset) return 1;
  if (withSettings && musicianState.apply(settings)) {
    // A session saved with the settings block plays as it was saved: its
    // program is applied.
    if (validProgram(settings.program)) setProgram(settings.program);
  } else {
    musicianState.reset();
  }
  return 1;
}
