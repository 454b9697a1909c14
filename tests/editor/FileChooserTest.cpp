// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux file chooser with stand-in zenity and kdialog scripts on PATH:
// the path chosen, a cancel, neither program installed, kdialog where zenity
// is missing, a failing program, a path with spaces and shell
// metacharacters, and the exact arguments each program gets.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "FakeChooserPath.h"
#include "FileChooser.h"

namespace {

FileChooser::State runToEnd(FileChooser& chooser) {
  for (;;) {
    const FileChooser::State s = chooser.poll();
    if (s != FileChooser::kRunning) return s;
    usleep(2000);
  }
}

// Holds spaces, both kinds of quotes, a command substitution, backticks and a glob. Expansion or
// word splitting by a shell on the way would change the text and break the comparison.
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
  // The script reads the path from its inherited environment. The shell doesn't parse the result
  // of a quoted expansion again, so the path needs no escaping in the script body.
  setenv("TW_WEIRD", kWeirdPath, 1);
  for (const Case& c : cases) {
    // A new folder per case, so programs of the previous case can't be found. Declared before the
    // chooser, it also outlives it.
    FakeChooserPath fake;
    // A null body leaves the program out of the folder. The first case installs both, and
    // kdialog's "wrong" would show up if zenity were not preferred.
    if (c.zenity) fake.program("zenity", c.zenity);
    if (c.kdialog) fake.program("kdialog", c.kdialog);
    FileChooser chooser;
    ASSERT_TRUE(chooser.start("Load Scala tuning", "Scala tuning", "*.scl", 0)) << c.name;
    EXPECT_TRUE(chooser.isRunning()) << c.name;
    EXPECT_EQ(runToEnd(chooser), c.state) << c.name;
    EXPECT_EQ(chooser.path(), c.path) << c.name;
    EXPECT_EQ(chooser.message(), c.message) << c.name;
    // Path and message are read before this poll, which must already find the chooser idle.
    EXPECT_EQ(chooser.poll(), FileChooser::kIdle) << c.name << ": answered once";
  }
  unsetenv("TW_WEIRD");
}

TEST(FileChooser, NeitherProgramInstalledIsOneClearMessage) {
  FakeChooserPath fake;
  FileChooser chooser;
  // The failure is known at once: start() itself returns false and sets the message, and no
  // kFailed state follows from poll().
  EXPECT_FALSE(chooser.start("Load Scala tuning", "Scala tuning", "*.scl", 0));
  EXPECT_EQ(chooser.message(), "no file chooser: install zenity or kdialog");
  EXPECT_EQ(chooser.poll(), FileChooser::kIdle);
}

TEST(FileChooser, EachProgramGetsItsArgumentsAsTheyAre) {
  const struct {
    const char* program;
    const char* title;
    std::vector<std::string> args;
  } cases[] = {
      {"zenity", "Load 'a' $b",
       {"--file-selection", "--title=Load 'a' $b", "--file-filter=Scala tuning | *.scl",
        "--file-filter=All files | *"}},
      {"kdialog", "Load Scala tuning",
       {"--title", "Load Scala tuning", "--getopenfilename", ".", "*.scl|Scala tuning"}},
  };
  for (const auto& c : cases) {
    FakeChooserPath fake;
    // The arguments are recorded before the body runs, so a plain cancel is enough here.
    fake.program(c.program, "exit 1");
    FileChooser chooser;
    ASSERT_TRUE(chooser.start(c.title, "Scala tuning", "*.scl", 0)) << c.program;
    // Waits for the program to exit, so that its .args file is complete before it is read.
    runToEnd(chooser);
    EXPECT_EQ(fake.args(c.program), c.args) << c.program;
  }
}

TEST(FileChooser, RunsWithoutHoldingTheCallerAndCanBeClosed) {
  FakeChooserPath fake;
  // Answers only once the test lets it.
  fake.program("zenity", "while [ ! -e '" + fake.dir + "/go' ]; do /bin/sleep 0.01; done; echo /a.scl");
  FileChooser chooser;
  ASSERT_TRUE(chooser.start("Load Scala tuning", "Scala tuning", "*.scl", 0));
  // Without the go file the script can't finish, so these polls see kRunning whatever the timing.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(chooser.poll(), FileChooser::kRunning);
  // The refused start must leave the first run untouched: no message is set, and its answer still
  // arrives below.
  EXPECT_FALSE(chooser.start("Load Scala tuning", "Scala tuning", "*.scl", 0)) << "one at a time";
  EXPECT_TRUE(chooser.message().empty());
  // The script tests only that the file exists. The temporary stream creates it and closes it
  // within this statement.
  std::ofstream(fake.dir + "/go") << "";
  EXPECT_EQ(runToEnd(chooser), FileChooser::kChosen);
  EXPECT_EQ(chooser.path(), "/a.scl");

  // Closed while open: the program is ended, nothing is answered.
  fake.program("zenity", "exec /bin/sleep 60");
  // With exec, sleep replaces the shell in the same process, so ending that one process leaves no
  // child behind.
  ASSERT_TRUE(chooser.start("Load Scala tuning", "Scala tuning", "*.scl", 0));
  EXPECT_EQ(chooser.poll(), FileChooser::kRunning);
  chooser.cancel();
  EXPECT_FALSE(chooser.isRunning());
  // A cancel() by the caller goes straight to idle, whereas a cancel in the dialog is reported as
  // kCancelled.
  EXPECT_EQ(chooser.poll(), FileChooser::kIdle);
  // A new chooser can be opened afterwards.
  fake.program("zenity", "echo /b.scl");
  ASSERT_TRUE(chooser.start("Load Scala tuning", "Scala tuning", "*.scl", 0));
  EXPECT_EQ(runToEnd(chooser), FileChooser::kChosen);
  EXPECT_EQ(chooser.path(), "/b.scl");
}

}  // namespace
