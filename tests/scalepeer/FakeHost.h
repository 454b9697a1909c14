// SPDX-License-Identifier: GPL-3.0-or-later
// An in-process machine host for the Tonalink tests: machine records with
// names, the callbacks a machine uses, printing-free target machines that
// record what they receive, and saved-data readers and writers.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MachineInterface.h"
#include "QuietCallbacks.h"
#include "ScalePeerMachine.h"

class FakeHost;

// The host's record of a machine, as the hosts lay theirs out: the
// interface pointer at the word where the 64-bit host keeps it (the 32-bit
// one's in a 32-bit build), inside 32 words of other things.
class CMachine {
public:
  static constexpr int kInterfaceWord = sizeof(void*) == 8 ? 11 : 19;
  std::uintptr_t words[32] = {0x004b3758, 1, 2, 3, 4, 5};
  CMachineInterface* iface = nullptr;  // the host's own copy, past the words
  CMachineInfo const* info = nullptr;
  std::string name;
  FakeHost* host = nullptr;
  bool live = true;
};

struct ControlChangeRecord {
  CMachine* machine;
  int group, track, param, value;
  bool operator==(const ControlChangeRecord&) const = default;
};

// The whole table of the hosts; what the tests do not use answers nothing.
class FakeCallbacks final : public TwQuietCallbacks {
public:
  FakeCallbacks(FakeHost& host, CMachine* self) : host(host), self(self) {}
  CWaveLevel const* GetNearestWaveLevel(int const i, int const note) override;
  void SetMachineInterfaceEx(CMachineInterfaceEx* ex) override { this->ex = ex; }
  CMachine* GetThisMachine() override { return self; }
  void ControlChange(CMachine* m, int group, int track, int param, int value) override;
  void SetEventHandler(CMachine* m, BEventType e, EVENT_HANDLER_PTR h, void*) override;
  void GetMachineNames(CMachineDataOutput* out) override;
  CMachine* GetMachine(char const* name) override;
  CMachineInfo const* GetMachineInfo(CMachine* m) override;
  char const* GetMachineName(CMachine* m) override;

  FakeHost& host;
  CMachine* self;
  CMachineInterfaceEx* ex = nullptr;
  EVENT_HANDLER_PTR doubleClick{};
  CMachine* doubleClickMachine = nullptr;
  int handlersSet = 0;
};

// A target that keeps its value blocks and records every Tick and
// AttributesChanged.
class RecordingTarget : public CMachineInterface {
public:
  explicit RecordingTarget(CMachineInfo const& info);
  void Tick() override;
  void AttributesChanged() override { attributeChanges.push_back(attrs); }

  // Value of a field in a recorded tick (-1 when it held its NoValue).
  int global(size_t tick, int param) const;
  int track(size_t tick, int track, int param) const;

  CMachineInfo const& info;
  std::vector<std::uint8_t> globals, tracks;
  std::vector<int> attrs;
  std::vector<std::vector<std::uint8_t>> tickedGlobals, tickedTracks;
  std::vector<std::vector<int>> attributeChanges;
};

class FakeHost {
public:
  FakeHost();
  ~FakeHost();

  CMachine* add(const std::string& name, CMachineInterface* iface, CMachineInfo const* info);
  // A Tonalink machine, initialised with data (null: a new machine).
  ScalePeerMachine* addScaler(const std::string& name, const std::vector<std::uint8_t>* data = nullptr);
  RecordingTarget* addTarget(const std::string& name, CMachineInfo const& info);
  void remove(const std::string& name);  // the record stays, marked dead
  CMachine* find(const std::string& name) const;
  FakeCallbacks* callbacksOf(const std::string& name) const;

  // Host tick of one Tonalink machine with a value block, at PosInTick.
  static void tick(ScalePeerMachine& m, GlobalValues values, int posInTick = 0);
  static GlobalValues none();
  static GlobalValues value(int v);

  CMasterInfo master{};
  // Records made from now on hold the interface pointer where machines
  // look (off: a host whose records are laid out otherwise).
  bool recordInterface = true;
  // Peer callbacks that give nothing, as Buzztrax's: no names, no machine
  // by name, no name of a machine, control changes and event handlers
  // dropped.
  bool emptyPeers = false;
  // What GetNearestWaveLevel(-1, -1) hands out: a host's own
  // development-kit object, or null.
  CWaveLevel const* hostKitObject = nullptr;
  // Runs inside each GetMachineInfo: what another thread might do while a
  // machine is writing to its target.
  std::function<void()> onInfoLookup;
  std::vector<ControlChangeRecord> changes;
  std::vector<std::unique_ptr<CMachine>> records;
  std::vector<std::unique_ptr<FakeCallbacks>> callbacks;
  std::vector<std::unique_ptr<CMachineInterface>> owned;
};

// As a host's reader: zeros past the end.
class BytesReader final : public CMachineDataInput {
public:
  explicit BytesReader(std::vector<std::uint8_t> data) : data(std::move(data)) {}
  void Read(void* pbuf, int const numbytes) override;
  std::vector<std::uint8_t> data;
  size_t pos = 0;
};

class BytesWriter final : public CMachineDataOutput {
public:
  void Write(void* pbuf, int const numbytes) override {
    auto p = static_cast<const std::uint8_t*>(pbuf);
    data.insert(data.end(), p, p + numbytes);
  }
  std::vector<std::uint8_t> data;
};

std::vector<std::uint8_t> saveOf(CMachineInterface& m);

// Descriptions used by the tests.
extern CMachineInfo const kGenericInfo;   // globals byte, note, note; tracks note, word, byte; 3 tracks
extern CMachineInfo const kChordInfo;     // "Quorix Triadlink": track note, byte; 4 tracks
extern CMachineInfo const kNoTracksInfo;  // one global note, no tracks

// A fresh host program folder holding gear/generators/scales.txt (or no
// file), made the host program's folder while it exists.
struct ProgramDir {
  explicit ProgramDir(const std::string& scaleText, bool withFile = true);
  ~ProgramDir();
  std::string path;
  std::string scaleFile() const { return path + "/gear/generators/scales.txt"; }
};
