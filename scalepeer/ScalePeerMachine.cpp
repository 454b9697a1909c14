// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScalePeerMachine.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Commands.h"
#include "ScaleFile.h"
#include "ScaleLocation.h"
#include "TargetReport.h"
#include "Windows.h"

// Turns the value that the host puts into gval into a note or chord for the bound target, and
// answers the host's text queries. MDKInit makes the binding, restores saved state and reads the
// scales; the loading flag then holds sending back until MDKWorkStereo runs. Tick stores scale,
// root, octave band and track where the interface thread can read them, resolves the binding, then
// goes through sendScaleNote or sendChord. Chord lists replaced on one thread are retired and
// freed on the other, at the start of Tick or of Command and DescribeValue.
ScalePeerMachine::ScalePeerMachine() {
  for (ScaleEntry& e : scales) clearScaleEntry(e);
  std::memset(&gval, 0, sizeof gval);
  // The host writes parameter values through this pointer, so gval has to keep the layout of the
  // parameters.
  GlobalVals = &gval;
  AttrVals = &attrDummy;
  std::memcpy(automationAnswer.text, kAutomationText, sizeof kAutomationText);
  automationAnswer.automation = &automation;
}

ScalePeerMachine::~ScalePeerMachine() {
  // Open dialogs are detached before anything is freed, so a command that returns later finds
  // machineGone set.
  for (RunningCommand* c = runningCommands; c != nullptr; c = c->next) {
    c->machineGone = true;
    if (c->dialogMachine != nullptr) *c->dialogMachine = nullptr;
  }
  delete binding;
  delete chordChoices.exchange(nullptr);
  retiredByTick.freeAll();
  retiredByUi.freeAll();
}

// Host's loading thread.
void ScalePeerMachine::MDKInit(CMachineDataInput* const pi) {
  // Ticks that come before the first work call still store their parameters but send nothing.
  loading = true;
  SetOutputMode(true);
  if (pCB != nullptr) {
    pCB->SetEventHandler(pCB->GetThisMachine(), DoubleClickMachine,
                         twEventHandler<&ScalePeerMachine::doubleClickHandler>(),
                         nullptr);
    ownMachine = pCB->GetThisMachine();
  }
  delete binding;
  // A failed allocation leaves binding null; Tick, MDKSave and DescribeValue each test for that.
  binding = new (std::nothrow) TargetBinding(ownMachine, this);
  chordMode = false;
  // A host's reader gives no length: what it reads is checked instead, and
  // anything that does not fit loads as a new machine.
  if (pi != nullptr) {
    unsigned char marker = 0;
    pi->Read(marker);
    if (marker == kSaveMarker) {
      TargetBinding::LoadResult result =
          binding != nullptr ? binding->load(pi) : TargetBinding::LoadResult::Lost;
      // After Lost the reader's position is unknown, so the mode byte is not read and chordMode
      // stays false.
      if (result != TargetBinding::LoadResult::Lost) {
        bool mode = false;
        pi->Read(mode);
        chordMode = mode;
      }
    }
  }
  loadScales();
}

void ScalePeerMachine::MDKSave(CMachineDataOutput* const po) {
  po->Write(kSaveMarker);
  if (binding != nullptr) {
    binding->save(po);
  } else {
    // These are the two bytes TargetBinding::save writes when nothing is bound, version 1 and flag
    // 0, so the mode byte stays where MDKInit expects it.
    po->Write(static_cast<unsigned char>(1));
    po->Write(static_cast<unsigned char>(0));
  }
  po->Write(static_cast<unsigned char>(chordMode ? 1 : 0));
}

// Audio thread.
bool ScalePeerMachine::MDKWorkStereo(float*, int, int const) {
  loading = false;
  return false;
}

