// SPDX-License-Identifier: GPL-3.0-or-later
// The library's two exports.
#include <new>

#include "ScalePeerMachine.h"

TW_MACHINE_EXPORT CMachineInfo const* GetInfo() { return &kMachineInfo; }

// A failed allocation gives the host a null pointer instead of an exception.
TW_MACHINE_EXPORT CMachineInterface* CreateMachine() {
  return new (std::nothrow) ScalePeerMachine;
}
