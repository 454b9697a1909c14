// SPDX-License-Identifier: GPL-3.0-or-later
// The machine description, its value block, lifetime and saved-data frame.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "FakeHost.h"
#include "Windows.h"

namespace {

// Pins what a host relies on in the machine: its description, the byte layout of its value block,
// the order of its virtual operations, its life from constructor to first stereo work call, and
// its saved data. Most tests make a ProgramDir with this one-scale text, then a FakeHost, then
// machines through addScaler, which runs Init. The folder has to come first because Init loads the
// scales from it. Results are read from the machine's public fields, from saveOf, and from the
// control changes and message boxes collected on the way.
const char kMajor[] = "2 2 1 2 2 2 1 Major\n";

TEST(TonalinkDescription, FieldsInInterfaceOrder) {
  const CMachineInfo& i = kMachineInfo;
  EXPECT_EQ(i.Type, 1);
  EXPECT_EQ(i.Version, 15);
  // The number is checked as well as the names below, so a changed flag constant cannot slip
  // through on both sides of the comparison.
  EXPECT_EQ(i.Flags, 0x61);
  EXPECT_EQ(i.Flags, MIF_MONO_TO_STEREO | MIF_NO_OUTPUT | MIF_CONTROL_MACHINE);
  EXPECT_EQ(i.minTracks, 0);
  EXPECT_EQ(i.maxTracks, 0);
  EXPECT_EQ(i.numGlobalParameters, 6);
  EXPECT_EQ(i.numTrackParameters, 0);
  EXPECT_EQ(i.numAttributes, 0);
  EXPECT_STREQ(i.Name, "Quorix Tonalink");
  EXPECT_STREQ(i.ShortName, "Tonalink");
  std::string author = i.Author;
  EXPECT_EQ(author.back(), ')');
  EXPECT_NE(author.find(" (Quorix)"), std::string::npos);
  // Menu entries are parted by line feeds, which makes this three commands.
  EXPECT_STREQ(i.Commands, "Assign...\nChoose scale...\nAbout...");
  EXPECT_EQ(i.pLI, nullptr);
}

TEST(TonalinkDescription, GlobalParameterRecords) {
  struct Row {
    CMPType type;
    const char* name;
    const char* description;
    int min, max, none, def;
  };
  // In each row the no-value number lies above the maximum, so a field that carries nothing cannot
  // be taken for a setting. Targ Track is the tightest case: 254 means all tracks and 255 means no
  // value.
  const Row rows[] = {
      {pt_word, "Scale", "Scale", 0, 999, 65535, 0},
      {pt_byte, "Root", "Root", 0, 11, 255, 0},
      {pt_byte, "Low octave", "Low octave", 0, 9, 255, 4},
      {pt_byte, "High octave", "High octave", 0, 9, 255, 5},
      {pt_word, "Peer Me!", "Peer Me! (aka value)", 0, 32768, 65535, 0},
      {pt_byte, "Targ Track", "Target Track (FE = all)", 0, 254, 255, 0},
  };
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE(rows[k].name);
    CMachineParameter const* p = kMachineInfo.Parameters[k];
    EXPECT_EQ(p->Type, rows[k].type);
    EXPECT_STREQ(p->Name, rows[k].name);
    EXPECT_STREQ(p->Description, rows[k].description);
    EXPECT_EQ(p->MinValue, rows[k].min);
    EXPECT_EQ(p->MaxValue, rows[k].max);
    EXPECT_EQ(p->NoValue, rows[k].none);
    EXPECT_EQ(p->Flags, MPF_STATE);
    EXPECT_EQ(p->DefValue, rows[k].def);
  }
}