// Host's processing thread.
void ScalePeerMachine::Tick() {
  retiredByUi.freeAll();
  bool changed = false;
  if (gval.scale != kNoScale) {
    currentScale = gval.scale;
    changed = true;
  }
  if (gval.root != kNoRoot) {
    currentRoot = gval.root;
    changed = true;
  }
  if (gval.lowOctave != kNoOctave) lowOctave = gval.lowOctave;
  if (gval.highOctave != kNoOctave) highOctave = gval.highOctave;
  // Scale and root are both taken by now, so a tick that changes the two builds the list once.
  if (changed && chordMode) replaceChordChoices(buildChordChoices(), Caller::Tick);
  if (gval.targetTrack != kNoTrack) targetTrack = gval.targetTrack;
  // The parameters above are stored even while loading or without a binding; only resolving and
  // sending are held back.
  if (loading || binding == nullptr) return;
  binding->resolve();
  // A highest octave below the lowest leaves no notes to map to, so nothing is sent.
  if (highOctave < lowOctave || !binding->isResolved()) return;
  if (gval.value == kNoValue) return;
  if (chordMode) {
    sendChord(gval.value);
  } else {
    sendScaleNote(gval.value);
  }
}

// Between tick boundaries (a value edited live) the value goes straight
// into the target; at a boundary through the host.
void ScalePeerMachine::send(int track, int value) {
  if (pMasterInfo != nullptr && pMasterInfo->PosInTick != 0) {
    binding->writeDirect(track, value);
  } else {
    binding->sendChange(track, value);
  }
}

void ScalePeerMachine::sendScaleNote(int value) {
  int note = mapValueToNote(value);
  CMachineInfo const* info = binding->targetInfo();
  if (info == nullptr) return;
  if (targetTrack == kAllTracks) {
    // All tracks means every track the target can have, not just those in use. A single track past
    // that limit sends nothing.
    for (int t = 0; t < info->maxTracks; ++t) send(t, note);
  } else if (targetTrack < info->maxTracks) {
    send(targetTrack, note);
  }
}

// The chord machine takes root note and chord type in its track parameters
// 0 and 1, written directly, then ticks.
void ScalePeerMachine::sendChord(int value) {
  CMachineInfo const* info = binding->targetInfo();
  CMachineInterface* target = binding->targetInterface();
  if (info == nullptr || target == nullptr) return;
  int octave = 0;
  ChordChoice const* found = lookupChord(value, octave);
  if (found == nullptr) return;
  // The copy keeps root and type together for all the writes below, without going back to the
  // list.
  const ChordChoice choice = *found;
  // Every field goes to its no-value first, so the target's Tick acts on the fields written after
  // this and on no leftovers.
  binding->resetTargetValues();
  // Octave in the high four bits, semitone counted from 1 in the low four: octave 4 with root 9
  // gives 4 * 16 + 9 + 1 = 74, or 0x4A, which is A-4.
  int note = octave * 16 + choice.root + 1;
  if (targetTrack == kAllTracks) {
    for (int t = 0; t < info->maxTracks; ++t) {
      binding->writeTrackValue(t, 0, note);
      binding->writeTrackValue(t, 1, choice.chordType);
    }
  } else if (targetTrack < info->maxTracks) {
    binding->writeTrackValue(targetTrack, 0, note);
    binding->writeTrackValue(targetTrack, 1, choice.chordType);
  }
  target->Tick();
  if (pCB != nullptr) pCB->ControlChange(binding->target(), 2, targetTrack, 1, choice.chordType);
}

// User-interface thread.
void ScalePeerMachine::Command(int const i) {
  retiredByTick.freeAll();
  runMachineCommand(*this, i);
}

namespace {
// One buffer for all instances, with room for a full scale name plus the slot number and colon
// before it.
char describeText[kScaleNameSize + 32];
const char* const kRootNames[12] = {"C", "C#", "D", "D#", "E", "F",
                                    "F#", "G", "G#", "A", "A#", "B"};
const char* const kNoteNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                    "F#", "G-", "G#", "A-", "A#", "B-"};
constexpr char kEmptyBand[] = "Empty band";
}  // namespace

