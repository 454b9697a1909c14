// SPDX-License-Identifier: GPL-3.0-or-later
// Call-order torture of the plug-in through its binary interface (the built
// library loaded with dlopen): host call sequences a well-behaved host never
// makes, each with the outcome it must have. Every block must be finite and
// free of subnormal samples. Under the address sanitizer
// the same table also proves no leak and no touch of freed memory.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "TestHost.h"

namespace {

// Drives the loaded plug-in library through its effect interface in three ways. A table of steps
// is played on a new instance per case, with each output sample checked and the energy of the last
// block compared with what the case expects. Next, one instance renders on its own thread while
// another is created, played and closed, and the result must match a lone render bit for bit.
// Last, two instances with different host callbacks record who calls them. Instances are closed
// before the library object that made them goes out of scope.
intptr_t quietHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

// One note-on per event, a chord at delta 0.
struct Chord {
  VstMidiEvent notes[3];
  // Mirrors the layout of VstEvents with room for three pointers, so get can hand it over by a
  // cast. The field order and types must therefore stay as they are; the count starts at 3 and the
  // constructor fills the pointers.
  struct {
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[3];
  } list{3, 0, {}};
  Chord() {
    std::memset(notes, 0, sizeof notes);
    for (int i = 0; i < 3; ++i) {
      notes[i].type = kVstMidiType;
      notes[i].byteSize = sizeof(VstMidiEvent);
      notes[i].midiData[0] = char(0x90);
      // Gives the notes 52, 56 and 60, four semitones apart.
      notes[i].midiData[1] = char(52 + 4 * i);
      notes[i].midiData[2] = char(110);
      list.events[i] = reinterpret_cast<VstEvent*>(&notes[i]);
    }
  }
  VstEvents* get() { return reinterpret_cast<VstEvents*>(&list); }
};

enum class Op {
  Resume, Suspend, Notes, Process, ProcessAdding, Rate, Block, Program,
  EditOpen, EditClose, EditIdle, SaveBank, LoadBank, SaveProgram, LoadProgram, Close,
  Volume,
};
struct Step {
  Op op;
  // Also carries the parameter value for Volume. Steps that need no number leave it at 0.
  double value = 0;  // frames, rate, size or program
};
enum class Sound { Silent, Sounds, Any };

struct Case {
  const char* sequence;
  std::vector<Step> steps;
  // Silent demands exactly zero energy, Sounds demands energy above a small threshold, and Any
  // skips the comparison, which suits cases that process nothing.
  Sound lastBlock;  // of the last process call
};

const Case kCases[] = {
    {"process before resume", {{Op::Process, 256}}, Sound::Silent},
    {"events before resume play once processed", {{Op::Notes}, {Op::Process, 2048}}, Sound::Sounds},
    {"events before resume, then resume", {{Op::Notes}, {Op::Resume}, {Op::Process, 2048}}, Sound::Sounds},
    {"rate and block size between process calls",
     {{Op::Resume}, {Op::Notes}, {Op::Process, 64}, {Op::Rate, 8000}, {Op::Process, 64},
      {Op::Block, 4096}, {Op::Process, 4096}, {Op::Rate, 384000}, {Op::Block, 1},
      {Op::Process, 1}, {Op::Process, 333}, {Op::Rate, 0}, {Op::Rate, -44100},
      {Op::Rate, 1e30}, {Op::Process, 512}},
     Sound::Sounds},
    {"rate and block size while suspended",
     {{Op::Resume}, {Op::Notes}, {Op::Process, 64}, {Op::Suspend}, {Op::Rate, 96000},
      {Op::Block, 17}, {Op::Resume}, {Op::Notes}, {Op::Process, 17}, {Op::Process, 4096}},
     Sound::Sounds},
    {"suspend silences what sounds", {{Op::Resume}, {Op::Notes}, {Op::Process, 512}, {Op::Suspend},
                                      {Op::Process, 512}},
     Sound::Silent},
    {"process calls of no frames and of negative frames",
     {{Op::Resume}, {Op::Notes}, {Op::Process, 0}, {Op::Process, -64}, {Op::ProcessAdding, -1},
      {Op::Process, 256}},
     Sound::Sounds},
    {"program change inside a block of events",
     {{Op::Resume}, {Op::Notes}, {Op::Program, 4}, {Op::Process, 1024}, {Op::Program, 31},
      {Op::Notes}, {Op::Program, 2}, {Op::ProcessAdding, 1024}},
     Sound::Sounds},
    {"effClose with the editor open", {{Op::EditOpen}, {Op::EditIdle}, {Op::Close}}, Sound::Any},
    {"effEditClose without open", {{Op::EditClose}, {Op::EditIdle}, {Op::Resume}, {Op::Notes},
                                   {Op::Process, 512}},
     Sound::Sounds},
    {"effEditIdle after close", {{Op::EditOpen}, {Op::EditClose}, {Op::EditIdle}, {Op::EditIdle},
                                 {Op::EditClose}},
     Sound::Any},
    {"editor opened twice, closed once, then the effect closed",
     {{Op::EditOpen}, {Op::EditOpen}, {Op::EditIdle}, {Op::EditClose}, {Op::Close}}, Sound::Any},
    {"a tiny volume: quiet, but never a subnormal sample",
     {{Op::Resume}, {Op::Volume, 1.4551915e-11}, {Op::Notes}, {Op::Process, 4096},
      {Op::Volume, 1e-30}, {Op::Notes}, {Op::Process, 4096}, {Op::ProcessAdding, 4096}},
     Sound::Any},
    {"chunks saved and loaded with the editor open",
     {{Op::EditOpen}, {Op::SaveBank}, {Op::Program, 3}, {Op::LoadBank}, {Op::EditIdle},
      {Op::SaveProgram}, {Op::Program, 5}, {Op::LoadProgram}, {Op::EditIdle}, {Op::Resume},
      {Op::Notes}, {Op::Process, 1024}, {Op::EditClose}},
     Sound::Sounds},
};

// Plays one sequence; every block must be finite.
void play(AEffect* fx, const Case& c) {
  // Lives for the whole sequence because the plug-in is handed pointers into it, and a later
  // Process step may be the first to use them.
  Chord chord;
  std::vector<unsigned char> bank, program;
  std::vector<float> l, r;
  bool closed = false;
  // Stays negative until a block with frames has been processed, so a case that expects Silent or
  // Sounds but never renders fails either check.
  double lastEnergy = -1;
  for (const Step& s : c.steps) {
    switch (s.op) {
      case Op::Resume:
        dispatch(fx, effMainsChanged, 0, 1);
        break;
      case Op::Suspend:
        dispatch(fx, effMainsChanged, 0, 0);
        break;
      case Op::Notes:
        dispatch(fx, effProcessEvents, 0, 0, chord.get());
        break;
      case Op::Process:
      case Op::ProcessAdding: {
        const int frames = int(s.value);
        // At least one sample is kept so that the output pointers stay valid for a count of 0 or
        // below: -64 frames gives a buffer of one. Clearing the buffers on every call also matters
        // for the adding call, which sums onto what is already there.
        l.assign(size_t(std::max(frames, 1)), 0.0f);
        r.assign(size_t(std::max(frames, 1)), 0.0f);
        float* outs[2] = {l.data(), r.data()};
        if (s.op == Op::Process)
          fx->processReplacing(fx, nullptr, outs, frames);
        else
          fx->process(fx, nullptr, outs, frames);
        double energy = 0;
        for (size_t i = 0; i < l.size(); ++i) {
          // A failed ASSERT returns from the function at once, so play has to keep its void return
          // type.
          ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << "frame " << i;
          ASSERT_NE(std::fpclassify(l[i]), FP_SUBNORMAL) << "frame " << i;
          ASSERT_NE(std::fpclassify(r[i]), FP_SUBNORMAL) << "frame " << i;
          energy += double(l[i]) * l[i] + double(r[i]) * r[i];
        }
        // Calls with no frames or negative frames leave the last real block's energy in place.
        if (frames > 0) lastEnergy = energy;
        break;
      }
      case Op::Rate:
        dispatch(fx, effSetSampleRate, 0, 0, nullptr, float(s.value));
        break;
      case Op::Block:
        dispatch(fx, effSetBlockSize, 0, intptr_t(s.value));
        break;
      case Op::Program:
        dispatch(fx, effSetProgram, 0, intptr_t(s.value));
        // The program is read back at once, so a table entry must name a program the plug-in
        // accepts.
        EXPECT_EQ(dispatch(fx, effGetProgram), intptr_t(s.value));
        break;
      case Op::EditOpen:
        EXPECT_EQ(dispatch(fx, effEditOpen), 1);
        break;
      case Op::EditClose:
        dispatch(fx, effEditClose);
        break;
      case Op::EditIdle:
        dispatch(fx, effEditIdle);
        break;
      case Op::SaveBank:
      case Op::SaveProgram: {
        const bool one = s.op == Op::SaveProgram;
        void* data = nullptr;
        const intptr_t size = dispatch(fx, effGetChunk, one ? 1 : 0, 0, &data);
        // The index picks the chunk: 1 for a single program, 0 for the bank. The bank is exactly
        // 32 programs long, 32 * 176 = 5632. The bytes are copied out because the plug-in provides
        // the memory and later steps change its state.
        ASSERT_EQ(size, one ? 176 : 5632);
        (one ? program : bank).assign(static_cast<unsigned char*>(data),
                                      static_cast<unsigned char*>(data) + size);
        break;
      }
      case Op::LoadBank:
        // Needs an earlier SaveBank step in the same case; otherwise the vector is empty.
        EXPECT_EQ(dispatch(fx, effSetChunk, 0, intptr_t(bank.size()), bank.data()), 1);
        break;
      case Op::LoadProgram:
        EXPECT_EQ(dispatch(fx, effSetChunk, 1, intptr_t(program.size()), program.data()), 1);
        break;
      case Op::Close:
        closeEffect(fx);
        // Keeps the end of the function from closing the effect a second time. Close must be the
        // last step of a case, since the effect cannot be used after it.
        closed = true;
        break;
      case Op::Volume:
        fx->setParameter(fx, 35, float(s.value));  // kVolume
        break;
    }
  }
  if (c.lastBlock == Sound::Silent) {
    EXPECT_EQ(lastEnergy, 0.0);
  } else if (c.lastBlock == Sound::Sounds) {
    // Energy is the sum of squares over both channels, so one lone sample of 0.001 gives about
    // 1e-6, which is the limit and not enough to count as sound.
    EXPECT_GT(lastEnergy, 1e-6);
  }
  if (!closed) closeEffect(fx);
}

TEST(PluginTorture, CallSequences) {
  PluginLibrary lib;
  ASSERT_TRUE(lib.loaded());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sequence);
    AEffect* fx = lib.entry(quietHost);
    ASSERT_NE(fx, nullptr);
    dispatch(fx, effOpen);
    // play also closes the effect, so the next case starts from a new instance with nothing left
    // over.
    play(fx, c);
  }
}

