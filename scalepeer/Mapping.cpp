// SPDX-License-Identifier: GPL-3.0-or-later
// Value to note, chord fitting and the chord list.
#include <cstring>
#include <new>

#include "ScalePeerMachine.h"

namespace {
// bands * count * value / 32768, truncated. For the parameters' ranges the
// product stays below 2^31; values a host writes outside them are computed
// in 64 bits rather than overflowing.
int bandIndex(int bands, int count, int value) {
  long long idx = static_cast<long long>(bands) * count * value / 32768;
  if (idx > 1000000000LL) idx = 1000000000LL;
  if (idx < -1000000000LL) idx = -1000000000LL;
  return static_cast<int>(idx);
}
}  // namespace

int ScalePeerMachine::mapValueToNote(int value) const {
  const int scale = currentScale, low = lowOctave, high = highOctave;
  if (scale < 0 || scale >= kNumScaleSlots) return -1;
  const ScaleEntry& e = scales[scale];
  int n = degreeCount(e);
  if (n == 0) return -1;
  int idx = bandIndex(high - low + 1, n, value);
  // A negative band (high octave below low) never comes from Tick; the
  // degree is still kept in range so no step outside the slot is read.
  int octave = low + idx / n;
  int k = idx % n;
  if (k < 0) {
    k += n;
    --octave;
  }
  int d = currentRoot + degreeOffset(e, k);
  return (octave + d / 12) * 16 + d % 12 + 1;
}

bool ScalePeerMachine::chordFitsScale(int root, int type) const {
  if (type < 1 || type >= kNumChordTypes) return false;
  static const ScaleEntry kEmpty = {};
  const int scale = currentScale;
  const ScaleEntry& e = scale >= 0 && scale < kNumScaleSlots ? scales[scale] : kEmpty;
  unsigned set = pitchClassMask(e, currentRoot);
  const ChordType& c = kChordTypes[type];
  for (int i = 0; i < c.count; ++i) {
    int pc = ((c.tones[i] + root - 1) % 12 + 12) % 12;
    if ((set & (1u << pc)) == 0) return false;
  }
  return true;
}

ChordChoice const* ScalePeerMachine::lookupChord(int value, int& octave) const {
  ChordChoiceList const* list = chordChoices.load(std::memory_order_acquire);
  int size = list != nullptr ? list->count : 0;
  if (size == 0) return nullptr;
  const int low = lowOctave, high = highOctave;
  int idx = bandIndex(high - low + 1, size, value);
  octave = low + idx / size;
  int k = idx % size;
  if (k < 0) {
    k += size;
    --octave;
  }
  return &list->entries[k];
}

ChordChoiceList* ScalePeerMachine::buildChordChoices() const {
  auto* list = new (std::nothrow) ChordChoiceList;
  if (list == nullptr) return nullptr;
  for (int c = 0; c < 12; ++c)
    for (int t = 1; t < kNumChordTypes; ++t)
      if (chordFitsScale(c, t))
        list->entries[list->count++] = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(t)};
  return list;
}

// One pointer store swaps the list; the old one waits until the other
// thread can no longer be reading it.
void ScalePeerMachine::replaceChordChoices(ChordChoiceList* list, Caller caller) {
  ChordChoiceList* old = chordChoices.exchange(list, std::memory_order_acq_rel);
  if (caller == Caller::Tick) {
    retiredByTick.park(old);
  } else {
    retiredByUi.park(old);
  }
}

void ScalePeerMachine::rebuildChordChoices() {
  retiredByTick.freeAll();
  replaceChordChoices(buildChordChoices(), Caller::UserInterface);
}

void ScalePeerMachine::clearChordChoices() {
  retiredByTick.freeAll();
  replaceChordChoices(nullptr, Caller::UserInterface);
}

int ScalePeerMachine::chordChoiceCount() const {
  ChordChoiceList const* list = chordChoices.load(std::memory_order_acquire);
  return list != nullptr ? list->count : 0;
}

void ScalePeerMachine::updateChordModeFromBinding() {
  chordMode = false;
  clearChordChoices();
  CMachineInfo const* info =
      binding != nullptr && binding->isResolved() ? binding->targetInfo() : nullptr;
  if (info != nullptr && info->Name != nullptr && std::strcmp(info->Name, kChordMachineName) == 0) {
    chordMode = true;
    rebuildChordChoices();
  }
}
