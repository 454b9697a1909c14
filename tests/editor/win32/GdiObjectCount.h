// SPDX-License-Identifier: GPL-3.0-or-later
// The number of GDI objects this process holds. Windows answers
// GetGuiResources; wine (8.0) answers it with 0 and "not implemented", so
// there the count is read from the process's GDI handle table, found as
// wine's own gdi32 finds it (the PEB's table pointer; for a 32-bit process
// the 64-bit PEB behind the TEB's GdiBatchCount field).
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace gdicount {

struct HandleEntry {  // wine's GDI_HANDLE_ENTRY, the same for both bitnesses
  uint64_t object;
  uint32_t owner;
  uint16_t unique;
  uint8_t type;
  uint8_t flags;
  uint64_t user;
};
static_assert(sizeof(HandleEntry) == 24);

inline const HandleEntry* wineHandleTable() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"  // the TEB read through the segment register
  const auto* teb = reinterpret_cast<const uint8_t*>(NtCurrentTeb());
#pragma GCC diagnostic pop
#ifdef _WIN64
  const auto* peb = *reinterpret_cast<const uint8_t* const*>(teb + 0x60);
  return peb ? *reinterpret_cast<const HandleEntry* const*>(peb + 0xf8) : nullptr;
#else
  const uint32_t teb64 = *reinterpret_cast<const uint32_t*>(teb + 0xf70);
  if (!teb64) return nullptr;
  const uint64_t peb64 = *reinterpret_cast<const uint64_t*>(uintptr_t(teb64) + 0x60);
  if (!peb64) return nullptr;
  return reinterpret_cast<const HandleEntry*>(
      uintptr_t(*reinterpret_cast<const uint64_t*>(uintptr_t(peb64) + 0xf8)));
#endif
}

// -1 when neither way gives a count.
inline long gdiObjects() {
  const DWORD n = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (n > 0) return long(n);
  const HandleEntry* table = wineHandleTable();
  if (!table) return -1;
  long used = 0;
  for (size_t i = 0; i < 0x10000; ++i)
    if (table[i].type) ++used;
  return used;
}

}  // namespace gdicount
