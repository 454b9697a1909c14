// SPDX-License-Identifier: GPL-3.0-or-later
// The file chooser on Linux: the desktop's chooser program (zenity, or
// kdialog where zenity is missing) as a child process with its standard
// output on a pipe. poll reads the pipe without blocking and reaps the
// child when it has ended, so the editor keeps drawing meanwhile.
#include "FileChooser.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

// A path longer than this is refused rather than cut.
constexpr size_t kMaxOutput = 16384;

// Starts args[0] (found on PATH) with args, its standard input from
// /dev/null and its output on a new pipe; false with error when it cannot be
// run (not installed: ENOENT). The host's blocked and ignored signals are not
// passed on, so the chooser can be ended with SIGTERM.
bool spawn(const std::vector<std::string>& args, long& pid, int& readEnd, int& error) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = errno;
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int signal : {SIGTERM, SIGINT, SIGPIPE, SIGCHLD}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t child = -1;
  error = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (error != 0) {
    close(fds[0]);
    return false;
  }
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  pid = child;
  readEnd = fds[0];
  return true;
}

}  // namespace

FileChooser::~FileChooser() { cancel(); }

bool FileChooser::start(const char* title, const char* filterName, const char* pattern,
                        uintptr_t) {
  if (state == kRunning) return false;
  chosen.clear();
  error.clear();
  output.clear();
  const std::string name = filterName ? filterName : "";
  const std::string glob = pattern ? pattern : "*";
  const std::string heading = title ? title : "Open";
  const std::vector<std::string> zenity = {
      "zenity", "--file-selection", "--title=" + heading,
      "--file-filter=" + name + " | " + glob, "--file-filter=All files | *"};
  const std::vector<std::string> kdialog = {"kdialog", "--title", heading, "--getopenfilename",
                                            ".", glob + "|" + name};
  int failure = 0;
  for (const auto* args : {&zenity, &kdialog}) {
    if (spawn(*args, process, outputPipe, failure)) {
      state = kRunning;
      return true;
    }
    if (failure != ENOENT) break;
  }
  error = failure == ENOENT ? "no file chooser: install zenity or kdialog"
                            : std::string("the file chooser could not be started: ") +
                                  std::strerror(failure);
  return false;
}

FileChooser::State FileChooser::poll() {
  if (state != kRunning) return kIdle;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(outputPipe, buffer, sizeof buffer);
    if (n > 0) {
      if (output.size() + size_t(n) > kMaxOutput) {
        cancel();
        error = "the file chooser's answer is too long";
        return finish(kFailed);
      }
      output.append(buffer, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // nothing more for now (EAGAIN), or the end (0)
  }
  int status = 0;
  const pid_t done = waitpid(pid_t(process), &status, WNOHANG);
  if (done == 0) return kRunning;
  // Ended (or reaped by someone else: then the output decides).
  process = -1;
  for (;;) {  // what it wrote before it ended
    const ssize_t n = read(outputPipe, buffer, sizeof buffer);
    if (n > 0 && output.size() + size_t(n) <= kMaxOutput) {
      output.append(buffer, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  close(outputPipe);
  outputPipe = -1;
  const bool exited = done > 0 && WIFEXITED(status);
  const int code = exited ? WEXITSTATUS(status) : -1;
  // One line: the path, then a newline the program adds.
  if (!output.empty() && output.back() == '\n') output.pop_back();
  if ((code == 0 || done < 0) && !output.empty()) {
    chosen = output;
    return finish(kChosen);
  }
  if (code == 1 || (code == 0 && output.empty())) return finish(kCancelled);
  error = exited ? "the file chooser failed (exit status " + std::to_string(code) + ")"
                 : std::string("the file chooser ended abnormally");
  return finish(kFailed);
}

FileChooser::State FileChooser::finish(State result) {
  state = kIdle;
  output.clear();
  return result;
}

void FileChooser::cancel() {
  if (process > 0) {
    kill(pid_t(process), SIGTERM);
    int status = 0;
    // A chooser that ignores the request is ended for good.
    for (int i = 0; i < 50 && waitpid(pid_t(process), &status, WNOHANG) == 0; ++i) usleep(10000);
    if (waitpid(pid_t(process), &status, WNOHANG) == 0) {
      kill(pid_t(process), SIGKILL);
      waitpid(pid_t(process), &status, 0);
    }
    process = -1;
  }
  if (outputPipe >= 0) close(outputPipe);
  outputPipe = -1;
  if (state == kRunning) state = kIdle;
  output.clear();
}
