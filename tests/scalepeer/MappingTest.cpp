// SPDX-License-Identifier: GPL-3.0-or-later
// Value to note, chord choices, sending in Tick, and the value texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FakeHost.h"
#include "TargetReport.h"
#include "Windows.h"

namespace {

const char kScales[] =
    "2 2 1 2 2 2 1 Major\n"
    "2 2 3 2 3 Major pentatonic\n"
    "0 Silent\n"
    "12 Octaves only\n";

class TonalinkMapping : public ::testing::Test {
protected:
  ProgramDir dir{kScales};
  FakeHost host;
  ScalePeerMachine* m = nullptr;
  RecordingTarget* synth = nullptr;

  void SetUp() override {
    synth = host.addTarget("Synth", kGenericInfo);
    m = host.addScaler("Scaler");
    float buf[2 * MAX_BUFFER_LENGTH];
    m->Work(buf, MAX_BUFFER_LENGTH, WM_WRITE);
  }
  void use(int scale, int root, int low, int high) {
    FakeHost::tick(*m, GlobalValues{static_cast<std::uint16_t>(scale),
                                    static_cast<std::uint8_t>(root),
                                    static_cast<std::uint8_t>(low),
                                    static_cast<std::uint8_t>(high), kNoValue, kNoTrack});
  }
  std::string text(int param, int value) {
    char const* t = m->DescribeValue(param, value);
    return t != nullptr ? t : "(null)";
  }
};

TEST_F(TonalinkMapping, ValueToNote) {
  struct Row {
    int scale, root, low, high, value, note;
  };
  const Row rows[] = {
      {0, 0, 4, 5, 0, 65},      {0, 0, 4, 5, 2340, 65},  {0, 0, 4, 5, 2341, 67},
      {0, 0, 4, 5, 16383, 76},  {0, 0, 4, 5, 16384, 81}, {0, 0, 4, 5, 32767, 92},
      {0, 0, 4, 5, 32768, 97},
      // The degree carries into the next octave.
      {0, 11, 4, 4, 32767, 91},
      // No clamping above the host's note range.
      {0, 0, 4, 9, 32768, 161},
      // Pentatonic C D E G A over one octave.
      {1, 0, 3, 3, 0, 49},      {1, 0, 3, 3, 6554, 51},  {1, 0, 3, 3, 19661, 56},
      {1, 0, 3, 3, 32767, 58},
      {1, 7, 0, 0, 32767, 21},  // G + 9 = E of octave 1
      // One degree: the root in every octave.
      {3, 2, 2, 4, 0, 35},      {3, 2, 2, 4, 10923, 51}, {3, 2, 2, 4, 32767, 67},
      // Empty slots give -1.
      {2, 0, 4, 5, 100, -1},    {50, 0, 4, 5, 100, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "scale " << r.scale << " root " << r.root << " "
                                      << r.low << "-" << r.high << " value " << r.value);
    use(r.scale, r.root, r.low, r.high);
    EXPECT_EQ(m->mapValueToNote(r.value), r.note);
  }
}

TEST_F(TonalinkMapping, ValueTexts) {
  use(0, 0, 4, 5);
  struct Row {
    int param, value;
    const char* text;
  };
  const Row rows[] = {
      // Slot 2 ("0 Silent") has no degrees: an empty slot, so no name.
      {0, 0, "0:Major"},     {0, 2, "2:"},           {0, 999, "999:"},
      {1, 0, "C"},           {1, 1, "C#"},           {1, 11, "B"},
      {1, 12, "WTF?"},       {2, 4, "(null)"},       {3, 5, "(null)"},
      {4, 2341, "2341: D-4"}, {4, 0, "0: C-4"},      {4, 32768, "32768: C-6"},
      {5, 254, "All"},       {5, 3, "3"},            {6, 0, "(null)"},
      {47056, 0, kPeerGreeting},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.param << " " << r.value);
    EXPECT_EQ(text(r.param, r.value), r.text);
  }
  EXPECT_EQ(std::string(kPeerGreeting).size(), 6u);
  use(2, 0, 4, 5);
  EXPECT_EQ(text(4, 100), "(null)");
  // High below low: an empty band, no note.
  use(0, 0, 5, 3);
  EXPECT_EQ(text(4, 100), "Empty band");
  EXPECT_EQ(text(4, 32768), "Empty band");
}

TEST_F(TonalinkMapping, TrackTextWhileBound) {
  m->binding->assign("Synth", "[T] 0: Note");
  EXPECT_EQ(text(5, 2), "2");
  EXPECT_EQ(text(5, 3), "No");
  EXPECT_EQ(text(5, 254), "All");
  m->binding->clear();
  EXPECT_EQ(text(5, 3), "3");
}

