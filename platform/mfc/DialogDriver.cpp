#include "DialogDriver.h"

#include <atomic>

namespace twmfc {

namespace {
std::atomic<DialogDriver*> driverSlot{nullptr};
}

DialogDriver* twSetDialogDriver(DialogDriver* driver) { return driverSlot.exchange(driver); }

DialogDriver* twGetDialogDriver() { return driverSlot.load(); }

}  // namespace twmfc
