// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScriptCommands.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>

#include "Host.h"

namespace {

// Keeps the registries of script commands and host modes, and runs scripts against a host.
// Registration objects may fill the tables during static initialisation, so each table is a
// function-local static, built on first use whatever order the source files initialise in.
// runScript splits each line, looks up the first word, checks the argument count and calls the
// command; the first failure ends the script.
std::map<std::string, ScriptCommand>& commandTable() {
  static std::map<std::string, ScriptCommand> table;
  return table;
}

std::map<std::string, HostMode>& modeTable() {
  static std::map<std::string, HostMode> table;
  return table;
}

}  // namespace

// A name registered twice keeps the later entry. The entry stores the caller's char pointers, so
// those strings must live as long as the table.
void registerScriptCommands(std::initializer_list<ScriptCommand> commands) {
  for (const ScriptCommand& c : commands) commandTable()[c.name] = c;
}

const ScriptCommand* findScriptCommand(const std::string& name) {
  auto it = commandTable().find(name);
  return it == commandTable().end() ? nullptr : &it->second;
}

std::vector<const ScriptCommand*> allScriptCommands() {
  std::vector<const ScriptCommand*> out;
  for (auto& [name, c] : commandTable()) out.push_back(&c);
  return out;
}

void registerHostMode(const HostMode& mode) { modeTable()[mode.option] = mode; }

const HostMode* findHostMode(const std::string& option) {
  auto it = modeTable().find(option);
  return it == modeTable().end() ? nullptr : &it->second;
}

std::vector<const HostMode*> allHostModes() {
  std::vector<const HostMode*> out;
  for (auto& [name, m] : modeTable()) out.push_back(&m);
  return out;
}

bool splitScriptLine(const std::string& line, ScriptArgs& words, std::string& error) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;
    std::string word;
    if (c == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        // A backslash that ends the line is kept as an ordinary character, and the quote then
        // counts as unterminated.
        if (d == '\\' && i < line.size()) {
          char e = line[i++];
          word += e == 'n' ? '\n' : e;
        } else {
          word += d;
        }
      }
      if (!closed) {
        error = "unterminated quote";
        return false;
      }
    } else {
      // Quotes and # are special only where a word begins: a#b is one word, while "a b"c gives
      // two, a b and c.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
        word += line[i++];
    }
    // An empty pair of quotes still adds a word, which is how a script passes an empty argument.
    words.push_back(word);
  }
  return true;
}

int runScript(Host& host, std::istream& in, const std::string& file) {
  ScriptContext ctx{host, file, 0};
  std::string line;
  ScriptArgs words;
  while (std::getline(in, line)) {
    ++ctx.line;
    std::string error;
    bool ok = splitScriptLine(line, words, error);
    if (ok && !words.empty()) {
      const ScriptCommand* c = findScriptCommand(words[0]);
      ScriptArgs args(words.begin() + 1, words.end());
      int n = static_cast<int>(args.size());
      if (c == nullptr) {
        ok = false;
        error = "unknown command '" + words[0] + "'";
      } else if (n < c->minArgs || (c->maxArgs >= 0 && n > c->maxArgs)) {
        ok = false;
        error = std::string("usage: ") + c->name + " " + c->usage;
      } else {
        ok = c->run(ctx, args, error);
      }
    }
    // Flushed before any error is printed, so the command's own output comes first.
    host.out().flush();
    if (!ok) {
      std::cerr << file << ":" << ctx.line << ": error: " << error << "\n";
      return 1;
    }
  }
  return 0;
}

bool parseInt(const std::string& text, int& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  // Base 0 accepts prefixes: 0x10 gives 16 and 010 gives 8.
  long v = std::strtol(text.c_str(), &end, 0);
  if (*end != 0 || v < -2147483647L - 1 || v > 2147483647L) return false;
  value = static_cast<int>(v);
  return true;
}

CMachine* machineArg(ScriptContext& ctx, const std::string& name, std::string& error) {
  CMachine* m = ctx.host.find(name);
  if (m == nullptr) error = "no machine named " + name;
  return m;
}

bool globalParamArg(CMachine* m, const std::string& text, int& index, std::string& error) {
  CMachineInfo const* info = m->info;
  if (parseInt(text, index)) {
    // Text that parses as a number is taken only as an index; out of range, it fails without being
    // tried as a name.
    if (index >= 0 && index < info->numGlobalParameters) return true;
  } else {
    for (int i = 0; i < info->numGlobalParameters; ++i) {
      if (text == info->Parameters[i]->Name) {
        index = i;
        return true;
      }
    }
  }
  error = m->name + " has no global parameter " + text;
  return false;
}
