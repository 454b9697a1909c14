// SPDX-License-Identifier: GPL-3.0-or-later
// Compiled resources of a module: dialog templates and the version block, as
// the resource compiler (tw_rc) emits them from a resource script.
#pragma once

#include "WinDefs.h"

namespace twmfc {

struct ControlTemplate {
  int id;
  const char* windowClass;  // "BUTTON", "STATIC", "EDIT", "LISTBOX", "COMBOBOX"
  const char* text;
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;  // dialog units
};

struct DialogTemplate {
  int id;
  WORD language;  // primary language | sublanguage << 10
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;  // dialog units
  const char* caption;
  int fontSize;
  const char* fontName;
  const ControlTemplate* controls;
  int controlCount;
};

struct VersionString {
  const char* key;
  const char* value;
};

struct VersionInfo {
  WORD fileVersion[4];
  WORD productVersion[4];
  DWORD fileFlagsMask, fileFlags, fileOS, fileType, fileSubtype;
  const char* stringBlock;  // language and code page, e.g. "080904b0"
  const VersionString* strings;
  int stringCount;
  WORD translationLanguage, translationCodePage;
};

struct ResourceTable {
  const DialogTemplate* dialogs;
  int dialogCount;
  const VersionInfo* version;  // null when the script has none
};

const DialogTemplate* findDialog(const ResourceTable* table, int id);
// The value of a version string ("ProductName", ...), or null.
const char* findVersionString(const ResourceTable* table, const char* key);

}  // namespace twmfc
