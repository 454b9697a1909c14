// SPDX-License-Identifier: GPL-3.0-or-later
// The musician's settings on the audio thread: taking a published tuning,
// MIDI Tuning Standard messages (good and bad), the sustain pedal and notes
// make no allocation, free or lock. This binary links the allocation and
// lock counter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "MtsDump.h"
#include "StringSynth.h"

namespace {

intptr_t host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

struct Events {
  VstMidiEvent midi[6];
  VstMidiSysexEvent sysex[3];
  struct {
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[9];
  } list{};
};

TEST(MusicianRealtime, TuningsAndPedalOnTheAudioThreadNeverAllocateOrLock) {
  StringSynth synth(host);
  synth.setParameter(kPolyphony, 1.0f);
  synth.musician().setSustainPedal(true);
  // A bulk dump, a single-note change and a cut-short dump.
  std::vector<uint8_t> dump = mtsBulkDump("a quarter up    ", 0.25);
  std::vector<uint8_t> single = {0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 60, 61, 0x00, 0x00, 0xF7};
  std::vector<uint8_t> cut(dump.begin(), dump.begin() + 100);

  Events e;
  std::memset(e.midi, 0, sizeof e.midi);
  const uint8_t bytes[6][3] = {{0xB0, 64, 127}, {0x90, 60, 100}, {0x90, 64, 100},
                               {0x80, 60, 0},   {0x90, 60, 90},  {0xB0, 64, 0}};
  for (int i = 0; i < 6; ++i) {
    e.midi[i].type = kVstMidiType;
    e.midi[i].byteSize = sizeof(VstMidiEvent);
    std::memcpy(e.midi[i].midiData, bytes[i], 3);
  }
  std::vector<uint8_t>* dumps[3] = {&dump, &single, &cut};
  for (int i = 0; i < 3; ++i) {
    e.sysex[i] = VstMidiSysexEvent{};
    e.sysex[i].type = kVstSysExType;
    e.sysex[i].byteSize = sizeof(VstMidiSysexEvent);
    e.sysex[i].dumpBytes = int32_t(dumps[i]->size());
    e.sysex[i].sysexDump = reinterpret_cast<char*>(dumps[i]->data());
  }
  e.list.numEvents = 9;
  for (int i = 0; i < 3; ++i) e.list.events[i] = reinterpret_cast<VstEvent*>(&e.sysex[i]);
  for (int i = 0; i < 6; ++i) e.list.events[3 + i] = reinterpret_cast<VstEvent*>(&e.midi[i]);

  float l[128] = {}, r[128] = {};
  float* out[2] = {l, r};
  std::string error;
  const char* const scales[2] = {"a\n2\n3/2\n2/1\n", "b\n3\n100.0\n500.0\n1200.0\n"};
  for (int round = 0; round < 4; ++round) {
    // The control side publishes (it may allocate: not watched).
    ASSERT_TRUE(synth.musician().loadScalaText(scales[round % 2], "", "", error));
    allocs::reset();
    allocs::watching = true;
    synth.processEvents(reinterpret_cast<VstEvents*>(&e.list));
    synth.processReplacing(nullptr, out, 128);
    allocs::watching = false;
    // Switched off (or on) while held: the next block lets go.
    synth.musician().setSustainPedal(round % 2 != 0);
    allocs::watching = true;
    synth.processReplacing(nullptr, out, 128);
    allocs::watching = false;
    EXPECT_EQ(allocs::allocations.load(), 0) << round;
    EXPECT_EQ(allocs::frees.load(), 0) << round;
    EXPECT_EQ(allocs::locks.load(), 0) << round;
  }
  EXPECT_NEAR(synth.getEngine().noteFrequency[60], 440.0 * std::pow(2.0, (61 - 69) / 12.0), 1e-3);
}

}  // namespace