TEST_F(TonalinkMapping, ChordChoicesOfAScale) {
  use(0, 0, 4, 4);
  m->rebuildChordChoices();
  ASSERT_EQ(m->chordChoiceCount(), 75);
  ChordChoiceList const* list = m->chordChoices.load();
  const std::vector<std::pair<int, int>> first = {{0, 1}, {0, 3}, {0, 4}, {0, 8}, {0, 12}};
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(list->entries[i].root, first[i].first);
    EXPECT_EQ(list->entries[i].chordType, first[i].second);
  }
  EXPECT_EQ(list->entries[74].root, 11);
  EXPECT_EQ(list->entries[74].chordType, 44);
  // Every choice fits; nothing that fits is missing.
  int fits = 0;
  for (int c = 0; c < 12; ++c)
    for (int t = 1; t < kNumChordTypes; ++t) fits += m->chordFitsScale(c, t);
  EXPECT_EQ(fits, 75);
  // A one-degree scale and an empty slot hold the root alone: only the
  // single-tone row 0 would fit, and it is never offered.
  struct Case {
    int scale, root, count;
  };
  for (Case c : {Case{3, 0, 0}, Case{2, 5, 0}}) {
    use(c.scale, c.root, 4, 4);
    m->rebuildChordChoices();
    EXPECT_EQ(m->chordChoiceCount(), c.count) << c.scale;
  }
  // The pentatonic at root 0: C D E G A.
  use(1, 0, 4, 4);
  EXPECT_TRUE(m->chordFitsScale(0, 8));    // C6 = C E G A
  EXPECT_TRUE(m->chordFitsScale(9, 2));    // A min
  EXPECT_FALSE(m->chordFitsScale(0, 12));  // Cmaj7 needs B
  EXPECT_FALSE(m->chordFitsScale(0, 0));   // row 0 is never chosen
  EXPECT_FALSE(m->chordFitsScale(0, 53));
}

// The scale's root moves every chord root with it: the choices at root r
// are those at root 0 transposed by r, in (root, type) order.
TEST_F(TonalinkMapping, ChordChoicesFollowTheScaleRoot) {
  auto choicesAt = [&](int scale, int root) {
    use(scale, root, 4, 4);
    m->rebuildChordChoices();
    std::vector<std::pair<int, int>> out;
    ChordChoiceList const* list = m->chordChoices.load();
    for (int i = 0; list != nullptr && i < list->count; ++i)
      out.emplace_back(list->entries[i].root, list->entries[i].chordType);
    return out;
  };
  for (int scale : {0, 1}) {
    const std::vector<std::pair<int, int>> base = choicesAt(scale, 0);
    ASSERT_FALSE(base.empty());
    for (int r : {2, 7, 11}) {
      SCOPED_TRACE(::testing::Message() << "scale " << scale << " root " << r);
      std::vector<std::pair<int, int>> moved;
      for (auto [c, t] : base) moved.emplace_back((c + r) % 12, t);
      std::sort(moved.begin(), moved.end());
      EXPECT_EQ(choicesAt(scale, r), moved);
    }
  }
  // D major holds E minor but not E major.
  use(0, 2, 4, 4);
  EXPECT_TRUE(m->chordFitsScale(4, 2));
  EXPECT_FALSE(m->chordFitsScale(4, 1));
}

TEST_F(TonalinkMapping, ChordLookupAndTexts) {
  use(0, 0, 4, 4);
  m->chordMode = true;
  EXPECT_EQ(text(4, 0), "No chords!");
  int octave = -1;
  EXPECT_EQ(m->lookupChord(0, octave), nullptr);
  m->rebuildChordChoices();
  struct Row {
    int value, octave, root, type;
    const char* text;
  };
  const Row rows[] = {
      {0, 4, 0, 1, "C-4maj"},
      {32767, 4, 11, 44, "B-4m7#5"},
      {32768, 5, 0, 1, "C-5maj"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.value);
    ChordChoice const* c = m->lookupChord(r.value, octave);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(octave, r.octave);
    EXPECT_EQ(c->root, r.root);
    EXPECT_EQ(c->chordType, r.type);
    EXPECT_EQ(text(4, r.value), r.text);
  }
  use(0, 0, 5, 4);
  EXPECT_EQ(text(4, 0), "Empty band");
}

TEST_F(TonalinkMapping, ScaleOrRootChangeInChordModeRebuildsTheList) {
  m->binding->assign("Synth", "[T] 0: Note");
  m->chordMode = true;
  use(0, 0, 4, 4);
  EXPECT_EQ(m->chordChoiceCount(), 75);
  use(3, 0, 4, 4);
  EXPECT_EQ(m->chordChoiceCount(), 0);
  // Octaves alone rebuild nothing.
  ChordChoiceList const* before = m->chordChoices.load();
  FakeHost::tick(*m, GlobalValues{kNoScale, kNoRoot, 3, 5, kNoValue, kNoTrack});
  EXPECT_EQ(m->chordChoices.load(), before);
}

}  // namespace
