// SPDX-License-Identifier: GPL-3.0-or-later
// Hands values from one writing thread to one reading thread without a lock,
// an allocation or a wait on either side: the writer fills its slot and
// publishes it; the reader takes the newest published slot, if any. A value
// published twice before the reader looks is taken once, the newer one.
#pragma once

#include <atomic>
#include <cstdint>

template <class T>
class TripleBuffer {
 public:
  // Writer.
  T& writeSlot() { return slots[back]; }
  void publish() { back = middle.exchange(back | kFresh, std::memory_order_acq_rel) & kIndex; }
  // Reader: true when a newer value was taken into readSlot.
  bool take() {
    if (!(middle.load(std::memory_order_acquire) & kFresh)) return false;
    front = middle.exchange(front, std::memory_order_acq_rel) & kIndex;
    return true;
  }
  const T& readSlot() const { return slots[front]; }

 private:
  static constexpr uint32_t kIndex = 3, kFresh = 4;
  T slots[3] = {};
  std::atomic<uint32_t> middle{1};
  uint32_t back = 0;   // the writer's
  uint32_t front = 2;  // the reader's
};
