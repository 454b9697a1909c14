// SPDX-License-Identifier: GPL-3.0-or-later
#include "Progress.h"

#include <unistd.h>

#include <algorithm>
#include <string>

namespace twr {

// Keeps one terminal line up to date by redrawing it after a carriage return. Each update turns
// the done/total ratio into a clamped bar text, and finish, which the destructor also runs, blanks
// the line only if something was drawn.
void formatProgress(char* out, size_t size, double fraction, int width) {
  fraction = std::clamp(fraction, 0.0, 1.0);
  const int filled = int(fraction * width);
  std::string bar(size_t(filled), '#');
  bar.append(size_t(width - filled), ' ');
  std::snprintf(out, size, "[%s] %3d%%", bar.c_str(), int(fraction * 100.0));
}

ProgressBar::ProgressBar(std::FILE* stream, bool enabled)
    : stream_(stream), enabled_(enabled && isatty(fileno(stream))) {
  start_ = lastDraw_ = std::chrono::steady_clock::now();
}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(uint64_t done, uint64_t total) {
  if (!enabled_ || total == 0) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - start_ < std::chrono::seconds(1)) return;
  // Redraws are at least 100 ms apart, but done == total skips that wait so the bar can reach
  // 100%.
  if (shown_ && now - lastDraw_ < std::chrono::milliseconds(100) && done < total) return;
  lastDraw_ = now;
  char text[128];
  formatProgress(text, sizeof text, double(done) / double(total), 40);
  std::fprintf(stream_, "\rrendering %s", text);
  std::fflush(stream_);
  shown_ = true;
}

void ProgressBar::finish() {
  if (shown_) {
    // 60 spaces cover the longest line: 10 characters of label, 42 of bar and 5 of percentage.
    std::fprintf(stream_, "\r%*s\r", 60, "");
    std::fflush(stream_);
    shown_ = false;
  }
}

}  // namespace twr
