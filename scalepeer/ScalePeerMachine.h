// SPDX-License-Identifier: GPL-3.0-or-later
// The Tonalink control machine: maps "Peer Me!" onto a note of a scale (or a
// chord for the chord machine) and writes it into a bound parameter of
// another machine. Threads: Tick and the work calls come from the host's
// processing; Command and DescribeValue from its user interface.
#pragma once

#include <atomic>

#include "../engine/Relaxed.h"

#include "ChordChoices.h"
#include "GlobalValues.h"
#include "MachineAutomation.h"
#include "Mdk.h"
#include "ScaleEntry.h"
#include "TargetBinding.h"

inline constexpr char kMachineName[] = "Quorix Tonalink";
inline constexpr char kChordMachineName[] = "Quorix Triadlink";
inline constexpr unsigned char kSaveMarker = 10;

extern CMachineInfo const kMachineInfo;

class ScalePeerMachine;

// What the assignment dialog does, for hosts that script the machine
// (user-interface thread).
class ScalePeerAutomation : public CMachineAutomation {
public:
  explicit ScalePeerAutomation(ScalePeerMachine& machine) : machine(machine) {}
  bool Assign(char const* machineName, char const* entryText) override;
  void Deassign() override;
  char const* DescribeAssignment() override;
  int ListParameters(char const* machineName, int flags, CMachineDataOutput* out) override;

private:
  ScalePeerMachine& machine;
};


// A menu command whose dialog is open (interface thread). A machine deleted
// meanwhile (the host's interface runs behind a modal dialog) detaches the
// dialog from it and marks the command, so nothing touches the machine after.
struct RunningCommand {
  ScalePeerMachine** dialogMachine = nullptr;  // the dialog's machine pointer
  bool machineGone = false;
  RunningCommand* next = nullptr;
};

class ScalePeerMachine : public CMDKMachineInterface {
public:
  ScalePeerMachine();
  ~ScalePeerMachine() override;

  void Tick() override;
  void Stop() override {}
  void AttributesChanged() override {}
  void Command(int const i) override;  // user-interface thread
  void SetNumTracks(int const) override {}
  void MuteTrack(int const) override {}
  void MidiNote(int const, int const, int const) override {}
  void Event(dword const) override {}
  bool IsTrackMuted(int const) const override { return false; }
  char const* DescribeValue(int const param, int const value) override;  // UI thread
  CEnvelopeInfo const** GetEnvelopeInfos() override { return nullptr; }
  bool PlayWave(int const, int const, float const) override { return false; }
  void StopWave() override {}
  int GetWaveEnvPlayPos(int const) override { return -1; }

  CMachineInterfaceEx* GetEx() override { return &ex; }
  void OutputModeChanged(bool) override {}
  bool MDKWork(float*, int, int const) override { return false; }
  bool MDKWorkStereo(float*, int, int const) override;
  void MDKInit(CMachineDataInput* const pi) override;
  void MDKSave(CMachineDataOutput* const po) override;

  // Reads the scale file into `scales` from the first place that has one
  // (ScaleLocation.h); shows a message box naming every place looked when
  // there is none, or when the file holds no scale.
  void loadScales();

  int mapValueToNote(int value) const;
  bool chordFitsScale(int root, int type) const;
  // Null when there is no chord; sets octave otherwise.
  ChordChoice const* lookupChord(int value, int& octave) const;
  // User-interface thread: rebuilds or empties the chord list.
  void rebuildChordChoices();
  void clearChordChoices();
  // After the assignment dialog closes: chord mode on when bound to the
  // chord machine (the list rebuilt), off otherwise (the list emptied).
  void updateChordModeFromBinding();
  int chordChoiceCount() const;

  CMICallbacks* callbacks() const { return pCB; }

  CMDKMachineInterfaceEx ex;
  GlobalValues gval;
  TargetBinding* binding = nullptr;
  // Written by Tick, read by the value texts and dialogs on the interface
  // thread: single values, relaxed; a reader loads each once.
  Relaxed<int> currentScale{0};
  Relaxed<int> currentRoot{0};
  Relaxed<int> lowOctave{4};
  Relaxed<int> highOctave{5};
  Relaxed<int> targetTrack{0};
  CMachine* ownMachine = nullptr;
  std::atomic<bool> loading{false};
  ScaleEntry scales[kNumScaleSlots];
  std::atomic<bool> chordMode{false};
  std::atomic<ChordChoiceList*> chordChoices{nullptr};
  RunningCommand* runningCommands = nullptr;  // interface thread only

private:
  enum class Caller { Tick, UserInterface };
  void replaceChordChoices(ChordChoiceList* list, Caller caller);
  ChordChoiceList* buildChordChoices() const;
  void sendScaleNote(int value);
  void sendChord(int value);
  void send(int track, int value);
  bool doubleClickHandler(void*) { return false; }

  int attrDummy = 0;
  ScalePeerAutomation automation{*this};
  AutomationAnswer automationAnswer;
  RetiredChordLists retiredByTick;  // freed on the user-interface thread
  RetiredChordLists retiredByUi;    // freed in Tick
};
