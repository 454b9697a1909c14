// SPDX-License-Identifier: GPL-3.0-or-later
// The binding to a target parameter: assignment, saved block, lookup after
// loading, lists for the dialog, writing values, and the peer report.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "FakeHost.h"
#include "TargetReport.h"
#include "Windows.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A combo box or list box that keeps its items and selection.
class FakeList : public TwWindow {
public:
  // One class serves both kinds of control, as combo and list box messages have different numbers.
  // lParam is only used as text in the cases that carry a string.
  LRESULT handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    auto text = reinterpret_cast<const char*>(lParam);
    switch (msg) {
      case CB_RESETCONTENT:
      case LB_RESETCONTENT:
        items.clear();
        // The selection goes with the items, so an old index never points into a new list.
        selection = -1;
        return 0;
      case CB_ADDSTRING:
      case LB_ADDSTRING:
        items.push_back(text);
        return static_cast<LRESULT>(items.size() - 1);
      case CB_FINDSTRINGEXACT:
        // The whole text must match, but case does not matter. The search starts at the first
        // item, whatever wParam says.
        for (size_t i = 0; i < items.size(); ++i)
          if (lower(items[i]) == lower(text)) return static_cast<LRESULT>(i);
        return CB_ERR;
      case CB_SETCURSEL:
        selection = static_cast<int>(wParam);
        return selection;
      case LB_SELECTSTRING:
        // Matches on the start of the item, ignoring case, and selects the first hit. Without a
        // hit the old selection stays.
        for (size_t i = 0; i < items.size(); ++i)
          if (lower(items[i]).rfind(lower(text), 0) == 0) return selection = static_cast<int>(i);
        return LB_ERR;
      default:
        return 0;
    }
  }
  static std::string lower(std::string s) {
    // std::tolower is undefined for negative values, hence the cast to unsigned char first.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  std::vector<std::string> items;
  int selection = -1;
};

// Holds the two controls the binding fills: item 1000 is the machine combo box and 1001 the
// parameter list. Other ids give null.
class FakeDialog : public TwWindow {
public:
  TwWindow* dialogItem(int id) override { return id == 1000 ? &combo : id == 1001 ? &list : nullptr; }
  FakeList combo, list;
};

// Slot 0 is a major scale whose steps add up to 12 semitones; slot 1 has no notes and serves the
// test of an empty scale.
const char kMajor[] = "2 2 1 2 2 2 1 Major\n0 Silent\n";

// Each test gets a fresh host with two recording targets, Synth added before Chord, an order the
// list test relies on. The scale directory is declared before the host, so it exists first and is
// destroyed last.
class TonalinkBinding : public ::testing::Test {
protected:
  ProgramDir dir{kMajor};
  FakeHost host;
  RecordingTarget* synth = nullptr;
  RecordingTarget* chord = nullptr;
  ScalePeerMachine* m = nullptr;

  void SetUp() override {
    synth = host.addTarget("Synth", kGenericInfo);
    chord = host.addTarget("Chord", kChordInfo);
  }
  // Without data the machine starts as new; with data it loads a saved block. m follows the newest
  // machine, so a test with several must keep the returned pointers.
  ScalePeerMachine* scaler(const Bytes* data = nullptr, const std::string& name = "Scaler") {
    m = host.addScaler(name, data);
    return m;
  }
  // One processing call tells the machine that loading is over; until then a pending binding is
  // not looked up, even when ticks arrive.
  void work(ScalePeerMachine* s) {
    float buf[2 * MAX_BUFFER_LENGTH];
    s->Work(buf, MAX_BUFFER_LENGTH, WM_WRITE);
  }
  // Scale 0, root C, octaves 4-5, then one value.
  void play(ScalePeerMachine* s, int value, int track = 0, int pos = 0) {
    // The position picks the path: at 0, a tick boundary, the value goes out as a control change
    // through the host, while at 64 it is written directly into the target. Scale 0 over octaves
    // 4-5 gives 15 notes, from 65 up to 97, with 16 numbers to an octave. A step is therefore
    // about 32768 / 14, so 2341 is the second note, 67, and 16384 the eighth, 81.
    FakeHost::tick(*s, GlobalValues{0, 0, 4, 5, static_cast<std::uint16_t>(value),
                                    static_cast<std::uint8_t>(track)},
                   pos);
  }
};

