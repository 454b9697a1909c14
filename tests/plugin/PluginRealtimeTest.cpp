// SPDX-License-Identifier: GPL-3.0-or-later
// Host automation is real-time safe: setParameter of every parameter, with
// in-range, out-of-range and refused values, while notes sound, program
// selection and switching mains make no allocation, free or lock in the
// loaded plug-in. This binary links the allocation and lock counter.
#include <gtest/gtest.h>

#include "ModuleLoader.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "AllocCounter.h"
#include "TestHost.h"

namespace {

// Host callback that neither records nor allocates.
intptr_t silentHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

// The counter reaches into the loaded module: making and closing an
// instance there is seen (on Windows through the module's patched imports).
TEST(PluginRealtime, CounterSeesTheModulesOwnAllocations) {
  PluginLibrary lib;  // keeps the module's dependencies resident after unload
  ASSERT_TRUE(lib.loaded());
  allocs::watchModule(lib.handle);
  allocs::reset();
  allocs::watching = true;
  AEffect* fx = lib.entry(silentHost);
  if (fx) fx->dispatcher(fx, effClose, 0, 0, nullptr, 0.0f);
  allocs::watching = false;
  ASSERT_NE(fx, nullptr);
  EXPECT_GT(allocs::allocations.load(), 0);
  EXPECT_GT(allocs::frees.load(), 0);
}

TEST(PluginRealtime, AutomationAndProgramChangesNeverAllocateOrLock) {
  void* lib = twtest::openModule(PluginLibrary::path());
  ASSERT_NE(lib, nullptr) << twtest::moduleError();
  allocs::watchModule(lib);
  auto entry = reinterpret_cast<PluginLibrary::Entry>(twtest::moduleSymbol(lib, "main"));
  ASSERT_NE(entry, nullptr);
  AEffect* fx = entry(silentHost);
  ASSERT_NE(fx, nullptr);
  fx->dispatcher(fx, effOpen, 0, 0, nullptr, 0.0f);
  fx->dispatcher(fx, effMainsChanged, 0, 1, nullptr, 0.0f);

  // Eight notes sounding, so the pushes reach voices.
  VstMidiEvent notes[8];
  std::memset(notes, 0, sizeof notes);
  struct {
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[8];
  } list{8, 0, {}};
  for (int i = 0; i < 8; ++i) {
    notes[i].type = kVstMidiType;
    notes[i].byteSize = sizeof(VstMidiEvent);
    notes[i].midiData[0] = char(0x90);
    notes[i].midiData[1] = char(48 + 3 * i);
    notes[i].midiData[2] = char(100);
    list.events[i] = reinterpret_cast<VstEvent*>(&notes[i]);
  }
  std::vector<float> l(256), r(256);
  float* outs[2] = {l.data(), r.data()};
  fx->dispatcher(fx, effProcessEvents, 0, 0, &list, 0.0f);
  fx->processReplacing(fx, nullptr, outs, 256);

  const float values[] = {0.0f, 0.3f, 0.77f, 1.0f, 1.5f, -2.0f, 1e30f,
                          std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity()};
  char text[kParamTextSize];
  allocs::reset();
  allocs::watching = true;
  for (float v : values) {
    for (int32_t i = -1; i <= 38; ++i) fx->setParameter(fx, i, v);
    fx->processReplacing(fx, nullptr, outs, 64);
  }
  for (int32_t p : {3, 0, 25, 7}) {
    fx->dispatcher(fx, effSetProgram, 0, p, nullptr, 0.0f);
    fx->processReplacing(fx, nullptr, outs, 64);
  }
  for (int32_t i = 0; i < 38; ++i) {
    fx->getParameter(fx, i);
    fx->dispatcher(fx, effGetParamDisplay, i, 0, text, 0.0f);
  }
  // Hosts switch mains from the audio thread too, between blocks.
  for (intptr_t on : {0, 1, 0, 1}) {
    fx->dispatcher(fx, effMainsChanged, 0, on, nullptr, 0.0f);
    fx->processReplacing(fx, nullptr, outs, 64);
  }
  allocs::watching = false;

  fx->dispatcher(fx, effMainsChanged, 0, 0, nullptr, 0.0f);
  fx->dispatcher(fx, effClose, 0, 0, nullptr, 0.0f);
  twtest::closeModule(lib);
#ifdef TW_SANITIZED
  GTEST_SKIP() << "allocation counting needs the unsanitized build";
#else
  EXPECT_EQ(allocs::allocations.load(), 0);
  EXPECT_EQ(allocs::frees.load(), 0);
  EXPECT_EQ(allocs::locks.load(), 0);
#endif
}

}  // namespace