// Renders 64 blocks of a chord on the calling thread; between blocks 20 and
// 40 it runs `meanwhile` (signalled through `phase`).
std::vector<float> renderChord(AEffect* fx, std::atomic<int>* phase) {
  std::vector<float> all;
  Chord chord;
  std::vector<float> l(128), r(128);
  float* outs[2] = {l.data(), r.data()};
  dispatch(fx, effMainsChanged, 0, 1);
  dispatch(fx, effProcessEvents, 0, 0, chord.get());
  for (int b = 0; b < 64; ++b) {
    // Two-step handshake: 1 tells the other thread that rendering is under way, and block 40 does
    // not start until that thread answers with 2. A null phase skips both steps and renders
    // straight through.
    if (phase && b == 20) phase->store(1);
    if (phase && b == 40)
      while (phase->load() != 2) std::this_thread::yield();
    fx->processReplacing(fx, nullptr, outs, 128);
    // Each block appends 128 left samples and then 128 right ones, so the result holds 64 * 256 =
    // 16384 floats.
    all.insert(all.end(), l.begin(), l.end());
    all.insert(all.end(), r.begin(), r.end());
  }
  return all;
}

// Two instances share nothing: one made, played and deleted on the main
// thread while the other renders on its own thread gives that one exactly
// the samples it renders alone (each render on a fresh thread, whose random
// state starts the same).
TEST(PluginTorture, AnInstanceDeletedDuringAnothersProcessChangesNothingThere) {
  PluginLibrary lib;
  ASSERT_TRUE(lib.loaded());
  std::vector<float> alone, together;
  // Joined on the spot, so the lone render is complete before the second part begins and its
  // vector needs no lock.
  std::thread([&] {
    AEffect* fx = lib.entry(quietHost);
    alone = renderChord(fx, nullptr);
    closeEffect(fx);
  }).join();

  AEffect* first = lib.entry(quietHost);
  std::atomic<int> phase{0};
  std::thread audio([&] { together = renderChord(first, &phase); });
  while (phase.load() != 1) std::this_thread::yield();
  AEffect* second = lib.entry(quietHost);
  ASSERT_NE(second, nullptr);
  dispatch(second, effEditOpen);
  // Passes no phase, so this render cannot disturb the handshake that the audio thread is waiting
  // on.
  renderChord(second, nullptr);
  closeEffect(second);  // while the first one renders
  // Stored only after the second instance is closed, which places its whole life between blocks 20
  // and 40 of the first. Without this store the audio thread would wait forever and the join would
  // never return.
  phase = 2;
  audio.join();
  closeEffect(first);
  // Sizes are compared first because memcmp reads the same number of bytes from both vectors. The
  // comparison allows no tolerance.
  ASSERT_EQ(alone.size(), together.size());
  EXPECT_EQ(std::memcmp(alone.data(), together.data(), alone.size() * sizeof(float)), 0);
}