// A host calls the machine through its table of virtual operations, so
// their order is part of the interface. On the Itanium C++ ABI a pointer to
// a virtual member holds 1 + the operation's byte offset in the table.
#if defined(__x86_64__) || defined(__i386__)
template <class F>
long tableSlot(F f) {
  // Mirrors the two words of a member pointer, the function part and the adjustment of this. The
  // bytes are copied across because a member pointer cannot be cast to an integer.
  struct {
    std::uintptr_t ptr;
    std::ptrdiff_t adjust;
  } rep;
  static_assert(sizeof f == sizeof rep);
  std::memcpy(&rep, &f, sizeof rep);
  // Function addresses are even on these processors, so a clear low bit marks an ordinary member
  // function.
  if ((rep.ptr & 1) == 0) return -1;  // not a virtual operation
  // For slot 2 a 64-bit build holds 17, and (17 - 1) / 8 = 2; a 32-bit build holds 9, and (9 - 1)
  // / 4 = 2.
  return static_cast<long>((rep.ptr - 1) / sizeof(void*));
}

TEST(TonalinkInterface, VirtualOperationsInTableOrder) {
  using M = CMDKMachineInterface;
  // The destructor takes the first two slots (complete and deleting).
  const long slots[] = {
      tableSlot(&M::Init),           tableSlot(&M::Tick),
      tableSlot(&M::Work),           tableSlot(&M::WorkMonoToStereo),
      tableSlot(&M::Stop),           tableSlot(&M::Save),
      tableSlot(&M::AttributesChanged), tableSlot(&M::Command),
      tableSlot(&M::SetNumTracks),   tableSlot(&M::MuteTrack),
      tableSlot(&M::IsTrackMuted),   tableSlot(&M::MidiNote),
      tableSlot(&M::Event),          tableSlot(&M::DescribeValue),
      tableSlot(&M::GetEnvelopeInfos), tableSlot(&M::PlayWave),
      tableSlot(&M::StopWave),       tableSlot(&M::GetWaveEnvPlayPos),
      tableSlot(&M::GetEx),          tableSlot(&M::OutputModeChanged),
      tableSlot(&M::MDKWork),        tableSlot(&M::MDKWorkStereo),
      tableSlot(&M::MDKInit),        tableSlot(&M::MDKSave),
  };
  // Init, at index 0, must be in slot 2 and MDKSave, at index 23, in slot 25. An operation
  // inserted or moved in the class shifts the ones after it and fails here.
  for (size_t i = 0; i < std::size(slots); ++i) EXPECT_EQ(slots[i], static_cast<long>(i) + 2) << i;
}
#endif

TEST(TonalinkGlobalValues, PackedLayout) {
  // The size holds only while the struct is packed. With natural alignment value would move from
  // offset 5 to 6 and the block would grow to 10 bytes.
  EXPECT_EQ(sizeof(GlobalValues), 8u);
  EXPECT_EQ(offsetof(GlobalValues, scale), 0u);
  EXPECT_EQ(offsetof(GlobalValues, root), 2u);
  EXPECT_EQ(offsetof(GlobalValues, lowOctave), 3u);
  EXPECT_EQ(offsetof(GlobalValues, highOctave), 4u);
  EXPECT_EQ(offsetof(GlobalValues, value), 5u);
  EXPECT_EQ(offsetof(GlobalValues, targetTrack), 7u);
  // The host writes the block byte by byte, little-endian.
  ScalePeerMachine m;
  // The two word fields show the byte order: 0x11 0x00 is 17, and 0x00 0x80 is 0x8000, or 32768.
  const unsigned char bytes[8] = {0x11, 0x00, 3, 2, 6, 0x00, 0x80, 254};
  std::memcpy(m.GlobalVals, bytes, 8);
  const GlobalValues g = m.gval;
  // The braces make an int copy of each field, since the macro takes its arguments by reference
  // and a packed field cannot be bound to one.
  EXPECT_EQ(int{g.scale}, 17);
  EXPECT_EQ(int{g.root}, 3);
  EXPECT_EQ(int{g.lowOctave}, 2);
  EXPECT_EQ(int{g.highOctave}, 6);
  EXPECT_EQ(int{g.value}, 32768);
  EXPECT_EQ(int{g.targetTrack}, 254);
}

