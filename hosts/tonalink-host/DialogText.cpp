// SPDX-License-Identifier: GPL-3.0-or-later
#include "DialogText.h"

#include <cstdlib>

using twmfc::ControlType;
using twmfc::ControlView;

// A null pointer gives the same result as an empty string, a pair of quotes. The byte is read as
// unsigned so that values from 0x80 up are copied unchanged; as a negative signed char they would
// pass the test for control characters.
std::string quotedText(const char* text) {
  std::string out = "\"";
  for (const char* p = text ? text : ""; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      static const char hex[] = "0123456789ABCDEF";
      out += "\\x";
      // Two hex digits, high half first: a tab (0x09) comes out as \x09 and an escape (0x1B) as
      // \x1B.
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string dialogResultName(int result) {
  switch (result) {
    case 1: return "OK";
    case 2: return "Cancel";
    case -1: return "failed";
    default: return std::to_string(result);
  }
}

namespace {

const char* kindName(const ControlView& v) {
  switch (v.type) {
    case ControlType::DefaultButton: return "default button";
    case ControlType::PushButton: return "button";
    case ControlType::Label: return "label";
    case ControlType::Edit: return "edit";
    case ControlType::ListBox: return "list box";
    case ControlType::ComboBox: return "combo box";
  }
  return "control";
}

// Drops doubled ampersands too, so a caption is looked up with no ampersand in it at all.
std::string withoutMnemonics(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p)
    if (*p != '&') out += *p;
  return out;
}

}  // namespace

std::vector<std::string> describeDialog(const twmfc::DialogSession& d) {
  std::vector<std::string> lines;
  lines.push_back("dialog " + std::to_string(d.templateId()) + " " + quotedText(d.caption()) +
                  " (" + std::to_string(d.width()) + " x " + std::to_string(d.height()) + ", " +
                  d.fontName() + " " + std::to_string(d.fontSize()) + ")");
  int focus = d.focus();
  for (int i = 0; i < d.controlCount(); ++i) {
    ControlView v = d.control(i);
    std::string line = i == focus ? "> " : "  ";
    if (v.id != -1) line += std::to_string(v.id) + " ";
    line += kindName(v);
    if (v.type == ControlType::Edit) {
      if (v.multiLine) line += ", multi-line";
      if (v.readOnly) line += ", read-only";
    }
    if (!v.enabled) line += ", disabled";
    bool lists = v.type == ControlType::ListBox || v.type == ControlType::ComboBox;
    // A list box has only its items to show; a combo box also has a text of its own, printed
    // before the item count.
    if (!lists || v.type == ControlType::ComboBox) line += " " + quotedText(v.text);
    if (lists) {
      int n = d.itemCount(i);
      line += ", " + std::to_string(n) + (n == 1 ? " item" : " items");
    }
    lines.push_back(line);
    if (lists) {
      int sel = d.selection(i);
      for (int k = 0; k < d.itemCount(i); ++k)
        lines.push_back(std::string(k == sel ? "    * " : "      ") + d.itemText(i, k));
    }
  }
  return lines;
}

// Text that reads as a number to its last character is looked up as an id only, never as a
// caption. With "10a" strtol stops at the "a", so the search goes on by caption.
int findDialogControl(const twmfc::DialogSession& d, const std::string& which) {
  char* end = nullptr;
  long id = std::strtol(which.c_str(), &end, 10);
  if (!which.empty() && end && *end == 0) {
    for (int i = 0; i < d.controlCount(); ++i)
      if (d.control(i).id == id) return i;
    return -1;
  }
  // These kinds are passed over because their text is content rather than a caption, and typing or
  // selecting can change it.
  for (int i = 0; i < d.controlCount(); ++i) {
    ControlView v = d.control(i);
    if (v.type == ControlType::Edit || v.type == ControlType::ListBox ||
        v.type == ControlType::ComboBox)
      continue;
    if (withoutMnemonics(v.text) == which) return i;
  }
  return -1;
}

// An exact match wins even after prefix matches were seen: with "Minor 7" before "Minor", asking
// for "Minor" returns item 1, while "Min" fits both and fails.
int findDialogItem(const twmfc::DialogSession& d, int control, const std::string& which,
                   std::string& why) {
  int n = d.itemCount(control);
  // With three items "@2" is the last one and "@3" fails. A lone "@" is searched for as ordinary
  // text.
  if (which.size() > 1 && which[0] == '@') {
    char* end = nullptr;
    long k = std::strtol(which.c_str() + 1, &end, 10);
    if (end && *end == 0 && k >= 0 && k < n) return static_cast<int>(k);
    why = "no item " + which + " (" + std::to_string(n) + " items)";
    return -1;
  }
  int prefixMatch = -1, prefixCount = 0;
  for (int k = 0; k < n; ++k) {
    std::string item = d.itemText(control, k);
    if (item == which) return k;
    // compare stops at the end of a shorter item, which then counts as different. An empty search
    // text is a prefix of everything, so it succeeds only if there is a single item or an empty
    // one.
    if (item.compare(0, which.size(), which) == 0) {
      prefixMatch = k;
      ++prefixCount;
    }
  }
  if (prefixCount == 1) return prefixMatch;
  why = prefixCount > 1 ? "more than one item starts with " + quotedText(which.c_str())
                        : "no item " + quotedText(which.c_str());
  return -1;
}
