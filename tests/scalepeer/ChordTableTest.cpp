// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in chord table: rows, numbering and tones.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ChordTable.h"

namespace {

// Checks the built-in chord table against a second copy of it, written as strings of semitones.
// The first test walks both in step and compares names, tones and counts row by row, while the
// second pins a few chord numbers and stored tones as literals. A chord's number is its position,
// so the rows here must stay in the order of kChordTypes.
struct Row {
  const char* name;
  const char* semitones;
};

// A surplus row here fails to compile, and a missing one leaves a null name for the name check to
// report.
const Row kRows[kNumChordTypes] = {
    {"none", "0"}, {"maj", "0 4 7"}, {"min", "0 3 7"}, {"sus4", "0 5 7"}, {"sus2", "0 2 7"},
    {"aug", "0 4 8"}, {"dim", "0 3 6"}, {"\xB0", "0 3 6 9"}, {"6", "0 4 7 9"},
    {"m6", "0 3 7 9"}, {"7", "0 4 7 10"}, {"m7", "0 3 7 10"}, {"maj7", "0 4 7 11"},
    {"mmaj7", "0 3 7 11"}, {"9", "0 4 7 10 14"}, {"m9", "0 3 7 10 14"},
    {"maj9", "0 4 7 11 14"}, {"mmaj9", "0 3 7 11 14"}, {"11", "0 4 7 10 14 17"},
    {"m11", "0 3 7 10 14 17"}, {"maj11", "0 4 7 11 14 17"}, {"mmaj11", "0 3 7 11 14 17"},
    {"13", "0 4 7 10 14 21"}, {"m13", "0 3 7 10 14 21"}, {"maj13", "0 4 7 11 14 21"},
    {"mmaj13", "0 3 7 11 14 21"}, {"add9", "0 4 7 14"}, {"madd9", "0 3 7 14"},
    {"6add9", "0 4 7 9 14"}, {"m6add9", "0 3 7 9 14"}, {"7add11", "0 4 7 10 17"},
    {"m7add11", "0 3 7 10 17"}, {"maj7add11", "0 4 7 11 17"}, {"mmaj7add11", "0 3 7 11 17"},
    {"7add13", "0 4 7 10 21"}, {"m7add13", "0 3 7 10 21"}, {"maj7add13", "0 4 7 11 21"},
    {"mmaj7add13", "0 3 7 11 21"}, {"7b5", "0 4 6 10"}, {"7#5", "0 4 8 10"},
    {"7b9", "0 4 7 10 13"}, {"7#9", "0 4 7 10 15"}, {"7#5b9", "0 4 8 10 13"},
    {"m7b5", "0 3 6 10"}, {"m7#5", "0 3 8 10"}, {"m7b9", "0 3 7 10 13"},
    {"9#11", "0 4 7 10 14 18"}, {"9b13", "0 4 7 10 14 20"}, {"6sus4", "0 5 7 9"},
    {"7sus4", "0 5 7 10"}, {"maj7sus4", "0 5 7 11"}, {"9sus4", "0 5 7 10 14"},
    {"maj9sus4", "0 5 7 11 14"},
};

TEST(TonalinkChordTable, RowsNamesAndTonesStoredPlusOne) {
  for (int i = 0; i < kNumChordTypes; ++i) {
    SCOPED_TRACE(i);
    const ChordType& c = kChordTypes[i];
    EXPECT_STREQ(c.name, kRows[i].name);
    std::istringstream in(kRows[i].semitones);
    int semitone = 0, n = 0;
    while (in >> semitone) {
      // Ends the test before tones is read past the row's count. A stored row with too many tones
      // passes the loop and is caught by the count check below.
      ASSERT_LT(n, c.count);
      // Tones are kept as semitones above the root plus one, so 0 4 7 is stored as 1 5 8.
      EXPECT_EQ(c.tones[n], semitone + 1);
      ++n;
    }
    EXPECT_EQ(c.count, n);
    EXPECT_GE(c.count, 1);
    EXPECT_LE(c.count, kMaxChordTones);
  }
}

TEST(TonalinkChordTable, FixedNumbersAndTheDegreeSign) {
  EXPECT_STREQ(kChordTypes[1].name, "maj");
  EXPECT_EQ(kChordTypes[1].tones[0], 1);
  EXPECT_EQ(kChordTypes[1].tones[1], 5);
  EXPECT_EQ(kChordTypes[1].tones[2], 8);
  EXPECT_EQ(std::string(kChordTypes[7].name), std::string(1, static_cast<char>(0xB0)));
  EXPECT_STREQ(kChordTypes[44].name, "m7#5");
  EXPECT_STREQ(kChordTypes[52].name, "maj9sus4");
  // Row 0 is the root alone.
  EXPECT_EQ(kChordTypes[0].count, 1);
  EXPECT_EQ(kChordTypes[0].tones[0], 1);
}

}  // namespace
