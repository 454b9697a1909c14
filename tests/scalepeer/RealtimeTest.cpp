// SPDX-License-Identifier: GPL-3.0-or-later
// Tick allocates nothing (and frees nothing) unless a new scale or root in
// chord mode rebuilds the chord list. Counts every global allocation made
// while a Tick runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "FakeHost.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  void* p = std::malloc(size > 0 ? size : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (counting) ++allocations;
  return std::malloc(size > 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept {
  return operator new(size, t);
}
void operator delete(void* p) noexcept {
  if (counting && p != nullptr) ++allocations;
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

// A target whose Tick does nothing, so only the machine's own work counts.
class QuietTarget : public CMachineInterface {
public:
  QuietTarget() {
    GlobalVals = globals;
    TrackVals = tracks;
    AttrVals = attrs;
  }
  unsigned char globals[16] = {};
  unsigned char tracks[64] = {};
  int attrs[4] = {};
};

int ticking(ScalePeerMachine& m, GlobalValues g, int pos) {
  allocations = 0;
  counting = true;
  FakeHost::tick(m, g, pos);
  counting = false;
  return allocations;
}

TEST(TonalinkRealtime, TickAllocatesOnlyToRebuildTheChordList) {
  ProgramDir dir("2 2 1 2 2 2 1 Major\n");
  FakeHost host;
  QuietTarget synth, chord;
  host.add("Synth", &synth, &kGenericInfo);
  host.add("Chord", &chord, &kChordInfo);
  host.changes.reserve(4096);
  ScalePeerMachine* m = host.addScaler("Scaler");
  float buf[2 * MAX_BUFFER_LENGTH];
  m->Work(buf, MAX_BUFFER_LENGTH, WM_WRITE);
  m->binding->assign("Synth", "[T] 0: Note");
  for (int pos : {0, 64})
    for (int track : {0, 254})
      for (int v = 0; v <= 32768; v += 4096)
        EXPECT_EQ(ticking(*m, GlobalValues{0, 0, 4, 5, static_cast<std::uint16_t>(v),
                                           static_cast<std::uint8_t>(track)},
                          pos),
                  0)
            << pos << " " << track << " " << v;
  m->binding->assign("Chord", "[T] 0: Note");
  m->updateChordModeFromBinding();
  for (int v = 0; v <= 32768; v += 4096)
    EXPECT_EQ(ticking(*m, FakeHost::value(v), 0), 0) << v;
  // A new root rebuilds the list: one new list, one old one parked.
  EXPECT_EQ(ticking(*m, GlobalValues{kNoScale, 2, kNoOctave, kNoOctave, kNoValue, kNoTrack}, 0), 1);
}

}  // namespace
