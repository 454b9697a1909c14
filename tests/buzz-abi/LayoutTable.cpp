// SPDX-License-Identifier: GPL-3.0-or-later
// Prints the layouts the mingw build gives the classes and types that cross
// the host/machine line: record sizes and alignments, field offsets and
// sizes, the table slot of every virtual operation. check-layouts.py
// compares them with the Microsoft layouts clang prints for the same header.
// It then calls through raw table slots as a Microsoft-compiled host would
// (thiscall on 32-bit, the scalar deleting destructor in slot 0) and checks
// what arrives.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "LayoutProbes.h"
#include "MachineInterface.h"

namespace {

// The slot of a virtual member function, from g++'s member pointer: the
// table offset plus one for a virtual one.
template <class M>
long slotOf(M member) {
  // A g++ member pointer is two words: the function word and the this adjustment. The copy below
  // relies on that size, so a compiler with one-word member pointers stops the build here instead
  // of yielding a wrong slot.
  static_assert(sizeof(M) == 2 * sizeof(std::ptrdiff_t));
  std::ptrdiff_t words[2];
  std::memcpy(words, &member, sizeof words);
  // The low bit tells the two forms apart: a virtual member stores an odd number, a non-virtual
  // one its code address. A result of -1 in the output therefore means the operation has no table
  // slot at all.
  if ((words[0] & 1) == 0) return -1;  // not virtual
  // The offset is in bytes, so it is divided by the pointer size. With 8-byte pointers a word of
  // 25 gives (25 - 1) / 8 = slot 3; with 4-byte pointers slot 3 is stored as 13.
  return static_cast<long>((words[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*)));
}

template <class C>
void record(const char* name) {
  // The leading words "record", "field" and "slot" and the order of the numbers form a line format
  // that another program reads, so a change here has to be matched there.
  std::printf("record %s size %zu align %zu\n", name, sizeof(C), alignof(C));
  // g++ puts the table pointer of a polymorphic class without bases first;
  // the first field's offset (compared too) shows the room it takes.
  if (std::is_polymorphic_v<C>) std::printf("field %s (vftable pointer) 0 %zu\n", name, sizeof(void*));
}

#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The macro turns its argument into text, so the name printed is the spelling used in
// printLayouts, not one the compiler supplies.
#define RECORD(C) record<C>(#C)
// sizeof(C::F) names the member without an object, so nothing is constructed and a class with pure
// virtual operations can be measured too.
#define FIELD(C, F) \
  std::printf("field %s %s %zu %zu\n", #C, #F, offsetof(C, F), sizeof(C::F))
// &C::F must name exactly one function. An overloaded operation needs a cast to one signature
// instead, as Read and Write get in printLayouts.
#define SLOT(C, F) std::printf("slot %s %s %ld\n", #C, #F, slotOf(&C::F))
#if TW_MS_LAYOUT
// The address of a destructor cannot be taken, so the Microsoft layout is asked through a named
// member standing in the destructor's place. It takes one slot where g++'s own pair takes two,
// which moves every later slot of the class by one.
#define DESTRUCTOR_SLOT(C) SLOT(C, twScalarDeletingDestructor)
#else
// g++'s own destructor pair in the first two slots.
#define DESTRUCTOR_SLOT(C) \
  std::printf("slot %s ~%s(complete) 0\nslot %s ~%s(deleting) 1\n", #C, #C, #C, #C)
#endif

// Prints one block for each type: the record line first, then its fields or slots. The numbers
// come from the compiler for each name, not from the order of these lines, so moving a line
// changes the order of the output but no value in it.
void printLayouts() {
  RECORD(CMachineParameter);
  FIELD(CMachineParameter, Type);
  FIELD(CMachineParameter, Name);
  FIELD(CMachineParameter, Description);
  FIELD(CMachineParameter, MinValue);
  FIELD(CMachineParameter, MaxValue);
  FIELD(CMachineParameter, NoValue);
  FIELD(CMachineParameter, Flags);
  FIELD(CMachineParameter, DefValue);

  RECORD(CMachineAttribute);
  FIELD(CMachineAttribute, Name);
  FIELD(CMachineAttribute, MinValue);
  FIELD(CMachineAttribute, MaxValue);
  FIELD(CMachineAttribute, DefValue);

  RECORD(CMachineInfo);
  FIELD(CMachineInfo, Type);
  FIELD(CMachineInfo, Version);
  FIELD(CMachineInfo, Flags);
  FIELD(CMachineInfo, minTracks);
  FIELD(CMachineInfo, maxTracks);
  FIELD(CMachineInfo, numGlobalParameters);
  FIELD(CMachineInfo, numTrackParameters);
  FIELD(CMachineInfo, Parameters);
  FIELD(CMachineInfo, numAttributes);
  FIELD(CMachineInfo, Attributes);
  FIELD(CMachineInfo, Name);
  FIELD(CMachineInfo, ShortName);
  FIELD(CMachineInfo, Author);
  FIELD(CMachineInfo, Commands);
  FIELD(CMachineInfo, pLI);

  RECORD(CMasterInfo);
  FIELD(CMasterInfo, BeatsPerMin);
  FIELD(CMasterInfo, TicksPerBeat);
  FIELD(CMasterInfo, SamplesPerSec);
  FIELD(CMasterInfo, SamplesPerTick);
  FIELD(CMasterInfo, PosInTick);
  FIELD(CMasterInfo, TicksPerSec);

  RECORD(CMachineDataInput);
  // The cast selects the (void*, int) form of Read. The const on the count in an override is not
  // part of the function's type, so it is left out here.
  std::printf("slot CMachineDataInput Read %ld\n",
              slotOf(static_cast<void (CMachineDataInput::*)(void*, int)>(&CMachineDataInput::Read)));

  RECORD(CMachineDataOutput);
  std::printf("slot CMachineDataOutput Write %ld\n",
              slotOf(static_cast<void (CMachineDataOutput::*)(void*, int)>(
                  &CMachineDataOutput::Write)));

  RECORD(CMICallbacks);
  SLOT(CMICallbacks, GetWave);
  SLOT(CMICallbacks, GetWaveLevel);
  SLOT(CMICallbacks, MessageBox);
  SLOT(CMICallbacks, Lock);
  SLOT(CMICallbacks, Unlock);
  SLOT(CMICallbacks, GetWritePos);
  SLOT(CMICallbacks, GetPlayPos);
  SLOT(CMICallbacks, GetAuxBuffer);
  SLOT(CMICallbacks, ClearAuxBuffer);
  SLOT(CMICallbacks, GetFreeWave);
  SLOT(CMICallbacks, AllocateWave);
  SLOT(CMICallbacks, ScheduleEvent);
  SLOT(CMICallbacks, MidiOut);
  SLOT(CMICallbacks, GetOscillatorTable);
  SLOT(CMICallbacks, GetEnvSize);
  SLOT(CMICallbacks, GetEnvPoint);
  SLOT(CMICallbacks, GetNearestWaveLevel);
  SLOT(CMICallbacks, SetNumberOfTracks);
  SLOT(CMICallbacks, CreatePattern);
  SLOT(CMICallbacks, GetPattern);
  SLOT(CMICallbacks, GetPatternName);
  SLOT(CMICallbacks, RenamePattern);
  SLOT(CMICallbacks, DeletePattern);
  SLOT(CMICallbacks, GetPatternData);
  SLOT(CMICallbacks, SetPatternData);
  SLOT(CMICallbacks, CreateSequence);
  SLOT(CMICallbacks, DeleteSequence);
  SLOT(CMICallbacks, GetSequenceData);
  SLOT(CMICallbacks, SetSequenceData);
  SLOT(CMICallbacks, SetMachineInterfaceEx);
  SLOT(CMICallbacks, ControlChange__obsolete__);
  SLOT(CMICallbacks, ADGetnumChannels);
  SLOT(CMICallbacks, ADWrite);
  SLOT(CMICallbacks, ADRead);
  SLOT(CMICallbacks, GetThisMachine);
  SLOT(CMICallbacks, ControlChange);
  SLOT(CMICallbacks, GetPlayingSequence);
  SLOT(CMICallbacks, GetPlayingRow);
  SLOT(CMICallbacks, GetStateFlags);
  SLOT(CMICallbacks, SetnumOutputChannels);
  SLOT(CMICallbacks, SetEventHandler);
  SLOT(CMICallbacks, GetWaveName);
  SLOT(CMICallbacks, SetInternalWaveName);
  SLOT(CMICallbacks, GetMachineNames);
  SLOT(CMICallbacks, GetMachine);
  SLOT(CMICallbacks, GetMachineInfo);
  SLOT(CMICallbacks, GetMachineName);
  SLOT(CMICallbacks, GetInput);

  RECORD(CMachineInterfaceEx);
  SLOT(CMachineInterfaceEx, DescribeParam);
  SLOT(CMachineInterfaceEx, SetInstrument);
  SLOT(CMachineInterfaceEx, GetSubMenu);
  SLOT(CMachineInterfaceEx, AddInput);
  SLOT(CMachineInterfaceEx, DeleteInput);
  SLOT(CMachineInterfaceEx, RenameInput);
  SLOT(CMachineInterfaceEx, Input);
  SLOT(CMachineInterfaceEx, MidiControlChange);
  SLOT(CMachineInterfaceEx, SetInputChannels);
  SLOT(CMachineInterfaceEx, HandleInput);
  // The reserved entries are printed like the named ones, so the table is compared up to its last
  // listed entry. Ten named operations come before this one, and the reserved names count on from
  // there to 41.
  SLOT(CMachineInterfaceEx, twReserved10);
  SLOT(CMachineInterfaceEx, twReserved11);
  SLOT(CMachineInterfaceEx, twReserved12);
  SLOT(CMachineInterfaceEx, twReserved13);
  SLOT(CMachineInterfaceEx, twReserved14);
  SLOT(CMachineInterfaceEx, twReserved15);
  SLOT(CMachineInterfaceEx, twReserved16);
  SLOT(CMachineInterfaceEx, twReserved17);
  SLOT(CMachineInterfaceEx, twReserved18);
  SLOT(CMachineInterfaceEx, twReserved19);
  SLOT(CMachineInterfaceEx, twReserved20);
  SLOT(CMachineInterfaceEx, twReserved21);
  SLOT(CMachineInterfaceEx, twReserved22);
  SLOT(CMachineInterfaceEx, twReserved23);
  SLOT(CMachineInterfaceEx, twReserved24);
  SLOT(CMachineInterfaceEx, twReserved25);
  SLOT(CMachineInterfaceEx, twReserved26);
  SLOT(CMachineInterfaceEx, twReserved27);
  SLOT(CMachineInterfaceEx, twReserved28);
  SLOT(CMachineInterfaceEx, twReserved29);
  SLOT(CMachineInterfaceEx, twReserved30);
  SLOT(CMachineInterfaceEx, twReserved31);
  SLOT(CMachineInterfaceEx, twReserved32);
  SLOT(CMachineInterfaceEx, twReserved33);
  SLOT(CMachineInterfaceEx, twReserved34);
  SLOT(CMachineInterfaceEx, twReserved35);
  SLOT(CMachineInterfaceEx, twReserved36);
  SLOT(CMachineInterfaceEx, twReserved37);
  SLOT(CMachineInterfaceEx, twReserved38);
  SLOT(CMachineInterfaceEx, twReserved39);
  SLOT(CMachineInterfaceEx, twReserved40);
  SLOT(CMachineInterfaceEx, twReserved41);

  // This class has data fields as well as a table, so its block holds both kinds of line. The
  // field offsets matter as much as the slots, because a host writes pMasterInfo and pCB directly
  // into the object.
  RECORD(CMachineInterface);
  FIELD(CMachineInterface, GlobalVals);
  FIELD(CMachineInterface, TrackVals);
  FIELD(CMachineInterface, AttrVals);
  FIELD(CMachineInterface, pMasterInfo);
  FIELD(CMachineInterface, pCB);
  DESTRUCTOR_SLOT(CMachineInterface);
  SLOT(CMachineInterface, Init);
  SLOT(CMachineInterface, Tick);
  SLOT(CMachineInterface, Work);
  SLOT(CMachineInterface, WorkMonoToStereo);
  SLOT(CMachineInterface, Stop);
  SLOT(CMachineInterface, Save);
  SLOT(CMachineInterface, AttributesChanged);
  SLOT(CMachineInterface, Command);
  SLOT(CMachineInterface, SetNumTracks);
  SLOT(CMachineInterface, MuteTrack);
  SLOT(CMachineInterface, MidiNote);
  SLOT(CMachineInterface, Event);
  SLOT(CMachineInterface, IsTrackMuted);
  SLOT(CMachineInterface, DescribeValue);
  SLOT(CMachineInterface, GetEnvelopeInfos);
  SLOT(CMachineInterface, PlayWave);
  SLOT(CMachineInterface, StopWave);
  SLOT(CMachineInterface, GetWaveEnvPlayPos);

  // Each probe record holds a single member, so the size of the record and of its field should
  // agree, and the alignment printed is that of the bare type.
  RECORD(TwProbeBool);
  FIELD(TwProbeBool, value);
  RECORD(TwProbeParameterType);
  FIELD(TwProbeParameterType, value);
  RECORD(TwProbeEventType);
  FIELD(TwProbeEventType, value);
  RECORD(TwProbeEventHandler);
  FIELD(TwProbeEventHandler, value);
}

// ---- Calls as a Microsoft-compiled host makes them ----
#if TW_MS_LAYOUT

struct Seen {
  // The starting values differ from what the test passes: null pointers and a count of 0 against
  // real addresses and 77. A call that never arrives thus cannot look like a good one.
  void* self = nullptr;
  float* samples = nullptr;
  int count = 0;
  int mode = 0;
  // Kept here and not in the machine, because it is read after the machine's memory has been given
  // back.
  bool destroyed = false;
};

// A machine that only writes down what reaches it. It keeps a reference to the caller's Seen,
// which must outlive it because the destructor writes there too.
class ProbeMachine : public CMachineInterface {
public:
  explicit ProbeMachine(Seen& seen) : seen(seen) {}
  ~ProbeMachine() override { seen.destroyed = true; }
  bool Work(float* psamples, int numsamples, int const mode) override {
    seen.self = this;
    seen.samples = psamples;
    seen.count = numsamples;
    seen.mode = mode;
    // The result depends on an argument, so the caller's check of the returned bool also covers
    // the way back.
    return numsamples == 77;
  }
  // True only if the pointer arrived intact and the machine is still alive, which is why the
  // handler has to be called before the destructor.
  bool handler(void* param) { return param == &seen && seen.destroyed == false; }

private:
  Seen& seen;
};

// Fetches a function from an object's table without the compiler's own virtual call. F must carry
// the right calling convention and argument list, since the cast checks neither.
template <class F>
F slotFunction(void* object, long slot) {
  // The object's first word is the address of its table, and the table is an array of code
  // addresses indexed by slot.
  void** table = *static_cast<void***>(object);
  return reinterpret_cast<F>(table[slot]);
}

// Makes three calls in a fixed order: Work, the event handler, then the destructor. The destructor
// comes last because it ends the life of the machine the other two use.
int callAsMicrosoftHost() {
  Seen seen;
  float samples[4] = {};
  // Allocated with new because the deleting destructor called below releases the memory itself;
  // there is no delete in this function.
  auto* m = new ProbeMachine(seen);
  using WorkSlot = bool(TW_THISCALL*)(void*, float*, int, int);
  // The slot is taken from the base class, as a host knows only that type; the override sits in
  // the same slot. The object is passed explicitly as the first argument, where a member function
  // expects its this pointer.
  bool r = slotFunction<WorkSlot>(m, slotOf(&CMachineInterface::Work))(m, samples, 77, WM_WRITE);
  bool ok = r && seen.self == m && seen.samples == samples && seen.count == 77 &&
            seen.mode == WM_WRITE;
  std::printf("call Work through its slot: %s\n", ok ? "ok" : "wrong arguments");

  EVENT_HANDLER_PTR h = twEventHandler<&ProbeMachine::handler>();
  // The handler crosses the line as a single code address, whereas g++'s ordinary member pointer
  // has two words. The build stops if the handler type grows beyond one pointer.
  static_assert(sizeof h == sizeof(void*) || !TW_MS_LAYOUT);
  bool handled = twCallEventHandler(m, h, &seen);
  std::printf("call an event handler: %s\n", handled ? "ok" : "wrong arguments");

  using DestructorSlot = void*(TW_THISCALL*)(void*, unsigned int);
  // Slot 0 is written as a number because this is the position a Microsoft host uses. The argument
  // 1 asks for the memory to be freed after destruction; the function hands back the object's
  // address.
  void* back = slotFunction<DestructorSlot>(m, 0)(m, 1);
  std::printf("call the scalar deleting destructor: %s\n",
              seen.destroyed && back == m ? "ok" : "the machine was not destroyed");
  return ok && handled && seen.destroyed ? 0 : 1;
}
#endif

}  // namespace

int main() {
  printLayouts();
#if TW_MS_LAYOUT
  // With the Microsoft layout the exit code tells whether the calls arrived. Without it the
  // program only prints its layouts and ends with 0.
  return callAsMicrosoftHost();
#else
  return 0;
#endif
}
