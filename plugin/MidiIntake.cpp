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
}  // namespace

int32_t StringSynth::processEvents(VstEvents* events) {
  if (!events) return 1;
  VstEvent* const* list = events->events;
  for (int32_t i = 0; i < events->numEvents; ++i) {
    const VstEvent* event = list[i];
    if (event && event->type == kVstMidiType)
      handleMidi(*reinterpret_cast<const VstMidiEvent*>(event));
  }
  return 1;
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
      if (velocity == 0)
        noteOff(engine.sampleClock, 0, note);
      else
        noteOn(engine.sampleClock, velocity, note, int32_t(int8_t(event.detune)),
               event.deltaFrames);  // detune: a signed byte whatever char is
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