TEST_F(TonalinkBinding, SavedBlockForEachKind) {
  struct Row {
    const char* entry;
    Bytes block;
    const char* assignment;
  };
  // A block is the version 1, a marker 255, the name with its NUL, then index and kind as four
  // little-endian bytes each. The kind is 2 for a track parameter, 1 for a global one and 65 for
  // an attribute.
  const Row rows[] = {
      {"[T] 0: Note", {1, 255, 'S', 'y', 'n', 't', 'h', 0, 0, 0, 0, 0, 2, 0, 0, 0}, "Synth->Note"},
      {"[G] 1: Base", {1, 255, 'S', 'y', 'n', 't', 'h', 0, 1, 0, 0, 0, 1, 0, 0, 0}, "Synth->Base"},
      {"[A] 1: Speed", {1, 255, 'S', 'y', 'n', 't', 'h', 0, 1, 0, 0, 0, 65, 0, 0, 0},
       "Synth->Speed"},
      // Any other second character binds a track parameter.
      {"[x] 2: Velocity", {1, 255, 'S', 'y', 'n', 't', 'h', 0, 2, 0, 0, 0, 2, 0, 0, 0},
       "Synth->Velocity"},
  };
  scaler();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.entry);
    // Each row replaces the binding of the row before without clearing it first.
    m->binding->assign("Synth", r.entry);
    EXPECT_TRUE(m->binding->isResolved());
    EXPECT_STREQ(m->binding->describeAssignment(), r.assignment);
    // The machine's own data surrounds the block: a 10 in front and a 0 behind.
    Bytes expected = {10};
    expected.insert(expected.end(), r.block.begin(), r.block.end());
    expected.push_back(0);
    EXPECT_EQ(saveOf(*m), expected);
  }
  m->binding->clear();
  // Unbound, the marker is 0 and no name, index or kind follows.
  EXPECT_EQ(saveOf(*m), (Bytes{10, 1, 0, 0}));
  EXPECT_STREQ(m->binding->describeAssignment(), "No assign");
}

// The parameter is found from the number in the entry text, which may have more than one digit:
// "[T] 12" must give 12, not 1.
TEST_F(TonalinkBinding, EntryTextsAndUnknownNames) {
  // A machine with thirteen track parameters takes "[T] 12: ...".
  static CMachineParameter const p = {pt_note, "N", "N", 1, 255, 0, 0, 0};
  static CMachineParameter const* params[13] = {&p, &p, &p, &p, &p, &p, &p, &p, &p, &p, &p, &p, &p};
  static CMachineInfo const wide = {MT_GENERATOR, 15, 0, 1, 1, 0, 13, params, 0, nullptr,
                                    "Wide", "Wide", "tests", nullptr, nullptr};
  host.addTarget("Wide", wide);
  scaler();
  m->binding->assign("Wide", "[T] 12: N");
  EXPECT_EQ(m->binding->boundKind(), kBindTrack);
  EXPECT_EQ(m->binding->boundIndex(), 12);
  m->binding->assign("Synth", "[A] 0: Depth");
  EXPECT_EQ(m->binding->boundKind(), kBindAttribute);
  EXPECT_EQ(m->binding->boundIndex(), 0);
  // An attribute has no parameter description of its own kind, so the binding presents it as a
  // word parameter carrying the attribute's name, maximum and default.
  EXPECT_EQ(m->binding->boundParameter()->Type, pt_word);
  EXPECT_STREQ(m->binding->boundParameter()->Name, "Depth");
  EXPECT_EQ(m->binding->boundParameter()->MaxValue, 1000);
  EXPECT_EQ(m->binding->boundParameter()->DefValue, 10);
  // A name the host does not know, or an entry naming no parameter of that
  // machine, changes nothing.
  m->binding->assign("Nobody", "[T] 0: Note");
  m->binding->assign("Synth", "[T] 7: Nothing");
  m->binding->assign("Synth", "[G] 9: None");
  // All three failed calls leave the last good binding in place.
  EXPECT_STREQ(m->binding->describeAssignment(), "Synth->Depth");
}

