// SPDX-License-Identifier: GPL-3.0-or-later
// vtableSlot(&Class::op): the vtable slot of a virtual member function under
// the Itanium C++ ABI on x86 (64- and 32-bit, g++ on Linux and mingw-w64
// alike), where a pointer to a virtual member holds
// 1 + the slot's byte offset. -1 where that encoding does not apply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

template <typename M>
std::ptrdiff_t vtableSlot(M pmf) {
#if defined(__GXX_ABI_VERSION) && (defined(__x86_64__) || defined(__i386__))
  struct {
    std::uintptr_t ptr;
    std::ptrdiff_t adj;
  } rep;
  static_assert(sizeof(M) == sizeof(rep));
  std::memcpy(&rep, &pmf, sizeof rep);
  if ((rep.ptr & 1u) == 0) return -1;  // not virtual
  return static_cast<std::ptrdiff_t>((rep.ptr - 1) / sizeof(void*));
#else
  (void)pmf;
  return -1;
#endif
}

constexpr bool kVtableSlotsKnown =
#if defined(__GXX_ABI_VERSION) && (defined(__x86_64__) || defined(__i386__))
    true;
#else
    false;
#endif
