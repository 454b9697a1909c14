// SPDX-License-Identifier: GPL-3.0-or-later
#include "TargetBinding.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TargetReport.h"

// Ties the machine to one parameter or attribute of another machine and writes values into it. A
// binding comes from assign, with the target known at once, or from load, which keeps only a name
// until resolve looks it up. The constructor searches the own machine's record for the word that
// holds its interface pointer, and interfaceOf reads the same word in the target's record. Values
// then travel by sendChange through the host, or by writeDirect into the target's value blocks
// followed by its Tick. The parameter text, such as "[G] 3: Name", is shared by the list, assign,
// selectParameter and report.
int TargetBinding::interfaceSlot = 0;
bool TargetBinding::interfaceSlotFound = false;

namespace {

// Both text buffers serve all instances, so a returned text lasts only until the next call that
// fills the same buffer.
char assignmentText[512];
char parameterText[512];
TargetReport sharedReport = {nullptr, 0, 0, 0, {0}, -1};

// Only words take two bytes; switches, bytes and notes take one. Every offset into a value block
// rests on this.
int paramSize(CMachineParameter const* p) { return p->Type == pt_word ? 2 : 1; }

// Stores the low byte first and byte by byte, since a word may start at an odd offset: 0x1234 is
// stored as 34 12.
void putValue(void* block, int offset, CMachineParameter const* p, int value) {
  auto* at = static_cast<unsigned char*>(block) + offset;
  at[0] = static_cast<unsigned char>(value & 0xFF);
  if (p->Type == pt_word) at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

int typeFlag(CMPType t) {
  switch (t) {
    case pt_switch: return kListSwitch;
    case pt_byte: return kListByte;
    case pt_note: return kListNote;
    case pt_word: return kListWord;
  }
  // A type outside the four gets no flag, so listParameters leaves it out.
  return 0;
}

// Receives one machine name per Write and adds it to a combo box.
class MachineNameCollector : public CMachineDataOutput {
public:
  MachineNameCollector(HWND combo, char const* leaveOut) : combo(combo), leaveOut(leaveOut) {}
  void Write(void* pbuf, int const numbytes) override {
    if (pbuf == nullptr || numbytes <= 0) return;
    auto text = static_cast<char const*>(pbuf);
    // The length is bounded by numbytes, so a name without a closing 0 is still read within its
    // data.
    std::string name(text, strnlen(text, static_cast<size_t>(numbytes)));
    if (leaveOut != nullptr && name == leaveOut) return;
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    ++count;
  }
  HWND combo;
  char const* leaveOut;
  int count = 0;
};

}  // namespace

TargetBinding::TargetBinding(CMachine* ownMachine, CMachineInterface* owner)
    : callbacks(owner != nullptr ? owner->pCB : nullptr), ownMachine(ownMachine) {
  findInterfaceSlot(owner);
}

// Finds the word of the host's machine record that holds the machine's
// interface pointer. The hosts keep it at byte 0x4C of a 32-bit record
// (word 19; again at 0x80) and at 0x58 of a 64-bit one (word 11; again at
// 0xA0 and 0x140): the first 32 words reach the first copy in both and
// stay inside both records, which go on at least to their later copies.
void TargetBinding::findInterfaceSlot(CMachineInterface* owner) {
  // The library-wide result starts over with each new instance; the instance's own slot is what
  // interfaceOf uses.
  interfaceSlotFound = false;
  interfaceSlot = 0;
  if (callbacks == nullptr || ownMachine == nullptr || owner == nullptr) return;
  auto record = reinterpret_cast<unsigned char const*>(ownMachine);
  for (int i = 0; i < kInterfaceSearchWords; ++i) {
    void* word = nullptr;
    std::memcpy(&word, record + static_cast<size_t>(i) * sizeof(void*), sizeof word);
    if (word == static_cast<void*>(owner)) {
      interfaceSlot = i;
      interfaceSlotFound = true;
      // The offset is the same in every machine record of one host, which is why finding it in the
      // own record is enough to reach other machines.
      slot = i;
      bindable = true;
      return;
    }
  }
}

void TargetBinding::showCannotBind() {
  MessageBoxA(nullptr,
              "This host gives Tonalink no way to reach the other machines of the song: "
              "its record of this machine holds no machine interface where Tonalink "
              "looks.\nTonalink cannot be assigned to a machine here.",
              "Quorix Tonalink", MB_ICONWARNING | MB_OK);
}

CMachine* TargetBinding::target() const {
  // Read once, so the pointer returned is the one fetched here even if a rebind follows.
  CMachine* m = boundTarget;
  return isResolved() ? m : nullptr;
}

CMachineInfo const* TargetBinding::targetInfo() const {
  CMachine* m = target();
  return m != nullptr && callbacks != nullptr ? callbacks->GetMachineInfo(m) : nullptr;
}

CMachineInterface* TargetBinding::targetInterface() const {
  return isResolved() ? interfaceOf(boundTarget) : nullptr;
}

// The word of the target's record that the search found in this machine's
// own (each instance keeps its own result: the library-wide one is the last
// search's); null (never written to) when
// the search found nothing or that word holds nothing.
CMachineInterface* TargetBinding::interfaceOf(CMachine* m) const {
  if (m == nullptr || !bindable || slot < 0 || slot >= kInterfaceSearchWords) return nullptr;
  void* word = nullptr;
  std::memcpy(&word,
              reinterpret_cast<unsigned char const*>(m) +
                  static_cast<size_t>(slot) * sizeof(void*),
              sizeof word);
  return static_cast<CMachineInterface*>(word);
}

// The target, its description and interface, and the bound kind and index,
// each read once: the dialog may rebind while Tick writes, so every offset,
// size and bound check of one write comes from the same description.
TargetBinding::Snapshot TargetBinding::snapshot() const {
  Snapshot s;
  CMachine* m = boundTarget;
  if (!isResolved()) m = nullptr;
  if (m == nullptr || callbacks == nullptr) return s;
  s.info = callbacks->GetMachineInfo(m);
  s.mi = interfaceOf(m);
  // Info and interface come together or not at all, so callers need to test only info before using
  // mi.
  if (s.info == nullptr || s.mi == nullptr) return Snapshot{};
  s.kind = kind;
  s.index = paramIndex;
  return s;
}

// Points param at the bound record; false when kind or index do not fit
// the target's description.
bool TargetBinding::setParameterRecord(CMachineInfo const* info) {
  // Cleared first, so a failure never leaves param pointing at the record of an earlier binding.
  param = nullptr;
  if (info == nullptr || paramIndex < 0) return false;
  switch (kind) {
    case kBindGlobal:
      if (paramIndex >= info->numGlobalParameters) return false;
      param = info->Parameters[paramIndex];
      return param != nullptr;
    case kBindTrack:
      if (paramIndex >= info->numTrackParameters) return false;
      // Track parameters follow the global ones in the same array: with 3 globals, track parameter
      // 1 is Parameters[4].
      param = info->Parameters[info->numGlobalParameters + paramIndex];
      return param != nullptr;
    case kBindAttribute: {
      if (paramIndex >= info->numAttributes) return false;
      CMachineAttribute const* a = info->Attributes[paramIndex];
      if (a == nullptr) return false;
      // Attributes have no parameter record, so one is filled in here as a word; the code that
      // reads param then needs no separate case for them.
      attributeParam.Type = pt_word;
      attributeParam.Name = a->Name;
      attributeParam.Description = a->Name;
      attributeParam.MinValue = a->MinValue;
      attributeParam.MaxValue = a->MaxValue;
      attributeParam.NoValue = 0;
      attributeParam.Flags = 0;
      attributeParam.DefValue = a->DefValue;
      param = &attributeParam;
      return true;
    }
    default:
      return false;
  }
}

// The bound target still answers to its own name.
bool TargetBinding::checkTarget() {
  // Looking up the target's name has to lead back to the same pointer, otherwise the binding is
  // dropped. The caller must have checked callbacks.
  char const* name = callbacks->GetMachineName(boundTarget);
  if (name != nullptr && callbacks->GetMachine(name) == boundTarget) return true;
  assigned = false;
  return false;
}

bool TargetBinding::resolve() {
  if (!assigned || callbacks == nullptr) return false;
  if (!bindable) {
    // A binding from saved data, in a host where none can be made.
    assigned = false;
    pending = false;
    showCannotBind();
    return false;
  }
  if (pending) {
    // A saved binding is looked up here rather than in load, because the other machines need not
    // exist yet while a song is being read.
    CMachine* m = callbacks->GetMachine(savedName);
    if (m == nullptr) {
      char text[kSavedNameSize + 512];
      char const* own = ownMachine != nullptr ? callbacks->GetMachineName(ownMachine) : "";
      std::snprintf(text, sizeof text,
                    "Machine named '%s' could not be found.\nHence machine %s needs "
                    "reassigning.\nReasons:\n* the file could be corrupted\n* it is a bug - it "
                    "happens sometimes :( If you get this message frequently, please let me know",
                    savedName, own != nullptr ? own : "");
      // Unbound before the message box opens, so a Tick that arrives while it is shown does not
      // raise it again.
      assigned = false;
      pending = false;
      MessageBoxA(nullptr, text, "Error", MB_OK);
      return false;
    }
    boundTarget = m;
    pending = false;
    // Saved kind or index that the target does not have: unbound.
    if (!setParameterRecord(callbacks->GetMachineInfo(m))) {
      assigned = false;
      return false;
    }
  }
  // Checked on every call, not just the first, because the target can leave the song at any time.
  return checkTarget();
}

void TargetBinding::assign(char const* machineName, char const* entryText) {
  if (!bindable) {
    showCannotBind();
    return;
  }
  if (callbacks == nullptr || machineName == nullptr || entryText == nullptr) return;
  CMachine* m = callbacks->GetMachine(machineName);
  if (m == nullptr) return;
  size_t len = std::strlen(entryText);
  int newKind = kBindTrack;
  // In "[G] 3: Name" the group letter is character 1 and the number starts at character 4, where
  // atoi reads 3 and stops at the colon. Any other letter counts as a track parameter.
  if (len > 1 && entryText[1] == 'A') newKind = kBindAttribute;
  if (len > 1 && entryText[1] == 'G') newKind = kBindGlobal;
  int newIndex = len > 4 ? std::atoi(entryText + 4) : 0;
  // setParameterRecord works on the members kind and paramIndex, so the new values must go in
  // before the test and the old ones are kept for going back.
  std::int32_t oldKind = kind, oldIndex = paramIndex;
  kind = newKind;
  paramIndex = newIndex;
  if (!setParameterRecord(callbacks->GetMachineInfo(m))) {
    // An entry that names no parameter of that machine changes nothing.
    kind = oldKind;
    paramIndex = oldIndex;
    // The failed attempt cleared param, so the record of the binding that stays is looked up
    // again.
    if (isResolved()) setParameterRecord(callbacks->GetMachineInfo(boundTarget));
    return;
  }
  boundTarget = m;
  assigned = true;
  pending = false;
}

// Only the flags change; they alone decide whether the stored target, kind and index count.
void TargetBinding::clear() {
  assigned = false;
  pending = false;
}

char const* TargetBinding::describeAssignment() const {
  CMachineParameter const* p = param;
  if (!isResolved() || p == nullptr) return "No assign";
  char const* name = callbacks->GetMachineName(boundTarget);
  std::snprintf(assignmentText, sizeof assignmentText, "%s->%s", name != nullptr ? name : "",
                p->Name != nullptr ? p->Name : "");
  return assignmentText;
}

char const* TargetBinding::describeParameter() const {
  CMachineParameter const* p = param;
  if (p == nullptr) {
    parameterText[0] = 0;
    return parameterText;
  }
  const int k = kind;
  char const* group = k == kBindGlobal ? "G" : k == kBindAttribute ? "A" : "T";
  // Must match the format in listParameters character for character, because selectParameter
  // searches the list for this text.
  std::snprintf(parameterText, sizeof parameterText, "[%s] %i: %s", group, int(paramIndex),
                p->Name);
  OutputDebugStringA(parameterText);
  return parameterText;
}

int TargetBinding::fillMachineList(HWND dialog, int control, char const* leaveOut) const {
  HWND combo = GetDlgItem(dialog, control);
  // Emptied before the callback test, so names from an earlier fill do not remain when no host is
  // there to ask.
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  if (callbacks == nullptr) return 0;
  MachineNameCollector collector(combo, leaveOut);
  callbacks->GetMachineNames(&collector);
  return collector.count;
}

bool TargetBinding::selectMachine(HWND dialog, int control) const {
  char const* name = nullptr;
  if (isResolved()) {
    name = callbacks->GetMachineName(boundTarget);
  } else if (assigned && pending) {
    // A binding not yet looked up can still be preselected by its saved name.
    name = savedName;
  }
  if (name == nullptr) return false;
  // Starting at -1 searches from the top, and the exact match keeps "Bass" from selecting "Bass2".
  LRESULT i = SendDlgItemMessageA(dialog, control, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(name));
  if (i == CB_ERR) return false;
  SendDlgItemMessageA(dialog, control, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  return true;
}

int TargetBinding::listParameters(CMachine* machine, HWND dialog, int control, int flags) const {
  HWND list = GetDlgItem(dialog, control);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  CMachineInfo const* info =
      callbacks != nullptr && machine != nullptr ? callbacks->GetMachineInfo(machine) : nullptr;
  if (info == nullptr) return 0;
  int count = 0;
  char text[512];
  // The number printed is the index within the parameter's group, not the position in the list.
  // assign reads it back, so it must stay right when the type flags leave entries out.
  auto add = [&](char const* format, int index, char const* name) {
    std::snprintf(text, sizeof text, format, index, name != nullptr ? name : "");
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    ++count;
  };
  if (flags & kListGlobals)
    for (int i = 0; i < info->numGlobalParameters; ++i) {
      CMachineParameter const* p = info->Parameters[i];
      if (p != nullptr && (flags & typeFlag(p->Type))) add("[G] %i: %s", i, p->Name);
    }
  if (flags & kListTracks)
    for (int i = 0; i < info->numTrackParameters; ++i) {
      CMachineParameter const* p = info->Parameters[info->numGlobalParameters + i];
      if (p != nullptr && (flags & typeFlag(p->Type))) add("[T] %i: %s", i, p->Name);
    }
  // Attributes have no type, so the type flags do not filter them.
  if (flags & kListAttributes)
    for (int i = 0; i < info->numAttributes; ++i)
      if (info->Attributes[i] != nullptr) add("[A] %i: %s", i, info->Attributes[i]->Name);
  return count;
}

bool TargetBinding::selectParameter(HWND dialog, int control) const {
  if (param == nullptr) return false;
  char const* text = describeParameter();
  // This search matches by prefix, but the group letter and number at the front already single out
  // one entry.
  return SendDlgItemMessageA(dialog, control, LB_SELECTSTRING, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(text)) != LB_ERR;
}

void TargetBinding::save(CMachineDataOutput* out) const {
  out->Write(static_cast<unsigned char>(1));
  // A pending binding is written from its saved name, so a song saved
  // before its first tick keeps it.
  char const* name = nullptr;
  if (assigned && pending) {
    name = savedName;
  } else if (isResolved() && callbacks != nullptr) {
    char const* current = callbacks->GetMachineName(boundTarget);
    // The name is saved only when it leads back to the bound machine, so a song never stores a
    // name that belongs to another one.
    if (current != nullptr && callbacks->GetMachine(current) == boundTarget) name = current;
  }
  if (name == nullptr) {
    // Flag 0 ends the block after two bytes; load stops at the same point.
    out->Write(static_cast<unsigned char>(0));
    return;
  }
  out->Write(static_cast<unsigned char>(255));
  out->Write(name);
  unsigned char le[8];
  for (int i = 0; i < 4; ++i) {
    // Index first, then kind, each four bytes with the low byte first whatever the processor's
    // order: index 258 is written as 02 01 00 00.
    le[i] = static_cast<unsigned char>(static_cast<std::uint32_t>(paramIndex) >> (8 * i));
    le[4 + i] = static_cast<unsigned char>(static_cast<std::uint32_t>(kind) >> (8 * i));
  }
  out->Write(le, 8);
}

TargetBinding::LoadResult TargetBinding::load(CMachineDataInput* in) {
  // Unbound from the start, so each early return below leaves no half-read binding behind.
  assigned = false;
  pending = false;
  unsigned char version = 0;
  in->Read(version);
  // No block version was ever 0: that is the reader past the end of the
  // data, a machine saved without its block.
  if (version == 0) return LoadResult::Lost;
  if (version != 1) {
    MessageBoxA(nullptr, "Incompatible data", "Error", MB_OK | MB_SYSTEMMODAL);
    return LoadResult::Rejected;
  }
  unsigned char flag = 0;
  in->Read(flag);
  if (flag == 0) return LoadResult::Loaded;
  // The name and its 0 within the name field; data past the end reads as 0.
  int n = 0;
  for (;;) {
    char c = 0;
    in->Read(&c, 1);
    if (c == 0) break;
    // The field holds kSavedNameSize - 1 characters and the closing 0. A longer name leaves its
    // rest unread, so what follows cannot be located and the result is Lost.
    if (n == kSavedNameSize - 1) {
      savedName[0] = 0;
      return LoadResult::Lost;
    }
    savedName[n++] = c;
  }
  savedName[n] = 0;
  unsigned char le[8] = {};
  in->Read(le, 8);
  std::uint32_t index = 0, k = 0;
  for (int i = 0; i < 4; ++i) {
    // Widened to unsigned before the shift, since moving a byte of 128 or more up by 24 would not
    // fit a signed int.
    index |= static_cast<std::uint32_t>(le[i]) << (8 * i);
    k |= static_cast<std::uint32_t>(le[4 + i]) << (8 * i);
  }
  auto sk = static_cast<std::int32_t>(k);
  auto si = static_cast<std::int32_t>(index);
  // All eight bytes are consumed by now, so after this rejection the caller can still read what
  // follows the block.
  if ((sk != kBindGlobal && sk != kBindTrack && sk != kBindAttribute) || si < 0)
    return LoadResult::Rejected;
  paramIndex = si;
  kind = sk;
  assigned = true;
  // Only the name is known so far; the next resolve turns it into a machine pointer.
  pending = true;
  return LoadResult::Loaded;
}

// Byte position of a value inside the global or track block. Tracks lie one after another: with a
// byte and a word per track, track 2, index 1 is at 2 * 3 + 1 = 7. Other kinds give 0, as
// attributes are not stored in these blocks.
int TargetBinding::valueOffset(CMachineInfo const* info, int kind, int track, int index) {
  if (info == nullptr) return 0;
  track &= 0xFF;
  index &= 0xFF;
  int offset = 0;
  if (kind == kBindGlobal) {
    for (int i = 0; i < index && i < info->numGlobalParameters; ++i)
      offset += paramSize(info->Parameters[i]);
  } else if (kind == kBindTrack) {
    int g = info->numGlobalParameters, trackBytes = 0;
    for (int i = 0; i < info->numTrackParameters; ++i) trackBytes += paramSize(info->Parameters[g + i]);
    offset = track * trackBytes;
    for (int i = 0; i < index && i < info->numTrackParameters; ++i)
      offset += paramSize(info->Parameters[g + i]);
  }
  return offset;
}

namespace {
// Walks both blocks in the layout valueOffset assumes and sets every entry to its own no-value,
// which tells the target that nothing was entered there.
void resetValues(CMachineInfo const* info, CMachineInterface* mi) {
  int g = info->numGlobalParameters;
  if (mi->GlobalVals != nullptr) {
    int at = 0;
    for (int i = 0; i < g; ++i) {
      putValue(mi->GlobalVals, at, info->Parameters[i], info->Parameters[i]->NoValue);
      at += paramSize(info->Parameters[i]);
    }
  }
  if (mi->TrackVals != nullptr) {
    int at = 0;
    // Covers all tracks the target can have, since its block is laid out for maxTracks.
    for (int t = 0; t < info->maxTracks; ++t)
      for (int i = 0; i < info->numTrackParameters; ++i) {
        CMachineParameter const* p = info->Parameters[g + i];
        putValue(mi->TrackVals, at, p, p->NoValue);
        at += paramSize(p);
      }
  }
}
}  // namespace

void TargetBinding::resetTargetValues() {
  const Snapshot s = snapshot();
  if (s.info != nullptr) resetValues(s.info, s.mi);
}

// Neither resets nor ticks, so several values can be gathered for one tick: resetTargetValues goes
// first, then these writes, then the target's Tick.
bool TargetBinding::writeTrackValue(int track, int index, int value) {
  const Snapshot s = snapshot();
  if (s.info == nullptr || s.mi->TrackVals == nullptr) return false;
  if (track < 0 || track >= s.info->maxTracks || index < 0 || index >= s.info->numTrackParameters)
    return false;
  CMachineParameter const* p = s.info->Parameters[s.info->numGlobalParameters + index];
  putValue(s.mi->TrackVals, valueOffset(s.info, kBindTrack, track, index), p, value);
  return true;
}

namespace {
void writeAttribute(CMachineInterface* mi, CMachineInfo const* info, int index, int value) {
  if (mi == nullptr || mi->AttrVals == nullptr || info == nullptr || index < 0 ||
      index >= info->numAttributes)
    return;
  mi->AttrVals[index] = value;
  // Attributes are not picked up by Tick; this call tells the target to read them again.
  mi->AttributesChanged();
}
}  // namespace

void TargetBinding::writeDirect(int track, int value) {
  if (param == nullptr) return;
  const Snapshot s = snapshot();
  if (s.info == nullptr) return;
  if (s.kind == kBindAttribute) {
    writeAttribute(s.mi, s.info, s.index, value);
    return;
  }
  // The parameter record from the same description as the offset.
  CMachineParameter const* p = nullptr;
  void* block = nullptr;
  int offset = 0;
  if (s.kind == kBindGlobal && s.index >= 0 && s.index < s.info->numGlobalParameters) {
    p = s.info->Parameters[s.index];
    block = s.mi->GlobalVals;
    offset = valueOffset(s.info, kBindGlobal, 0, s.index);
  } else if (s.kind == kBindTrack && s.index >= 0 && s.index < s.info->numTrackParameters &&
             track >= 0 && track < s.info->maxTracks) {
    p = s.info->Parameters[s.info->numGlobalParameters + s.index];
    block = s.mi->TrackVals;
    offset = valueOffset(s.info, kBindTrack, track, s.index);
  } else {
    return;
  }
  // The reset must come before putValue, or it would wipe the new value; Tick comes last, so the
  // target sees this one value alone.
  resetValues(s.info, s.mi);
  if (p != nullptr && block != nullptr) putValue(block, offset, p, value);
  s.mi->Tick();
}

void TargetBinding::sendChange(int track, int value) {
  if (!isResolved() || param == nullptr) return;
  const std::int32_t k = kind, index = paramIndex;
  if (k == kBindAttribute) {
    // An attribute is set the same way here as in writeDirect, and the track plays no part.
    const Snapshot s = snapshot();
    if (s.info != nullptr) writeAttribute(s.mi, s.info, s.index, value);
    return;
  }
  // The kind is passed on as the host's parameter group, so its numbers must agree with the
  // host's.
  callbacks->ControlChange(boundTarget, k, track, index, value);
}

TargetReport* TargetBinding::report(int targetTrack) const {
  sharedReport.target = isResolved() ? static_cast<void*>(boundTarget) : nullptr;
  if (isResolved() && param != nullptr) {
    // Group and number are read back from the text, with the letter at 1 and digits from 4, so the
    // report agrees with what the dialog shows.
    char const* text = describeParameter();
    sharedReport.group = text[1] == 'G' ? 1 : 2;
    sharedReport.paramIndex = std::atoi(text + 4);
    sharedReport.targetTrack = targetTrack;
  }
  sharedReport.text[0] = 0;
  sharedReport.last = -1;
  return &sharedReport;
}
