// SPDX-License-Identifier: GPL-3.0-or-later
// Runs tonalink-host on a script in a fresh host program folder and
// returns what it printed.
#pragma once

#include <string>
#include <vector>

struct HostRun {
  int status = -1;
  std::string output;  // standard output and errors
  std::vector<std::string> lines() const;
};

// The folder gets gear/generators/scales.txt from `scalesFile`.
HostRun runHost(const std::string& script, const std::string& scalesFile);

// True when every expected line occurs in `output`, in this order (each a
// whole line, leading blanks ignored); otherwise names the first missing one.
bool linesInOrder(const HostRun& run, const std::vector<std::string>& expected,
                  std::string& missing);
bool hasLine(const HostRun& run, const std::string& line);
