// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: the dialog driver slot a host program exports, shared by the
// program and every machine library it loads.
#pragma once

#include <atomic>

namespace twmfc {

class DialogDriver;

// The program's slot, or null when the program exports none (then each
// module keeps its own and no driver reaches a library's dialogs).
std::atomic<DialogDriver*>* programDriverSlot();

}  // namespace twmfc

// In exactly one source file of a host program: exports the slot.
#define TW_MFC_DRIVER_SLOT_EXPORT                                              \
  extern "C" __declspec(dllexport) std::atomic<twmfc::DialogDriver*>*          \
  twDialogDriverSlot() {                                                       \
    static std::atomic<twmfc::DialogDriver*> slot{nullptr};                    \
    return &slot;                                                              \
  }