// The machine here has no host and gets no Init, so the constructor must manage without callbacks
// or master info. The binding stays null until Init.
TEST(TonalinkLifetime, ConstructorClearsTheTableAndSetsOnlyTheBlocks) {
  ScalePeerMachine m;
  EXPECT_EQ(m.GlobalVals, &m.gval);
  EXPECT_EQ(m.TrackVals, nullptr);
  EXPECT_NE(m.AttrVals, nullptr);
  EXPECT_EQ(m.binding, nullptr);
  EXPECT_EQ(m.chordChoiceCount(), 0);
  for (const ScaleEntry& e : m.scales) {
    // ASSERT ends the test at the first wrong entry, which avoids a flood of failures from a large
    // table.
    for (int s : e.steps) ASSERT_EQ(s, 0);
    ASSERT_EQ(e.name[0], 0);
  }
}

TEST(TonalinkLifetime, NewMachineStartsUnboundLoadsScalesAndGoesStereo) {
  ProgramDir dir(kMajor);
  FakeHost host;
  ScalePeerMachine* m = host.addScaler("Scaler");
  ASSERT_NE(m->binding, nullptr);
  EXPECT_FALSE(m->binding->isAssigned());
  EXPECT_FALSE(m->chordMode);
  // Init leaves loading set; it is the work call at the end of this test that clears it.
  EXPECT_TRUE(m->loading);
  EXPECT_EQ(m->ownMachine, host.find("Scaler"));
  EXPECT_STREQ(m->scales[0].name, "Major");
  EXPECT_TRUE(twTakeMessageBoxes().empty());
  // The double-click handler leaves the host's own action in force.
  FakeCallbacks* cb = host.callbacksOf("Scaler");
  ASSERT_TRUE(twHasEventHandler(cb->doubleClick));
  EXPECT_EQ(cb->doubleClickMachine, host.find("Scaler"));
  // A false return tells the host that the double-click was not handled, so its own action still
  // follows.
  EXPECT_FALSE(twCallEventHandler(m, cb->doubleClick, nullptr));
  // The extension object is installed, and work reaches the stereo hook.
  EXPECT_EQ(cb->ex, m->GetEx());
  // Stereo output takes two floats per sample, hence twice the buffer length.
  float buf[2 * MAX_BUFFER_LENGTH] = {};
  EXPECT_FALSE(m->Work(buf, MAX_BUFFER_LENGTH, WM_WRITE));
  EXPECT_FALSE(m->loading);
}

// What the hosts do with a machine: Init with and without a development-kit
// object of the host's own (GetNearestWaveLevel(-1, -1)), with peer
// callbacks that give nothing (Buzztrax), many instances and Inits in one
// process, a spare instance never ticked that answers DescribeValue. The
// machine runs in each and no host object is touched.
TEST(TonalinkLifetime, RunsInEveryHostShape) {
  struct Case {
    const char* name;
    bool hostKit, emptyPeers;
  };
  const Case cases[] = {{"kit object, peers", true, false},
                        {"no kit object, peers", false, false},
                        {"kit object, empty peers", true, true},
                        {"no kit object, empty peers", false, true}};
  ProgramDir dir(kMajor);
  // Poisoned: a machine that used it as its implementation would crash.
  static const unsigned char kitObject[64] = {0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeHost host;
    host.emptyPeers = c.emptyPeers;
    host.hostKitObject = c.hostKit ? reinterpret_cast<CWaveLevel const*>(kitObject) : nullptr;
    // The scan instance, the spare and the placed one; the placed one's
    // Init runs twice.
    ScalePeerMachine* scan = host.addScaler("scan");
    ScalePeerMachine* spare = host.addScaler("spare");
    ScalePeerMachine* placed = host.addScaler("placed");
    // A second Init on the same machine must leave it just as usable as the first did.
    placed->Init(nullptr);
    host.addTarget("Synth", kGenericInfo);
    EXPECT_EQ(scan->binding->canBind(), true);
    // The spare has never been ticked, so these texts must come from the loaded scales and the
    // arguments alone. Roots count from C as 0, which makes 9 an A and 2 a D.
    EXPECT_STREQ(spare->DescribeValue(0, 0), "0:Major");
    EXPECT_STREQ(spare->DescribeValue(1, 9), "A");
    EXPECT_NE(spare->DescribeValue(4, 16384), nullptr);
    EXPECT_STREQ(spare->DescribeValue(5, 3), "3");
    EXPECT_STREQ(spare->DescribeValue(5, 254), "All");
    float buf[2 * MAX_BUFFER_LENGTH] = {};
    EXPECT_FALSE(placed->WorkMonoToStereo(nullptr, buf, MAX_BUFFER_LENGTH, WM_WRITE));
    // Runs before assign, so its value goes nowhere. Its target track 254 is kept, though, and
    // decides how many tracks the next tick writes to.
    FakeHost::tick(*placed, GlobalValues{3, 9, 3, 6, 16384, 254});
    placed->binding->assign("Synth", "[T] 0: Note");
    // With empty peers the target cannot be looked up by name, so the binding must stay unresolved
    // without upsetting the machine.
    EXPECT_EQ(placed->binding->isResolved(), !c.emptyPeers);
    FakeHost::tick(*placed, FakeHost::value(32768));
    // The value tick leaves the target track at 254, all tracks, so the three tracks of Synth get
    // one control change each.
    EXPECT_EQ(host.changes.size(), c.emptyPeers ? 0u : 3u);
    EXPECT_STREQ(placed->DescribeValue(1, 2), "D");
    // An unbound save is 4 bytes. A bound one has marker, version and presence byte (3), Synth
    // with its terminator (6), index (4), kind (4) and chord mode (1), which makes 18.
    EXPECT_EQ(saveOf(*placed).size(), c.emptyPeers ? 4u : 18u);
    // Empties the collected boxes so that nothing carries over into the next case.
    twTakeMessageBoxes();
  }
}

