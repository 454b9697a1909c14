// SPDX-License-Identifier: GPL-3.0-or-later
// Linux tests of the file chooser: PATH holds only a scratch folder of
// stand-in chooser programs while the object lives.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

struct FakeChooserPath {
  std::string dir;
  std::string savedPath;
  FakeChooserPath() {
    char pattern[] = "/tmp/tw-chooser-XXXXXX";
    dir = mkdtemp(pattern);
    savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", dir.c_str(), 1);
  }
  ~FakeChooserPath() {
    setenv("PATH", savedPath.c_str(), 1);
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  FakeChooserPath(const FakeChooserPath&) = delete;
  FakeChooserPath& operator=(const FakeChooserPath&) = delete;

  // A /bin/sh program of that name: records its arguments (NUL-separated)
  // in name.args, then runs body. Other programs need their full path.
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
