#include "TargetBinding.h"

#include <cstring>

#include "TargetReport.h"

int TargetBinding::interfaceSlot = 0;
bool TargetBinding::interfaceSlotFound = false;

TargetBinding::TargetBinding(CMachine* ownMachine, CMachineInterface* owner)
    : callbacks(owner != nullptr ? owner->pCB : nullptr), ownMachine(ownMachine) {
  findInterfaceSlot(owner);
}

void TargetBinding::findInterfaceSlot(CMachineInterface*) {}

bool TargetBinding::resolve() { return isResolved(); }
CMachine* TargetBinding::target() const { return isResolved() ? boundTarget : nullptr; }
CMachineInfo const* TargetBinding::targetInfo() const { return nullptr; }
CMachineInterface* TargetBinding::targetInterface() const { return nullptr; }
void TargetBinding::assign(char const*, char const*) {}
char const* TargetBinding::describeAssignment() const { return "No assign"; }
char const* TargetBinding::describeParameter() const { return ""; }
int TargetBinding::fillMachineList(HWND, int, char const*) const { return 0; }
bool TargetBinding::selectMachine(HWND, int) const { return false; }
int TargetBinding::listParameters(CMachine*, HWND, int, int) const { return 0; }
bool TargetBinding::selectParameter(HWND, int) const { return false; }
void TargetBinding::resetTargetValues() {}
void TargetBinding::writeDirect(int, int) {}
void TargetBinding::sendChange(int, int) {}
int TargetBinding::valueOffset(CMachineInfo const*, int, int, int) { return 0; }
bool TargetBinding::writeTrackValue(int, int, int) { return false; }
TargetReport* TargetBinding::report(int) const { return nullptr; }
bool TargetBinding::setParameterRecord(CMachineInfo const*) { return false; }
bool TargetBinding::checkTarget() { return false; }

void TargetBinding::save(CMachineDataOutput* out) const {
  out->Write(static_cast<unsigned char>(1));
  out->Write(static_cast<unsigned char>(0));
}

TargetBinding::LoadResult TargetBinding::load(CMachineDataInput* in) {
  assigned = pending = false;
  unsigned char version = 0;
  if (!in->Read(version)) return LoadResult::Truncated;
  if (version != 1) {
    MessageBoxA(nullptr, "Incompatible data", "Error", MB_OK | MB_SYSTEMMODAL);
    return LoadResult::Rejected;
  }
  unsigned char flag = 0;
  if (!in->Read(flag)) return LoadResult::Truncated;
  if (flag == 0) return LoadResult::Loaded;
  // The name, up to and including its 0; a name too long for the field is
  // read to its end and the binding rejected.
  bool tooLong = false;
  int n = 0;
  for (;;) {
    char c = 0;
    if (!in->Read(&c, 1)) return LoadResult::Truncated;
    if (c == 0) break;
    if (n < kSavedNameSize - 1) {
      savedName[n++] = c;
    } else {
      tooLong = true;
    }
  }
  savedName[n] = 0;
  std::int32_t index = 0, k = 0;
  if (!in->Read(&index, 4) || !in->Read(&k, 4)) return LoadResult::Truncated;
  if (tooLong || (k != kBindGlobal && k != kBindTrack && k != kBindAttribute) || index < 0)
    return LoadResult::Rejected;
  paramIndex = index;
  kind = k;
  assigned = pending = true;
  return LoadResult::Loaded;
}
