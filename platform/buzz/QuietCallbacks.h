// SPDX-License-Identifier: GPL-3.0-or-later
// The whole CMICallbacks table of a host that has no waves, patterns,
// sequences, audio devices, inputs or other machines: every call answers
// nothing (null, 0, false, an empty name, -1 for "no free wave"). A host
// derives from it and answers what it has. Compiles for any target, like
// MachineInterface.h.
#pragma once

#include "MachineInterface.h"

// Overrides every pure virtual of the table, so a derived host can be instantiated after
// overriding only what it supports. It keeps no state. A new virtual here would add a slot past
// the 48 that machines know, so extra host functions should be non-virtual.
class TwQuietCallbacks : public CMICallbacks {
public:
  CWaveInfo const* GetWave(int const) override { return nullptr; }
  CWaveLevel const* GetWaveLevel(int const, int const) override { return nullptr; }
  void MessageBox(char const*) override {}
  // Lock and Unlock give no mutual exclusion. A host that runs Work on one thread while another
  // changes the machine has to override both as a pair.
  void Lock() override {}
  void Unlock() override {}
  int GetWritePos() override { return 0; }
  int GetPlayPos() override { return 0; }
  float* GetAuxBuffer() override { return nullptr; }
  void ClearAuxBuffer() override {}
  int GetFreeWave() override { return -1; }
  bool AllocateWave(int const, int const, char const*) override { return false; }
  void ScheduleEvent(int const, dword const) override {}
  void MidiOut(int const, dword const) override {}
  short const* GetOscillatorTable(int const) override { return nullptr; }
  int GetEnvSize(int const, int const) override { return 0; }
  // x, y and flags are left unwritten, so a caller may read them only after a true result.
  bool GetEnvPoint(int const, int const, int const, word&, word&, int&) override { return false; }
  // The pair (-1, -1) gets null too. CMDKMachineInterface::Init never asks for that object, so kit
  // machines still initialise.
  CWaveLevel const* GetNearestWaveLevel(int const, int const) override { return nullptr; }
  void SetNumberOfTracks(int const) override {}
  CPattern* CreatePattern(char const*, int const) override { return nullptr; }
  CPattern* GetPattern(int const) override { return nullptr; }
  char const* GetPatternName(CPattern*) override { return ""; }
  void RenamePattern(char const*, char const*) override {}
  void DeletePattern(CPattern*) override {}
  int GetPatternData(CPattern*, int const, int const, int const, int const) override { return 0; }
  void SetPatternData(CPattern*, int const, int const, int const, int const, int const) override {}
  CSequence* CreateSequence() override { return nullptr; }
  void DeleteSequence(CSequence*) override {}
  CPattern* GetSequenceData(int const) override { return nullptr; }
  void SetSequenceData(int const, CPattern*) override {}
  // The pointer is dropped: the object that CMDKMachineInterface::Init passes from GetEx is not
  // called from here.
  void SetMachineInterfaceEx(CMachineInterfaceEx*) override {}
  void ControlChange__obsolete__(int const, int const, int const, int const) override {}
  int ADGetnumChannels(bool) override { return 0; }
  void ADWrite(int const, float*, int const) override {}
  // There is no result to report failure, so the buffer is filled with silence rather than left
  // with stale samples. A count of 256 clears psamples[0] to psamples[255]; a null buffer or a
  // count of 0 or less writes nothing.
  void ADRead(int const, float* psamples, int const numsamples) override {
    for (int i = 0; psamples != nullptr && i < numsamples; ++i) psamples[i] = 0.0f;
  }
  CMachine* GetThisMachine() override { return nullptr; }
  void ControlChange(CMachine*, int, int, int, int) override {}
  CSequence* GetPlayingSequence(CMachine*) override { return nullptr; }
  void* GetPlayingRow(CSequence*, int, int) override { return nullptr; }
  int GetStateFlags() override { return 0; }
  void SetnumOutputChannels(CMachine*, int) override {}
  void SetEventHandler(CMachine*, BEventType, EVENT_HANDLER_PTR, void*) override {}
  char const* GetWaveName(int const) override { return ""; }
  void SetInternalWaveName(CMachine*, int const, char const*) override {}
  void GetMachineNames(CMachineDataOutput*) override {}
  CMachine* GetMachine(char const*) override { return nullptr; }
  CMachineInfo const* GetMachineInfo(CMachine*) override { return nullptr; }
  // Null here, unlike the empty strings of GetPatternName and GetWaveName, so a caller must test
  // it before reading the text.
  char const* GetMachineName(CMachine*) override { return nullptr; }
  // Unlike ADRead, this leaves the buffers untouched; false tells the caller not to use them.
  bool GetInput(int const, float*, int const, bool const, float*) override { return false; }

protected:
  // Protected and non-virtual, as in the base: a virtual destructor would add table slots, and
  // deleting through a pointer to this class does not compile.
  ~TwQuietCallbacks() = default;
};
