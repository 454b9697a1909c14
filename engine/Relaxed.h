// SPDX-License-Identifier: GPL-3.0-or-later
// Relaxed<T>: a value that one thread writes and another reads without a
// lock (a parameter pushed into a sounding voice). Loads and stores are
// relaxed atomics: on the target they compile to plain moves, so arithmetic
// is unchanged, but the concurrent access is well defined.
//   T v = field;   field = v;   (no compound operators on purpose)
#pragma once

#include <atomic>

template <typename T>
class Relaxed {
 public:
  static_assert(std::atomic<T>::is_always_lock_free, "must be a lock-free single value");

  constexpr Relaxed(T v = T()) noexcept : v_(v) {}
  Relaxed(const Relaxed&) = delete;
  Relaxed& operator=(const Relaxed&) = delete;

  operator T() const noexcept { return v_.load(std::memory_order_relaxed); }
  Relaxed& operator=(T v) noexcept {
    v_.store(v, std::memory_order_relaxed);
    return *this;
  }

 private:
  std::atomic<T> v_;
};
