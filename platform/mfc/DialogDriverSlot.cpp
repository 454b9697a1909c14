// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: finds the dialog driver slot of the host program.
#include "DialogDriverSlot.h"

#include <windows.h>

namespace twmfc {

std::atomic<DialogDriver*>* programDriverSlot() {
  using Slot = std::atomic<DialogDriver*>* (*)();
  FARPROC f = GetProcAddress(GetModuleHandleA(nullptr), "twDialogDriverSlot");
  return f != nullptr ? reinterpret_cast<Slot>(reinterpret_cast<void*>(f))() : nullptr;
}

}  // namespace twmfc
