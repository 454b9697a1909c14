// SPDX-License-Identifier: GPL-3.0-or-later
// The resource script reader: Tonalink's own script read back control by
// control, and the errors a broken script gets.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ResourceScript.h"
#include "WinDefs.h"

namespace {

using twmfc::rc::Script;

// Reads in binary mode so the reader sees the script's bytes and line endings unchanged. A file
// that cannot be opened gives an empty string, not a failure here.
std::string readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Parses the script through the overload that takes include directories; the one passed is the
// part of TONALINK_RC before its last slash, so the script's own folder is searched.
Script tonalinkScript() {
  std::string path = TONALINK_RC;
  std::string dir = path.substr(0, path.rfind('/'));
  Script s;
  std::string error;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function returns a
  // Script. After a failed parse the tests still run, so each checks what it got before using it.
  EXPECT_TRUE(twmfc::rc::parse(readFile(TONALINK_RC), "Tonalink.rc", std::vector<std::string>{dir},
                               s, error))
      << error;
  return s;
}

// One expected control, with the fields in the order the rows below are written. Captions that the
// program never addresses use id -1.
struct ControlRow {
  int id;
  const char* cls;
  const char* text;
  DWORD style;
  int x, y, cx, cy;
};

// Every control expected in these tests is a visible child, so the rows only spell out the styles
// added to this base.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Compares by position, so the rows must follow the order of the controls in the script. The size
// check guards the indexing below; a failure there leaves only this helper, not the calling test.
void expectControls(const twmfc::rc::Dialog& d, const std::vector<ControlRow>& rows) {
  ASSERT_EQ(d.controls.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& c = d.controls[i];
    const ControlRow& r = rows[i];
    EXPECT_EQ(c.id, r.id) << i;
    EXPECT_EQ(c.windowClass, r.cls) << i;
    EXPECT_EQ(c.text, r.text) << i;
    // Styles are bit masks and read best in hex. The id is streamed after std::hex too, so control
    // 1000 is reported as 3e8.
    EXPECT_EQ(c.style, r.style) << std::hex << "control " << r.id << " style " << c.style;
    EXPECT_EQ(c.x, r.x) << i;
    EXPECT_EQ(c.y, r.y) << i;
    EXPECT_EQ(c.cx, r.cx) << i;
    EXPECT_EQ(c.cy, r.cy) << i;
    EXPECT_EQ(c.exStyle, 0u) << i;
  }
}

TEST(TonalinkResources, AssignmentDialogTemplate) {
  Script s = tonalinkScript();
  // ASSERT stops the test here, since the next line indexes the vector.
  ASSERT_EQ(s.dialogs.size(), 2u);
  const auto& d = s.dialogs[0];
  EXPECT_EQ(d.id, 101);
  EXPECT_EQ(d.caption, "Quorix Tonalink - Parameter Assignment");
  EXPECT_EQ(d.cx, 246);
  EXPECT_EQ(d.cy, 141);
  EXPECT_EQ(d.fontName, "MS Sans Serif");
  EXPECT_EQ(d.fontSize, 8);
  EXPECT_EQ(d.language, 0x0809);  // English (United Kingdom)
  EXPECT_EQ(d.style, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT);
  // The default styles of each statement's keyword must be merged with those in the script. Two
  // captions share id -1 without an error, while any other id used twice in a dialog is refused,
  // as the error cases below show.
  expectControls(d, {
      {1, "BUTTON", "OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 7, 120, 110, 14},
      {1000, "COMBOBOX", "", kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT,
       53, 26, 139, 95},
      {-1, "STATIC", "Machine:", kChild | WS_GROUP | SS_RIGHT | SS_CENTERIMAGE, 11, 26, 34, 12},
      {1001, "LISTBOX", "",
       kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 53, 44,
       186, 70},
      {-1, "STATIC", "Parameter:", kChild | WS_GROUP | SS_RIGHT | SS_CENTERIMAGE, 7, 45, 38, 12},
      {1010, "STATIC", "MAchine info goes here", kChild | WS_GROUP | SS_CENTER | SS_SUNKEN, 7, 7,
       232, 15},
      {2, "BUTTON", "Cancel", kChild | WS_TABSTOP | BS_PUSHBUTTON, 129, 120, 110, 14},
      {1003, "BUTTON", "De-assign", kChild | WS_TABSTOP | BS_PUSHBUTTON, 195, 26, 44, 12},
  });
}

TEST(TonalinkResources, ChooseScaleDialogTemplate) {
  Script s = tonalinkScript();
  ASSERT_EQ(s.dialogs.size(), 2u);
  const auto& d = s.dialogs[1];
  EXPECT_EQ(d.id, 3000);
  EXPECT_EQ(d.caption, "Quorix Tonalink - Choose Scale");
  EXPECT_EQ(d.cx, 368);
  EXPECT_EQ(d.cy, 249);
  EXPECT_EQ(d.fontName, "MS Sans Serif");
  EXPECT_EQ(d.fontSize, 8);
  EXPECT_EQ(d.language, 0x0809);
  EXPECT_EQ(d.style, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT);
  expectControls(d, {
      {1, "BUTTON", "OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 256, 227, 50, 14},
      {2, "BUTTON", "Cancel", kChild | WS_TABSTOP | BS_PUSHBUTTON, 311, 227, 50, 14},
      {3001, "LISTBOX", "",
       kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 7, 7,
       354, 149},
      {-1, "STATIC", "Search:", kChild | WS_GROUP | SS_LEFT | SS_CENTERIMAGE, 7, 207, 27, 11},
      {3002, "EDIT", "", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 36, 207, 325, 14},
      {3003, "EDIT", "",
       kChild | WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY, 7, 160,
       354, 43},
  });
}

TEST(TonalinkResources, VersionBlock) {
  Script s = tonalinkScript();
  const auto& v = s.version;
  ASSERT_TRUE(v.present);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v.fileVersion[i], (i == 3 ? 1 : i == 0 ? 1 : 0));
    EXPECT_EQ(v.productVersion[i], v.fileVersion[i]);
  }
  // Copied into a map so the checks don't depend on the order of the strings. A missing name
  // yields an empty string and fails its comparison.
  std::map<std::string, std::string> strings(v.strings.begin(), v.strings.end());
  EXPECT_EQ(strings["FileDescription"], "Tonalink DLL");
  EXPECT_EQ(strings["InternalName"], "Tonalink");
  EXPECT_EQ(strings["OriginalFilename"], "Tonalink.DLL");
  EXPECT_EQ(strings["ProductName"], "Tonalink Dynamic Link Library");
  // The block name is the translation in hex: 0809 is the language checked next and 04b0 is code
  // page 1200.
  EXPECT_EQ(v.stringBlock, "080904b0");
  EXPECT_EQ(v.translationLanguage, 0x0809);
  EXPECT_EQ(v.translationCodePage, 1200);
}

// Covers what a script leaves out or takes away: NOT removes a keyword's default style, and a
// dialog without STYLE gets a fallback.
TEST(ResourceScript, StylesDefaultsAndNot) {
  // After C++ unescaping, the CONTROL text reads "q""uote\\" in the script, where a doubled quote
  // stands for one quote and a doubled backslash for one backslash.
  const std::string text =
      "#define IDD_X 7\n#define IDC_A (12)\n"
      "IDD_X DIALOGEX 1, 2, 30, 40\nBEGIN\n"
      "  LISTBOX IDC_A, 0, 0, 5, 5, NOT LBS_NOTIFY | NOT WS_BORDER\n"
      "  CONTROL \"q\"\"uote\\\\\", -1, \"static\", SS_RIGHT, 1, 1, 1, 1, WS_EX_CLIENTEDGE\n"
      "  EDITTEXT 13, 0, 0, 5, 5, ES_READONLY, 0x200L\n"
      "END\n";
  Script s;
  std::string error;
  // The map type is written out because parse also takes a list of directories, and bare braces
  // would not say which is meant.
  ASSERT_TRUE(twmfc::rc::parse(text, "x.rc", std::map<std::string, std::string>{}, s, error))
      << error;
  ASSERT_EQ(s.dialogs.size(), 1u);
  const auto& d = s.dialogs[0];
  EXPECT_EQ(d.id, 7);
  EXPECT_EQ(d.style, WS_POPUP | WS_BORDER | WS_SYSMENU);  // no STYLE, FONT or CAPTION
  // A list box starts with LBS_NOTIFY and WS_BORDER; with both removed by NOT, only the base style
  // is left.
  EXPECT_EQ(d.controls[0].style, kChild);
  EXPECT_EQ(d.controls[0].id, 12);
  EXPECT_EQ(d.controls[1].text, "q\"uote\\");
  // The class was written in lower case in the script and comes back in upper case.
  EXPECT_EQ(d.controls[1].windowClass, "STATIC");
  EXPECT_EQ(d.controls[1].exStyle, WS_EX_CLIENTEDGE);
  // Border and tab stop come from EDITTEXT itself, as the script only names ES_READONLY. The
  // extended style below was written 0x200L, so the suffix must be accepted.
  EXPECT_EQ(d.controls[2].style, kChild | WS_BORDER | WS_TABSTOP | ES_READONLY);
  EXPECT_EQ(d.controls[2].exStyle, 0x200u);
  EXPECT_FALSE(s.version.present);
}

TEST(ResourceScript, ErrorsNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"1 DIALOG 0,0,1,1\nBEGIN\n LTEXT \"a\", IDC_NOPE, 0,0,1,1\nEND\n",
       "x.rc:3: unknown symbol IDC_NOPE"},
      {"1 DIALOG 0,0,1,1\nBEGIN\n LTEXT \"a\", 5, 0,0,1,1\n", "x.rc:4: missing END"},
      {"1 DIALOG 0,0,1,1\nBEGIN\nEND\n1 DIALOG 0,0,1,1\nBEGIN\nEND\n",
       "x.rc:4: dialog 1 defined twice"},
      {"1 DIALOG 0,0,1,1\nBEGIN\n LTEXT \"a\", 5, 0,0,1,1\n PUSHBUTTON \"b\", 5, 0,0,1,1\nEND\n",
       "x.rc:5: control id 5 used twice"},
      {"1 DIALOG 0,0,1,1\nCAPTION \"open\n", "x.rc:2: unterminated string"},
      {"1 DIALOG 0,0,1,0x1FFFFFFFF\n", "x.rc:1: bad number"},
      {"1 DIALOG 0,0,1,70000\nBEGIN\nEND\n", "x.rc:1: value out of range"},
      {"#include \"missing.h\"\n", "x.rc:1: cannot read missing.h"},
      {"#include \"bad.h\"\n", "bad.h:2: an included header may only hold #define lines"},
      {"#if 1\n", "x.rc:1: unsupported directive #if"},
      {"1 MENU\n", "x.rc:1: unsupported resource type"},
      {"1 DIALOG 0,0,1,1\nBEGIN\n CONTROL \"a\", 5, \"SCROLLBAR\", 0, 0,0,1,1\nEND\n",
       "x.rc:3: unknown control class SCROLLBAR"},
      {"/* never closed\n", "x.rc:1: unterminated comment"},
  };
  const std::map<std::string, std::string> includes = {{"bad.h", "#define A 1\nA B\n"}};
  for (const Case& c : cases) {
    Script s;
    std::string error;
    EXPECT_FALSE(twmfc::rc::parse(c.text, "x.rc", includes, s, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
