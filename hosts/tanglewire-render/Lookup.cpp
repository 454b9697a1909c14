// SPDX-License-Identifier: GPL-3.0-or-later
#include "Lookup.h"

#include <cctype>
#include <functional>
#include <vector>

namespace twr {
namespace {

// Resolves a key typed by the user to an index, for parameters, programs or any list of names. A
// key of one to nine digits is a number and is only checked against the count; anything else goes
// to match, which compares it with the names in ever looser ways. Nine digits fit a long on each
// platform, so std::stol cannot overflow; a longer run of digits is looked up as a name. The index
// is written only on success, and the error only on failure.
bool allDigits(const std::string& s) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Trims blanks at both ends and lowers the case; blanks inside the name still count.
std::string folded(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  std::string out;
  for (size_t i = a; i < b; ++i) out += char(std::tolower(static_cast<unsigned char>(s[i])));
  return out;
}

// Drops everything but letters and digits, so "Cutoff A", "cutoff-a" and "cutoffa" compare equal.
std::string alnum(const std::string& s) {
  std::string out;
  for (char c : s)
    if (std::isalnum(static_cast<unsigned char>(c)))
      out += char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Tries each way of comparing in turn; the first that finds exactly one wins.
bool match(const std::vector<std::string>& names, const std::string& key, int& index,
           bool allowAlnum, std::string& ambiguity) {
  std::vector<std::function<std::string(const std::string&)>> ways = {
      [](const std::string& s) { return s; }, folded};
  if (allowAlnum) ways.push_back(alnum);
  for (const auto& way : ways) {
    const std::string want = way(key);
    // A key such as "--" has nothing left once reduced to letters and digits; comparing it would
    // match names that also reduce to nothing.
    if (want.empty()) continue;
    int found = -1, count = 0;
    for (size_t i = 0; i < names.size(); ++i) {
      if (way(names[i]) == want) {
        if (count == 0) found = int(i);
        ++count;
      }
    }
    if (count == 1) {
      index = found;
      return true;
    }
    // A looser comparison would match at least the same names, so the search ends here. With "Pad"
    // and "pad" in the list, the key "pad" is found exactly, while "PAD" matches two without case
    // and is refused.
    if (count > 1) {
      ambiguity = "\"" + key + "\" matches " + std::to_string(count) + " names; give an index";
      return false;
    }
  }
  return false;
}

}  // namespace

bool findParameter(const PluginHost& host, const std::string& key, int& index, std::string& error) {
  if (allDigits(key)) {
    const long i = std::stol(key);
    if (i >= host.numParams()) {
      error = "parameter index " + key + " is out of range (0 to " +
              std::to_string(host.numParams() - 1) + ")";
      return false;
    }
    index = int(i);
    return true;
  }
  // The position in this list is the parameter's index, which is what match returns.
  std::vector<std::string> names;
  for (int i = 0; i < host.numParams(); ++i) names.push_back(host.paramName(i));
  std::string ambiguity;
  if (match(names, key, index, true, ambiguity)) return true;
  error = ambiguity.empty() ? "unknown parameter \"" + key + "\" (--info lists them)"
                            : "ambiguous parameter " + ambiguity;
  return false;
}

bool findProgram(const PluginHost& host, const std::string& key, int& index, std::string& error) {
  if (allDigits(key)) {
    const long i = std::stol(key);
    if (i >= host.numPrograms()) {
      error = "program " + key + " is out of range (0 to " +
              std::to_string(host.numPrograms() - 1) + ")";
      return false;
    }
    index = int(i);
    return true;
  }
  std::vector<std::string> names;
  for (int i = 0; i < host.numPrograms(); ++i) {
    std::string name;
    host.programNameIndexed(i, name);
    // Pushed even when the plug-in gives no name, so positions stay equal to program numbers; an
    // empty name is never matched.
    names.push_back(name);
  }
  std::string ambiguity;
  if (match(names, key, index, false, ambiguity)) return true;
  error = ambiguity.empty() ? "unknown program \"" + key + "\" (--info lists them)"
                            : "ambiguous program " + ambiguity;
  return false;
}

bool findInNames(const std::vector<std::string>& names, const std::string& key, bool byLetters,
                 const std::string& what, int& index, std::string& error) {
  if (allDigits(key)) {
    const long i = std::stol(key);
    if (i >= long(names.size())) {
      // The size is made signed before 1 is taken off, so an empty list does not wrap to a huge
      // number.
      error = what + " " + key + " is out of range (0 to " + std::to_string(long(names.size()) - 1) +
              ")";
      return false;
    }
    index = int(i);
    return true;
  }
  std::string ambiguity;
  if (match(names, key, index, byLetters, ambiguity)) return true;
  error = ambiguity.empty() ? "unknown " + what + " \"" + key + "\" (--info lists them)"
                            : "ambiguous " + what + " " + ambiguity;
  return false;
}

}  // namespace twr
