// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: arbitrary state blobs into the LV2 plug-in's restore (any
// size, either type, any program), each followed by a save and a short run.
// The first byte chooses the types and which properties exist, the next
// four are the program, the rest is the bank.
#include <dlfcn.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Lv2Ids.h"

namespace {

// Ids 1 to 5; every other URI maps to 99.
const char* const kUris[] = {LV2_ATOM__Chunk, LV2_ATOM__Int, LV2_ATOM__Sequence,
                             TW_LV2_STATE_BANK, TW_LV2_STATE_PROGRAM};
constexpr uint32_t kBankKey = 4, kProgramKey = 5;

LV2_URID mapUri(LV2_URID_Map_Handle, const char* uri) {
  for (LV2_URID i = 0; i < 5; ++i)
    if (std::strcmp(uri, kUris[i]) == 0) return i + 1;
  return 99;
}

struct Blobs {
  const uint8_t* bank;
  size_t bankSize;
  uint32_t bankType;
  bool hasBank;
  uint8_t program[4];
  uint32_t programType;
  bool hasProgram;
};

const void* retrieve(LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type,
                     uint32_t* flags) {
  const Blobs* b = static_cast<const Blobs*>(h);
  *flags = LV2_STATE_IS_POD;
  if (key == kBankKey && b->hasBank) {
    *size = b->bankSize, *type = b->bankType;
    return b->bank;
  }
  if (key == kProgramKey && b->hasProgram) {
    *size = 4, *type = b->programType;
    return b->program;
  }
  return nullptr;
}

LV2_State_Status store(LV2_State_Handle, uint32_t, const void*, size_t, uint32_t, uint32_t) {
  return LV2_STATE_SUCCESS;
}

struct Plugin {
  const LV2_Descriptor* d = nullptr;
  LV2_Handle h = nullptr;
  const LV2_State_Interface* state = nullptr;
  float controls[38] = {};
  float out[2][16] = {};
  alignas(8) uint8_t midi[16] = {};
  Plugin() {
    void* lib = dlopen(TW_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib) std::abort();
    auto entry = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(dlsym(lib, "lv2_descriptor"));
    d = entry(0);
    static LV2_URID_Map map{nullptr, mapUri};
    static const LV2_Feature mapFeature{LV2_URID__map, &map};
    static const LV2_Feature* features[] = {&mapFeature, nullptr};
    h = d->instantiate(d, 44100.0, "", features);
    if (!h) std::abort();
    state = static_cast<const LV2_State_Interface*>(d->extension_data(LV2_STATE__interface));
    for (uint32_t i = 0; i < 38; ++i) d->connect_port(h, i, &controls[i]);
    auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(midi);
    seq->atom.type = 3;
    seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
    d->connect_port(h, 38, seq);
    d->connect_port(h, 39, out[0]);
    d->connect_port(h, 40, out[1]);
    d->activate(h);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Plugin plugin;
  if (size < 5) return 0;
  Blobs b{};
  const uint8_t mode = data[0];
  std::memcpy(b.program, data + 1, 4);
  b.bank = data + 5;
  b.bankSize = size - 5;
  b.bankType = (mode & 1) ? 1 : 2;
  b.programType = (mode & 2) ? 2 : 1;
  b.hasBank = !(mode & 4);
  b.hasProgram = !(mode & 8);
  // Lengths near the real one are the interesting ones: pad or cut to 5632.
  std::vector<uint8_t> sized;
  if (mode & 16) {
    sized.assign(b.bank, b.bank + b.bankSize);
    sized.resize(5632 + (mode >> 6) - 1);
    b.bank = sized.data();
    b.bankSize = sized.size();
  }
  plugin.state->restore(plugin.h, retrieve, &b, 0, nullptr);
  plugin.state->save(plugin.h, store, nullptr, 0, nullptr);
  plugin.d->run(plugin.h, 16);
  return 0;
}
