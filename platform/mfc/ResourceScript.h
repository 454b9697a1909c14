// SPDX-License-Identifier: GPL-3.0-or-later
// Reader of resource scripts (.rc text): the dialog templates and the
// version block of a module, with the symbols of the headers it includes.
// The resource compiler tw_rc turns the result into a C++ table that the
// module links in, so the script is the one source of each dialog.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace twmfc::rc {

struct Control {
  int id = 0;
  std::string windowClass;  // BUTTON, STATIC, EDIT, LISTBOX, COMBOBOX
  std::string text;
  std::uint32_t style = 0, exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
};

struct Dialog {
  int id = 0;
  std::uint16_t language = 0;
  std::uint32_t style = 0, exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::string caption;
  int fontSize = 0;
  std::string fontName;
  std::vector<Control> controls;
};

struct Version {
  bool present = false;
  std::uint16_t fileVersion[4] = {0, 0, 0, 0};
  std::uint16_t productVersion[4] = {0, 0, 0, 0};
  std::uint32_t fileFlagsMask = 0, fileFlags = 0, fileOS = 0, fileType = 0, fileSubtype = 0;
  std::string stringBlock;
  std::vector<std::pair<std::string, std::string>> strings;
  std::uint16_t translationLanguage = 0, translationCodePage = 0;
};

struct Script {
  std::vector<Dialog> dialogs;
  Version version;
};

// Reads a script. `includeDirs` are searched for #include "..." files (after
// the script's own folder, given as the first entry by the caller). On error
// returns false with "file:line: message" in `error`.
bool parse(const std::string& text, const std::string& fileName,
           const std::vector<std::string>& includeDirs, Script& out, std::string& error);

// Same, with the included files given by name (for tests and fuzzing).
bool parse(const std::string& text, const std::string& fileName,
           const std::map<std::string, std::string>& includes, Script& out, std::string& error);

// The C++ source that defines the module's resource table and its static
// module state (AfxGetStaticModuleState).
std::string generateCpp(const Script& script, const std::string& sourceName);

}  // namespace twmfc::rc
