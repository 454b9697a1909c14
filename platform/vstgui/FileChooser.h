// SPDX-License-Identifier: GPL-3.0-or-later
// The system's dialog for choosing one file to open. On Windows the common
// dialog (modal: start returns when the user has chosen); on Linux the
// desktop's chooser program, zenity or else kdialog, run as a child process
// while the editor goes on; poll collects its answer. No shell is involved:
// the program gets its arguments as they are.
// Threads: the window thread only.
#pragma once

#include <cstdint>
#include <string>

class FileChooser {
 public:
  enum State { kIdle, kRunning, kChosen, kCancelled, kFailed };

  FileChooser() = default;
  // Ends a chooser still open.
  ~FileChooser();
  FileChooser(const FileChooser&) = delete;
  FileChooser& operator=(const FileChooser&) = delete;

  // Opens the chooser with a title, for files matching pattern ("*.scl")
  // described as filterName; owner is the window it belongs to (0 for
  // none). False, with message(), when no chooser can be opened; a chooser
  // already open is left as it is (false, no message).
  bool start(const char* title, const char* filterName, const char* pattern, uintptr_t owner);
  // What the chooser came to. kChosen (with path()), kCancelled and kFailed
  // (with message()) are answered once; the chooser is then idle again.
  State poll();
  // Closes a chooser still open, without an answer.
  void cancel();
  bool isRunning() const { return state == kRunning; }

  const std::string& path() const { return chosen; }
  const std::string& message() const { return error; }

 private:
  State finish(State result);

  State state = kIdle;
  std::string chosen;
  std::string error;
  std::string output;  // what the chooser program has written so far
  long process = -1;   // its process id
  int outputPipe = -1;
};
