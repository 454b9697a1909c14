// SPDX-License-Identifier: GPL-3.0-or-later
// The musician's settings from two threads at once: the audio thread takes
// notes, the sustain pedal and MIDI Tuning Standard messages and renders,
// while a control thread loads Scala tunings, switches the pedal and the
// equal tuning, and saves and loads bank chunks with the settings block.
// Built under ThreadSanitizer, every unordered access between them is
// reported.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "StringSynth.h"

namespace {

intptr_t host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

TEST(MusicianThreads, TuningsAndChunksBesideTheAudioThread) {
  StringSynth synth(host);
  synth.setParameter(kPolyphony, 1.0f);
  std::atomic<bool> done{false};

  std::thread audio([&] {
    float l[64], r[64];
    float* out[2] = {l, r};
    std::vector<uint8_t> single = {0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 60, 61, 0x00, 0x00, 0xF7};
    for (int block = 0; !done.load() || block < 200; ++block) {
      VstMidiEvent midi[3];
      std::memset(midi, 0, sizeof midi);
      const unsigned char bytes[3][3] = {{0x90, static_cast<unsigned char>(48 + block % 24), 100},
                                         {0x80, static_cast<unsigned char>(48 + (block + 11) % 24), 0},
                                         {0xB0, 64, static_cast<unsigned char>(block % 7 < 4 ? 127 : 0)}};
      for (int i = 0; i < 3; ++i) {
        midi[i].type = kVstMidiType;
        midi[i].byteSize = sizeof(VstMidiEvent);
        std::memcpy(midi[i].midiData, bytes[i], 3);
      }
      VstMidiSysexEvent sysex{};
      sysex.type = kVstSysExType;
      sysex.byteSize = sizeof sysex;
      single[7] = uint8_t(block % 128);
      sysex.dumpBytes = int32_t(single.size());
      sysex.sysexDump = reinterpret_cast<char*>(single.data());
      struct {
        int32_t numEvents;
        intptr_t reserved;
        VstEvent* events[4];
      } list{block % 16 == 0 ? 4 : 3, 0,
             {reinterpret_cast<VstEvent*>(&midi[0]), reinterpret_cast<VstEvent*>(&midi[1]),
              reinterpret_cast<VstEvent*>(&midi[2]), reinterpret_cast<VstEvent*>(&sysex)}};
      synth.processEvents(reinterpret_cast<VstEvents*>(&list));
      synth.processReplacing(nullptr, out, 64);
    }
  });

  const char* const scales[2] = {"a\n2\n3/2\n2/1\n", "b\n3\n100.0\n500.0\n1200.0\n"};
  std::string error;
  for (int round = 0; round < 200; ++round) {
    MusicianState& m = synth.musician();
    switch (round % 5) {
      case 0: ASSERT_TRUE(m.loadScalaText(scales[round % 2], "", "", error)) << error; break;
      case 1: m.setSustainPedal(round % 2 == 0); break;
      case 2: m.useEqualTuning(); break;
      case 3: (void)m.tuningName(); break;
      default: {
        void* data = nullptr;
        const int32_t size = synth.getChunk(&data, false);
        std::vector<uint8_t> copy(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        EXPECT_EQ(synth.setChunk(copy.data(), size, false), 1);
      }
    }
  }
  done = true;
  audio.join();
}

}  // namespace