TEST_F(TonalinkBinding, PendingResolvesAtTheFirstTickAfterWork) {
  // Synth, index 0, kind 2: the saved form of "[T] 0: Note".
  const Bytes data = {10, 1, 255, 'S', 'y', 'n', 't', 'h', 0, 0, 0, 0, 0, 2, 0, 0, 0, 0};
  scaler(&data);
  EXPECT_TRUE(m->binding->isPending());
  play(m, 100);  // still loading: nothing resolved, nothing sent
  EXPECT_TRUE(m->binding->isPending());
  EXPECT_TRUE(host.changes.empty());
  // A song saved now keeps its binding.
  EXPECT_EQ(saveOf(*m), data);
  work(m);
  play(m, 2341);
  EXPECT_TRUE(m->binding->isResolved());
  EXPECT_STREQ(m->binding->describeAssignment(), "Synth->Note");
  ASSERT_EQ(host.changes.size(), 1u);
  // The record holds the machine, group 2 for track parameters, track 0, parameter 0 and the note
  // 67.
  EXPECT_EQ(host.changes[0], (ControlChangeRecord{host.find("Synth"), 2, 0, 0, 67}));
  EXPECT_TRUE(twTakeMessageBoxes().empty());
}

// Lookup and the check that the target still exists happen in every tick, not only in those that
// bring a value. Neither may write to the target.
TEST_F(TonalinkBinding, TickWithoutNewValuesStillResolves) {
  const Bytes data = {10, 1, 255, 'S', 'y', 'n', 't', 'h', 0, 0, 0, 0, 0, 2, 0, 0, 0, 0};
  scaler(&data);
  work(m);
  FakeHost::tick(*m, FakeHost::none());
  EXPECT_TRUE(m->binding->isResolved());
  host.remove("Synth");
  FakeHost::tick(*m, FakeHost::none());
  EXPECT_FALSE(m->binding->isAssigned());
  EXPECT_TRUE(host.changes.empty());
  EXPECT_TRUE(synth->tickedTracks.empty());
}

TEST_F(TonalinkBinding, PendingTargetNotFoundShowsOneMessage) {
  const Bytes data = {10, 1, 255, 'G', 'o', 'n', 'e', 0, 0, 0, 0, 0, 2, 0, 0, 0, 0};
  scaler(&data);
  work(m);
  play(m, 100);
  // The first tick's failed lookup drops the binding, so this second one has nothing left to look
  // up and shows no second message.
  play(m, 200);
  EXPECT_FALSE(m->binding->isAssigned());
  auto boxes = twTakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "Machine named 'Gone' could not be found.\nHence machine Scaler needs reassigning.\n"
            "Reasons:\n* the file could be corrupted\n* it is a bug - it happens sometimes :( If "
            "you get this message frequently, please let me know");
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].type, MB_OK);
  EXPECT_TRUE(host.changes.empty());
}

