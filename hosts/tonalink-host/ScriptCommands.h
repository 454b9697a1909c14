// SPDX-License-Identifier: GPL-3.0-or-later
// Script commands and host modes of tonalink-host, kept in registries that
// any source file of this folder can add to: define a static
// ScriptCommandRegistration (or HostModeRegistration) at namespace scope,
// and the command (or mode) exists once the file is compiled in. The
// folder's CMakeLists.txt globs *.cpp, so a new file needs no build change.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

class Host;

using ScriptArgs = std::vector<std::string>;

struct ScriptContext {
  Host& host;
  std::string file;  // script file name, for messages
  int line = 0;      // current line number
};

// Runs one command; on failure sets error and returns false (the script
// then stops with "file:line: error: ...").
using ScriptFn = bool (*)(ScriptContext& ctx, const ScriptArgs& args, std::string& error);

struct ScriptCommand {
  const char* name;
  const char* usage;  // arguments, for the help text and usage errors
  int minArgs;
  int maxArgs;  // -1: any number
  ScriptFn run;
  const char* help;
};

void registerScriptCommands(std::initializer_list<ScriptCommand> commands);
const ScriptCommand* findScriptCommand(const std::string& name);
std::vector<const ScriptCommand*> allScriptCommands();  // sorted by name

struct ScriptCommandRegistration {
  ScriptCommandRegistration(std::initializer_list<ScriptCommand> commands) {
    registerScriptCommands(commands);
  }
};

// A mode is a command-line option that takes over from script running,
// e.g. "--interactive": it gets the host and the arguments after it.
using HostModeFn = int (*)(Host& host, const std::vector<std::string>& args);

struct HostMode {
  const char* option;
  const char* usage;
  HostModeFn run;
};

void registerHostMode(const HostMode& mode);
const HostMode* findHostMode(const std::string& option);
std::vector<const HostMode*> allHostModes();

struct HostModeRegistration {
  explicit HostModeRegistration(const HostMode& mode) { registerHostMode(mode); }
};

// Splits a script line into words: blanks separate, "double quotes" group
// (\" and \\ inside them), # outside quotes starts a comment. False with a
// reason for an unterminated quote.
bool splitScriptLine(const std::string& line, ScriptArgs& words, std::string& error);

// Runs a script from a stream; returns 0, or 1 after printing the first
// error with its line number.
int runScript(Host& host, std::istream& in, const std::string& file);

// Shared helpers for commands.
bool parseInt(const std::string& text, int& value);
class CMachine;
CMachine* machineArg(ScriptContext& ctx, const std::string& name, std::string& error);
// A global parameter by number or by name.
bool globalParamArg(CMachine* m, const std::string& text, int& index, std::string& error);
