// An editor for tests that records what the effect tells it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "AEffEditor.h"

struct EditorLog {
  std::vector<std::pair<int32_t, float>> parameters;
  int made = 0, destroyed = 0;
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
  ERect rect{0, 0, 311, 851};
};
