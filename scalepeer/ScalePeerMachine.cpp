#include "ScalePeerMachine.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Commands.h"
#include "ScaleFile.h"
#include "Windows.h"

namespace {
constexpr int kPathChars = 256;
constexpr char kScaleFileRelative[] = "gear/generators/scales.txt";
}  // namespace

ScalePeerMachine::ScalePeerMachine() {
  for (ScaleEntry& e : scales) clearScaleEntry(e);
  std::memset(&gval, 0, sizeof gval);
  GlobalVals = &gval;
  AttrVals = &attrDummy;
}

ScalePeerMachine::~ScalePeerMachine() {
  delete binding;
  delete chordChoices.exchange(nullptr);
  retiredByTick.freeAll();
  retiredByUi.freeAll();
}

// Host's loading thread.
void ScalePeerMachine::MDKInit(CMachineDataInput* const pi) {
  loading = true;
  SetOutputMode(true);
  if (pCB != nullptr) {
    pCB->SetEventHandler(pCB->GetThisMachine(), DoubleClickMachine,
                         static_cast<EVENT_HANDLER_PTR>(&ScalePeerMachine::doubleClickHandler),
                         nullptr);
    ownMachine = pCB->GetThisMachine();
  }
  delete binding;
  binding = new (std::nothrow) TargetBinding(ownMachine, this);
  chordMode = false;
  if (pi != nullptr) {
    unsigned char marker = 0;
    if (pi->Read(marker) && marker == kSaveMarker) {
      TargetBinding::LoadResult result =
          binding != nullptr ? binding->load(pi) : TargetBinding::LoadResult::Truncated;
      bool mode = false;
      // Short data loads as a new machine.
      if (result != TargetBinding::LoadResult::Truncated && pi->Read(mode)) {
        chordMode = mode;
      } else if (binding != nullptr) {
        binding->clear();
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
  if (gval.scale != kNoScale) currentScale = gval.scale;
  if (gval.root != kNoRoot) currentRoot = gval.root;
  if (gval.lowOctave != kNoOctave) lowOctave = gval.lowOctave;
  if (gval.highOctave != kNoOctave) highOctave = gval.highOctave;
  if (gval.targetTrack != kNoTrack) targetTrack = gval.targetTrack;
}

// User-interface thread.
void ScalePeerMachine::Command(int const i) { runMachineCommand(*this, i); }

namespace {
char describeText[kScaleNameSize + 32];
const char* const kRootNames[12] = {"C", "C#", "D", "D#", "E", "F",
                                    "F#", "G", "G#", "A", "A#", "B"};
}  // namespace

char const* ScalePeerMachine::DescribeValue(int const param, int const value) {
  switch (param) {
    case 0:
      std::snprintf(describeText, sizeof describeText, "%i:%s", value,
                    value >= 0 && value < kNumScaleSlots ? scales[value].name : "");
      return describeText;
    case 1:
      return value >= 0 && value < 12 ? kRootNames[value] : "WTF?";
    case 4: {
      int note = mapValueToNote(value);
      if (note < 0) return nullptr;
      static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                            "F#", "G-", "G#", "A-", "A#", "B-"};
      int semitone = (note & 15) - 1;
      std::snprintf(describeText, sizeof describeText, "%i: %s%i", value,
                    semitone >= 0 && semitone < 12 ? names[semitone] : "??", note >> 4);
      return describeText;
    }
    default:
      return nullptr;
  }
}

void ScalePeerMachine::loadScales() {
  char modulePath[kPathChars + 1] = {};
  char fullPath[kPathChars + 1] = {};
  char* filePart = nullptr;
  // The host program's executable, not this library.
  DWORD n = GetModuleFileNameA(nullptr, modulePath, sizeof modulePath);
  bool fits = n > 0 && n < sizeof modulePath;
  if (fits) {
    DWORD m = GetFullPathNameA(modulePath, sizeof fullPath, fullPath, &filePart);
    fits = m > 0 && m < sizeof fullPath && filePart != nullptr &&
           static_cast<size_t>(filePart - fullPath) + sizeof kScaleFileRelative <=
               sizeof fullPath;
  }
  if (fits) {
    std::memcpy(filePart, kScaleFileRelative, sizeof kScaleFileRelative);
  } else {
    // A path that does not fit cannot be opened; show what there is of it.
    std::snprintf(fullPath, sizeof fullPath, "%s", modulePath);
  }

  char message[kPathChars + 64];
  std::FILE* file = fits ? std::fopen(fullPath, "r") : nullptr;
  if (file == nullptr) {
    std::snprintf(message, sizeof message, "Couldn't open file\n%s", fullPath);
    MessageBoxA(nullptr, message, kMachineName, MB_ICONERROR | MB_OK);
    return;
  }
  int valid = readScaleFile(file, scales, kNumScaleSlots);
  std::fclose(file);
  if (valid == 0) {
    std::snprintf(message, sizeof message, "No valid scales were found in file\n%s",
                  fullPath);
    MessageBoxA(nullptr, message, kMachineName, MB_ICONERROR | MB_OK);
  }
}