// MDKWork must leave loading alone. A host that calls only the mono operation would therefore keep
// the machine in its loading state.
TEST(TonalinkLifetime, OnlyTheStereoWorkCallEndsLoading) {
  ProgramDir dir(kMajor);
  FakeHost host;
  ScalePeerMachine* m = host.addScaler("Scaler");
  float buf[2 * MAX_BUFFER_LENGTH] = {};
  EXPECT_FALSE(m->MDKWork(buf, 16, WM_WRITE));
  EXPECT_TRUE(m->loading);
  EXPECT_FALSE(m->WorkMonoToStereo(buf, buf, 16, WM_WRITE));
  EXPECT_FALSE(m->loading);
}

TEST(TonalinkSavedData, NewMachineSavesMarkerEmptyBindingAndChordMode) {
  ProgramDir dir(kMajor);
  FakeHost host;
  ScalePeerMachine* m = host.addScaler("Scaler");
  // In order: the marker 10, the binding block's version 1, a 0 for no binding, and chord mode
  // off.
  EXPECT_EQ(saveOf(*m), (std::vector<std::uint8_t>{10, 1, 0, 0}));
}

TEST(TonalinkSavedData, FramesThatLoadAsANewMachine) {
  ProgramDir dir(kMajor);
  // The reader gives zeros past the end, so a cut frame does not fail to read but yields 0 for
  // what is missing. For 10, 1, 0 the chord mode reads as 0, the same as off.
  std::vector<std::vector<std::uint8_t>> frames = {
      {},                         // empty
      {11, 1, 0, 0},              // another marker
      {0},                        // another marker, short
      {10},                       // marker only
      {10, 1},                    // binding block cut after its version
      {10, 1, 255, 'S', 'y'},     // cut inside the name
      {10, 1, 255, 'S', 0, 1, 0}, // cut inside the index
      {10, 1, 0},                 // chord-mode byte missing
  };
  // A name without its terminator in the name field.
  std::vector<std::uint8_t> longName = {10, 1, 255};
  longName.insert(longName.end(), 200, 'a');
  // After the name come its terminator, an index of 0, kind 2 and chord mode 1. As chordMode must
  // still be false, that last byte may not be taken over once the name is refused.
  longName.insert(longName.end(), {0, 0, 0, 0, 0, 2, 0, 0, 0, 1});
  frames.push_back(longName);
  for (const auto& f : frames) {
    SCOPED_TRACE(::testing::PrintToString(f));
    FakeHost host;
    ScalePeerMachine* m = host.addScaler("Scaler", &f);
    EXPECT_FALSE(m->binding->isAssigned());
    EXPECT_FALSE(m->chordMode);
    EXPECT_STREQ(m->scales[0].name, "Major");
    // Saving again gives the frame of a new machine, which shows that no part of the bad data was
    // kept.
    EXPECT_EQ(saveOf(*m), (std::vector<std::uint8_t>{10, 1, 0, 0}));
    EXPECT_TRUE(twTakeMessageBoxes().empty());
  }
}