TEST_F(TonalinkBinding, RejectedBlocksLeaveTheMachineUnbound) {
  std::string longName(200, 'x');
  struct Row {
    const char* name;
    Bytes data;
    bool message;
  };
  std::string tooLongText = std::string("\x0A\x01\xFF") + longName;
  // The length is given because the text holds NULs: one ends the name, four bytes are the index
  // 0, four the kind 2, and one byte follows the block.
  tooLongText += std::string("\0\0\0\0\0\x02\0\0\0\x01", 10);
  const Bytes tooLong(tooLongText.begin(), tooLongText.end());
  // Only an unknown version is reported to the user. A bad kind, an index of -1 (four bytes of
  // 255) and an overlong name are dropped silently.
  const Row rows[] = {
      {"version 2", {10, 2, 0, 0}, true},
      {"kind 3", {10, 1, 255, 'S', 'y', 'n', 't', 'h', 0, 0, 0, 0, 0, 3, 0, 0, 0, 0}, false},
      {"negative index", {10, 1, 255, 'S', 'y', 'n', 't', 'h', 0, 255, 255, 255, 255, 2, 0, 0, 0, 0},
       false},
      {"name too long", tooLong, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // No Work or tick comes before the checks, so these blocks must be refused while loading.
    ScalePeerMachine* s = scaler(&r.data, std::string("S-") + r.name);
    EXPECT_FALSE(s->binding->isAssigned());
    EXPECT_EQ(twTakeMessageBoxes().size(), r.message ? 1u : 0u);
  }
  // An index beyond the target's parameters is found out at the lookup:
  // unbound, nothing written.
  const Bytes beyond = {10, 1, 255, 'S', 'y', 'n', 't', 'h', 0, 9, 0, 0, 0, 2, 0, 0, 0, 0};
  ScalePeerMachine* s = scaler(&beyond, "Beyond");
  EXPECT_TRUE(s->binding->isPending());
  work(s);
  play(s, 100, 0, 64);
  EXPECT_FALSE(s->binding->isAssigned());
  EXPECT_TRUE(synth->tickedTracks.empty());
  // Synth has two attributes, so index 2 is the first one out of range.
  const Bytes attr = {10, 1, 255, 'S', 'y', 'n', 't', 'h', 0, 2, 0, 0, 0, 65, 0, 0, 0, 0};
  ScalePeerMachine* a = scaler(&attr, "Attr");
  work(a);
  play(a, 100, 0, 64);
  EXPECT_FALSE(a->binding->isAssigned());
}

// Once resolved, a binding follows the machine and not its name: a rename shows up in the
// description. When the machine is removed, the next tick unbinds without a message, unlike a
// saved name that is never found.
TEST_F(TonalinkBinding, TargetGoneOrRenamed) {
  scaler();
  work(m);
  m->binding->assign("Synth", "[T] 0: Note");
  host.find("Synth")->name = "Lead";
  play(m, 0);
  EXPECT_TRUE(m->binding->isResolved());
  EXPECT_STREQ(m->binding->describeAssignment(), "Lead->Note");
  host.remove("Lead");
  size_t before = host.changes.size();
  play(m, 0);
  EXPECT_FALSE(m->binding->isAssigned());
  EXPECT_EQ(host.changes.size(), before);
  EXPECT_TRUE(twTakeMessageBoxes().empty());
}

TEST_F(TonalinkBinding, ListsForTheAssignmentDialog) {
  scaler();
  FakeDialog dlg;
  // The name passed is the machine's own, which is left out of the list so it cannot be bound to
  // itself.
  EXPECT_EQ(m->binding->fillMachineList(&dlg, 1000, "Scaler"), 2);
  EXPECT_EQ(dlg.combo.items, (std::vector<std::string>{"Synth", "Chord"}));
  EXPECT_FALSE(m->binding->selectMachine(&dlg, 1000));
  // The flags choose which groups and types are listed; globals come first, then track parameters,
  // then attributes. With 0x7F all eight appear: three globals, three track parameters and two
  // attributes.
  EXPECT_EQ(m->binding->listParameters(host.find("Synth"), &dlg, 1001, kAssignDialogFlags), 3);
  EXPECT_EQ(dlg.list.items, (std::vector<std::string>{"[G] 1: Base", "[G] 2: Alt", "[T] 0: Note"}));
  EXPECT_EQ(m->binding->listParameters(host.find("Synth"), &dlg, 1001, 0x7F), 8);
  EXPECT_EQ(dlg.list.items.back(), "[A] 1: Speed");
  EXPECT_EQ(m->binding->listParameters(host.find("Synth"), &dlg, 1001, 0x2A),
            2);  // track word and byte
  EXPECT_EQ(dlg.list.items, (std::vector<std::string>{"[T] 1: Length", "[T] 2: Velocity"}));

  m->binding->assign("Synth", "[T] 0: Note");
  m->binding->fillMachineList(&dlg, 1000, "Scaler");
  EXPECT_TRUE(m->binding->selectMachine(&dlg, 1000));
  EXPECT_EQ(dlg.combo.selection, 0);
  m->binding->listParameters(host.find("Synth"), &dlg, 1001, kAssignDialogFlags);
  // Empties the debug output collected so far, so the check below sees only what selectParameter
  // writes.
  twTakeDebugOutput();
  EXPECT_TRUE(m->binding->selectParameter(&dlg, 1001));
  EXPECT_EQ(dlg.list.selection, 2);
  EXPECT_EQ(twTakeDebugOutput(), (std::vector<std::string>{"[T] 0: Note"}));
  // A pending binding selects its saved name.
  const Bytes data = {10, 1, 255, 'C', 'h', 'o', 'r', 'd', 0, 0, 0, 0, 0, 2, 0, 0, 0, 0};
  ScalePeerMachine* p = scaler(&data, "Pending");
  p->binding->fillMachineList(&dlg, 1000, "Pending");
  EXPECT_TRUE(p->binding->selectMachine(&dlg, 1000));
  EXPECT_EQ(dlg.combo.items[static_cast<size_t>(dlg.combo.selection)], "Chord");
}

// Globals are a word, a byte and a note, at offsets 0, 2 and 3. A track is a note, a word and a
// byte, 4 bytes in all, so track 2, index 1 is 2 * 4 + 1 = 9.
TEST_F(TonalinkBinding, ValueOffsets) {
  static CMachineParameter const note = {pt_note, "n", "n", 1, 255, 0, 0, 0};
  static CMachineParameter const word = {pt_word, "w", "w", 0, 65534, 65535, 0, 0};
  static CMachineParameter const byte1 = {pt_byte, "b", "b", 0, 254, 255, 0, 0};
  static CMachineParameter const* params[] = {&word, &byte1, &note, &note, &word, &byte1};
  static CMachineInfo const info = {MT_GENERATOR, 15, 0, 1, 4, 3, 3, params, 0, nullptr,
                                    "O", "O", "t", nullptr, nullptr};
  struct Row {
    int kind, track, index, offset;
  };
  // The track plays no part for a global parameter, and an attribute gives 0 because it lies in
  // neither block. Track 258 counts as 2.
  const Row rows[] = {
      {kBindTrack, 2, 1, 9}, {kBindTrack, 0, 0, 0}, {kBindTrack, 3, 2, 15},
      {kBindGlobal, 0, 0, 0}, {kBindGlobal, 0, 1, 2}, {kBindGlobal, 5, 2, 3},
      {kBindAttribute, 2, 1, 0},
      {kBindTrack, 258, 1, 9},  // track taken modulo 256
  };
  for (const Row& r : rows)
    EXPECT_EQ(TargetBinding::valueOffset(&info, r.kind, r.track, r.index), r.offset)
        << r.kind << " " << r.track << " " << r.index;
}

// A direct write must leave every other parameter at its "no value", or the target's Tick would
// take them as new input. The recorder shows such parameters as -1.
TEST_F(TonalinkBinding, DirectWritesResetTheBlocksAndTickTheTarget) {
  scaler();
  work(m);
  m->binding->assign("Synth", "[T] 0: Note");
  play(m, 2341, 1, 64);
  ASSERT_EQ(synth->tickedTracks.size(), 1u);
  EXPECT_EQ(synth->track(0, 1, 0), 67);
  for (int t = 0; t < 3; ++t)
    for (int p = 0; p < 3; ++p)
      if (t != 1 || p != 0) {
        EXPECT_EQ(synth->track(0, t, p), -1) << t << " " << p;
      }
  for (int p = 0; p < 3; ++p) EXPECT_EQ(synth->global(0, p), -1);
  EXPECT_TRUE(host.changes.empty());

  m->binding->assign("Synth", "[G] 1: Base");
  play(m, 16384, 0, 64);
  // The first index is the number of the recorded tick, so this is the second one.
  EXPECT_EQ(synth->global(1, 1), 81);
  // Attributes: the value, then AttributesChanged, no Tick.
  m->binding->assign("Synth", "[A] 0: Depth");
  play(m, 32768, 0, 64);
  // Still two ticks from the writes before: the attribute went out through AttributesChanged
  // alone.
  EXPECT_EQ(synth->tickedTracks.size(), 2u);
  ASSERT_EQ(synth->attributeChanges.size(), 1u);
  EXPECT_EQ(synth->attributeChanges[0][0], 97);
  // The same attribute at a tick boundary takes the same path.
  play(m, 0, 0, 0);
  EXPECT_EQ(synth->attributeChanges.size(), 2u);
  EXPECT_TRUE(host.changes.empty());
}

// The dialog may rebind while Tick writes. A write takes the offset, the
// value's size and the bounds from one target's description: here the
// binding moves from the chord machine's last track byte to a word of the
// other machine's inside the host's description lookup, and the write still
// puts one byte into the chord machine's block (the sanitizer build sees any
// byte past it).
TEST_F(TonalinkBinding, RebindingDuringAWriteStaysInOneTargetsBlock) {
  scaler();
  work(m);
  m->binding->assign("Chord", "[T] 1: Type");
  ASSERT_TRUE(m->binding->isResolved());
  bool rebound = false;
  host.onInfoLookup = [&] {
    if (rebound) return;
    // Set before assign, so that a description lookup made by assign itself returns at once and
    // does not rebind again.
    rebound = true;
    m->binding->assign("Synth", "[T] 1: Word");
  };
  // Track 3 is the chord machine's last, and its parameter 1 is a byte: only the low byte 0x34 of
  // the value may arrive.
  m->binding->writeDirect(3, 0x1234);
  host.onInfoLookup = nullptr;
  EXPECT_TRUE(rebound);
  ASSERT_EQ(chord->tickedTracks.size(), 1u);
  EXPECT_EQ(chord->track(0, 3, 1), 0x34);
  EXPECT_TRUE(synth->tickedTracks.empty());
}

TEST_F(TonalinkBinding, TracksAndWhatIsNotSent) {
  scaler();
  work(m);
  m->binding->assign("Synth", "[T] 0: Note");
  // Track 254 means all tracks; for a plain parameter it is split into one control change for each
  // of Synth's three tracks.
  play(m, 0, 254);
  EXPECT_EQ(host.changes.size(), 3u);
  for (int t = 0; t < 3; ++t) EXPECT_EQ(host.changes[static_cast<size_t>(t)].track, t);
  host.changes.clear();
  play(m, 0, 3);  // beyond the target's tracks
  EXPECT_TRUE(host.changes.empty());
  EXPECT_STREQ(m->DescribeValue(5, 3), "No");
  // No new value: nothing, even though the scale and root changed.
  FakeHost::tick(*m, GlobalValues{0, 5, 4, 5, kNoValue, 0});
  EXPECT_TRUE(host.changes.empty());
  // High octave below low octave: nothing.
  FakeHost::tick(*m, GlobalValues{0, 0, 5, 4, 100, 0});
  EXPECT_TRUE(host.changes.empty());
  // An empty scale slot sends -1.
  FakeHost::tick(*m, GlobalValues{1, 0, 4, 5, 100, 0});
  ASSERT_EQ(host.changes.size(), 1u);
  EXPECT_EQ(host.changes[0].value, -1);
  // A target without tracks gets nothing, even for a global parameter.
  host.addTarget("Mono", kNoTracksInfo);
  m->binding->assign("Mono", "[G] 0: Base");
  host.changes.clear();
  play(m, 100, 254);
  play(m, 100, 0);
  EXPECT_TRUE(host.changes.empty());
  // Unbound: nothing.
  m->binding->clear();
  play(m, 100, 0);
  EXPECT_TRUE(host.changes.empty());
}

TEST_F(TonalinkBinding, ChordMachineGetsRootAndChordType) {
  scaler();
  work(m);
  m->binding->assign("Chord", "[T] 0: Note");
  // Chord mode does not follow from assign alone in these tests; this call derives it from the
  // current binding.
  m->updateChordModeFromBinding();
  ASSERT_TRUE(m->chordMode);
  FakeHost::tick(*m, GlobalValues{0, 0, 4, 4, kNoValue, 0});  // list built for C major
  EXPECT_EQ(m->chordChoiceCount(), 75);
  struct Row {
    int value, note, type;
  };
  // 0 gives the first chord on C, 65. 32767 is still within the octave, on B (4 * 16 + 12 = 76),
  // and only the full 32768 reaches the C above, 81.
  for (Row r : {Row{0, 65, 1}, Row{32767, 76, 44}, Row{32768, 81, 1}}) {
    SCOPED_TRACE(r.value);
    host.changes.clear();
    // Ticks add up over the rows, so the new one is at the old count.
    size_t n = chord->tickedTracks.size();
    FakeHost::tick(*m, FakeHost::value(r.value));
    ASSERT_EQ(chord->tickedTracks.size(), n + 1);
    EXPECT_EQ(chord->track(n, 0, 0), r.note);
    EXPECT_EQ(chord->track(n, 0, 1), r.type);
    EXPECT_EQ(chord->track(n, 1, 0), -1);
    ASSERT_EQ(host.changes.size(), 1u);
    // The note travels only in the direct write; the host is told of the chord type, parameter 1.
    EXPECT_EQ(host.changes[0], (ControlChangeRecord{host.find("Chord"), 2, 0, 1, r.type}));
  }
  // All tracks, and the control change passes 254 on.
  host.changes.clear();
  // The "no" constants keep the scale, root and octaves, and with them the chord list, as they
  // are.
  FakeHost::tick(*m, GlobalValues{kNoScale, kNoRoot, kNoOctave, kNoOctave, 0, 254});
  size_t last = chord->tickedTracks.size() - 1;
  for (int t = 0; t < 4; ++t) EXPECT_EQ(chord->track(last, t, 1), 1);
  EXPECT_EQ(host.changes[0].track, 254);
  // A track beyond the machine's tracks: no track written, the target still ticks.
  FakeHost::tick(*m, GlobalValues{kNoScale, kNoRoot, kNoOctave, kNoOctave, 0, 9});
  last = chord->tickedTracks.size() - 1;
  for (int t = 0; t < 4; ++t) EXPECT_EQ(chord->track(last, t, 1), -1);
  // An empty list sends nothing.
  m->clearChordChoices();
  size_t n = chord->tickedTracks.size();
  host.changes.clear();
  FakeHost::tick(*m, FakeHost::value(0));
  EXPECT_EQ(chord->tickedTracks.size(), n);
  EXPECT_TRUE(host.changes.empty());
  // Bound elsewhere: chord mode off and the list emptied.
  m->rebuildChordChoices();
  m->binding->assign("Synth", "[T] 0: Note");
  m->updateChordModeFromBinding();
  EXPECT_FALSE(m->chordMode);
  EXPECT_EQ(m->chordChoiceCount(), 0);
}

// The interface is found by searching the machine's own record; a record
// that holds it nowhere in the searched words leaves the machine unable to
// bind, and it says so when asked to.
TEST_F(TonalinkBinding, InterfaceFromABoundedSearchOfTheOwnRecord) {
  struct Case {
    const char* name;
    bool recordInterface;
  };
  const Case cases[] = {{"record holds it", true}, {"record holds none", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must be set before the machine is created, as it decides what the new machine's record
    // holds.
    host.recordInterface = c.recordInterface;
    ScalePeerMachine* s = scaler(nullptr, std::string("S-") + c.name);
    work(s);
    // The search result is static and shared by all bindings, so it is checked right after this
    // case's machine has searched.
    EXPECT_EQ(TargetBinding::interfaceSlotFound, c.recordInterface);
    EXPECT_EQ(s->binding->canBind(), c.recordInterface);
    if (c.recordInterface) {
      EXPECT_EQ(TargetBinding::interfaceSlot, CMachine::kInterfaceWord);
    }
    // Drops earlier messages, so the count below is that of assign alone.
    twTakeMessageBoxes();
    s->binding->assign("Synth", "[T] 0: Note");
    EXPECT_EQ(s->binding->isResolved(), c.recordInterface);
    EXPECT_EQ(s->binding->targetInterface() == synth, c.recordInterface);
    auto boxes = twTakeMessageBoxes();
    ASSERT_EQ(boxes.size(), c.recordInterface ? 0u : 1u);
    if (!c.recordInterface) {
      EXPECT_NE(boxes[0].text.find("cannot be assigned"), std::string::npos);
    }
    size_t n = synth->tickedTracks.size();
    host.changes.clear();
    // One tick for each path: position 64 writes directly, position 0 goes through the host.
    // Bound, each leaves one trace; unbound, neither does.
    play(s, 0, 0, 64);
    play(s, 0, 0, 0);
    EXPECT_EQ(synth->tickedTracks.size(), n + (c.recordInterface ? 1 : 0));
    EXPECT_EQ(host.changes.size(), c.recordInterface ? 1u : 0u);
  }
}

// A target whose record gives no interface (here: one the host has already
// let go) is never written directly.
TEST_F(TonalinkBinding, TargetRecordWithoutInterfaceIsNotWritten) {
  scaler();
  work(m);
  m->binding->assign("Synth", "[T] 0: Note");
  ASSERT_TRUE(m->binding->isResolved());
  // The binding stays resolved, yet the interface is read from the record again when needed, so a
  // cleared word takes effect at once.
  host.find("Synth")->words[CMachine::kInterfaceWord] = 0;
  EXPECT_EQ(m->binding->targetInterface(), nullptr);
  size_t n = synth->tickedTracks.size();
  m->binding->writeDirect(0, 60);
  EXPECT_FALSE(m->binding->writeTrackValue(0, 0, 60));
  EXPECT_EQ(synth->tickedTracks.size(), n);
}

TEST_F(TonalinkBinding, PeerReport) {
  // Other machines read the report through a raw pointer, so its layout is fixed: a pointer, three
  // 4-byte fields, 64 bytes of text, then last. With 8-byte pointers last is at 84.
  EXPECT_EQ(offsetof(TargetReport, group), sizeof(void*));
  EXPECT_EQ(offsetof(TargetReport, paramIndex), sizeof(void*) + 4);
  EXPECT_EQ(offsetof(TargetReport, targetTrack), sizeof(void*) + 8);
  EXPECT_EQ(offsetof(TargetReport, text), sizeof(void*) + 12);
  EXPECT_EQ(offsetof(TargetReport, last), sizeof(void*) + 76);
  scaler();
  work(m);
  EXPECT_STREQ(m->DescribeValue(kPeerQueryGreeting, 0), kPeerGreeting);
  // DescribeValue returns text, but for this query the pointer leads to a TargetReport, hence the
  // cast.
  auto report = reinterpret_cast<TargetReport const*>(m->DescribeValue(kPeerQueryReport, 0));
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->target, nullptr);
  EXPECT_EQ(report->last, -1);
  m->binding->assign("Synth", "[G] 2: Alt");
  play(m, 0, 254);
  report = reinterpret_cast<TargetReport const*>(m->DescribeValue(kPeerQueryReport, 0));
  EXPECT_EQ(report->target, host.find("Synth"));
  EXPECT_EQ(report->group, 1);
  EXPECT_EQ(report->paramIndex, 2);
  EXPECT_EQ(report->targetTrack, 254);
  EXPECT_STREQ(report->text, "");
  m->binding->assign("Synth", "[A] 1: Speed");
  report = reinterpret_cast<TargetReport const*>(m->DescribeValue(kPeerQueryReport, 0));
  // The report numbers groups in its own way: an attribute is 2 here but 65 in the saved block.
  EXPECT_EQ(report->group, 2);
  EXPECT_EQ(report->paramIndex, 1);
  // Unbound: target 0, the other fields keep what they held.
  m->binding->clear();
  report = reinterpret_cast<TargetReport const*>(m->DescribeValue(kPeerQueryReport, 0));
  EXPECT_EQ(report->target, nullptr);
  EXPECT_EQ(report->group, 2);
  EXPECT_EQ(report->targetTrack, 254);
}

// Assign and Deassign also switch chord mode, which the tests above do with a separate call after
// binding.
TEST_F(TonalinkBinding, AutomationDoesWhatTheDialogDoes) {
  scaler();
  work(m);
  CMachineAutomation* a = machineAutomation(m);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->Assign("Nobody", "[T] 0: Note"));
  EXPECT_TRUE(a->Assign("Chord", "[T] 0: Note"));
  EXPECT_TRUE(m->chordMode);
  EXPECT_STREQ(a->DescribeAssignment(), "Chord->Note");
  BytesWriter out;
  // Synth is listed while the binding is to Chord: the list depends on the name given, not on the
  // binding.
  EXPECT_EQ(a->ListParameters("Synth", kAssignDialogFlags, &out), 3);
  std::string joined(out.data.begin(), out.data.end());
  // Each entry ends in a NUL: 12 + 11 + 12 = 35 bytes. Without the length the string would stop at
  // the first one.
  EXPECT_EQ(joined, std::string("[G] 1: Base\0[G] 2: Alt\0[T] 0: Note\0", 35));
  a->Deassign();
  EXPECT_FALSE(m->chordMode);
  EXPECT_STREQ(a->DescribeAssignment(), "No assign");
}

