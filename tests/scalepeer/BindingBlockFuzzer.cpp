// Reads a binding block from arbitrary bytes, resolves it against a song,
// writes through it and saves it again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FakeHost.h"
#include "Windows.h"

namespace {
int quietBox(void*, const char*, const char*, UINT) { return IDOK; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool once = [] {
    twSetMessageBoxSink(quietBox, nullptr);
    twSetHostProgramDir("/nonexistent-tonalink-fuzz");
    return true;
  }();
  (void)once;
  FakeHost host;
  host.addTarget("Synth", kGenericInfo);
  host.addTarget("Chord", kChordInfo);
  host.addTarget("Mono", kNoTracksInfo);
  ScalePeerMachine* m = host.addScaler("Scaler");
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
  twTakeMessageBoxes();
  twTakeDebugOutput();
  return 0;
}
