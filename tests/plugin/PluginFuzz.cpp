// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes what a host hands the effect as bytes and numbers: chunks of any
// content, raw parameter values, program indices and MIDI events, then reads
// every text into buffers of exactly the size the effect may fill and renders
// a short block.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "StringSynth.h"

namespace {
intptr_t host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

struct Reader {
  const uint8_t* data;
  size_t size;
  bool take(void* out, size_t n) {
    if (size < n) return false;
    std::memcpy(out, data, n);
    data += n;
    size -= n;
    return true;
  }
};

void readTexts(StringSynth& synth) {
  for (int32_t i = -1; i <= kNumParams; ++i) {
    char text[kParamTextSize];
    synth.getParameterName(i, text);
    synth.getParameterLabel(i, text);
    synth.getParameterDisplay(i, text);
  }
  char name[kProgramNameSize];
  synth.getProgramName(name);
  for (int32_t p = -1; p <= kNumPrograms; ++p) synth.getProgramNameIndexed(0, p, name);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static StringSynth* synth = new StringSynth(host);
  Reader in{data, size};
  uint8_t mode = 0;
  if (!in.take(&mode, 1)) return 0;

  // A chunk: the program or bank size, or the raw rest of the input.
  const bool preset = mode & 1;
  std::vector<uint8_t> chunk(preset ? kProgramChunkSize : kBankChunkSize, 0);
  const size_t n = in.size < chunk.size() ? in.size : chunk.size();
  std::memcpy(chunk.data(), in.data, n);
  if (mode & 2) {
    synth->setChunk(chunk.data(), int32_t(chunk.size()), preset);
  } else {
    std::vector<uint8_t> raw(in.data, in.data + in.size);
    synth->setChunk(raw.data(), int32_t(raw.size()), preset);
  }
  int32_t program = 0;
  if (in.take(&program, sizeof program)) synth->setProgram(mode & 4 ? program & 31 : program);
  readTexts(*synth);

  // Raw parameter values.
  for (int k = 0; k < 8; ++k) {
    int8_t index;
    float value;
    if (!in.take(&index, 1) || !in.take(&value, sizeof value)) break;
    synth->setParameter(index, value);
  }
  readTexts(*synth);

  // MIDI events from the rest, then a short block.
  std::vector<VstMidiEvent> events;
  VstMidiEvent e;
  while (events.size() < 16 && in.take(&e, sizeof e)) {
    e.deltaFrames &= 63;
    // Any type, but the size a host states is the size of what it passes:
    // a system-exclusive event comes in its own record below.
    e.byteSize = int32_t(sizeof e);
    events.push_back(e);
  }
  // The rest as a system-exclusive message (tuning messages among them).
  std::vector<uint8_t> dump(in.data, in.data + in.size);
  VstMidiSysexEvent sysex{};
  sysex.type = kVstSysExType;
  sysex.byteSize = int32_t(sizeof sysex);
  sysex.dumpBytes = int32_t(dump.size());
  sysex.sysexDump = reinterpret_cast<char*>(dump.data());
  const bool withSysex = (mode & 16) && !dump.empty();
  const size_t count = events.size() + (withSysex ? 1 : 0);
  std::vector<uint8_t> list(sizeof(VstEvents) + count * sizeof(VstEvent*));
  auto* header = reinterpret_cast<VstEvents*>(list.data());
  header->numEvents = int32_t(count);
  VstEvent** slots = header->events;
  for (size_t i = 0; i < events.size(); ++i) slots[i] = reinterpret_cast<VstEvent*>(&events[i]);
  if (withSysex) slots[events.size()] = reinterpret_cast<VstEvent*>(&sysex);
  synth->processEvents(header);
  float l[64] = {}, r[64] = {};
  float* out[2] = {l, r};
  synth->processReplacing(nullptr, out, 64);
  if (mode & 8) synth->suspend();
  return 0;
}
