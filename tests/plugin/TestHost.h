// SPDX-License-Identifier: GPL-3.0-or-later
// A minimal host for tests: a host callback that records what the plug-in
// asks of it, and a loader that opens the built library as a host does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vst2abi.h"

struct HostCall {
  AEffect* effect;
  int32_t opcode;
  int32_t index;
  intptr_t value;
  float opt;
};

// What the test host answers and what it was asked (one test at a time).
struct HostState {
  intptr_t version = 2400;  // answer to audioMasterVersion
  std::vector<HostCall> calls;
  // Called after a call from an instance is recorded, so a test can call
  // back into the plug-in from inside its callback, as hosts do.
  void (*reenter)(AEffect* effect, int32_t opcode, int32_t index) = nullptr;
  int count(int32_t opcode) const;
  void clear() { calls.clear(); }
};

extern HostState gHost;
intptr_t testHostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                          void* ptr, float opt);

// The plug-in library opened with dlopen, its entry `main` looked up.
class PluginLibrary {
 public:
  PluginLibrary();
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  bool loaded() const { return handle != nullptr && entry != nullptr; }
  AEffect* create() const;  // calls main with the test host
  void unload();
  static bool isResident();  // still mapped in the process?
  static const char* path();

  using Entry = AEffect* (*)(audioMasterCallback);
  void* handle = nullptr;
  Entry entry = nullptr;
};

// Dispatcher shorthands.
intptr_t dispatch(AEffect* e, int32_t opcode, int32_t index = 0, intptr_t value = 0,
                  void* ptr = nullptr, float opt = 0.0f);
std::string paramText(AEffect* e, int32_t opcode, int32_t index);
void closeEffect(AEffect* e);
