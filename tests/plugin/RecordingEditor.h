// SPDX-License-Identifier: GPL-3.0-or-later
// An editor for tests that records what the effect tells it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "AEffEditor.h"

// Notes calls the effect makes to its editor in one global log, which can still be read after the
// editor is gone. RecordingEditor adds to gEditorLog and answers with fixed values, while the
// factory reads refuse before making one. The log is shared by the whole process, so a test should
// reset it before use.
struct EditorLog {
  std::vector<std::pair<int32_t, float>> parameters;
  int made = 0, destroyed = 0;
  std::vector<int32_t> knobModes;
  std::vector<std::vector<int32_t>> keys;  // down flag, character, key, modifiers
  std::vector<int32_t> vendorRequests;
  bool refuse = false;  // the factory makes nothing
};
extern EditorLog gEditorLog;

class RecordingEditor : public AEffEditor {
 public:
  explicit RecordingEditor(AudioEffect* effect) : AEffEditor(effect) { ++gEditorLog.made; }
  ~RecordingEditor() override { ++gEditorLog.destroyed; }
  bool getRect(ERect** r) override {
    *r = &rect;
    return true;
  }
  void setParameter(int32_t index, float value) override {
    gEditorLog.parameters.emplace_back(index, value);
  }
  bool setKnobMode(int32_t mode) override {
    gEditorLog.knobModes.push_back(mode);
    // Only mode 2 is accepted, so both answers can be tested.
    return mode == 2;
  }
  bool onKeyDown(int32_t character, int32_t key, int32_t modifiers) override {
    gEditorLog.keys.push_back({1, character, key, modifiers});
    return true;
  }
  bool onKeyUp(int32_t character, int32_t key, int32_t modifiers) override {
    gEditorLog.keys.push_back({0, character, key, modifiers});
    // The opposite answer to onKeyDown, so a test can tell the two apart.
    return false;
  }
  intptr_t vendorSpecific(int32_t index, intptr_t, void*, float) override {
    gEditorLog.vendorRequests.push_back(index);
    return 7;
  }
  ERect rect{0, 0, 311, 851};
};
