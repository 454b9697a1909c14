// SPDX-License-Identifier: GPL-3.0-or-later
#include "HostRun.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Runs the host program as a separate process in a temporary folder holding the scale file and the
// script, and gives back its exit status and combined output. Each run gets its own folder, which
// is removed afterwards. The line helpers work on that output with leading blanks cut off, so
// tests need not care about indentation; trailing blanks still count.
std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a);
}


}  // namespace

std::vector<std::string> HostRun::lines() const {
  std::vector<std::string> out;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) out.push_back(trimmed(line));
  return out;
}

#if defined(_WIN32)
// Windows: the host program (with Tonalink.dll) is copied into the fresh
// folder, which then is the program's folder, and runs there; its dialogs
// are real Win32 dialogs.
HostRun runHost(const std::string& script, const std::string& scalesFile) {
  HostRun run;
  fs::path dir;
  for (int n = 0;; ++n) {
    dir = fs::temp_directory_path() / ("tonalink-dialogs-" + std::to_string(n));
    // True only when the folder was newly made, so a name already taken moves on to the next
    // number.
    if (fs::create_directory(dir)) break;
  }
  fs::create_directories(dir / "gear" / "generators");
  fs::copy_file(scalesFile, dir / "gear" / "generators" / "scales.txt");
  fs::path host = fs::path(TONALINK_HOST);
  fs::copy_file(host, dir / host.filename());
  fs::copy_file(host.parent_path() / "Tonalink.dll", dir / "Tonalink.dll");
  {
    std::ofstream s(dir / "song.tls");
    s << script;
  }
  std::string cmd = "cd /d \"" + dir.string() + "\" && " + host.filename().string() +
                    " song.tls > out.txt 2>&1";
  run.status = std::system(cmd.c_str());
  std::ifstream in(dir / "out.txt", std::ios::binary);
  std::ostringstream o;
  o << in.rdbuf();
  run.output = o.str();
  std::error_code ec;
  fs::remove_all(dir, ec);
  return run;
}
#else
std::string shellQuoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
    // and the quoting reopened: it's becomes 'it'\''s'.
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

HostRun runHost(const std::string& script, const std::string& scalesFile) {
  char pattern[] = "/tmp/tonalink-dialogs-XXXXXX";
  HostRun run;
  // The caller then sees status -1 and no output.
  if (!mkdtemp(pattern)) return run;
  fs::path dir = pattern;
  fs::create_directories(dir / "gear" / "generators");
  fs::copy_file(scalesFile, dir / "gear" / "generators" / "scales.txt");
  {
    // The stream's own block closes and flushes the script before the host reads it.
    std::ofstream s(dir / "song.tls");
    s << script;
  }
  std::string cmd = "cd " + shellQuoted(dir) + " && " + shellQuoted(TONALINK_HOST) +
                    " --program-dir " + shellQuoted(dir) + " song.tls > out.txt 2>&1";
  int rc = std::system(cmd.c_str());
  // system() returns a wait status, from which the exit code must be extracted; an abnormal end
  // gives -1.
  run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  std::ifstream in(dir / "out.txt");
  std::ostringstream o;
  o << in.rdbuf();
  run.output = o.str();
  fs::remove_all(dir);
  return run;
}
#endif

bool linesInOrder(const HostRun& run, const std::vector<std::string>& expected,
                  std::string& missing) {
  std::vector<std::string> got = run.lines();
  size_t at = 0;
  for (const std::string& want : expected) {
    while (at < got.size() && got[at] != want) ++at;
    if (at == got.size()) {
      missing = want;
      return false;
    }
    // Uses up the matched line, so a line expected twice must be printed twice. Other lines may
    // stand between matches.
    ++at;
  }
  return true;
}

bool hasLine(const HostRun& run, const std::string& line) {
  for (const std::string& l : run.lines())
    if (l == line) return true;
  return false;
}
