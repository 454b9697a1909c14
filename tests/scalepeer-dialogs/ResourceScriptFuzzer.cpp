// SPDX-License-Identifier: GPL-3.0-or-later
// Any text given to the resource script reader is answered with a script or
// an error, and a script it accepts compiles into a table.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "ResourceScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // The first part up to a NUL stands for an included header.
  std::map<std::string, std::string> includes;
  size_t nul = text.find('\0');
  if (nul != std::string::npos) {
    includes["resource.h"] = text.substr(0, nul);
    text.erase(0, nul + 1);
  }
  twmfc::rc::Script script;
  std::string error;
  if (twmfc::rc::parse(text, "fuzz.rc", includes, script, error))
    (void)twmfc::rc::generateCpp(script, "fuzz.rc");
  else if (error.empty())
    __builtin_trap();
  return 0;
}
