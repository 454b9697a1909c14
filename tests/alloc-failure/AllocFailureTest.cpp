// SPDX-License-Identifier: GPL-3.0-or-later
// Allocation failure: each C++ allocation of a step is made to fail in turn
// (the counter in tests/support), every run in a child process of its own so
// that no failure outlives it (the plug-in refuses every later instance once
// its editor could not be made). Each failure must give the documented
// outcome; a crash fails, and in the address sanitizer build the child's
// leak check at exit fails a leak.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AllocCounter.h"
#include "FakeHost.h"
#include "TestDriver.h"
#include "TestHost.h"
#include "resource.h"

int controlIndex(twmfc::DialogSession& dialog, int id) { return dialog.findControl(id); }

namespace {

constexpr int kRanThrough = 10;  // the armed allocation never came
constexpr int kDocumented = 11;  // it failed and the outcome was the documented one
constexpr int kWrongOutcome = 12;
constexpr int kThrew = 13;  // an exception left the step
constexpr int kMaxAllocations = 20000;

// One trial: setup and teardown run with nothing armed; step runs with the
// n-th allocation armed and says whether the outcome is the documented one
// for a failure (it is asked only when one happened).
struct Trial {
  std::function<void()> setup;
  std::function<bool()> step;
  std::function<void()> teardown;
};

// Runs a trial in a child; its exit status, or 128 + signal.
int runChild(int n, const Trial& t) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    try {
      if (t.setup) t.setup();
      allocs::failAllocation(n);
      const bool documented = t.step();
      const bool failed = allocs::allocationFailed();
      allocs::failAllocation(0);
      if (t.teardown) t.teardown();
      std::exit(!failed ? kRanThrough : documented ? kDocumented : kWrongOutcome);  // leak check
    } catch (...) {
      _exit(kThrew);
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Fails allocation 1, 2, ... of the step until a run makes no failing
// allocation; returns how many allocations the step made.
// TW_FAIL_ALLOCATION=N runs only allocation N, in this process and
// without catching, for a debugger.
int failEachInTurn(const char* what, const Trial& t) {
  if (const char* only = std::getenv("TW_FAIL_ALLOCATION")) {
    if (t.setup) t.setup();
    allocs::failAllocation(std::atoi(only));
    const bool documented = t.step();
    allocs::failAllocation(0);
    if (t.teardown) t.teardown();
    std::printf("%s: allocation %s: %s\n", what, only, documented ? "documented" : "other");
    return 0;
  }
  for (int n = 1; n <= kMaxAllocations; ++n) {
    const int status = runChild(n, t);
    if (status == kRanThrough) {
      std::printf("%s: %d allocations, each failed in turn\n", what, n - 1);
      return n - 1;
    }
    if (status != kDocumented) {
      ADD_FAILURE() << what << ": allocation " << n << " failed with "
                    << (status == kWrongOutcome ? std::string("an outcome not the documented one")
                        : status == kThrew ? std::string("an exception out of the step")
                        : status > 128 ? "signal " + std::to_string(status - 128)
                                       : "exit status " + std::to_string(status));
      return -1;
    }
  }
  ADD_FAILURE() << what << ": more than " << kMaxAllocations << " allocations";
  return -1;
}

// The library stays loaded to the child's end, so a leak report names the
// plug-in's code.
PluginLibrary* gKeptLibrary = nullptr;
void keepLoaded(std::unique_ptr<PluginLibrary> lib) { gKeptLibrary = lib.release(); }

intptr_t quietHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

// Whether the effect still plays a note after what happened.
bool plays(AEffect* fx) {
  VstMidiEvent note{};
  note.type = kVstMidiType;
  note.byteSize = sizeof note;
  note.midiData[0] = char(0x90);
  note.midiData[1] = 60;
  note.midiData[2] = 100;
  struct {
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[1];
  } list{1, 0, {reinterpret_cast<VstEvent*>(&note)}};
  float l[1024], r[1024];
  float* outs[2] = {l, r};
  dispatch(fx, effProcessEvents, 0, 0, &list);
  fx->processReplacing(fx, nullptr, outs, 1024);
  double energy = 0;
  for (int i = 0; i < 1024; ++i) {
    if (!std::isfinite(l[i]) || !std::isfinite(r[i])) return false;
    energy += double(l[i]) * l[i];
  }
  return energy > 0;
}

TEST(AllocationFailure, PluginConstructionGivesNoInstance) {
  std::unique_ptr<PluginLibrary> lib;
  AEffect* fx = nullptr;
  const int made = failEachInTurn("plug-in construction", {
      [&] { lib = std::make_unique<PluginLibrary>(); },
      [&] {
        fx = lib->entry(quietHost);
        return fx == nullptr;
      },
      [&] {
        if (fx) dispatch(fx, effClose);
        keepLoaded(std::move(lib));
      }});
  EXPECT_GT(made, 1);
}

// A failure while the editor is built leaves it closed (effEditOpen gives
// 0); one while a group draws makes that group draw straight into the
// frame's context instead of its offscreen buffer, so the editor opens. The
// effect plays on either way.
TEST(AllocationFailure, EditorOpenLeavesTheEditorClosedOrWholeAndTheEffectPlaying) {
  std::unique_ptr<PluginLibrary> lib;
  AEffect* fx = nullptr;
  const int made = failEachInTurn("editor open", {
      [&] {
        lib = std::make_unique<PluginLibrary>();
        fx = lib->entry(quietHost);
        dispatch(fx, effOpen);
        dispatch(fx, effMainsChanged, 0, 1);
      },
      [&] {
        const intptr_t opened = dispatch(fx, effEditOpen);
        dispatch(fx, effEditIdle);
        allocs::failAllocation(0);
        dispatch(fx, effEditIdle);
        return (opened == 0 || opened == 1) && plays(fx);
      },
      [&] {
        dispatch(fx, effEditClose);
        dispatch(fx, effClose);
        keepLoaded(std::move(lib));
      }});
  EXPECT_GT(made, 1);
}

// Tonalink in a song with a generic target and the chord sibling; saved data
// that binds it to the chord sibling in chord mode.
struct TonalinkSong {
  ProgramDir dir{"2 2 1 2 2 2 1 Major\n2 1 2 2 2 1 2 Dorian\n"};
  FakeHost host;
  std::vector<std::uint8_t> saved;
  ScalePeerMachine* m = nullptr;
  std::unique_ptr<BytesReader> reader;
  BytesWriter writer;

  TonalinkSong() {
    host.addTarget("Synth", kGenericInfo);
    host.addTarget("Chords", kChordInfo);
    ScalePeerMachine* first = host.addScaler("First");
    first->binding->assign("Chords", "[T] 0: Note");
    first->updateChordModeFromBinding();
    BytesWriter out;
    first->Save(&out);
    saved = out.data;
    // The machine as the host makes it (CreateMachine), not yet initialised.
    m = new ScalePeerMachine;
    host.owned.emplace_back(m);
    host.add("Scaler", m, &kMachineInfo);
    reader = std::make_unique<BytesReader>(saved);
    writer.data.reserve(4096);
    host.changes.reserve(4096);
    twTakeMessageBoxes();
  }
  void work() {
    float buf[2 * MAX_BUFFER_LENGTH];
    m->Work(buf, MAX_BUFFER_LENGTH, WM_WRITE);
  }
};

TEST(AllocationFailure, TonalinkInitGivesAMachineWithoutThePartNotMade) {
  std::unique_ptr<TonalinkSong> song;
  const int made = failEachInTurn("Tonalink Init", {
      [&] { song = std::make_unique<TonalinkSong>(); },
      [&] {
        ScalePeerMachine* m = song->m;
        m->Init(song->reader.get());
        song->work();
        FakeHost::tick(*m, FakeHost::none());
        for (int p = 0; p < 6; ++p) m->DescribeValue(p, 3);
        m->Save(&song->writer);
        allocs::failAllocation(0);
        // Without its implementation object it neither works nor saves;
        // without its binding it is unbound; without a chord list it has no
        // chords. Then it goes on without crashing.
        const bool documented = m->pImp == nullptr || m->binding == nullptr ||
                                (m->chordMode && m->chordChoiceCount() == 0);
        FakeHost::tick(*m, FakeHost::value(20000));
        return documented;
      },
      [&] { song.reset(); }});
  EXPECT_GT(made, 1);
}

TEST(AllocationFailure, TonalinkDialogsCloseAndLeaveTheMachineWorking) {
  std::unique_ptr<TonalinkSong> song;
  std::optional<TestDriver> driver;
  const int made = failEachInTurn("Tonalink dialogs", {
      [&] {
        song = std::make_unique<TonalinkSong>();
        song->m->Init(nullptr);
        song->work();
        FakeHost::tick(*song->m, FakeHost::none());
        driver.emplace([](twmfc::DialogSession& s) {
          const int machines = controlIndex(s, IDC_MACHINE_LIST);
          if (machines >= 0) {
            for (int i = 0; i < s.itemCount(machines); ++i)
              if (std::strcmp(s.itemText(machines, i), "Synth") == 0) s.select(machines, i);
            const int params = controlIndex(s, IDC_PARAMETER_LIST);
            if (params >= 0 && s.itemCount(params) > 0) s.select(params, 0);
          }
          const int scales = controlIndex(s, IDC_SCALE_LIST);
          if (scales >= 0 && s.itemCount(scales) > 1) s.select(scales, 1);
          s.pressEnter();
        });
        driver->templates.reserve(64);
      },
      [&] {
        ScalePeerMachine* m = song->m;
        m->Command(0);
        m->Command(1);
        m->Command(2);
        allocs::failAllocation(0);
        // A dialog that could not be made or filled closes; whatever it
        // bound is a whole binding.
        const TargetBinding* b = m->binding;
        const bool whole = !b->isAssigned() || (b->isResolved() && b->boundParameter() != nullptr);
        FakeHost::tick(*m, FakeHost::value(20000));
        return whole;
      },
      [&] {
        driver.reset();
        song.reset();
      }});
  EXPECT_GT(made, 1);
}

}  // namespace
