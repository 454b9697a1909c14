// Declarations of the tracker host's machine interface, version 15, written
// for this tree from what the machines here use. A host loads a machine
// library, calls GetInfo for the description and CreateMachine for each
// instance, then drives the instance through the CMachineInterface virtuals
// and answers its calls through CMICallbacks.
#pragma once

#include <cstdint>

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
  virtual ~CMachineDataInput() = default;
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
};

// Writer of a machine's saved data (also used to enumerate machine names).
class CMachineDataOutput {
public:
  virtual ~CMachineDataOutput() = default;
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

typedef bool (CMachineInterface::*EVENT_HANDLER_PTR)(void*);

// Calls a machine makes into the host. The host keeps one per machine.
class CMICallbacks {
public:
  virtual ~CMICallbacks() = default;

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
  virtual ~CMachineInterfaceEx() = default;
  virtual char const* DescribeParam(int) { return nullptr; }
  virtual bool SetInstrument(char const*) { return false; }
  // Extension of this tree; null when the machine offers no automation.
  virtual CMachineAutomation* GetAutomation() { return nullptr; }
};

class CEnvelopeInfo;

// The machine object a host drives. Virtual operations in table order.
class CMachineInterface {
public:
  virtual ~CMachineInterface() = default;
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

public:
  void* GlobalVals = nullptr;   // packed global values, written by the host
  void* TrackVals = nullptr;    // packed track values, maxTracks groups
  int* AttrVals = nullptr;      // one int per attribute
  CMasterInfo* pMasterInfo = nullptr;
  CMICallbacks* pCB = nullptr;
};

// Entry points of a machine library (C linkage, undecorated).
extern "C" {
typedef CMachineInfo const* (*GetInfoFunc)();
typedef CMachineInterface* (*CreateMachineFunc)();
}

#define TW_MACHINE_EXPORT extern "C" __attribute__((visibility("default")))