TEST(TonalinkSavedData, MarkerTenReadsBindingAndChordMode) {
  ProgramDir dir(kMajor);
  FakeHost host;
  const std::vector<std::uint8_t> data = {10, 1, 0, 1};
  ScalePeerMachine* m = host.addScaler("Scaler", &data);
  EXPECT_FALSE(m->binding->isAssigned());
  EXPECT_TRUE(m->chordMode);
  // The 255 announces a binding. The name runs to its zero byte, then come the index 0 and the
  // kind 2, four little-endian bytes each, and chord mode 0.
  const std::vector<std::uint8_t> bound = {10, 1, 255, 'S', 'y', 'n', 't', 'h', 0,
                                           0,  0, 0,   0,   2,   0,   0,   0,   0};
  ScalePeerMachine* b = host.addScaler("Other", &bound);
  // This host has no machine called Synth, so the binding keeps the name and waits; index and kind
  // can be read all the same.
  EXPECT_TRUE(b->binding->isPending());
  EXPECT_STREQ(b->binding->pendingName(), "Synth");
  EXPECT_EQ(b->binding->boundIndex(), 0);
  EXPECT_EQ(b->binding->boundKind(), kBindTrack);
  EXPECT_FALSE(b->chordMode);
}

TEST(TonalinkSavedData, RejectedBlockStillReadsTheNextByteIntoChordMode) {
  ProgramDir dir(kMajor);
  FakeHost host;
  // The binding version 2 is refused after that single byte, so the 1 behind it is read next and
  // turns chord mode on.
  const std::vector<std::uint8_t> data = {10, 2, 1};
  ScalePeerMachine* m = host.addScaler("Scaler", &data);
  EXPECT_FALSE(m->binding->isAssigned());
  EXPECT_TRUE(m->chordMode);
  // The refusal shows one box, whereas the cut frames in the test above load without any.
  auto boxes = twTakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Incompatible data");
  EXPECT_EQ(boxes[0].caption, "Error");
  EXPECT_EQ(boxes[0].type, MB_OK | MB_SYSTEMMODAL);
  EXPECT_FALSE(boxes[0].hasOwner);
}

TEST(TonalinkTick, NoValueFieldsChangeNothing) {
  ProgramDir dir(kMajor);
  FakeHost host;
  ScalePeerMachine* m = host.addScaler("Scaler");
  // All the settings are given but no value, so the tick stores them and sends nothing.
  FakeHost::tick(*m, GlobalValues{7, 3, 2, 6, kNoValue, 254});
  EXPECT_EQ(m->currentScale, 7);
  EXPECT_EQ(m->currentRoot, 3);
  EXPECT_EQ(m->lowOctave, 2);
  EXPECT_EQ(m->highOctave, 6);
  EXPECT_EQ(m->targetTrack, 254);
  // A block of only no-value fields must keep what the tick before it stored, and not fall back to
  // the defaults.
  FakeHost::tick(*m, FakeHost::none());
  EXPECT_EQ(m->currentScale, 7);
  EXPECT_EQ(m->currentRoot, 3);
  EXPECT_EQ(m->lowOctave, 2);
  EXPECT_EQ(m->highOctave, 6);
  EXPECT_EQ(m->targetTrack, 254);
  EXPECT_TRUE(host.changes.empty());
}

TEST(TonalinkTick, LargestValuesAreTaken) {
  ProgramDir dir(kMajor);
  FakeHost host;
  ScalePeerMachine* m = host.addScaler("Scaler");
  // Every field is at the maximum its parameter allows, including both octaves at 9, so low and
  // high may be equal.
  FakeHost::tick(*m, GlobalValues{999, 11, 9, 9, 32768, 254});
  EXPECT_EQ(m->currentScale, 999);
  EXPECT_EQ(m->targetTrack, 254);
}

}  // namespace
