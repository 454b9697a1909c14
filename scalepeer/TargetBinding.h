// SPDX-License-Identifier: GPL-3.0-or-later
// The binding of a machine to one parameter of another machine in the song
// (the target): kept by the target's name in saved data, looked up again
// after loading, dropped when the target goes, and used to write values.
#pragma once

#include <cstdint>

#include "../engine/Relaxed.h"
#include "MachineInterface.h"
#include "Windows.h"

struct TargetReport;

enum BindingKind : int { kBindGlobal = 1, kBindTrack = 2, kBindAttribute = 65 };

// listParameters flags.
inline constexpr int kListSwitch = 0x01;
inline constexpr int kListByte = 0x02;
inline constexpr int kListNote = 0x04;
inline constexpr int kListWord = 0x08;
inline constexpr int kListGlobals = 0x10;
inline constexpr int kListTracks = 0x20;
inline constexpr int kListAttributes = 0x40;
inline constexpr int kAssignDialogFlags = 0x34;

inline constexpr int kSavedNameSize = 134;

class TargetBinding {
public:
  // Any thread that creates the machine (its Init).
  TargetBinding(CMachine* ownMachine, CMachineInterface* owner);

  // Tick thread: looks a pending binding up by name, or checks that the
  // target still answers to its name. True when bound.
  bool resolve();
  bool isResolved() const { return assigned && !pending; }
  CMachine* target() const;
  CMachineInfo const* targetInfo() const;
  CMachineInterface* targetInterface() const;

  // User-interface thread (dialogs, host script).
  void assign(char const* machineName, char const* entryText);
  void clear();
  char const* describeAssignment() const;
  char const* describeParameter() const;
  int fillMachineList(HWND dialog, int control, char const* leaveOut) const;
  bool selectMachine(HWND dialog, int control) const;
  int listParameters(CMachine* machine, HWND dialog, int control, int flags) const;
  bool selectParameter(HWND dialog, int control) const;

  // Saved data (host's loading and saving).
  void save(CMachineDataOutput* out) const;
  // A host's reader cannot report the end of the data (ours reads zeros
  // past it), so the block is checked field by field. Rejected and Lost
  // leave the binding unbound. After Rejected the data stream stands where
  // a whole block would have ended (or, for a wrong block version, right
  // after that byte); after Lost (a name without its terminator in the
  // name field) nothing more of the stream can be trusted.
  enum class LoadResult { Loaded, Rejected, Lost };
  LoadResult load(CMachineDataInput* in);

  // Writing values (Tick thread).
  void resetTargetValues();
  void writeDirect(int track, int value);
  void sendChange(int track, int value);
  // Byte offset of a parameter in the target's global or track block.
  static int valueOffset(CMachineInfo const* info, int kind, int track, int index);
  // Writes one track value straight into the target's track block (no
  // Tick); false when the target or its interface is unknown or out of range.
  bool writeTrackValue(int track, int index, int value);

  // Fills the shared peer report for the owning machine's target track.
  TargetReport* report(int targetTrack) const;

  bool isPending() const { return pending; }
  bool isAssigned() const { return assigned; }
  int boundIndex() const { return paramIndex; }
  int boundKind() const { return kind; }
  CMachineParameter const* boundParameter() const { return param; }
  char const* pendingName() const { return savedName; }

  // False when the host gave no handle of the owning machine or its record
  // holds no interface pointer where the search looks: no binding can be
  // made, and assigning says so in a message box.
  bool canBind() const { return bindable; }
  static void showCannotBind();

  // Library-wide result of the interface slot search.
  static int interfaceSlot;
  static bool interfaceSlotFound;
  // Words of a host's machine record the search reads at most.
  static constexpr int kInterfaceSearchWords = 32;

private:
  struct Snapshot {
    CMachineInfo const* info = nullptr;  // null, with mi, when either is unknown
    CMachineInterface* mi = nullptr;
    std::int32_t kind = 0, index = 0;
  };
  Snapshot snapshot() const;
  CMachineInterface* interfaceOf(CMachine* m) const;
  bool setParameterRecord(CMachineInfo const* info);
  void findInterfaceSlot(CMachineInterface* owner);
  bool checkTarget();

  CMICallbacks* callbacks;
  CMachine* ownMachine;
  bool bindable = false;
  int slot = 0;
  // The interface thread binds and unbinds while Tick resolves and writes:
  // each is a single value, relaxed (Tick reads them once per write, see
  // snapshot).
  Relaxed<bool> assigned{false};
  Relaxed<bool> pending{false};
  char savedName[kSavedNameSize] = {};
  Relaxed<CMachine*> boundTarget{nullptr};
  Relaxed<std::int32_t> paramIndex{0};
  Relaxed<std::int32_t> kind{kBindTrack};
  Relaxed<CMachineParameter const*> param{nullptr};
  CMachineParameter attributeParam = {};
};
