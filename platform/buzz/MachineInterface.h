// SPDX-License-Identifier: GPL-3.0-or-later
// Declarations of the tracker host's machine interface, version 15, slot for
// slot and field for field as the hosts have it (tests/buzz-abi checks the
// Microsoft layouts against the hosts' tables). A host loads a machine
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

// Of the hosts' classes only CMachineInterface has a virtual destructor; the
// others must have none, or every slot would move. A virtual destructor is
// one table slot for Microsoft's compiler (the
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
// 32 bits, as on Windows. The Linux host's loader declares it unsigned long;
// it crosses only by value (Event, ScheduleEvent, MidiOut), in a register
// whose low 32 bits are the same.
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

// Reader of a machine's saved data. Read copies numbytes into pbuf; a host's
// reader cannot say that fewer bytes remained (ours gives zeros past the
// end), so a machine checks what it reads. One slot, no destructor.
class CMachineDataInput {
public:
  virtual void Read(void* pbuf, int const numbytes) = 0;

  void Read(int& d) { Read(&d, sizeof d); }
  void Read(dword& d) { Read(&d, sizeof d); }
  void Read(short& d) { Read(&d, sizeof d); }
  void Read(word& d) { Read(&d, sizeof d); }
  void Read(char& d) { Read(&d, sizeof d); }
  void Read(signed char& d) { Read(&d, sizeof d); }
  void Read(byte& d) { Read(&d, sizeof d); }
  void Read(float& d) { Read(&d, sizeof d); }
  void Read(double& d) { Read(&d, sizeof d); }
  void Read(bool& d) {
    byte b = 0;
    Read(&b, 1);
    d = b != 0;
  }

protected:
  ~CMachineDataInput() = default;
};

// Writer of a machine's saved data (also used to enumerate machine names).
// One slot, no destructor.
class CMachineDataOutput {
public:
  virtual void Write(void* pbuf, int const numbytes) = 0;

  void Write(int d) { Write(&d, sizeof d); }
  void Write(dword d) { Write(&d, sizeof d); }
  void Write(short d) { Write(&d, sizeof d); }
  void Write(word d) { Write(&d, sizeof d); }
  void Write(char d) { Write(&d, sizeof d); }
  void Write(signed char d) { Write(&d, sizeof d); }
  void Write(byte d) { Write(&d, sizeof d); }
  void Write(float d) { Write(&d, sizeof d); }
  void Write(double d) { Write(&d, sizeof d); }
  void Write(bool d) { Write(static_cast<byte>(d ? 1 : 0)); }
  void Write(char const* str);  // the text and its terminating 0

protected:
  ~CMachineDataOutput() = default;
};

