// SPDX-License-Identifier: GPL-3.0-or-later
// One block's MIDI as a host hands it to a VST 2.x plug-in: add events, then
// build() the event list for effProcessEvents (valid until the next build
// or add). Test thread.
#pragma once

#include <cstring>
#include <vector>

#include "vst2abi.h"

namespace twtest {

struct MidiBlock {
  std::vector<VstMidiEvent> midi;
  std::vector<unsigned char> storage;
  VstEvents* build() {
    storage.assign(sizeof(VstEvents) + midi.size() * sizeof(VstEvent*), 0);
    auto* list = reinterpret_cast<VstEvents*>(storage.data());
    list->numEvents = static_cast<int32_t>(midi.size());
    VstEvent** slots = list->events;  // really numEvents entries
    for (size_t i = 0; i < midi.size(); ++i) slots[i] = reinterpret_cast<VstEvent*>(&midi[i]);
    return list;
  }
  void add(int status, int d1, int d2, int delta, int detune = 0) {
    VstMidiEvent m;
    std::memset(&m, 0, sizeof m);
    m.type = kVstMidiType;
    m.byteSize = sizeof m;
    m.deltaFrames = delta;
    m.midiData[0] = static_cast<char>(status);
    m.midiData[1] = static_cast<char>(d1);
    m.midiData[2] = static_cast<char>(d2);
    m.detune = static_cast<char>(detune);
    midi.push_back(m);
  }
};

}  // namespace twtest
