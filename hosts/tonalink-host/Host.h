// SPDX-License-Identifier: GPL-3.0-or-later
// A small machine host: loads a machine library through GetInfo and
// CreateMachine, places machines (from the library or built into the host)
// in a song, delivers parameter values, ticks and works them, answers their
// callbacks, and saves and loads songs. Single-threaded: the script thread is
// both the host's user-interface thread and its processing thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "MachineInterface.h"

class Host;
class HostCallbacks;

// The part of a machine record a machine may read, laid out as the hosts
// lay theirs out: a header word (as a Buzz record: 0x004b3758 for a
// generator, 0x004b3708 otherwise), and the machine's interface pointer at
// the word where the 64-bit host keeps it (0x58) or, in a 32-bit build,
// where the 32-bit host does (0x4C). Machines find it by searching their own
// record. 32 words in all, so a search of that many stays inside.
struct BuzzLikeRecord {
  static constexpr int kInterfaceWord = sizeof(void*) == 8 ? 11 : 19;
  static constexpr int kWords = 32;
  std::uintptr_t words[kWords] = {};
  void setInterface(CMachineInterface* mi) {
    words[kInterfaceWord] = reinterpret_cast<std::uintptr_t>(mi);
  }
};
static_assert(std::is_standard_layout_v<BuzzLikeRecord>);

// The host's record of one machine; machines see it only as a handle.
class CMachine : public BuzzLikeRecord {
public:
  std::uint32_t serial = 0;
  Host* host = nullptr;
  CMachineInterface* iface = nullptr;
  CMachineInfo const* info = nullptr;
  CMachineInterfaceEx* ex = nullptr;
  std::unique_ptr<HostCallbacks> callbacks;
  std::string name;
  std::string type;
  bool alive = true;
  bool inHostCall = false;  // the host, not another machine, is calling it
  std::vector<std::uint8_t> pendingGlobals;  // next tick's global block
  std::vector<std::uint8_t> pendingTracks;   // next tick's track block
  std::vector<int> stateValues;              // last value of each global, -1 none
  std::vector<int> attributes;
  EVENT_HANDLER_PTR doubleClick{};  // set through SetEventHandler
  void* doubleClickParam = nullptr;
};

struct MachineType {
  std::string name;
  CMachineInfo const* info = nullptr;
  CMachineInterface* (*create)(Host&) = nullptr;  // built-in machines
  bool fromLibrary = false;
};

struct HostOptions {
  std::string modulePath;
  // The interface pointer in the records of machines created from now on;
  // off, a record holds none where a machine looks (a host whose records
  // are laid out otherwise).
  bool recordInterface = true;
  bool debugOutput = false;       // print debugger output
};

class Host {
public:
  explicit Host(std::ostream& out, HostOptions options = {});
  ~Host();

  std::ostream& out() { return out_; }
  HostOptions& options() { return options_; }
  CMasterInfo& masterInfo() { return master_; }
  int tickCount() const { return ticks_; }

  // Loads the machine library once; false with a reason on failure.
  bool loadLibrary(std::string& error);
  CMachineInfo const* libraryInfo() const { return libraryInfo_; }
  std::vector<std::string> typeNames() const;
  MachineType const* findType(const std::string& name) const;

  // Places and initialises a machine: data is its saved data (null for a
  // new one), attributes its saved attribute values (null for defaults).
  CMachine* create(const std::string& type, const std::string& name,
                   const std::vector<std::uint8_t>* data, std::string& error,
                   const std::vector<int>* attributes = nullptr);
  bool remove(const std::string& name);
  void clearSong();
  CMachine* find(const std::string& name) const;
  bool isLive(CMachine const* m) const;
  const std::vector<CMachine*>& machines() const { return order_; }

  // Parameter values for the next tick (also kept as the state values).
  bool setGlobal(CMachine* m, int param, int value, std::string& error);
  bool setTrack(CMachine* m, int track, int param, int value, std::string& error);
  bool setAttribute(CMachine* m, int index, int value, std::string& error);

  // One tick: every machine in song order takes its new values and ticks
  // (at PosInTick 0), then every machine works one buffer.
  void tick(bool work = true);
  void work();
  // A value edited between tick boundaries: the machine ticks alone, at a
  // non-zero PosInTick.
  bool liveEdit(CMachine* m, int param, int value, std::string& error);

  bool saveSong(const std::string& path, std::string& error);
  bool loadSong(const std::string& path, std::string& error);

  // Callbacks' side.
  void controlChange(CMachine* from, CMachine* target, int group, int track, int param,
                     int value);
  static int globalBlockSize(CMachineInfo const* info);
  static int trackSize(CMachineInfo const* info);

private:
  void resetPending(CMachine* m);
  void deliver(CMachine* m);

  std::ostream& out_;
  HostOptions options_;
  CMasterInfo master_{};
  void* library_ = nullptr;
  CMachineInfo const* libraryInfo_ = nullptr;
  CreateMachineFunc createMachine_ = nullptr;
  std::vector<MachineType> types_;
  std::vector<CMachine*> order_;
  std::vector<std::unique_ptr<CMachine>> records_;  // dead ones stay until the song is cleared
  std::uint32_t serial_ = 0;
  int ticks_ = 0;
};

// Built-in machine types (TargetMachines.cpp).
void addBuiltinTypes(std::vector<MachineType>& types);

// Prints what a probe machine reads from the named machine's peer report.
void probeMachine(CMachine* probe, const std::string& name);

// Text of a note value: "C-4", "off", "??".
std::string noteText(int value);