// Each instance talks to the host callback it was made with.
struct Recorder {
  std::mutex lock;
  std::vector<AEffect*> callers;
};
// One recorder per callback: the callbacks are plain functions without a user pointer, so the
// function itself has to decide where a call is logged.
Recorder hostA, hostB;
intptr_t record(Recorder& r, AEffect* e, int32_t opcode) {
  std::lock_guard<std::mutex> g(r.lock);
  r.callers.push_back(e);
  return opcode == audioMasterVersion ? 2400 : 0;
}
intptr_t callbackA(AEffect* e, int32_t op, int32_t, intptr_t, void*, float) { return record(hostA, e, op); }
intptr_t callbackB(AEffect* e, int32_t op, int32_t, intptr_t, void*, float) { return record(hostB, e, op); }

TEST(PluginTorture, MainCalledTwiceWithDifferentHostCallbacks) {
  PluginLibrary lib;
  ASSERT_TRUE(lib.loaded());
  AEffect* a = lib.entry(callbackA);
  // Both instances exist before either is used, so a callback stored in one shared place would
  // send the first instance's calls to the second host.
  AEffect* b = lib.entry(callbackB);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(a, b);
  for (AEffect* fx : {a, b}) {
    dispatch(fx, effOpen);
    dispatch(fx, effMainsChanged, 0, 1);  // asks the host for MIDI
    dispatch(fx, effEditOpen);
    dispatch(fx, effEditIdle);
  }
  // Closing comes before the checks so that calls made while closing are examined too.
  closeEffect(a);
  closeEffect(b);
  auto only = [](const Recorder& r, AEffect* self) {
    // A null effect is accepted because the plug-in may call the host from its entry point, before
    // it has an effect to pass.
    for (AEffect* e : r.callers)
      if (e != nullptr && e != self) return false;
    return true;
  };
  // Requires at least two recorded calls, so the ownership checks below cannot pass on an empty
  // list.
  EXPECT_GT(hostA.callers.size(), 1u);
  EXPECT_GT(hostB.callers.size(), 1u);
  EXPECT_TRUE(only(hostA, a));
  EXPECT_TRUE(only(hostB, b));
}

}  // namespace
