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
  curProgram = program;
  for (int index : kApplyOrder) setParameter(index, programs[program].fParams[index]);
}

void StringSynth::setProgramName(char* name) {
  if (programs) programs[curProgram].setName(name);
}

void StringSynth::getProgramName(char* name) {
  if (!programs) {
    name[0] = 0;
    return;
  }
  std::memcpy(name, programs[curProgram].name, kProgramNameSize);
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
  programs[destination] = programs[curProgram];
  return true;
}

int32_t StringSynth::getChunk(void** data, bool isPreset) {
  if (!programs) return 0;
  if (isPreset) {
    *data = &programs[curProgram];
    return kProgramChunkSize;
  }
  *data = programs;
  return kBankChunkSize;
}

int32_t StringSynth::setChunk(void* data, int32_t byteSize, bool isPreset) {
  if (!programs || !data) return 0;
  SynthProgram* first = isPreset ? &programs[curProgram] : programs;
  const int count = isPreset ? 1 : kNumPrograms;
  if (byteSize != kProgramChunkSize * count) return 0;
  // The host may hand back the very block getChunk lent it.
  std::memmove(first, data, size_t(byteSize));
  for (int i = 0; i < count; ++i) first[i].terminateName();
  return 1;
}
