// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux file chooser with stand-in zenity and kdialog scripts on PATH:
// the path chosen, a cancel, neither program installed, kdialog where zenity
// is missing, a failing program, a path with spaces and shell
// metacharacters, and the exact arguments each program gets.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FileChooser.h"

namespace {

// A scratch folder that stands for PATH while the test runs.
struct FakePath {
  std::string dir;
  std::string savedPath;
  FakePath() {
    char pattern[] = "/tmp/tw-chooser-XXXXXX";
    dir = mkdtemp(pattern);
    savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", dir.c_str(), 1);
  }
  ~FakePath() {
    setenv("PATH", savedPath.c_str(), 1);
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  // A program of that name: records its arguments (NUL-separated) in
  // name.args, then runs body.
  void program(const std::string& name, const std::string& body) {
    const std::string path = dir + "/" + name;
    std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" << dir
                        << "/" << name << ".args'\n"
                        << body << "\n";
    chmod(path.c_str(), 0755);
  }
  std::vector<std::string> args(const std::string& name) const {
    std::ifstream in(dir + "/" + name + ".args", std::ios::binary);
    std::vector<std::string> out;
    std::string a;
    while (std::getline(in, a, '\0')) out.push_back(a);
    return out;
  }
};

// The script runs under /bin/sh, found by its full path: PATH holds only
// the scratch folder.
FileChooser::State runToEnd(FileChooser& chooser) {
  for (;;) {
    const FileChooser::State s = chooser.poll();
    if (s != FileChooser::kRunning) return s;
    usleep(2000);
  }
}

const char kWeirdPath[] = "/tmp/my tunings/$(touch x); `rm -rf y` 'q' \"d\" & | > *.scl";

TEST(FileChooser, AnswersOfTheChooserPrograms) {
  struct Case {
    const char* name;
    const char* zenity;   // body, or null: not installed
    const char* kdialog;  // body, or null
    FileChooser::State state;
    std::string path;
    const char* message;
  } cases[] = {
      {"zenity: a path", "echo /home/me/just.scl", "echo wrong", FileChooser::kChosen,
       "/home/me/just.scl", ""},
      {"zenity: cancel", "exit 1", nullptr, FileChooser::kCancelled, "", ""},
      {"zenity: nothing written", "exit 0", nullptr, FileChooser::kCancelled, "", ""},
      {"zenity: fails", "echo broken >&2; exit 5", nullptr, FileChooser::kFailed, "",
       "the file chooser failed (exit status 5)"},
      {"kdialog where zenity is missing", nullptr, "echo /srv/19-edo.scl", FileChooser::kChosen,
       "/srv/19-edo.scl", ""},
      {"spaces and metacharacters", "printf '%s\\n' \"$TW_WEIRD\"", nullptr,
       FileChooser::kChosen, kWeirdPath, ""},
  };
  setenv("TW_WEIRD", kWeirdPath, 1);
  for (const Case& c : cases) {
    FakePath fake;
    if (c.zenity) fake.program("zenity", c.zenity);
    if (c.kdialog) fake.program("kdialog", c.kdialog);
    FileChooser chooser;
    ASSERT_TRUE(chooser.start("Load Scala tuning", "Scala tuning", "*.scl", 0)) << c.name;
    EXPECT_TRUE(chooser.isRunning()) << c.name;
    EXPECT_EQ(runToEnd(chooser), c.state) << c.name;
    EXPECT_EQ(chooser.path(), c.path) << c.name;
    EXPECT_EQ(chooser.message(), c.message) << c.name;
    EXPECT_EQ(chooser.poll(), FileChooser::kIdle) << c.name << ": answered once";
  }
  unsetenv("TW_WEIRD");
}

TEST(FileChooser, NeitherProgramInstalledIsOneClearMessage) {
  FakePath fake;
  FileChooser chooser;
  EXPECT_FALSE(chooser.start("Load Scala tuning", "Scala tuning", "*.scl", 0));
  EXPECT_EQ(chooser.message(), "no file chooser: install zenity or kdialog");
  EXPECT_EQ(chooser.poll(), FileChooser::kIdle);
}

TEST(FileChooser, EachProgramGetsItsArgumentsAsTheyAre) {
  {
    FakePath fake;
    fake.program("zenity", "exit 1");
    FileChooser chooser;
    ASSERT_TRUE(chooser.start("Load 'a' $b", "Scala tuning", "*.scl", 0));
    runToEnd(chooser);
    EXPECT_EQ(fake.args("zenity"),
              (std::vector<std::string>{"--file-selection", "--title=Load 'a' $b",
                                        "--file-filter=Scala tuning | *.scl",
                                        "--file-filter=All files | *"}));
  }
  {
    FakePath fake;
    fake.program("kdialog", "exit 1");
    FileChooser chooser;
    ASSERT_TRUE(chooser.start("Load Scala tuning", "Scala tuning", "*.scl", 0));
    runToEnd(chooser);
    EXPECT_EQ(fake.args("kdialog"),
              (std::vector<std::string>{"--title", "Load Scala tuning", "--getopenfilename", ".",
                                        "*.scl|Scala tuning"}));
  }
}

TEST(FileChooser, RunsWithoutHoldingTheCallerAndCanBeClosed) {
  FakePath fake;
  // Answers only once the test lets it.
  fake.program("zenity", "while [ ! -e '" + fake.dir + "/go' ]; do /bin/sleep 0.01; done; echo /a.scl");
  FileChooser chooser;
  ASSERT_TRUE(chooser.start("Load Scala tuning", "Scala tuning", "*.scl", 0));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(chooser.poll(), FileChooser::kRunning);
  EXPECT_FALSE(chooser.start("Load Scala tuning", "Scala tuning", "*.scl", 0)) << "one at a time";
  EXPECT_TRUE(chooser.message().empty());
  std::ofstream(fake.dir + "/go") << "";
  EXPECT_EQ(runToEnd(chooser), FileChooser::kChosen);
  EXPECT_EQ(chooser.path(), "/a.scl");

  // Closed while open: the program is ended, nothing is answered.
  fake.program("zenity", "exec /bin/sleep 60");
  ASSERT_TRUE(chooser.start("Load Scala tuning", "Scala tuning", "*.scl", 0));
  EXPECT_EQ(chooser.poll(), FileChooser::kRunning);
  chooser.cancel();
  EXPECT_FALSE(chooser.isRunning());
  EXPECT_EQ(chooser.poll(), FileChooser::kIdle);
  // A new chooser can be opened afterwards.
  fake.program("zenity", "echo /b.scl");
  ASSERT_TRUE(chooser.start("Load Scala tuning", "Scala tuning", "*.scl", 0));
  EXPECT_EQ(runToEnd(chooser), FileChooser::kChosen);
  EXPECT_EQ(chooser.path(), "/b.scl");
}

}  // namespace
