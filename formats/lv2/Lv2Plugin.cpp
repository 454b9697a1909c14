// SPDX-License-Identifier: GPL-3.0-or-later
// The instrument as an LV2 plug-in: the effect class StringSynth, the same
// one the VST 2.x library uses, driven through control ports, an atom MIDI
// input and the state extension. No editor or view kit is linked here.
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "ApplyOrder.h"
#include "Lv2Ids.h"
#include "MusicianBlock.h"
#include "StringSynth.h"

namespace {

struct Urids {
  LV2_URID midiEvent, chunk, intType, bank, program, musician;
  LV2_URID object, uridType, boolType, pathType, patchSet, patchProperty, patchValue, scalaFile, sustain;
};

struct Lv2Synth {
  StringSynth effect{nullptr};
  Urids urid{};
  const LV2_Worker_Schedule* worker = nullptr;  // loads a Scala file off the audio thread
  const float* controls[kNumParams] = {};
  // The last value taken from each control port, as bits; the first run
  // takes every port (quiet NaN matches no value a host writes by bits).
  uint32_t applied[kNumParams];
  // After a state restore, the next run takes ports that hold the restored
  // values (within the rounding of a text round trip) without applying
  // them, so the exact values of the state stay in force.
  bool adoptRestored = false;
  float restored[kNumParams] = {};
  const LV2_Atom_Sequence* midiIn = nullptr;
  float* outputs[2] = {};
  SynthProgram restoreBuffer[kNumPrograms];
  // save() may run beside run(), which edits the current program: run marks
  // its edits with an odd count, and save copies the bank until it read it
  // between two equal, even counts.
  std::atomic<uint32_t> editCount{0};
  SynthProgram saveBuffer[kNumPrograms];

  void forgetPorts() {
    for (uint32_t& bits : applied) bits = 0x7fc00001u;
  }
  // Marks the values of the current program as taken, so only ports that
  // differ from them are applied.
  void takeProgramValues() {
    const SynthProgram& record = effect.getPrograms()[effect.getProgram()];
    for (int i = 0; i < kNumParams; ++i) {
      std::memcpy(&applied[i], &record.fParams[i], 4);
      restored[i] = record.fParams[i];
    }
    adoptRestored = true;
  }
  bool holdsRestored(int index, float v) const {
    const float r = restored[index];
    return std::fabs(v - r) <= 1e-6f * std::fmax(1.0f, std::fabs(r));
  }
};

uint32_t bitsOf(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return bits;
}

// Host's instantiation thread.
LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*,
                       const LV2_Feature* const* features) {
  const LV2_URID_Map* map = nullptr;
  for (int i = 0; features && features[i]; ++i)
    if (std::strcmp(features[i]->URI, LV2_URID__map) == 0)
      map = static_cast<const LV2_URID_Map*>(features[i]->data);
  if (!map || !(rate > 0.0) || rate > double(std::numeric_limits<float>::max())) return nullptr;
  Lv2Synth* self = nullptr;
  try {
    self = new (std::nothrow) Lv2Synth;
  } catch (...) {  // nothing may cross into the host
    return nullptr;
  }
  if (!self) return nullptr;
  if (!self->effect.hasPrograms()) {
    delete self;
    return nullptr;
  }
  self->urid.midiEvent = map->map(map->handle, LV2_MIDI__MidiEvent);
  self->urid.chunk = map->map(map->handle, LV2_ATOM__Chunk);
  self->urid.intType = map->map(map->handle, LV2_ATOM__Int);
  self->urid.bank = map->map(map->handle, TW_LV2_STATE_BANK);
  self->urid.program = map->map(map->handle, TW_LV2_STATE_PROGRAM);
  self->urid.musician = map->map(map->handle, TW_LV2_STATE_MUSICIAN);
  self->urid.object = map->map(map->handle, LV2_ATOM__Object);
  self->urid.uridType = map->map(map->handle, LV2_ATOM__URID);
  self->urid.boolType = map->map(map->handle, LV2_ATOM__Bool);
  self->urid.pathType = map->map(map->handle, LV2_ATOM__Path);
  self->urid.patchSet = map->map(map->handle, LV2_PATCH__Set);
  self->urid.patchProperty = map->map(map->handle, LV2_PATCH__property);
  self->urid.patchValue = map->map(map->handle, LV2_PATCH__value);
  self->urid.scalaFile = map->map(map->handle, TW_LV2_PARAM_SCALA_FILE);
  self->urid.sustain = map->map(map->handle, TW_LV2_PARAM_SUSTAIN);
  for (int i = 0; features && features[i]; ++i)
    if (std::strcmp(features[i]->URI, LV2_WORKER__schedule) == 0)
      self->worker = static_cast<const LV2_Worker_Schedule*>(features[i]->data);
  self->effect.setSampleRate(float(rate));
  self->forgetPorts();
  return self;
}

