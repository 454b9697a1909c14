// SPDX-License-Identifier: GPL-3.0-or-later
// A small instrument that speaks the VST 2.x binary interface directly, so
// the render tool can be tested on what it delivers:
//   output 0 gets velocity / 127 x 2 x "Gain" at the frame of each note-on,
//   output 1 gets key / 127 at the frame of each note-off (or velocity 0).
// A delta frame outside the block it arrived for writes NaN at frame 0.
// Three parameters, four programs, program and bank chunks. With
// TW_MOCK_FAIL=1 in the environment the entry returns null.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vst2abi.h"

namespace {

// The name, label and start-up tables below are sized by these two counts, so raising either one
// means adding entries there too: a short table is filled up with null pointers, which the text
// copy would then read.
constexpr int kParams = 3;
constexpr int kPrograms = 4;
constexpr int kMaxPending = 4096;

// A chunk is this record copied byte for byte, so its layout is the chunk format: three floats in
// native byte order, then the name. A member added or moved here changes what saved chunks mean.
struct Program {
  float params[kParams];
  char name[24];
};
// 3 x 4 bytes of floats plus 24 of name, with no padding. A bank chunk is therefore 4 x 36 = 144
// bytes.
static_assert(sizeof(Program) == 36);

struct Mock {
  // The host holds a pointer to this member, so it lives exactly as long as the Mock around it.
  AEffect fx;
  Program bank[kPrograms];
  // Stays within 0 to kPrograms - 1. It lies outside the bank, so loading a bank chunk does not
  // change the selected program.
  int current = 0;
  // Events are copied in by effProcessEvents and wait here until the next processReplacing empties
  // the queue.
  VstMidiEvent pending[kMaxPending];
  int pendingCount = 0;
};

const char* kNames[kParams] = {"Gain", "Tone Color", "Mode"};
const char* kLabels[kParams] = {"x2", "", ""};

Mock* self(AEffect* e) { return static_cast<Mock*>(e->object); }

// Writes exactly room bytes, since strncpy fills the rest with zeros, so the destination must be
// that large even for a short text. The last byte is set by hand because strncpy leaves a long
// text unterminated.
void copyText(void* ptr, const char* text, size_t room) {
  std::strncpy(static_cast<char*>(ptr), text, room - 1);
  static_cast<char*>(ptr)[room - 1] = 0;
}

intptr_t dispatcher(AEffect* e, int32_t op, int32_t index, intptr_t value, void* ptr, float) {
  Mock* m = self(e);
  switch (op) {
    case effClose:
      // Frees the AEffect as well, so the host's pointer is dead once this returns.
      delete m;
      return 1;
    case effSetProgram:
      if (value >= 0 && value < kPrograms) m->current = int(value);
      return 0;
    case effGetProgram:
      return m->current;
    case effSetProgramName:
      copyText(m->bank[m->current].name, static_cast<const char*>(ptr), 24);
      return 0;
    case effGetProgramName:
      copyText(ptr, m->bank[m->current].name, 24);
      return 0;
    case effGetProgramNameIndexed:
      if (index < 0 || index >= kPrograms) return 0;
      copyText(ptr, m->bank[index].name, 24);
      return 1;
    case effGetParamName:
      if (index >= 0 && index < kParams) copyText(ptr, kNames[index], 16);
      return 0;
    case effGetParamLabel:
      if (index >= 0 && index < kParams) copyText(ptr, kLabels[index], 9);
      return 0;
    case effGetParamDisplay:
      if (index >= 0 && index < kParams) {
        char text[16];
        std::snprintf(text, sizeof text, "%.3f", double(m->bank[m->current].params[index]));
        copyText(ptr, text, 9);
      }
      return 0;
    // Hands out a pointer into the live bank, not a copy: later changes show through it, and it
    // dies with effClose. A nonzero index means the current program (36 bytes), zero the whole
    // bank (144).
    case effGetChunk: {
      *static_cast<void**>(ptr) = index ? static_cast<void*>(&m->bank[m->current])
                                        : static_cast<void*>(m->bank);
      return index ? intptr_t(sizeof(Program)) : intptr_t(sizeof m->bank);
    }
    case effSetChunk:
      // The size must match the form exactly. A chunk of 144 bytes with a nonzero index, for
      // example, returns 0 and leaves the bank untouched.
      if (index && value == intptr_t(sizeof(Program))) {
        std::memcpy(&m->bank[m->current], ptr, sizeof(Program));
        return 1;
      }
      if (!index && value == intptr_t(sizeof m->bank)) {
        std::memcpy(m->bank, ptr, sizeof m->bank);
        return 1;
      }
      return 0;
    case effProcessEvents: {
      const VstEvents* list = static_cast<const VstEvents*>(ptr);
      // The pointer array runs past the two entries the record declares.
      VstEvent* const* events = reinterpret_cast<VstEvent* const*>(
          reinterpret_cast<const char*>(list) + offsetof(VstEvents, events));
      // Events are stored by value, so the list is not needed after this call. Other event types
      // are skipped, and events beyond kMaxPending are dropped.
      for (int i = 0; i < list->numEvents && m->pendingCount < kMaxPending; ++i)
        if (events[i]->type == kVstMidiType)
          m->pending[m->pendingCount++] = *reinterpret_cast<const VstMidiEvent*>(events[i]);
      return 1;
    }
    case effGetEffectName:
      copyText(ptr, "Mock", 32);
      return 1;
    case effGetVendorString:
      copyText(ptr, "tests", 64);
      return 1;
    case effGetProductString:
      copyText(ptr, "Mock instrument", 64);
      return 1;
    case effGetVendorVersion:
      return 3;
    case effGetVstVersion:
      return 2400;
    case effGetPlugCategory:
      return kPlugCategSynth;
    case effCanDo:
      return std::strcmp(static_cast<const char*>(ptr), "receiveVstMidiEvent") == 0 ? 1 : -1;
    default:
      return 0;
  }
}

void processReplacing(AEffect* e, float**, float** out, int32_t frames) {
  Mock* m = self(e);
  std::memset(out[0], 0, sizeof(float) * size_t(frames));
  std::memset(out[1], 0, sizeof(float) * size_t(frames));
  // Read once per block, so the gain in force at processing time applies to each queued event. The
  // stored 0.5 gives 1.0, and velocity 127 then writes exactly 1.
  const float gain = 2.0f * m->bank[m->current].params[0];
  for (int i = 0; i < m->pendingCount; ++i) {
    const VstMidiEvent& ev = m->pending[i];
    if (ev.deltaFrames < 0 || ev.deltaFrames >= frames) {
      // The mark survives later notes at frame 0, because adding to NaN gives NaN.
      out[0][0] = std::nanf("");
      continue;
    }
    // The mask drops the channel, so 0x93 counts as a note-on just like 0x90.
    const int status = uint8_t(ev.midiData[0]) & 0xF0;
    const int key = ev.midiData[1], velocity = ev.midiData[2];
    // Both outputs add rather than assign, so notes on the same frame sum up. A 0x90 that reaches
    // the second branch has velocity 0.
    if (status == 0x90 && velocity > 0)
      out[0][ev.deltaFrames] += float(velocity) / 127.0f * gain;
    else if (status == 0x80 || status == 0x90)
      out[1][ev.deltaFrames] += float(key) / 127.0f;
  }
  // Events outside the block are discarded too, not carried over, so each is reported once.
  m->pendingCount = 0;
}

void setParameter(AEffect* e, int32_t index, float value) {
  if (index >= 0 && index < kParams) self(e)->bank[self(e)->current].params[index] = value;
}

float getParameter(AEffect* e, int32_t index) {
  return index >= 0 && index < kParams ? self(e)->bank[self(e)->current].params[index] : 0.0f;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host) {
  // There is no effect to pass yet, hence the null first argument. A host that answers version 0
  // gets no instrument.
  if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0) == 0) return nullptr;
  const char* failing = std::getenv("TW_MOCK_FAIL");
  if (failing && std::strcmp(failing, "1") == 0) return nullptr;
  // Ownership passes to the host with the returned effect; effClose releases it.
  Mock* m = new Mock();
  const char* names[kPrograms] = {"Unity", "Half", "Quarter", "Silent"};
  const float gains[kPrograms] = {0.5f, 0.25f, 0.125f, 0.0f};
  for (int i = 0; i < kPrograms; ++i) {
    // Clears the bytes behind the name as well, so chunks of equal programs compare equal.
    std::memset(&m->bank[i], 0, sizeof(Program));
    m->bank[i].params[0] = gains[i];
    m->bank[i].params[1] = 0.5f;
    m->bank[i].params[2] = float(i) / 4.0f;
    std::strcpy(m->bank[i].name, names[i]);
  }
  AEffect& fx = m->fx;
  std::memset(&fx, 0, sizeof fx);
  fx.magic = kEffectMagic;
  fx.dispatcher = dispatcher;
  fx.setParameter = setParameter;
  fx.getParameter = getParameter;
  fx.processReplacing = processReplacing;
  fx.numPrograms = kPrograms;
  fx.numParams = kParams;
  fx.numInputs = 2;
  fx.numOutputs = 2;
  fx.flags = effFlagsCanReplacing | effFlagsIsSynth | effFlagsProgramChunks;
  fx.object = m;
  fx.uniqueID = vst2::fourCC('T', 'W', 'm', 'k');
  fx.version = 3;
  return &fx;
}
