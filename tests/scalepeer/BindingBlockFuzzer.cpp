// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a binding block from arbitrary bytes, resolves it against a song,
// writes through it and saves it again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSong.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzSong song;
  ScalePeerMachine* m = song.host.addScaler("Scaler");
  BytesReader in(std::vector<std::uint8_t>(data, data + size));
  m->binding->load(&in);
  m->binding->resolve();
  for (int track : {0, 2, 3, 254}) {
    m->binding->writeDirect(track, 65);
    m->binding->sendChange(track, 65);
    m->binding->writeTrackValue(track, 1, 3);
  }
  m->binding->resetTargetValues();
  m->binding->describeAssignment();
  m->binding->describeParameter();
  m->binding->report(0);
  BytesWriter out;
  m->binding->save(&out);
  return 0;
}
