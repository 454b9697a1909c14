// SPDX-License-Identifier: GPL-3.0-or-later
// Any byte string must parse or be refused, and a parsed song must map to
// frames without faults.
#include <cstddef>
#include <cstdint>
#include <string>

#include "MidiFile.h"
#include "Renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  twr::MidiSong song;
  std::string error;
  if (!twr::parseMidi(data, size, song, error)) return 0;
  twr::TempoMap map(song, 44100);
  uint64_t last = 0;
  for (const twr::MidiEvent& ev : song.events) {
    const uint64_t frame = map.frameAt(ev.tick);
    if (frame < last) __builtin_trap();  // frames must never run backwards
    last = frame;
  }
  (void)twr::planRender(song, 96000, 1.0);
  return 0;
}
