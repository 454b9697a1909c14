// SPDX-License-Identifier: GPL-3.0-or-later
// A table of scripted tonalink-host sessions: each runs a song's lines and
// then its own script, and must print the expected lines in order and none
// of the absent ones.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostRun.h"

struct Session {
  const char* what;
  const char* script;
  std::vector<std::string> expect;  // lines, in this order
  std::vector<std::string> absent;  // lines that must not appear
};

inline void runSessions(const char* song, const std::vector<Session>& sessions) {
  for (const Session& s : sessions) {
    HostRun run = runHost(std::string(song) + s.script, DIALOG_SCALES);
    EXPECT_EQ(run.status, 0) << s.what << "\n" << run.output;
    std::string missing;
    EXPECT_TRUE(linesInOrder(run, s.expect, missing))
        << s.what << ": no line \"" << missing << "\" in\n" << run.output;
    for (const std::string& line : s.absent)
      EXPECT_FALSE(hasLine(run, line)) << s.what << ": line \"" << line << "\" in\n" << run.output;
  }
}
