// SPDX-License-Identifier: GPL-3.0-or-later
// Declarations of the tracker host's machine interface, version 15, written
// for this tree from what the machines here use. A host loads a machine
// library, calls GetInfo for the description and CreateMachine for each
// instance, then drives the instance through the CMachineInterface virtuals
// and answers its calls through CMICallbacks.
//
// A Windows host is built with Microsoft's compiler, so on Windows every
// class here must have Microsoft's layout. Compiled by that compiler (or
// clang for a -windows-msvc target) the plain declarations give it; compiled
// by mingw's g++, whose C++ ABI differs, the TW_MS_LAYOUT parts below make
// the tables and records agree (tests/buzz-abi proves it slot by slot and
// field by field). Elsewhere the declarations are plain C++.
// The header includes no system header, so it compiles standalone for any
// target.
#pragma once

// (tests/buzz-abi also builds the plain declarations with mingw, setting
// TW_MS_LAYOUT to 0, to show what they would get wrong.)
#ifndef TW_MS_LAYOUT
#if defined(__MINGW32__)
#define TW_MS_LAYOUT 1
#else
#define TW_MS_LAYOUT 0
#endif
#endif

// Member functions on 32-bit Windows use thiscall (this in ECX, the callee
// pops the arguments): g++ for mingw does that by default, Microsoft's
// compiler too; the attribute says so where a plain function stands for a
// member function.
#if defined(__MINGW32__) && defined(__i386__)
#define TW_THISCALL __attribute__((thiscall))
#else
#define TW_THISCALL
#endif

// A virtual destructor is one table slot for Microsoft's compiler (the
// scalar deleting destructor: flags bit 0 = free the memory too) and two for
// g++ (complete and deleting). With TW_MS_LAYOUT, slot 0 is that one entry
// and the g++ destructor pair moves to the end of the table, past every slot
// a Microsoft-compiled peer reads; the entry destroys through it, so derived
// classes need nothing of their own.
#if TW_MS_LAYOUT
#define TW_VIRTUAL_DESTRUCTOR(C)                                 \
  virtual void* twScalarDeletingDestructor(unsigned int flags) { \
    if (flags & 1) {                                             \
      delete this;                                               \
    } else {                                                     \
      this->~C();                                                \
    }                                                            \
    return this;                                                 \
  }
#define TW_VIRTUAL_DESTRUCTOR_END(C) virtual ~C() = default;
#else
#define TW_VIRTUAL_DESTRUCTOR(C) virtual ~C() = default;
#define TW_VIRTUAL_DESTRUCTOR_END(C)
#endif

typedef unsigned char byte;
typedef unsigned short word;
typedef unsigned int dword;

inline constexpr int MI_VERSION = 15;

// Machine types.
inline constexpr int MT_MASTER = 0;
inline constexpr int MT_GENERATOR = 1;
inline constexpr int MT_EFFECT = 2;

// Machine flags.
inline constexpr int MIF_MONO_TO_STEREO = 1 << 0;
inline constexpr int MIF_PLAYS_WAVES = 1 << 1;
inline constexpr int MIF_USES_LIB_INTERFACE = 1 << 2;
inline constexpr int MIF_USES_INSTRUMENTS = 1 << 3;
inline constexpr int MIF_DOES_INPUT_MIXING = 1 << 4;
inline constexpr int MIF_NO_OUTPUT = 1 << 5;
inline constexpr int MIF_CONTROL_MACHINE = 1 << 6;
inline constexpr int MIF_INTERNAL_AUX = 1 << 7;

// Parameter types and flags.
enum CMPType { pt_note = 0, pt_switch = 1, pt_byte = 2, pt_word = 3 };
inline constexpr int MPF_WAVE = 1;
inline constexpr int MPF_STATE = 2;
inline constexpr int MPF_TICK_ON_EDIT = 4;

// Note values: octave * 16 + semitone + 1; NOTE_OFF ends a note.
inline constexpr int NOTE_NO = 0;
inline constexpr int NOTE_OFF = 255;

// Work modes passed to Work.
inline constexpr int WM_NOIO = 0;
inline constexpr int WM_READ = 1;
inline constexpr int WM_WRITE = 2;
inline constexpr int WM_READWRITE = 3;

inline constexpr int MAX_BUFFER_LENGTH = 256;

class CMachineParameter {
public:
  CMPType Type;
  char const* Name;
  char const* Description;
  int MinValue;
  int MaxValue;
  int NoValue;
  int Flags;
  int DefValue;
};

class CMachineAttribute {
public:
  char const* Name;
  int MinValue;
  int MaxValue;
  int DefValue;
};

class CLibInterface;

class CMachineInfo {
public:
  int Type;
  int Version;
  int Flags;
  int minTracks;
  int maxTracks;
  int numGlobalParameters;
  int numTrackParameters;
  CMachineParameter const** Parameters;
  int numAttributes;
  CMachineAttribute const** Attributes;
  char const* Name;
  char const* ShortName;
  char const* Author;
  char const* Commands;  // menu commands separated by '\n'
  CLibInterface* pLI;
};