// Audio thread (between runs).
void connectPort(LV2_Handle h, uint32_t port, void* data) {
  Lv2Synth* self = static_cast<Lv2Synth*>(h);
  if (port < uint32_t(kNumParams))
    self->controls[port] = static_cast<const float*>(data);
  else if (port == kLv2PortMidiIn)
    self->midiIn = static_cast<const LV2_Atom_Sequence*>(data);
  else if (port == kLv2PortOutLeft || port == kLv2PortOutRight)
    self->outputs[port - kLv2PortOutLeft] = static_cast<float*>(data);
}

// Instantiation thread: mains on and off, as the VST 2.x build's host
// switches them.
void activate(LV2_Handle h) { static_cast<Lv2Synth*>(h)->effect.resume(); }
void deactivate(LV2_Handle h) { static_cast<Lv2Synth*>(h)->effect.suspend(); }

// Audio thread: a host's patch:Set of one of the parameters. The pedal is
// switched at once; a Scala file goes to the worker, which reads it.
void handlePatch(Lv2Synth* self, const LV2_Atom_Object* obj) {
  if (obj->body.otype != self->urid.patchSet) return;
  const LV2_Atom* property = nullptr;
  const LV2_Atom* value = nullptr;
  lv2_atom_object_get(obj, self->urid.patchProperty, &property, self->urid.patchValue, &value, 0);
  if (!property || property->type != self->urid.uridType || property->size != sizeof(LV2_URID) ||
      !value)
    return;
  const LV2_URID key = reinterpret_cast<const LV2_Atom_URID*>(property)->body;
  if (key == self->urid.sustain && value->type == self->urid.boolType &&
      value->size == sizeof(int32_t)) {
    self->effect.musician().setSustainFromAudio(reinterpret_cast<const LV2_Atom_Bool*>(value)->body != 0);
  } else if (key == self->urid.scalaFile && value->type == self->urid.pathType && value->size > 0 &&
             self->worker) {
    self->worker->schedule_work(self->worker->handle, value->size, LV2_ATOM_BODY_CONST(value));
  }
}

// Worker thread: loads the Scala file (and its keyboard mapping); a file
// that does not load leaves the tuning as it was.
LV2_Worker_Status work(LV2_Handle h, LV2_Worker_Respond_Function, LV2_Worker_Respond_Handle,
                       uint32_t size, const void* data) {
  Lv2Synth* self = static_cast<Lv2Synth*>(h);
  const std::string path(static_cast<const char*>(data), strnlen(static_cast<const char*>(data), size));
  char message[256];
  self->effect.musician().loadScalaTuning(path.c_str(), message, int(sizeof message));
  return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status workResponse(LV2_Handle, uint32_t, const void*) { return LV2_WORKER_SUCCESS; }

// Audio thread. Changed control ports are applied in the program order,
// then the cycle's MIDI events go to the effect with their frame offsets
// (as VST 2.x delta frames: notes start on their frame), then the cycle is
// rendered in one piece, exactly as the VST 2.x build renders a block.
void run(LV2_Handle h, uint32_t frames) {
  Lv2Synth* self = static_cast<Lv2Synth*>(h);
  StringSynth& fx = self->effect;
  self->editCount.fetch_add(1, std::memory_order_acq_rel);
  for (int index : kApplyOrder) {
    const float* port = self->controls[index];
    if (!port) continue;
    const float v = *port;
    if (bitsOf(v) == self->applied[index]) continue;
    self->applied[index] = bitsOf(v);
    if (self->adoptRestored && self->holdsRestored(index, v)) continue;
    fx.setParameter(index, v);  // refuses what the VST 2.x build refuses
  }
  self->adoptRestored = false;
  if (self->midiIn) {
    LV2_ATOM_SEQUENCE_FOREACH(self->midiIn, ev) {
      if (ev->body.type == self->urid.object) {
        handlePatch(self, reinterpret_cast<const LV2_Atom_Object*>(&ev->body));
        continue;
      }
      if (ev->body.type != self->urid.midiEvent || ev->body.size == 0) continue;
      const auto* bytes = static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&ev->body));
      if (bytes[0] == 0xF0) {  // system-exclusive: MIDI Tuning Standard messages
        VstMidiSysexEvent sysex{};
        sysex.type = kVstSysExType;
        sysex.byteSize = sizeof sysex;
        sysex.dumpBytes = int32_t(ev->body.size);
        sysex.sysexDump = const_cast<char*>(reinterpret_cast<const char*>(bytes));
        VstEvents list{};
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&sysex);
        fx.processEvents(&list);
        continue;
      }
      if (ev->body.size > 3) continue;  // other atoms
      VstMidiEvent midi{};
      midi.type = kVstMidiType;
      midi.byteSize = sizeof midi;
      const int64_t at = ev->time.frames;
      midi.deltaFrames = frames == 0 || at < 0 ? 0 : at >= int64_t(frames) ? int32_t(frames - 1)
                                                                              : int32_t(at);
      std::memcpy(midi.midiData, LV2_ATOM_BODY_CONST(&ev->body), ev->body.size);
      VstEvents list{};
      list.numEvents = 1;
      list.events[0] = reinterpret_cast<VstEvent*>(&midi);
      fx.processEvents(&list);
    }
  }
  self->editCount.fetch_add(1, std::memory_order_release);
  if (!self->outputs[0] || !self->outputs[1]) return;
  fx.processReplacing(nullptr, self->outputs, int32_t(frames));
}

