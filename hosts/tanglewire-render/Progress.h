// SPDX-License-Identifier: GPL-3.0-or-later
// A progress bar on a terminal for renders that take more than a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace twr {

class ProgressBar {
 public:
  // Draws only when `stream` is a terminal and `enabled`.
  ProgressBar(std::FILE* stream, bool enabled);
  ~ProgressBar();
  void update(uint64_t done, uint64_t total);
  void finish();

 private:
  std::FILE* stream_;
  bool enabled_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_, lastDraw_;
};

// The bar's text for a fraction 0 to 1, e.g. "[#####     ]  50%".
void formatProgress(char* out, size_t size, double fraction, int width);

}  // namespace twr
