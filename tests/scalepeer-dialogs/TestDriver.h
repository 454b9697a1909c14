// SPDX-License-Identifier: GPL-3.0-or-later
// A dialog driver for tests: runs a function on each modal dialog and
// removes itself again when the test is done.
#pragma once

#include "DialogDriver.h"

#include <functional>
#include <vector>

class TestDriver final : public twmfc::DialogDriver {
 public:
  using Step = std::function<void(twmfc::DialogSession&)>;

  explicit TestDriver(Step step) : step_(std::move(step)) { previous_ = twmfc::twSetDialogDriver(this); }
  ~TestDriver() { twmfc::twSetDialogDriver(previous_); }

  void runModal(twmfc::DialogSession& dialog) override {
    ++runs;
    templates.push_back(dialog.templateId());
    if (step_) step_(dialog);
  }

  int runs = 0;
  std::vector<int> templates;

 private:
  Step step_;
  twmfc::DialogDriver* previous_ = nullptr;
};

// The index of the control with this id; fails the test when missing.
int controlIndex(twmfc::DialogSession& dialog, int id);
