// SPDX-License-Identifier: GPL-3.0-or-later
#include "DialogDriver.h"

#include <atomic>

#if defined(_WIN32)
#include "DialogDriverSlot.h"
#endif

namespace twmfc {

namespace {

std::atomic<DialogDriver*>& driverSlot() {
  static std::atomic<DialogDriver*> own{nullptr};
#if defined(_WIN32)
  static std::atomic<DialogDriver*>* slot = programDriverSlot();
  // The host program's slot takes precedence so that its modules share one driver. The lookup runs
  // once per module, and a null result keeps the module on its own slot from then on.
  if (slot != nullptr) return *slot;
#endif
  return own;
}

}  // namespace

DialogDriver* twSetDialogDriver(DialogDriver* driver) { return driverSlot().exchange(driver); }

DialogDriver* twGetDialogDriver() { return driverSlot().load(); }

}  // namespace twmfc
