// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI intake: which event leads to which call.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "StringSynth.h"
#include "StringVoice.h"
#include "TestHost.h"

namespace {

// Records the engine calls instead of making them (except setParameter,
// which also stores).
class MidiSynth : public StringSynth {
 public:
  // While the base constructor runs, virtual calls still resolve to StringSynth's own methods, so
  // nothing is recorded before the calls vector exists.
  MidiSynth() : StringSynth(testHostCallback) {}
  // Records stamp, velocity, note, detune and delta in that order. The engine's own noteOn is not
  // called, so no voice starts in tests that use this class.
  void noteOn(int32_t stamp, int32_t velocity, int32_t note, int32_t detune,
              int32_t delta) override {
    calls.push_back("on " + std::to_string(stamp) + " " + std::to_string(velocity) + " " +
                    std::to_string(note) + " " + std::to_string(detune) + " " +
                    std::to_string(delta));
  }
  void noteOff(int32_t stamp, int32_t velocity, int32_t note) override {
    calls.push_back("off " + std::to_string(stamp) + " " + std::to_string(velocity) + " " +
                    std::to_string(note));
  }
  // Nine significant digits are enough to tell any two floats apart, so the rows compare exact
  // values: 64 / 127 reads 0.503937006.
  void setParameter(int32_t index, float value) override {
    char text[64];
    std::snprintf(text, sizeof text, "param %d %.9g", int(index), double(value));
    calls.push_back(text);
    StringSynth::setParameter(index, value);
  }
  std::vector<std::string> calls;
};

// The casts keep the low byte of each number, so 0x80 | 60 goes in as the bit pattern 0xBC and it
// is left to the effect to mask it.
VstMidiEvent midi(int status, int data1, int data2, int delta = 0, int detune = 0) {
  VstMidiEvent e;
  std::memset(&e, 0, sizeof e);
  e.type = kVstMidiType;
  e.byteSize = sizeof e;
  e.deltaFrames = delta;
  e.midiData[0] = char(status);
  e.midiData[1] = char(data1);
  e.midiData[2] = char(data2);
  e.detune = char(detune);
  return e;
}

// A host event list of any length.
struct EventList {
  // The slots point at the elements of the events member, so that vector must not grow after
  // construction. A copy of an EventList would still point into the original's events. The storage
  // is sized for the header plus one pointer per event, because the array declared in VstEvents is
  // shorter than a long list needs.
  explicit EventList(std::vector<VstMidiEvent> list) : events(std::move(list)) {
    storage.resize(sizeof(VstEvents) + events.size() * sizeof(VstEvent*));
    auto* header = reinterpret_cast<VstEvents*>(storage.data());
    header->numEvents = int32_t(events.size());
    VstEvent** slots = header->events;  // really numEvents entries
    for (size_t i = 0; i < events.size(); ++i)
      slots[i] = reinterpret_cast<VstEvent*>(&events[i]);
  }
  VstEvents* get() { return reinterpret_cast<VstEvents*>(storage.data()); }
  std::vector<VstMidiEvent> events;
  std::vector<unsigned char> storage;
};

struct MidiCase {
  const char* what;
  std::vector<VstMidiEvent> events;
  std::vector<std::string> calls;
};

// An empty call list means that the event must be ignored. Note bytes are masked to 7 bits, so
// 0x80 | 5 counts as velocity 5. Controller bytes are not masked but checked: 0x81 is dropped
// rather than read as controller 1, and so is a value of 0xFF. The low four bits of the status are
// the channel and make no difference, so 0xB3 acts like 0xB0.
const std::vector<MidiCase> kCases = {
    {"note on", {midi(0x90, 60, 100, 10, -5)}, {"on 0 100 60 -5 10"}},
    {"note on, channel 10", {midi(0x99, 60, 100)}, {"on 0 100 60 0 0"}},
    {"detune is a signed byte", {midi(0x90, 61, 90, 0, -128), midi(0x90, 62, 90, 0, 127)},
     {"on 0 90 61 -128 0", "on 0 90 62 127 0"}},
    {"velocity 0 releases", {midi(0x90, 60, 0)}, {"off 0 0 60"}},
    {"note off ignores its velocity", {midi(0x8F, 64, 90)}, {"off 0 0 64"}},
    {"data bytes masked to 7 bits", {midi(0x90, 0x80 | 60, 0x80 | 5)}, {"on 0 5 60 0 0"}},
    {"lowest and highest note", {midi(0x90, 0, 1), midi(0x90, 127, 127)},
     {"on 0 1 0 0 0", "on 0 127 127 0 0"}},
    {"list order kept", {midi(0x90, 62, 20, 5), midi(0x80, 62, 0), midi(0x91, 64, 30, 3)},
     {"on 0 20 62 0 5", "off 0 0 62", "on 0 30 64 0 3"}},
    {"modulation wheel", {midi(0xB0, 1, 127)}, {"param 29 1"}},
    {"controller 105", {midi(0xB3, 105, 64)}, {"param 10 0.503937006"}},
    {"controller 106", {midi(0xB0, 106, 0)}, {"param 21 0"}},
    {"controller 107", {midi(0xB0, 107, 100)}, {"param 22 0.787401557"}},
    {"volume controller unmapped", {midi(0xB0, 7, 100)}, {}},
    {"controller number above 127", {midi(0xB0, 0x81, 100)}, {}},
    {"controller value above 127", {midi(0xB0, 1, 0xFF)}, {}},
    {"program change ignored", {midi(0xC0, 5, 0)}, {}},
    {"pressure ignored", {midi(0xD0, 100, 0), midi(0xA0, 60, 10)}, {}},
    {"system message ignored", {midi(0xF8, 0, 0)}, {}},
    {"all voices off calls nothing", {midi(0xB0, 126, 0)}, {}},
};

TEST(PluginMidi, EventsToCalls) {
  for (const MidiCase& c : kCases) {
    SCOPED_TRACE(c.what);
    gHost = HostState{};
    MidiSynth synth;
    synth.calls.clear();
    // Construction may already have called the host, so both logs are emptied to leave only what
    // the events cause.
    gHost.clear();
    EventList list(c.events);
    EXPECT_EQ(synth.processEvents(list.get()), 1);
    EXPECT_EQ(synth.calls, c.calls);
    EXPECT_EQ(synth.getProgram(), 0);
    // Every mapped controller asks the host to refresh its display.
    int params = 0;
    // rfind with position 0 matches only at the start of the text, so this adds 1 for each row
    // entry that sets a parameter.
    for (const std::string& call : c.calls) params += call.rfind("param", 0) == 0;
    EXPECT_EQ(gHost.count(audioMasterUpdateDisplay), params);
  }
}

TEST(PluginMidi, NonMidiEventsAreSkipped) {
  gHost = HostState{};
  MidiSynth synth;
  synth.calls.clear();
  std::vector<VstMidiEvent> events = {midi(0x90, 60, 100), midi(0x90, 61, 100)};
  // Only the type is changed and the bytes still look like a note on, so a reader that ignores the
  // type would record a second note.
  events[0].type = kVstSysExType;
  EventList list(events);
  EXPECT_EQ(synth.processEvents(list.get()), 1);
  EXPECT_EQ(synth.calls, std::vector<std::string>{"on 0 100 61 0 0"});
  EXPECT_EQ(synth.processEvents(nullptr), 1);
}

TEST(PluginMidi, ControllerStoresInTheCurrentProgram) {
  gHost = HostState{};
  StringSynth synth(testHostCallback);
  EventList list({midi(0xB0, 1, 127)});
  synth.processEvents(list.get());
  EXPECT_EQ(synth.getParameter(kFilterSustain), 1.0f);
  // The value must also be in the stored program, not just in the live parameter, or it would be
  // lost on a program change.
  EXPECT_EQ(synth.getPrograms()[0].fParams[kFilterSustain], 1.0f);
  EXPECT_EQ(synth.controllerTarget(1), kFilterSustain);
  EXPECT_EQ(synth.controllerTarget(7), -1);
  // 126 cuts the voices instead of setting a parameter, so it has no target, like the unmapped 7
  // and the out-of-range 128.
  EXPECT_EQ(synth.controllerTarget(126), -1);
  EXPECT_EQ(synth.controllerTarget(128), -1);
}

TEST(PluginMidi, TimeStampIsTheSampleClock) {
  gHost = HostState{};
  MidiSynth synth;
  float l[100] = {}, r[100] = {};
  float* out[2] = {l, r};
  // Rendering 100 frames moves the sample clock from 0 to 100, which gives the note below a stamp
  // other than 0.
  synth.processReplacing(nullptr, out, 100);
  synth.calls.clear();
  EventList list({midi(0x90, 60, 100, 7)});
  synth.processEvents(list.get());
  ASSERT_EQ(synth.calls.size(), 1u);
  // The stamp is the clock at intake. The event's delta of 7 travels beside it and is not added,
  // so the stamp stays 100.
  EXPECT_EQ(synth.calls[0], "on " + std::to_string(synth.getEngine().sampleClock) + " 100 60 0 7");
  EXPECT_EQ(synth.getEngine().sampleClock, 100);
}

TEST(PluginMidi, PitchBendTargets) {
  // One cent as a frequency ratio, 2 to the power 1/1200. The wheel position runs from -1 to 1 and
  // the exponent is -200 times it: bytes 0 and 96 give 96 / 128 * 2 - 1 = 0.5, hence -100. The
  // target therefore rises above 1 as the wheel goes down.
  const float base = 1.0005777895f;
  struct Case {
    int lsb, msb;
    float expected;
  } cases[] = {
      {0, 64, 1.0f},
      {0, 0, float(std::pow(double(base), 200.0))},
      {127, 127, float(std::pow(double(base), double((0.0f - (((127.0f + 127.0f / 128.0f) / 128.0f) * 2.0f - 1.0f)) * 200.0f)))},
      {0, 96, float(std::pow(double(base), -100.0))},
  };
  gHost = HostState{};
  StringSynth synth(testHostCallback);
  for (const Case& c : cases) {
    EventList list({midi(0xE5, c.lsb, c.msb)});
    synth.processEvents(list.get());
    EXPECT_EQ(synth.getEngine().bendTarget, c.expected) << c.lsb << " " << c.msb;
  }
  // About 200 cents down and up.
  EventList low({midi(0xE0, 0, 0)});
  synth.processEvents(low.get());
  EXPECT_NEAR(synth.getEngine().bendTarget, 1.1225, 1e-4);
  EventList high({midi(0xE0, 127, 127)});
  synth.processEvents(high.get());
  EXPECT_NEAR(synth.getEngine().bendTarget, 0.8909, 1e-4);
  // Data bytes are masked like notes.
  EventList masked({midi(0xE0, 0x80, 0x80 | 64)});
  synth.processEvents(masked.get());
  EXPECT_EQ(synth.getEngine().bendTarget, 1.0f);
}

TEST(PluginMidi, AllVoicesOffCutsEveryVoice) {
  gHost = HostState{};
  StringSynth synth(testHostCallback);
  synth.setParameter(kPolyphony, 1.0f);
  std::vector<VstMidiEvent> notes;
  // Eight different notes, so that each needs a voice of its own and the whole pool is sounding
  // before the cut.
  for (int n = 0; n < 8; ++n) notes.push_back(midi(0x90, 48 + n, 100));
  EventList on(notes);
  synth.processEvents(on.get());
  float l[64] = {}, r[64] = {};
  float* out[2] = {l, r};
  synth.processReplacing(nullptr, out, 64);
  synth.setParameter(kPolyphony, 0.0f);  // voices above the polyphony sound on
  int sounding = 0;
  for (StringVoice* v : synth.getEngine().voices) sounding += v->voiceState() != VoiceFree;
  ASSERT_EQ(sounding, 8);
  const float sustain = synth.getParameter(kFilterSustain);
  // The channel and the value 55 play no part in the cut. Sustain is compared afterwards to show
  // that no parameter was changed on the way.
  EventList cut({midi(0xBA, 126, 55)});
  synth.processEvents(cut.get());
  for (StringVoice* v : synth.getEngine().voices) EXPECT_EQ(v->voiceState(), VoiceFree);
  EXPECT_EQ(synth.getParameter(kFilterSustain), sustain);
}

TEST(PluginMidi, NotesReachTheEngine) {
  gHost = HostState{};
  StringSynth synth(testHostCallback);
  EventList on({midi(0x90, 60, 100, 10)});
  synth.processEvents(on.get());
  std::vector<float> l(64), r(64);
  float* out[2] = {l.data(), r.data()};
  synth.processReplacing(nullptr, out, 64);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(l[i], 0.0f) << i;  // starts at its delta
  bool sound = false;
  for (int i = 10; i < 64; ++i) sound |= l[i] != 0.0f || r[i] != 0.0f;
  EXPECT_TRUE(sound);
  EventList off({midi(0x80, 60, 0)});
  synth.processEvents(off.get());
  int releasing = 0;
  for (StringVoice* v : synth.getEngine().voices)
    releasing += v->voiceState() != VoiceFree && v->ampEnv.getState() == AdsrEnvelope::kRelease;
  EXPECT_EQ(releasing, 1);
}

}  // namespace