// Reader of a machine's saved data. Read copies numbytes into pbuf and
// returns true; when fewer bytes remain it copies what there is, fills the
// rest with zeros and returns false.
class CMachineDataInput {
public:
  TW_VIRTUAL_DESTRUCTOR(CMachineDataInput)
  virtual bool Read(void* pbuf, int numbytes) = 0;

  bool Read(int& d) { return Read(&d, sizeof d); }
  bool Read(dword& d) { return Read(&d, sizeof d); }
  bool Read(short& d) { return Read(&d, sizeof d); }
  bool Read(word& d) { return Read(&d, sizeof d); }
  bool Read(signed char& d) { return Read(&d, sizeof d); }
  bool Read(byte& d) { return Read(&d, sizeof d); }
  bool Read(float& d) { return Read(&d, sizeof d); }
  bool Read(bool& d) {
    byte b = 0;
    bool ok = Read(&b, 1);
    d = b != 0;
    return ok;
  }
  TW_VIRTUAL_DESTRUCTOR_END(CMachineDataInput)
};

// Writer of a machine's saved data (also used to enumerate machine names).
class CMachineDataOutput {
public:
  TW_VIRTUAL_DESTRUCTOR(CMachineDataOutput)
  virtual void Write(void const* pbuf, int numbytes) = 0;

  void Write(int d) { Write(&d, sizeof d); }
  void Write(dword d) { Write(&d, sizeof d); }
  void Write(short d) { Write(&d, sizeof d); }
  void Write(word d) { Write(&d, sizeof d); }
  void Write(signed char d) { Write(&d, sizeof d); }
  void Write(byte d) { Write(&d, sizeof d); }
  void Write(float d) { Write(&d, sizeof d); }
  void Write(bool d) { Write(static_cast<byte>(d ? 1 : 0)); }
  void Write(char const* str);  // the text and its terminating 0
  TW_VIRTUAL_DESTRUCTOR_END(CMachineDataOutput)
};

inline void CMachineDataOutput::Write(char const* str) {
  int n = 0;
  while (str[n] != 0) ++n;
  Write(static_cast<void const*>(str), n + 1);
}

class CMasterInfo {
public:
  int BeatsPerMin;
  int TicksPerBeat;
  int SamplesPerSec;
  int SamplesPerTick;
  int PosInTick;  // samples since the last tick boundary
  float TicksPerSec;
};

class CMachine;           // the host's record of a machine: opaque to machines
class CWaveLevel;
class CWaveInfo;
class CMachineInterface;
class CMachineInterfaceEx;

enum BEventType {
  DoubleClickMachine = 0,  // handler gets no argument; true = handled
};

#if TW_MS_LAYOUT
// Microsoft's form of a pointer to a member function of a class of single
// inheritance, which CMachineInterface is wherever such a pointer is made,
// passed or called (the class is complete by then): the code address alone,
// called like a member function of the machine object.
struct EVENT_HANDLER_PTR {
  bool(TW_THISCALL* code)(CMachineInterface* self, void* param) = nullptr;
};
#else
typedef bool (CMachineInterface::*EVENT_HANDLER_PTR)(void*);
#endif

// Calls a machine makes into the host. The host keeps one per machine.
class CMICallbacks {
public:
  TW_VIRTUAL_DESTRUCTOR(CMICallbacks)

  virtual CMachine* GetThisMachine() = 0;
  virtual void SetEventHandler(CMachine* pmac, BEventType event,
                               EVENT_HANDLER_PTR handler, void* param) = 0;
  // group 1 = global, 2 = track; adding 16 to the group asks the host not to
  // record the change.
  virtual void ControlChange(CMachine* pmac, int group, int track, int param,
                             int value) = 0;
  // Writes each machine name, with its terminating 0, in one Write call.
  virtual void GetMachineNames(CMachineDataOutput* pout) = 0;
  virtual CMachine* GetMachine(char const* name) = 0;
  virtual CMachineInfo const* GetMachineInfo(CMachine* pmac) = 0;
  virtual char const* GetMachineName(CMachine* pmac) = 0;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  virtual void SetMachineInterfaceEx(CMachineInterfaceEx* pex) = 0;

  // Host extensions of this tree. A host that does not offer them answers
  // null and 0, and callers fall back or give up.

  // The interface object of a machine the host knows, or null.
  virtual CMachineInterface* GetMachineInterface(CMachine*) { return nullptr; }
  // Size in bytes of the host's machine record behind a CMachine handle, or 0
  // when the host does not say.
  virtual int GetMachineRecordSize(CMachine*) { return 0; }
  TW_VIRTUAL_DESTRUCTOR_END(CMICallbacks)
};