inline void CMachineDataOutput::Write(char const* str) {
  int n = 0;
  while (str[n] != 0) ++n;
  Write(const_cast<char*>(str), n + 1);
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

class CMachine;  // the host's record of a machine: opaque to machines
class CWaveLevel;
class CWaveInfo;
class CPattern;
class CSequence;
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

// Calls a machine makes into the host, 48 slots in this order and no
// destructor: a host's own table goes on past the last one, so nothing may
// be added. The host keeps one per machine.
class CMICallbacks {
public:
  virtual CWaveInfo const* GetWave(int const i) = 0;
  virtual CWaveLevel const* GetWaveLevel(int const i, int const level) = 0;
  virtual void MessageBox(char const* txt) = 0;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  virtual int GetWritePos() = 0;
  virtual int GetPlayPos() = 0;
  virtual float* GetAuxBuffer() = 0;
  virtual void ClearAuxBuffer() = 0;
  virtual int GetFreeWave() = 0;
  virtual bool AllocateWave(int const i, int const size, char const* name) = 0;
  virtual void ScheduleEvent(int const time, dword const data) = 0;
  virtual void MidiOut(int const dev, dword const data) = 0;
  virtual short const* GetOscillatorTable(int const waveform) = 0;
  virtual int GetEnvSize(int const wave, int const env) = 0;
  virtual bool GetEnvPoint(int const wave, int const env, int const i, word& x, word& y,
                           int& flags) = 0;
  // With (-1, -1) a host hands out its own development-kit object (or null).
  virtual CWaveLevel const* GetNearestWaveLevel(int const i, int const note) = 0;
  virtual void SetNumberOfTracks(int const n) = 0;
  virtual CPattern* CreatePattern(char const* name, int const length) = 0;
  virtual CPattern* GetPattern(int const index) = 0;
  virtual char const* GetPatternName(CPattern* ppat) = 0;
  virtual void RenamePattern(char const* oldname, char const* newname) = 0;
  virtual void DeletePattern(CPattern* ppat) = 0;
  virtual int GetPatternData(CPattern* ppat, int const row, int const group, int const track,
                             int const field) = 0;
  virtual void SetPatternData(CPattern* ppat, int const row, int const group, int const track,
                              int const field, int const value) = 0;
  virtual CSequence* CreateSequence() = 0;
  virtual void DeleteSequence(CSequence* pseq) = 0;
  virtual CPattern* GetSequenceData(int const row) = 0;
  virtual void SetSequenceData(int const row, CPattern* ppat) = 0;
  // Version 15 additions from here on.
  virtual void SetMachineInterfaceEx(CMachineInterfaceEx* pex) = 0;
  virtual void ControlChange__obsolete__(int const group, int const track, int const param,
                                         int const value) = 0;
  virtual int ADGetnumChannels(bool input) = 0;
  virtual void ADWrite(int const channel, float* psamples, int const numsamples) = 0;
  virtual void ADRead(int const channel, float* psamples, int const numsamples) = 0;
  // Only meaningful during Init.
  virtual CMachine* GetThisMachine() = 0;
  // group 1 = global, 2 = track; adding 16 to the group asks the host not to
  // record the change.
  virtual void ControlChange(CMachine* pmac, int group, int track, int param, int value) = 0;
  virtual CSequence* GetPlayingSequence(CMachine* pmac) = 0;
  virtual void* GetPlayingRow(CSequence* pseq, int group, int track) = 0;
  virtual int GetStateFlags() = 0;
  virtual void SetnumOutputChannels(CMachine* pmac, int n) = 0;
  virtual void SetEventHandler(CMachine* pmac, BEventType et, EVENT_HANDLER_PTR p,
                               void* param) = 0;
  virtual char const* GetWaveName(int const i) = 0;
  virtual void SetInternalWaveName(CMachine* pmac, int const i, char const* name) = 0;
  // Writes each machine name, with its terminating 0, in one Write call.
  virtual void GetMachineNames(CMachineDataOutput* pout) = 0;
  virtual CMachine* GetMachine(char const* name) = 0;
  // Hosts read through the handle: never pass null.
  virtual CMachineInfo const* GetMachineInfo(CMachine* pmac) = 0;
  virtual char const* GetMachineName(CMachine* pmac) = 0;
  virtual bool GetInput(int const index, float* psamples, int const numsamples, bool const stereo,
                        float* extrabuffer) = 0;

protected:
  ~CMICallbacks() = default;
};

// Optional extension object of a machine, installed with
// CMICallbacks::SetMachineInterfaceEx: 42 slots, the last 32 reserved, no
// destructor.
class CMachineInterfaceEx {
public:
  virtual char const* DescribeParam(int const) { return nullptr; }
  virtual bool SetInstrument(char const*) { return false; }
  virtual void GetSubMenu(int const, CMachineDataOutput*) {}
  virtual void AddInput(char const*, bool) {}
  virtual void DeleteInput(char const*) {}
  virtual void RenameInput(char const*, char const*) {}
  virtual void Input(float*, int const, float) {}
  virtual void MidiControlChange(int const, int const, int const) {}
  virtual void SetInputChannels(char const*, bool) {}
  virtual bool HandleInput(int, int, int) { return false; }
#define TW_EX_RESERVED(n) \
  virtual void twReserved##n() {}
  TW_EX_RESERVED(10) TW_EX_RESERVED(11) TW_EX_RESERVED(12) TW_EX_RESERVED(13)
  TW_EX_RESERVED(14) TW_EX_RESERVED(15) TW_EX_RESERVED(16) TW_EX_RESERVED(17)
  TW_EX_RESERVED(18) TW_EX_RESERVED(19) TW_EX_RESERVED(20) TW_EX_RESERVED(21)
  TW_EX_RESERVED(22) TW_EX_RESERVED(23) TW_EX_RESERVED(24) TW_EX_RESERVED(25)
  TW_EX_RESERVED(26) TW_EX_RESERVED(27) TW_EX_RESERVED(28) TW_EX_RESERVED(29)
  TW_EX_RESERVED(30) TW_EX_RESERVED(31) TW_EX_RESERVED(32) TW_EX_RESERVED(33)
  TW_EX_RESERVED(34) TW_EX_RESERVED(35) TW_EX_RESERVED(36) TW_EX_RESERVED(37)
  TW_EX_RESERVED(38) TW_EX_RESERVED(39) TW_EX_RESERVED(40) TW_EX_RESERVED(41)
#undef TW_EX_RESERVED

protected:
  ~CMachineInterfaceEx() = default;
};

class CEnvelopeInfo;

// The machine object a host drives. Virtual operations in table order, after
// the destructor.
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
  virtual bool IsTrackMuted(int const) const { return false; }
  virtual void MidiNote(int const, int const, int const) {}
  virtual void Event(dword const) {}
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