// User-interface thread; the text lives until the next call.
char const* ScalePeerMachine::DescribeValue(int const param, int const value) {
  retiredByTick.freeAll();
  switch (param) {
    case 0: {
      // A slot without degrees counts as empty, whatever name its line had.
      bool used = value >= 0 && value < kNumScaleSlots && degreeCount(scales[value]) > 0;
      std::snprintf(describeText, sizeof describeText, "%i:%s", value,
                    used ? scales[value].name : "");
      return describeText;
    }
    case 1:
      return value >= 0 && value < 12 ? kRootNames[value] : "WTF?";
    case 4: {
      if (highOctave < lowOctave) return kEmptyBand;
      if (chordMode) {
        int octave = 0;
        ChordChoice const* c = lookupChord(value, octave);
        if (c == nullptr) return "No chords!";
        std::snprintf(describeText, sizeof describeText, "%s%i%s", kNoteNames[c->root % 12],
                      octave, kChordTypes[c->chordType % kNumChordTypes].name);
        return describeText;
      }
      int note = mapValueToNote(value);
      if (note < 0) return nullptr;
      int semitone = (note & 15) - 1;
      std::snprintf(describeText, sizeof describeText, "%i: %s%i", value,
                    semitone >= 0 && semitone < 12 ? kNoteNames[semitone] : "??", note >> 4);
      return describeText;
    }
    case 5: {
      if (value == kAllTracks) return "All";
      CMachineInfo const* info =
          binding != nullptr && binding->isResolved() ? binding->targetInfo() : nullptr;
      // Without a resolved target the track limit is unknown, so the plain number is shown.
      if (info != nullptr && value >= info->maxTracks) return "No";
      std::snprintf(describeText, sizeof describeText, "%i", value);
      return describeText;
    }
    case kPeerQueryGreeting:
      return kPeerGreeting;
    case kAutomationQuery:
      // The answer is a structure passed through the text pointer, so only a caller that gives the
      // key receives it; any other value gets null.
      return value == kAutomationKey ? reinterpret_cast<char const*>(&automationAnswer) : nullptr;
    case kPeerQueryReport:
      return binding != nullptr ? reinterpret_cast<char const*>(binding->report(targetTrack))
                                : nullptr;
    default:
      return nullptr;
  }
}

void ScalePeerMachine::loadScales() {
  ScaleFilePlaces places;
  findScaleFilePlaces(places);
  char message[ScaleFilePlaces::kMax * (ScaleFilePlaces::kChars + 1) + 64];
  for (int i = 0; i < places.count; ++i) {
    std::FILE* file = std::fopen(places.path[i], "r");
    if (file == nullptr) continue;
    // Returns the count of lines that start with a digit, which can exceed the number of slots.
    int valid = readScaleFile(file, scales, kNumScaleSlots);
    std::fclose(file);
    if (valid == 0) {
      std::snprintf(message, sizeof message, "No valid scales were found in file\n%s",
                    places.path[i]);
      MessageBoxA(nullptr, message, kMachineName, MB_ICONERROR | MB_OK);
    }
    // The first file that opens ends the search, even one without scales; later places are tried
    // only when opening fails.
    return;
  }
  // Every place looked, one a line.
  int at = std::snprintf(message, sizeof message, "Couldn't open file");
  // The buffer holds kMax full paths, a line break for each, and 64 bytes for the heading, so at
  // stays inside it.
  for (int i = 0; i < places.count; ++i)
    at += std::snprintf(message + at, sizeof message - static_cast<size_t>(at), "\n%s",
                        places.path[i]);
  if (places.count == 0) std::snprintf(message + at, sizeof message - static_cast<size_t>(at),
                                       "\n(no place known)");
  MessageBoxA(nullptr, message, kMachineName, MB_ICONERROR | MB_OK);
}
