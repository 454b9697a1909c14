// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChordChoices.h"

// Keeps replaced lists on a lock-free stack: park pushes one by compare-and-swap, freeAll detaches
// the whole chain in one exchange and then deletes it.
void RetiredChordLists::park(ChordChoiceList* list) {
  if (list == nullptr) return;
  ChordChoiceList* old = head.load(std::memory_order_relaxed);
  do {
    // A failed exchange reloads old, so the link is set anew before each try.
    list->nextRetired = old;
  } while (!head.compare_exchange_weak(old, list, std::memory_order_release,
                                       std::memory_order_relaxed));
}

void RetiredChordLists::freeAll() {
  ChordChoiceList* list = head.exchange(nullptr, std::memory_order_acquire);
  while (list != nullptr) {
    ChordChoiceList* next = list->nextRetired;
    delete list;
    list = next;
  }
}
