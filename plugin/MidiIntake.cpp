// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI intake: note starts and releases, pitch bend and the controller map.
#include <cmath>
#include <cstdint>

#include "Maths.h"
#include "StringSynth.h"

namespace {
// One cent as a frequency ratio, in single precision.
constexpr float kCentRatio = 1.0005777895f;
constexpr int32_t kAllVoicesOff = 126;
constexpr int32_t kSustainPedal = 64;
// The longest system-exclusive message looked at: a bulk tuning dump with a
// bank is 409 bytes.
constexpr int32_t kMaxSysexBytes = 4096;
// Hosts state a system-exclusive event's size either whole or, as the
// format's own comment has it, without its type and size fields: either
// form covers the record up to its dump pointer.
constexpr int32_t kMinSysexByteSize = int32_t(sizeof(VstMidiSysexEvent) - 2 * sizeof(int32_t));
}  // namespace

int32_t StringSynth::processEvents(VstEvents* events) {
  serviceAudio();
  if (!events) return 1;
  VstEvent* const* list = events->events;
  for (int32_t i = 0; i < events->numEvents; ++i) {
    const VstEvent* event = list[i];
    if (!event) continue;
    if (event->type == kVstMidiType)
      handleMidi(*reinterpret_cast<const VstMidiEvent*>(event));
    else if (event->type == kVstSysExType && event->byteSize >= kMinSysexByteSize)
      handleSysex(*reinterpret_cast<const VstMidiSysexEvent*>(event));
  }
  return 1;
}

void StringSynth::serviceAudio() {
  if (musicianState.takeTuning()) {
    const TuningTable& t = musicianState.liveTable();
    for (int k = 0; k < 128; ++k) engine.noteFrequency[k] = t.frequency[k];
  }
  if (pedalDown && !musicianState.sustainOn()) liftPedal();
}

// Audio thread: every note let go while the pedal was down is released,
// unless its key has been struck again and is down now (its next note-off
// releases every voice of the key).
void StringSynth::liftPedal() {
  pedalDown = false;
  for (int32_t k = 0; k < 128; ++k) {
    if (!sustained[k]) continue;
    sustained[k] = false;
    if (!keyDown[k]) noteOff(engine.sampleClock, 0, k);
  }
}

// Audio thread: MIDI Tuning Standard messages retune the live table (other
// system-exclusive messages are ignored); the engine's table follows, so
// each key's next note start plays the new pitch.
void StringSynth::handleSysex(const VstMidiSysexEvent& event) {
  if (!event.sysexDump || event.dumpBytes <= 0 || event.dumpBytes > kMaxSysexBytes) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(event.sysexDump);
  if (!musicianState.receiveSysex(bytes, size_t(event.dumpBytes))) return;
  const TuningTable& t = musicianState.liveTable();
  for (int k = 0; k < 128; ++k) engine.noteFrequency[k] = t.frequency[k];
}

void StringSynth::handleMidi(const VstMidiEvent& event) {
  const uint8_t status = uint8_t(event.midiData[0]) & 0xF0;  // every channel alike
  const uint8_t data1 = uint8_t(event.midiData[1]);
  const uint8_t data2 = uint8_t(event.midiData[2]);
  switch (status) {
    case 0x80:
    case 0x90: {
      const int32_t note = data1 & 0x7F;
      const int32_t velocity = status == 0x80 ? 0 : (data2 & 0x7F);
      if (velocity == 0) {
        keyDown[note] = false;
        if (pedalDown)
          sustained[note] = true;  // held by the pedal until it lifts
        else
          noteOff(engine.sampleClock, 0, note);
      } else if (musicianState.liveTable().sounds[note]) {  // a mapped key
        keyDown[note] = true;
        noteOn(engine.sampleClock, velocity, note, int32_t(int8_t(event.detune)),
               event.deltaFrames);  // detune: a signed byte whatever char is
      }
      break;
    }
    case 0xE0: {
      const float lsb = float(data1 & 0x7F);
      const float msb = float(data2 & 0x7F);
      const float bend = ((msb + lsb / 128.0f) / 128.0f) * 2.0f - 1.0f;
      engine.bendTarget = float(twmath::pow(double(kCentRatio), double((0.0f - bend) * 200.0f)));
      break;
    }
    case 0xB0: {
      // Data bytes are 7-bit; a byte with the top bit set is no controller.
      if (data1 > 127 || data2 > 127) break;
      if (data1 == kAllVoicesOff) {
        engine.freeAllVoices();
        for (bool& s : sustained) s = false;  // nothing left to hold
        break;
      }
      if (data1 == kSustainPedal && musicianState.sustainOn()) {
        if (data2 >= 64)
          pedalDown = true;
        else if (pedalDown)
          liftPedal();
        break;
      }
      const int32_t p = ccToParam[data1];
      if (p < 0 || p >= kNumParams) break;
      setParameter(p, float(data2) / 127.0f);
      updateDisplay();
      break;
    }
    default:
      break;  // pressure, program change, system messages
  }
}
