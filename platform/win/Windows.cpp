// SPDX-License-Identifier: GPL-3.0-or-later
// Sinks and records of the Windows services, for every back end.
#include "Windows.h"

#include <deque>
#include <mutex>

#include "Records.h"

namespace {

// Keeps one mutex-guarded state holding the installed sinks with their contexts and a history of
// boxes and debug lines. The record functions store an entry and hand back the sink for the caller
// to run once the lock is released. Setting a sink swaps it under the lock and then tells the back
// end; the take functions hand out the history and empty it.
constexpr size_t kKeepRecords = 1000;

struct State {
  std::mutex mutex;
  TwMessageBoxSink boxSink = nullptr;
  void* boxContext = nullptr;
  TwDebugSink debugSink = nullptr;
  void* debugContext = nullptr;
  std::deque<TwMessageBoxRecord> boxes;
  std::deque<std::string> debugLines;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

namespace twwin {

// Sink and context are read under the same lock, so the caller never gets a new sink with an old
// context.
TwMessageBoxSink recordBox(const TwMessageBoxRecord& box, void** context) {
  std::lock_guard<std::mutex> lock(state().mutex);
  State& s = state();
  s.boxes.push_back(box);
  // The 1001st box pushes out the oldest, which keeps an untaken history bounded.
  if (s.boxes.size() > kKeepRecords) s.boxes.pop_front();
  *context = s.boxContext;
  return s.boxSink;
}

TwDebugSink recordDebug(const std::string& line, void** context) {
  std::lock_guard<std::mutex> lock(state().mutex);
  State& s = state();
  s.debugLines.push_back(line);
  if (s.debugLines.size() > kKeepRecords) s.debugLines.pop_front();
  *context = s.debugContext;
  return s.debugSink;
}

}  // namespace twwin

const char* twIconName(UINT type) {
  // The mask drops buttons and modality: MB_YESNO | MB_ICONWARNING is 0x34, which leaves 0x30,
  // "warning".
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR: return "error";
    case MB_ICONQUESTION: return "question";
    case MB_ICONWARNING: return "warning";
    case MB_ICONINFORMATION: return "information";
    default: return "";
  }
}

void twSetMessageBoxSink(TwMessageBoxSink sink, void* context) {
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().boxSink = sink;
    state().boxContext = context;
  }
  // Runs after the lock is released, because the mutex is not recursive and a back end that
  // records something here would deadlock.
  twwin::boxSinkChanged(sink != nullptr);
}

void twSetDebugSink(TwDebugSink sink, void* context) {
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().debugSink = sink;
    state().debugContext = context;
  }
  twwin::debugSinkChanged(sink != nullptr);
}

// Oldest first; a second call returns only what was recorded since.
std::vector<TwMessageBoxRecord> twTakeMessageBoxes() {
  std::lock_guard<std::mutex> lock(state().mutex);
  std::vector<TwMessageBoxRecord> out(state().boxes.begin(), state().boxes.end());
  state().boxes.clear();
  return out;
}

std::vector<std::string> twTakeDebugOutput() {
  std::lock_guard<std::mutex> lock(state().mutex);
  std::vector<std::string> out(state().debugLines.begin(), state().debugLines.end());
  state().debugLines.clear();
  return out;
}
