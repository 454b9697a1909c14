// SPDX-License-Identifier: GPL-3.0-or-later
// The LV2 plug-in's run is real-time safe: cycles with MIDI (notes,
// controllers, pitch bend, all voices off, system-exclusive) and changed
// control ports (in range, out of range, no number) make no allocation, free
// or lock, and no blocking call. This binary links the counter and loads the
// bundle's binary with dlopen, as a host does.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <limits>

#include "AllocCounter.h"

namespace {

const char* const kUris[] = {LV2_MIDI__MidiEvent, LV2_ATOM__Sequence};

LV2_URID mapUri(LV2_URID_Map_Handle, const char* uri) {
  for (LV2_URID i = 0; i < 2; ++i)
    if (std::strcmp(uri, kUris[i]) == 0) return i + 1;
  return 100;  // every other URI: one id the test does not use
}

// An atom sequence of up to 16 short MIDI messages.
struct Sequence {
  alignas(8) uint8_t bytes[sizeof(LV2_Atom_Sequence) + 16 * 24] = {};
  LV2_Atom_Sequence* seq() { return reinterpret_cast<LV2_Atom_Sequence*>(bytes); }
  void clear() {
    seq()->atom.type = 2;
    seq()->atom.size = sizeof(LV2_Atom_Sequence_Body);
  }
  void add(int64_t frame, uint32_t type, std::initializer_list<uint8_t> data) {
    auto* ev = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<uint8_t*>(&seq()->body) +
                                                 seq()->atom.size);
    ev->time.frames = frame;
    ev->body.type = type;
    ev->body.size = uint32_t(data.size());
    std::memcpy(ev + 1, data.begin(), data.size());
    seq()->atom.size += lv2_atom_pad_size(uint32_t(sizeof(LV2_Atom_Event) + data.size()));
  }
};

TEST(Lv2Realtime, RunNeverAllocatesLocksOrBlocks) {
  void* lib = dlopen(TW_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto entry = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(dlsym(lib, "lv2_descriptor"));
  ASSERT_NE(entry, nullptr);
  const LV2_Descriptor* d = entry(0);
  ASSERT_NE(d, nullptr);
  LV2_URID_Map map{nullptr, mapUri};
  const LV2_Feature mapFeature{LV2_URID__map, &map};
  const LV2_Feature* features[] = {&mapFeature, nullptr};
  LV2_Handle h = d->instantiate(d, 48000.0, TW_LV2_BUNDLE, features);
  ASSERT_NE(h, nullptr);
  float controls[38] = {};
  for (uint32_t i = 0; i < 38; ++i) {
    controls[i] = 0.5f;
    d->connect_port(h, i, &controls[i]);
  }
  Sequence midi;
  float left[256], right[256];
  d->connect_port(h, 38, midi.seq());
  d->connect_port(h, 39, left);
  d->connect_port(h, 40, right);
  d->activate(h);
  midi.clear();
  for (uint8_t k = 0; k < 8; ++k) midi.add(k * 7, 1, {0x90, uint8_t(48 + 3 * k), 100});
  d->run(h, 256);  // the first run takes every port

  const float values[] = {0.0f, 0.3f, 0.77f, 1.0f, 1.5f, -2.0f, 1e30f,
                          std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity()};
  allocs::reset();
  allocs::watching = true;
  for (float v : values) {
    for (float& c : controls) c = v;
    midi.clear();
    midi.add(0, 1, {0xB0, 1, 90});     // filter sustain
    midi.add(3, 1, {0xB5, 105, 20});   // leakage cut-off, another channel
    midi.add(9, 1, {0xE0, 0, 80});     // pitch bend
    midi.add(12, 1, {0x80, 48, 0});
    midi.add(20, 1, {0x90, 72, 90});
    midi.add(500, 1, {0x90, 74, 90});  // beyond the cycle: its last frame
    midi.add(30, 1, {0xF0, 1, 0xF7});  // system-exclusive: skipped
    midi.add(31, 100, {1, 2, 3});      // not MIDI: skipped
    d->run(h, 64);
  }
  midi.clear();
  midi.add(0, 1, {0xB0, 126, 0});  // every voice off
  d->run(h, 64);
  midi.clear();
  d->run(h, 0);
  d->deactivate(h);
  d->activate(h);
  d->run(h, 64);
  allocs::watching = false;

  d->deactivate(h);
  d->cleanup(h);
  dlclose(lib);
#ifdef TW_SANITIZED
  GTEST_SKIP() << "allocation counting needs the unsanitized build";
#else
  EXPECT_EQ(allocs::allocations.load(), 0);
  EXPECT_EQ(allocs::frees.load(), 0);
  EXPECT_EQ(allocs::locks.load(), 0);
  EXPECT_EQ(allocs::blockingCalls.load(), 0);
#endif
}

}  // namespace