// Instantiation thread.
void cleanup(LV2_Handle h) { delete static_cast<Lv2Synth*>(h); }

// Host's non-audio thread, possibly beside run(): the bank as the VST 2.x
// bank chunk holds it, and the current program.
LV2_State_Status saveState(LV2_Handle h, LV2_State_Store_Function store,
                           LV2_State_Handle handle, uint32_t, const LV2_Feature* const*) {
  Lv2Synth* self = static_cast<Lv2Synth*>(h);
  void* bank = nullptr;
  // The bank chunk's records (the settings block, when it follows them,
  // is stored as a property of its own below).
  const int32_t size = self->effect.getChunk(&bank, false) < kBankChunkSize ? 0 : kBankChunkSize;
  if (size != kBankChunkSize || !bank) return LV2_STATE_ERR_UNKNOWN;
  bool consistent = false;
  for (int attempt = 0; attempt < 100000 && !consistent; ++attempt) {
    const uint32_t before = self->editCount.load(std::memory_order_acquire);
    if (before & 1u) {
      std::this_thread::yield();
      continue;
    }
    std::memcpy(self->saveBuffer, bank, size_t(size));
    std::atomic_thread_fence(std::memory_order_acquire);
    consistent = self->editCount.load(std::memory_order_relaxed) == before;
  }
  if (!consistent) return LV2_STATE_ERR_UNKNOWN;
  const uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
  LV2_State_Status status =
      store(handle, self->urid.bank, self->saveBuffer, size_t(size), self->urid.chunk, flags);
  if (status != LV2_STATE_SUCCESS) return status;
  const int32_t program = self->effect.getProgram();
  status = store(handle, self->urid.program, &program, sizeof program, self->urid.intType, flags);
  const MusicianRecord settings = self->effect.musician().record(program);
  if (status != LV2_STATE_SUCCESS || !settings.anyOn()) return status;
  std::vector<uint8_t> block;
  appendMusicianBlock(settings, block);
  return store(handle, self->urid.musician, block.data(), block.size(), self->urid.chunk, flags);
}

// Instantiation thread. Both properties are checked before anything
// changes: a bank of another size or type, or a program outside the bank,
// refuses the whole state.
LV2_State_Status restoreState(LV2_Handle h, LV2_State_Retrieve_Function retrieve,
                              LV2_State_Handle handle, uint32_t, const LV2_Feature* const*) {
  Lv2Synth* self = static_cast<Lv2Synth*>(h);
  size_t bankSize = 0, programSize = 0;
  uint32_t bankType = 0, programType = 0, flags = 0;
  const void* bank = retrieve(handle, self->urid.bank, &bankSize, &bankType, &flags);
  const void* program = retrieve(handle, self->urid.program, &programSize, &programType, &flags);
  if (!bank || !program) return LV2_STATE_ERR_NO_PROPERTY;
  if (bankType != self->urid.chunk || programType != self->urid.intType)
    return LV2_STATE_ERR_BAD_TYPE;
  if (bankSize != size_t(kBankChunkSize) || programSize != sizeof(int32_t))
    return LV2_STATE_ERR_BAD_TYPE;
  int32_t current = 0;
  std::memcpy(&current, program, sizeof current);
  if (current < 0 || current >= kNumPrograms) return LV2_STATE_ERR_BAD_TYPE;
  std::memcpy(self->restoreBuffer, bank, bankSize);
  if (!self->effect.setChunk(self->restoreBuffer, kBankChunkSize, false))
    return LV2_STATE_ERR_UNKNOWN;
  self->effect.setProgram(current);
  self->takeProgramValues();
  // The settings block, when the state has one (the bank alone switched
  // them off); a damaged one leaves them off.
  size_t blockSize = 0;
  uint32_t blockType = 0;
  const void* block = retrieve(handle, self->urid.musician, &blockSize, &blockType, &flags);
  MusicianRecord settings;
  if (block && blockType == self->urid.chunk &&
      readMusicianBlock(static_cast<const uint8_t*>(block), blockSize, settings))
    self->effect.musician().apply(settings);
  return LV2_STATE_SUCCESS;
}

// Any thread.
const void* extensionData(const char* uri) {
  static const LV2_State_Interface state = {saveState, restoreState};
  static const LV2_Worker_Interface worker = {work, workResponse, nullptr};
  if (std::strcmp(uri, LV2_STATE__interface) == 0) return &state;
  if (std::strcmp(uri, LV2_WORKER__interface) == 0) return &worker;
  return nullptr;
}

const LV2_Descriptor kDescriptor = {TW_LV2_URI, instantiate, connectPort, activate,
                                    run,        deactivate,  cleanup,     extensionData};

}  // namespace

// The library's only export (host's thread).
extern "C" __attribute__((visibility("default"))) const LV2_Descriptor* lv2_descriptor(
    uint32_t index) {
  return index == 0 ? &kDescriptor : nullptr;
}
