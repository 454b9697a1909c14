// SPDX-License-Identifier: GPL-3.0-or-later
// The list of chords that fit the current scale, swapped in whole so that a
// reader on another thread never sees a half-built list.
#pragma once

#include <atomic>
#include <cstdint>

#include "ChordTable.h"

struct ChordChoice {
  std::uint8_t root;       // 0-11
  std::uint8_t chordType;  // 1-52
};

inline constexpr int kMaxChordChoices = 12 * (kNumChordTypes - 1);

struct ChordChoiceList {
  int count = 0;
  ChordChoiceList* nextRetired = nullptr;
  ChordChoice entries[kMaxChordChoices];
};

// Lists replaced on one thread may still be read on the other; they are
// parked here and freed by the other thread at a point where it reads none.
class RetiredChordLists {
public:
  ~RetiredChordLists() { freeAll(); }
  void park(ChordChoiceList* list);  // thread that replaced the list
  void freeAll();                    // the other thread, between reads
private:
  std::atomic<ChordChoiceList*> head{nullptr};
};
