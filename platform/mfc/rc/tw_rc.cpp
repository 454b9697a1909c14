// SPDX-License-Identifier: GPL-3.0-or-later
// Resource compiler: reads a resource script and writes the C++ source of
// the module's resource table.
//   tw_rc SCRIPT.rc OUTPUT.cpp [INCLUDE_DIR ...]
#include "ResourceScript.h"

#include <cstdio>
#include <fstream>
#include <sstream>

// Loads the whole script, parses it and writes the generated C++, exiting with 2 on missing
// arguments and 1 on other reported failures. The output is opened only after a successful parse,
// so a faulty script leaves an existing output file untouched.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tw_rc SCRIPT.rc OUTPUT.cpp [INCLUDE_DIR ...]\n");
    return 2;
  }
  std::string script = argv[1];
  std::ifstream in(script, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "tw_rc: cannot read %s\n", script.c_str());
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<std::string> dirs;
  size_t slash = script.rfind('/');
  // parse expects the script's own folder as the first entry: "a/b.rc" gives "a" and the name
  // "b.rc", a bare "b.rc" gives ".".
  dirs.push_back(slash == std::string::npos ? "." : script.substr(0, slash));
  for (int i = 3; i < argc; ++i) dirs.push_back(argv[i]);
  std::string name = slash == std::string::npos ? script : script.substr(slash + 1);
  twmfc::rc::Script parsed;
  std::string error;
  if (!twmfc::rc::parse(text.str(), name, dirs, parsed, error)) {
    std::fprintf(stderr, "tw_rc: %s\n", error.c_str());
    return 1;
  }
  std::string out = twmfc::rc::generateCpp(parsed, name);
  std::ofstream o(argv[2], std::ios::binary | std::ios::trunc);
  o << out;
  if (!o) {
    std::fprintf(stderr, "tw_rc: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
