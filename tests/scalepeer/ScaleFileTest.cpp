// SPDX-License-Identifier: GPL-3.0-or-later
// The scale file: where it is, its line syntax, the cuts for bad input, and
// the messages for a missing or empty file.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "ScaleFile.h"
#include "Windows.h"

namespace {

struct Parsed {
  std::vector<ScaleEntry> slots;
  int valid = 0;
};

Parsed parse(const std::string& text, int numSlots = 4) {
  Parsed p;
  p.slots.resize(static_cast<size_t>(numSlots));
  for (ScaleEntry& e : p.slots) clearScaleEntry(e);
  ScaleFileReader r(p.slots.data(), numSlots);
  r.feed(text.data(), text.size());
  r.finish();
  p.valid = r.validLines();
  return p;
}

std::vector<int> stepsOf(const ScaleEntry& e) { return std::vector<int>(e.steps, e.steps + 12); }

std::vector<int> offsetsOf(const ScaleEntry& e) {
  std::vector<int> out;
  for (int k = 0; k < degreeCount(e); ++k) out.push_back(degreeOffset(e, k));
  return out;
}

TEST(TonalinkScaleLine, Examples) {
  struct Row {
    const char* line;
    std::vector<int> steps;
    int degrees;
    const char* name;
  };
  const std::vector<Row> rows = {
      {"2 2 1 2 2 2 1 Major", {2, 4, 5, 7, 9, 11, 12, 0, 0, 0, 0, 0}, 7, "Major"},
      {"12 Octaves only", {12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, "Octaves only"},
      // Only the leading digits of a token count; a tab does not separate.
      {"2\t2 1 Tab", {2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2, "Tab"},
      {"3x 4 Suffix", {3, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2, "Suffix"},
      {"0 2 2 Zero first", {0, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, "Zero first"},
      // Thirteen numbers: the thirteenth token starts the name.
      {"1 1 1 1 1 1 1 1 1 1 1 1 1 Chromatic plus",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 12, "1 Chromatic plus"},
      {"2 2 3 2 3   ", {2, 4, 7, 9, 12, 0, 0, 0, 0, 0, 0, 0}, 5, ""},
      {"2 2 3 2 3 Trailing  ", {2, 4, 7, 9, 12, 0, 0, 0, 0, 0, 0, 0}, 5, "Trailing  "},
      {"2   3 Many spaces", {2, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2, "Many spaces"},
      // A line that ends right after a number gets an empty name.
      {"2 2 3 2 3", {2, 4, 7, 9, 12, 0, 0, 0, 0, 0, 0, 0}, 5, ""},
      {"7", {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, ""},
      // Minus signs are not digits: the numbers end there.
      {"2 -3 4 Minus", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1, "-3 4 Minus"},
      // Huge numbers count as the largest step value.
      {"99999999999999999999 1 Huge", {65535, 65536, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2, "Huge"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    ScaleEntry e;
    parseScaleLine(row.line, std::strlen(row.line), e);
    EXPECT_EQ(stepsOf(e), row.steps);
    EXPECT_EQ(degreeCount(e), row.degrees);
    EXPECT_STREQ(e.name, row.name);
  }
}

TEST(TonalinkScaleLine, DegreeOffsetsAndPitchClasses) {
  ScaleEntry e;
  parseScaleLine("2 2 1 2 2 2 1 Major", 19, e);
  EXPECT_EQ(offsetsOf(e), (std::vector<int>{0, 2, 4, 5, 7, 9, 11}));
  // C major from root 0; from root 7 it is G major (F#, no F).
  EXPECT_EQ(pitchClassMask(e, 0), 0b101010110101u);
  unsigned g = pitchClassMask(e, 7);
  for (int pc : {7, 9, 11, 0, 2, 4, 6}) EXPECT_TRUE(g & (1u << pc)) << pc;
  EXPECT_FALSE(g & (1u << 5));
  ScaleEntry empty;
  clearScaleEntry(empty);
  EXPECT_EQ(pitchClassMask(empty, 5), 1u << 5);
}

TEST(TonalinkScaleFile, LinesThatDoNotStartWithADigitAreIgnored) {
  Parsed p = parse("; comment\n\n 2 2 1 Space first\n\t2 Tab first\n2 2 1 2 2 2 1 Major\n"
                   "Name 2 2\n12 Octaves\n");
  EXPECT_EQ(p.valid, 2);
  EXPECT_STREQ(p.slots[0].name, "Major");
  EXPECT_STREQ(p.slots[1].name, "Octaves");
  EXPECT_EQ(degreeCount(p.slots[2]), 0);
}

TEST(TonalinkScaleFile, LineEnds) {
  // CR LF reads as LF; a last line without a line end still counts; a CR
  // that is not part of a line end stays in the name.
  Parsed p = parse("2 2 1 2 2 2 1 Major\r\n3 4 5 Cr\rIn name\n12 Last");
  EXPECT_EQ(p.valid, 3);
  EXPECT_STREQ(p.slots[0].name, "Major");
  EXPECT_STREQ(p.slots[1].name, "Cr\rIn name");
  EXPECT_STREQ(p.slots[2].name, "Last");
  // The same text fed one byte at a time gives the same table.
  std::string text = "2 2 1 2 2 2 1 Major\r\n3 4 5 Cr\rIn name\n12 Last";
  std::vector<ScaleEntry> slots(4);
  for (ScaleEntry& e : slots) clearScaleEntry(e);
  ScaleFileReader r(slots.data(), 4);
  for (char c : text) r.feed(&c, 1);
  r.finish();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(stepsOf(slots[static_cast<size_t>(i)]), stepsOf(p.slots[static_cast<size_t>(i)]));
    EXPECT_STREQ(slots[static_cast<size_t>(i)].name, p.slots[static_cast<size_t>(i)].name);
  }
}

TEST(TonalinkScaleFile, OverlongLinesAndNamesAreCutAtTheirFields) {
  std::string longName(2000, 'n');
  Parsed p = parse("2 2 1 2 2 2 1 " + longName + "\n12 Next\n");
  EXPECT_EQ(p.valid, 2);
  EXPECT_EQ(std::strlen(p.slots[0].name), 511u);
  EXPECT_EQ(degreeCount(p.slots[0]), 7);
  EXPECT_STREQ(p.slots[1].name, "Next");
  // A line is cut at 1007 characters before it is parsed: numbers beyond
  // that point are not read.
  std::string padded = "2" + std::string(1006, ' ') + "3 4 Far\n12 After\n";
  Parsed q = parse(padded);
  EXPECT_EQ(stepsOf(q.slots[0])[0], 2);
  EXPECT_EQ(stepsOf(q.slots[0])[1], 0);
  EXPECT_STREQ(q.slots[0].name, "");
  EXPECT_STREQ(q.slots[1].name, "After");
}

TEST(TonalinkScaleFile, LinesBeyondTheLastSlotAreDropped) {
  std::string text;
  for (int i = 0; i < 1005; ++i) text += "12 Scale " + std::to_string(i) + "\n";
  std::vector<ScaleEntry> slots(kNumScaleSlots + 1);
  for (ScaleEntry& e : slots) clearScaleEntry(e);
  std::strcpy(slots[kNumScaleSlots].name, "guard");
  ScaleFileReader r(slots.data(), kNumScaleSlots);
  r.feed(text.data(), text.size());
  r.finish();
  EXPECT_EQ(r.validLines(), 1005);
  EXPECT_STREQ(slots[999].name, "Scale 999");
  EXPECT_STREQ(slots[kNumScaleSlots].name, "guard");
}

TEST(TonalinkScaleFile, BinaryAndEmptyFiles) {
  std::string binary;
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
  Parsed p = parse(binary, kNumScaleSlots);
  for (const ScaleEntry& e : p.slots) ASSERT_LT(std::strlen(e.name), 512u);
  Parsed q = parse("");
  EXPECT_EQ(q.valid, 0);
  Parsed z = parse(std::string("2 2\0 1 Nul", 10));
  EXPECT_EQ(z.valid, 1);
  EXPECT_EQ(stepsOf(z.slots[0])[1], 4);
}

struct MessageCase {
  const char* name;
  bool withFile;
  const char* text;
  const char* message;  // first line, or null for no message
};

TEST(TonalinkScaleFile, MessagesNameTheFullPath) {
  const MessageCase cases[] = {
      {"missing", false, "", "Couldn't open file"},
      {"empty", true, "", "No valid scales were found in file"},
      {"only comments", true, "; nothing\n Major 2 2\n", "No valid scales were found in file"},
      {"good", true, "2 2 1 2 2 2 1 Major\n", nullptr},
      {"zero first number", true, "0 Silent\n", nullptr},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramDir dir(c.text, c.withFile);
    twTakeMessageBoxes();
    FakeHost host;
    host.addScaler("Scaler");
    auto boxes = twTakeMessageBoxes();
    if (c.message == nullptr) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    // The machine's library is linked into this program: both places
    // beside it are named before the host program's folder.
    std::string places = dir.scaleFile();
    if (!c.withFile) {
      char self[MAX_PATH] = {};
      ASSERT_GT(GetModuleFileNameA(reinterpret_cast<HMODULE>(&kMachineInfo), self, MAX_PATH), 0u);
      std::string folder(self);
      folder.resize(folder.rfind('/') + 1);
      places = folder + "scales.txt\n" + folder + "gear/generators/scales.txt\n" + places;
    }
    EXPECT_EQ(boxes[0].text, std::string(c.message) + "\n" + places);
    EXPECT_EQ(boxes[0].caption, "Quorix Tonalink");
    EXPECT_EQ(boxes[0].type, MB_ICONERROR | MB_OK);
    EXPECT_FALSE(boxes[0].hasOwner);
  }
}

TEST(TonalinkScaleFile, EachInstanceReadsTheFileAgain) {
  ProgramDir dir("2 2 1 2 2 2 1 Major\n");
  FakeHost host;
  ScalePeerMachine* a = host.addScaler("A");
  {
    std::ofstream f(dir.scaleFile(), std::ios::trunc);
    f << "12 Octaves\n";
  }
  ScalePeerMachine* b = host.addScaler("B");
  EXPECT_STREQ(a->scales[0].name, "Major");
  EXPECT_STREQ(b->scales[0].name, "Octaves");
  std::remove(dir.scaleFile().c_str());
  host.addScaler("C");
  host.addScaler("D");
  EXPECT_EQ(twTakeMessageBoxes().size(), 2u);
}

TEST(TonalinkScaleFile, ProgramFolderComesFromTheHostNotTheLibrary) {
  char path[MAX_PATH];
  twSetHostProgramDir("/srv/host/bin/");
  ASSERT_GT(GetModuleFileNameA(nullptr, path, sizeof path), 0u);
  EXPECT_EQ(std::string(path).rfind("/srv/host/bin/", 0), 0u);
  twSetHostProgramDir("");
  char full[MAX_PATH];
  char* file = nullptr;
  ASSERT_GT(GetFullPathNameA("/a/b/../c/./host.exe", sizeof full, full, &file), 0u);
  EXPECT_STREQ(full, "/a/c/host.exe");
  EXPECT_STREQ(file, "host.exe");
  // Too small a buffer: nothing written, the size needed returned.
  char small[4] = "xyz";
  EXPECT_EQ(GetFullPathNameA("/a/c/host.exe", sizeof small, small, nullptr), 14u);
  EXPECT_STREQ(small, "xyz");
  // A library's own file name comes from the address of something in it.
  char lib[4096];
  ASSERT_GT(GetModuleFileNameA(reinterpret_cast<HMODULE>(&MessageBoxA), lib, sizeof lib), 0u);
  std::string libName = lib;
  EXPECT_EQ(libName.substr(libName.rfind('/') + 1), "libtw_win.so");
  EXPECT_EQ(libName[0], '/');
  // A cut module name reports the buffer size.
  twSetHostProgramDir("/a/very/long/folder/name");
  char cut[8];
  EXPECT_EQ(GetModuleFileNameA(nullptr, cut, sizeof cut), 8u);
  EXPECT_EQ(std::strlen(cut), 7u);
  twSetHostProgramDir("");
}

TEST(TonalinkScaleLibrary, ShippedScalesParseCloseTheOctaveAndHaveUniqueNames) {
  std::ifstream f(TONALINK_SCALES_FILE);
  ASSERT_TRUE(f) << TONALINK_SCALES_FILE;
  std::set<std::string> names;
  std::string line;
  int lineNo = 0, scales = 0;
  while (std::getline(f, line)) {
    ++lineNo;
    if (line.empty() || line[0] < '0' || line[0] > '9') continue;
    SCOPED_TRACE("line " + std::to_string(lineNo) + ": " + line);
    ++scales;
    ScaleEntry e;
    parseScaleLine(line.data(), line.size(), e);
    int n = degreeCount(e);
    ASSERT_GE(n, 1);
    EXPECT_EQ(e.steps[n - 1], 12);
    // Every token before the name is a plain step size of at least 1.
    std::istringstream words(line);
    std::string w;
    int numbers = 0;
    while (words >> w && w.find_first_not_of("0123456789") == std::string::npos) {
      EXPECT_GE(std::stoi(w), 1);
      ++numbers;
    }
    EXPECT_EQ(numbers, n);
    EXPECT_NE(e.name[0], 0);
    EXPECT_NE(e.name[0], ' ');
    EXPECT_TRUE(names.insert(e.name).second) << "duplicate name " << e.name;
  }
  EXPECT_GE(scales, 100);
}

// A few scales of the shipped library, as the notes above the root that a
// musician knows them by.
TEST(TonalinkScaleLibrary, KnownScalesHoldTheirNotes) {
  const std::vector<std::pair<std::string, std::vector<int>>> known = {
      {"Major (Ionian)", {0, 2, 4, 5, 7, 9, 11}},
      {"Natural minor (Aeolian)", {0, 2, 3, 5, 7, 8, 10}},
      {"Harmonic minor", {0, 2, 3, 5, 7, 8, 11}},
      {"Melodic minor (ascending)", {0, 2, 3, 5, 7, 9, 11}},
      {"Minor pentatonic", {0, 3, 5, 7, 10}},
      {"Blues (hexatonic)", {0, 3, 5, 6, 7, 10}},
      {"Whole tone", {0, 2, 4, 6, 8, 10}},
      {"Diminished (half-whole)", {0, 1, 3, 4, 6, 7, 9, 10}},
      {"Hirajoshi", {0, 2, 3, 7, 8}},
      {"Raga Bhairav", {0, 1, 4, 5, 7, 8, 11}},
      {"Raga Lalit", {0, 1, 4, 5, 6, 8, 11}},  // no fifth, flat sixth
  };
  std::ifstream f(TONALINK_SCALES_FILE);
  ASSERT_TRUE(f) << TONALINK_SCALES_FILE;
  std::map<std::string, std::vector<int>> library;
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] < '0' || line[0] > '9') continue;
    ScaleEntry e;
    parseScaleLine(line.data(), line.size(), e);
    library[e.name] = offsetsOf(e);
  }
  for (const auto& [name, notes] : known) {
    SCOPED_TRACE(name);
    ASSERT_EQ(library.count(name), 1u);
    EXPECT_EQ(library[name], notes);
  }
}

}  // namespace