// Extension of this tree: what a machine's assignment dialog does, offered to
// hosts and tools that script a machine without its dialogs. The calls run on
// the host's user-interface thread.
class CMachineAutomation {
public:
  // Binds to the parameter named by a parameter-list entry text of the
  // machine called machineName; false when there is no such machine.
  virtual bool Assign(char const* machineName, char const* entryText) = 0;
  virtual void Deassign() = 0;
  virtual char const* DescribeAssignment() = 0;
  // Writes each parameter-list entry of the named machine (with its 0) to
  // out, as the dialog lists them for these flags; returns the count.
  virtual int ListParameters(char const* machineName, int flags,
                             CMachineDataOutput* out) = 0;

protected:
  ~CMachineAutomation() = default;
};

// Optional extension object of a machine, installed with
// CMICallbacks::SetMachineInterfaceEx.
class CMachineInterfaceEx {
public:
  TW_VIRTUAL_DESTRUCTOR(CMachineInterfaceEx)
  virtual char const* DescribeParam(int) { return nullptr; }
  virtual bool SetInstrument(char const*) { return false; }
  // Extension of this tree; null when the machine offers no automation.
  virtual CMachineAutomation* GetAutomation() { return nullptr; }
  TW_VIRTUAL_DESTRUCTOR_END(CMachineInterfaceEx)
};

class CEnvelopeInfo;

// The machine object a host drives. Virtual operations in table order.
class CMachineInterface {
public:
  TW_VIRTUAL_DESTRUCTOR(CMachineInterface)
  virtual void Init(CMachineDataInput* const) {}
  virtual void Tick() {}
  virtual bool Work(float*, int, int const) { return false; }
  virtual bool WorkMonoToStereo(float*, float*, int, int const) { return false; }
  virtual void Stop() {}
  virtual void Save(CMachineDataOutput* const) {}
  virtual void AttributesChanged() {}
  virtual void Command(int const) {}
  virtual void SetNumTracks(int const) {}
  virtual void MuteTrack(int const) {}
  virtual void MidiNote(int const, int const, int const) {}
  virtual void Event(dword const) {}
  virtual bool IsTrackMuted(int const) const { return false; }
  virtual char const* DescribeValue(int const, int const) { return nullptr; }
  virtual CEnvelopeInfo const** GetEnvelopeInfos() { return nullptr; }
  virtual bool PlayWave(int const, int const, float const) { return false; }
  virtual void StopWave() {}
  virtual int GetWaveEnvPlayPos(int const) { return -1; }
  TW_VIRTUAL_DESTRUCTOR_END(CMachineInterface)

public:
  void* GlobalVals = nullptr;   // packed global values, written by the host
  void* TrackVals = nullptr;    // packed track values, maxTracks groups
  int* AttrVals = nullptr;      // one int per attribute
  CMasterInfo* pMasterInfo = nullptr;
  CMICallbacks* pCB = nullptr;
};

// An event handler for SetEventHandler from a member function
// bool C::F(void*) of a machine class: twEventHandler<&C::F>().
template <class C, bool (C::*F)(void*)>
struct TwEventHandlerOf {
#if TW_MS_LAYOUT
  static bool TW_THISCALL call(CMachineInterface* self, void* param) {
    return (static_cast<C*>(self)->*F)(param);
  }
#endif
};
template <auto F, class C>
inline EVENT_HANDLER_PTR twEventHandlerFrom(bool (C::*)(void*)) {
#if TW_MS_LAYOUT
  EVENT_HANDLER_PTR h;
  h.code = &TwEventHandlerOf<C, F>::call;
  return h;
#else
  return static_cast<EVENT_HANDLER_PTR>(F);
#endif
}
template <auto F>
inline EVENT_HANDLER_PTR twEventHandler() {
  return twEventHandlerFrom<F>(F);
}

// The host's side of an event handler: whether there is one, and calling it
// on the machine that installed it.
inline bool twHasEventHandler(EVENT_HANDLER_PTR const& h) {
#if TW_MS_LAYOUT
  return h.code != nullptr;
#else
  return h != nullptr;
#endif
}
inline bool twCallEventHandler(CMachineInterface* mi, EVENT_HANDLER_PTR const& h,
                               void* param) {
#if TW_MS_LAYOUT
  return h.code != nullptr && h.code(mi, param);
#else
  return (mi->*h)(param);
#endif
}

// How a host ends a machine object it got from CreateMachine (through the
// destructor slot, as a Microsoft-compiled host does on Windows).
inline void twDeleteMachine(CMachineInterface* mi) {
  if (mi == nullptr) return;
#if TW_MS_LAYOUT
  mi->twScalarDeletingDestructor(1);
#else
  delete mi;
#endif
}

// Entry points of a machine library (C linkage, undecorated).
extern "C" {
typedef CMachineInfo const* (*GetInfoFunc)();
typedef CMachineInterface* (*CreateMachineFunc)();
}

#if defined(_WIN32)
#define TW_MACHINE_EXPORT extern "C" __declspec(dllexport)
#else
#define TW_MACHINE_EXPORT extern "C" __attribute__((visibility("default")))
#endif