// The user-interface thread rebuilds and empties the chord list while the
// processing thread ticks and reads it; run under the address sanitizer
// this catches a list freed while in use.
TEST_F(TonalinkBinding, ChordListSwapsWhileTicking) {
  scaler();
  work(m);
  m->binding->assign("Chord", "[T] 0: Note");
  m->updateChordModeFromBinding();
  std::atomic<bool> stop{false};
  std::thread ticker([&] {
    int v = 0;
    while (!stop) {
      FakeHost::tick(*m, FakeHost::value(v));
      // Stays within 0 to 32768, both included. 997 shares no factor with 32769, so the steps
      // reach each value in turn before repeating.
      v = (v + 997) % 32769;
    }
  });
  for (int i = 0; i < 3000; ++i) {
    // Two rebuilds, then one clear, so the ticking thread meets full, replaced and empty lists.
    if (i % 3 == 2) {
      m->clearChordChoices();
    } else {
      m->rebuildChordChoices();
    }
    // Reads the list from this thread as well, while the other thread may be using it.
    m->DescribeValue(4, (i * 131) % 32769);
  }
  // Must come before join, since the ticking loop ends only on this flag.
  stop = true;
  ticker.join();
  // There is no value to compare; the test passes when both threads finish without a crash or a
  // sanitizer report.
  SUCCEED();
}

}  // namespace
