// SPDX-License-Identifier: GPL-3.0-or-later
// The bank: factory programs, program selection and its order, names,
// copies, chunks and refused indices and sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "FactoryPresets.h"
#include "ParameterTable.h"
#include "StringSynth.h"
#include "StringVoice.h"
#include "TestHost.h"

namespace {

// Drives the 32-record program bank through the calls a host makes: select, edit, rename, copy,
// and save or load as a chunk. Two states matter throughout, the record in the bank and the live
// values in the engine. setParameter writes both, setProgram pushes a record into the engine and
// directs later edits to it, and setChunk changes records only, so it is not heard until a program
// is selected. Each test has its own synth, built before SetUp runs, so SetUp also clears whatever
// construction left in the host state.
class PluginBank : public ::testing::Test {
 protected:
  void SetUp() override { gHost = HostState{}; }
  // A reference into the synth's own bank, not a copy, so it shows later edits; i must be 0..31.
  const SynthProgram& rec(int i) { return synth->getPrograms()[i]; }
  std::string name(int i) {
    char text[kProgramNameSize + 8];
    // The filler makes stale bytes visible: a name passes only if the call wrote both its text and
    // its terminator.
    std::memset(text, '#', sizeof text);
    if (!synth->getProgramNameIndexed(0, i, text)) return "<refused>";
    return text;
  }

  std::unique_ptr<StringSynth> synth = std::make_unique<StringSynth>(testHostCallback);
};

const char* const kNames[8] = {"pneumatic wire", "chimar", "little dissonant wire", "soft wire",
                               "inner vibration", "rattling wire cc105", "hybrid 1", "rubbarb"};

TEST_F(PluginBank, NamesOfAllPrograms) {
  for (int i = 0; i < kNumPrograms; ++i) EXPECT_EQ(name(i), i < 8 ? kNames[i] : "Init") << i;
  EXPECT_EQ(name(32), "<refused>");
  EXPECT_EQ(name(-1), "<refused>");
  char text[4] = "##";
  // A refused index must also leave the caller's buffer as it was.
  EXPECT_FALSE(synth->getProgramNameIndexed(0, 32, text));
  EXPECT_STREQ(text, "##");
}

// Centre of the twelfth that v falls in: 0.8 gives 9.6, floor 9, so 9.5 / 12. A centre maps to
// itself (10.5 / 12 stays 10.5 / 12), so selecting a program again does not move its body types.
float quantized(float v) { return (std::floor(12.0f * v) + 0.5f) / 12.0f; }

TEST_F(PluginBank, FactoryValuesReadBackAfterSelection) {
  for (int p = 0; p < kNumFactoryPresets; ++p) {
    synth->setProgram(p);
    EXPECT_EQ(synth->getProgram(), p);
    for (int i = 0; i < kNumParams; ++i) {
      SCOPED_TRACE(testing::Message() << "program " << p << " parameter " << i);
      // Quality reads back as 0 whatever the factory table holds for it.
      float expected = i == kQuality ? 0.0f : kFactoryPresetValues[i][p];
      if (i == kBodyType1 || i == kBodyType2) expected = quantized(expected);
      EXPECT_EQ(synth->getParameter(i), expected);
      EXPECT_EQ(rec(p).fParams[i], expected);  // quantized body types written back
    }
  }
}

TEST_F(PluginBank, SpotValuesOfTheFirstPrograms) {
  synth->setProgram(0);
  EXPECT_EQ(synth->getParameter(kBodyType1), 10.5f / 12.0f);  // t-Random
  EXPECT_EQ(synth->getParameter(kBodyType2), 4.5f / 12.0f);   // Calcani
  EXPECT_EQ(synth->getParameter(kPolyphony), 1.0f);
  EXPECT_EQ(synth->getEngine().voiceCount, 8);
  EXPECT_EQ(synth->getParameter(kVolume), 0.90000004f);
  synth->setProgram(1);
  EXPECT_EQ(synth->getEngine().voiceCount, 4);
  EXPECT_EQ(synth->getParameter(kCutoff2), 0.28100002f);
}

// Construction selects program 0 through setParameter and then silences the
// voices: the live values and the derived settings are program 0's.
TEST_F(PluginBank, FreshInstancePlaysProgramZero) {
  EXPECT_EQ(synth->getProgram(), 0);
  for (int i = 0; i < kNumParams; ++i) {
    float expected = i == kQuality ? 0.0f : kFactoryPresetValues[i][0];
    if (i == kBodyType1 || i == kBodyType2) expected = quantized(expected);
    EXPECT_EQ(synth->getParameter(i), expected) << i;
    EXPECT_EQ(rec(0).fParams[i], expected) << i;
  }
  SynthEngine& e = synth->getEngine();
  EXPECT_EQ(e.voiceCount, 8);
  // 0.7449568 * 29 + 1 is about 22.6, cut to 22; the cast truncates and does not round.
  EXPECT_EQ(e.bodyOrder, int32_t(0.7449568f * 29.0f + 1.0f));
  EXPECT_EQ(float(e.outputGain), 0.90000004f * 0.90000004f * 0.90000004f * 0.90000004f);
  // 1200 steps of this ratio make about 2, an octave. Both sides are narrowed to float because the
  // engine's own pow is held to the C library's result only at that precision.
  EXPECT_EQ(float(e.detuneRatio2), float(std::pow(double(1.0005777895f), 1200.0)));
  EXPECT_TRUE(e.body1On && e.body2On && e.leakage1On && e.leakage2On && e.quantizeOn);
  EXPECT_FALSE(e.highQuality);
  for (StringVoice* v : e.voices) EXPECT_EQ(v->voiceState(), VoiceFree);
  // Programs 8 to 31 are Init records, byte for byte.
  SynthProgram init;
  // Holds only while these programs have never been selected, since selection writes quantized
  // body types back into the record.
  for (int p = 8; p < kNumPrograms; ++p)
    EXPECT_EQ(std::memcmp(&rec(p), &init, sizeof init), 0) << p;
}

// Ties the defaults in the parameter table to those a new SynthProgram carries, as program 25 is
// an untouched Init record.
TEST_F(PluginBank, InitProgramValues) {
  synth->setProgram(25);
  for (int i = 0; i < kNumParams; ++i) {
    float expected = kParamInfo[i].initDefault;
    if (i == kBodyType1 || i == kBodyType2) expected = quantized(expected);
    EXPECT_EQ(synth->getParameter(i), expected) << i;
  }
  EXPECT_EQ(synth->getParameter(kQuality), 0.0f);
  EXPECT_EQ(synth->getParameter(kPolyphony), 0.5f);
  EXPECT_EQ(synth->getEngine().voiceCount, 4);
}

// Records the order in which a program's values are applied.
class OrderSynth : public StringSynth {
 public:
  OrderSynth() : StringSynth(testHostCallback) {}
  // Calls made while the base class is being constructed do not reach this override, so the
  // construction-time selection of program 0 leaves no entries and the list starts with the first
  // setProgram of the test.
  void setParameter(int32_t index, float value) override {
    order.push_back(index);
    StringSynth::setParameter(index, value);
  }
  std::vector<int32_t> order;
};

TEST(PluginBankOrder, SelectionAppliesEveryValueInItsFixedOrder) {
  gHost = HostState{};
  OrderSynth synth;
  synth.setProgram(4);
  // Each index from 0 to 37 appears exactly once; a new parameter needs a place here.
  const std::vector<int32_t> expected = {3,  4,  5,  15, 8,  13, 14, 12, 34, 9,  0,  25, 26,
                                         22, 21, 20, 1,  2,  19, 27, 28, 29, 30, 35, 6,  7,
                                         16, 17, 23, 24, 10, 18, 11, 31, 32, 33, 36, 37};
  EXPECT_EQ(synth.order, expected);
}

TEST_F(PluginBank, BadProgramIndicesChangeNothing) {
  synth->setProgram(2);
  synth->setParameter(kBrightness, 0.7f);
  // A copy of the whole bank, so a stray write to any record shows, not just one to the selected
  // program.
  const std::vector<unsigned char> before(
      reinterpret_cast<const unsigned char*>(synth->getPrograms()),
      reinterpret_cast<const unsigned char*>(synth->getPrograms() + kNumPrograms));
  for (int32_t bad : {-1, 32, 1000, INT32_MIN}) {
    synth->setProgram(bad);
    EXPECT_EQ(synth->getProgram(), 2);
    EXPECT_FALSE(synth->copyProgram(bad));
  }
  EXPECT_EQ(synth->getParameter(kBrightness), 0.7f);
  EXPECT_EQ(std::memcmp(before.data(), synth->getPrograms(), before.size()), 0);
}

TEST_F(PluginBank, EditsStayInTheProgramThatWasLeft) {
  synth->setProgram(3);
  synth->setParameter(kWarp, 0.25f);
  synth->setProgram(4);
  // Program 4 has its own warp of 1, which shows that the 0.25 did not follow the selection.
  EXPECT_EQ(synth->getParameter(kWarp), 1.0f);
  synth->setProgram(3);
  EXPECT_EQ(synth->getParameter(kWarp), 0.25f);
}

TEST_F(PluginBank, CopyProgram) {
  synth->setProgram(0);
  ASSERT_TRUE(synth->copyProgram(5));
  EXPECT_EQ(synth->getProgram(), 0);
  EXPECT_EQ(std::memcmp(&rec(5), &rec(0), sizeof(SynthProgram)), 0);
  EXPECT_EQ(name(5), "pneumatic wire");
  EXPECT_TRUE(synth->copyProgram(0));  // onto itself
  EXPECT_EQ(name(0), "pneumatic wire");
}

TEST_F(PluginBank, ProgramNames) {
  synth->setProgram(9);
  char text[64];
  synth->setProgramName(const_cast<char*>("my wire"));
  synth->getProgramName(text);
  EXPECT_STREQ(text, "my wire");
  synth->setProgramName(const_cast<char*>("a name that is far longer than the field"));
  synth->getProgramName(text);
  EXPECT_STREQ(text, "a name that is far long");  // 23 characters
  // The field is 24 bytes: 23 characters and the terminator.
  EXPECT_EQ(rec(9).name[23], 0);
  synth->setProgramName(const_cast<char*>(""));
  synth->getProgramName(text);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(name(8), "Init");
}

TEST_F(PluginBank, ProgramChunkRoundTrip) {
  synth->setProgram(6);
  void* data = nullptr;
  // 24 bytes of name and 38 floats of 4 bytes make 176; 32 such records make the 5632 of a bank.
  ASSERT_EQ(synth->getChunk(&data, true), 176);
  EXPECT_EQ(data, &rec(6));
  SynthProgram saved;
  // getChunk lends the record itself, so the bytes must be copied before the next edit changes
  // them.
  std::memcpy(&saved, data, sizeof saved);
  synth->setParameter(kRelease, 0.9f);
  ASSERT_EQ(synth->setChunk(&saved, 176, true), 1);
  EXPECT_EQ(std::memcmp(&rec(6), &saved, sizeof saved), 0);
  // The engine keeps its values until the program is selected again.
  EXPECT_EQ(synth->getParameter(kRelease), 0.9f);
  synth->setProgram(6);
  EXPECT_EQ(synth->getParameter(kRelease), kFactoryPresetValues[kRelease][6]);
  // A chunk lent by getChunk may come straight back.
  ASSERT_EQ(synth->getChunk(&data, true), 176);
  // Source and destination are the same memory here, and the record must survive that.
  EXPECT_EQ(synth->setChunk(data, 176, true), 1);
  EXPECT_EQ(std::memcmp(&rec(6), &saved, sizeof saved), 0);
}

TEST_F(PluginBank, BankChunkRoundTrip) {
  void* data = nullptr;
  ASSERT_EQ(synth->getChunk(&data, false), 5632);
  EXPECT_EQ(data, synth->getPrograms());
  std::vector<unsigned char> saved(static_cast<unsigned char*>(data),
                                   static_cast<unsigned char*>(data) + 5632);
  // Load it into a second instance with other edits.
  StringSynth other(testHostCallback);
  other.setParameter(kWarp, 0.1f);
  other.setProgramName(const_cast<char*>("changed"));
  ASSERT_EQ(other.setChunk(saved.data(), 5632, false), 1);
  EXPECT_EQ(std::memcmp(other.getPrograms(), saved.data(), 5632), 0);
  // Loading a bank leaves the live values alone, even those of the selected program.
  EXPECT_EQ(other.getParameter(kWarp), 0.1f);
  other.setProgram(0);
  EXPECT_EQ(other.getParameter(kWarp), synth->getParameter(kWarp));
}

TEST_F(PluginBank, ChunkSizesRefused) {
  std::vector<unsigned char> bytes(6000, 0x11);
  const std::vector<unsigned char> before(
      reinterpret_cast<const unsigned char*>(synth->getPrograms()),
      reinterpret_cast<const unsigned char*>(synth->getPrograms() + kNumPrograms));
  // The buffer is longer than any size tried, and its 0x11 filler would show in the bank if a
  // refused call had copied part of it.
  for (int32_t size : {175, 177, 0, -176, 5632}) EXPECT_EQ(synth->setChunk(bytes.data(), size, true), 0) << size;
  // A bank chunk may be longer (the settings block follows the records).
  for (int32_t size : {5631, 0, 176, -5632}) EXPECT_EQ(synth->setChunk(bytes.data(), size, false), 0) << size;
  EXPECT_EQ(synth->setChunk(nullptr, 176, true), 0);
  EXPECT_EQ(std::memcmp(before.data(), synth->getPrograms(), before.size()), 0);
}

TEST_F(PluginBank, UnterminatedNameGetsATerminator) {
  SynthProgram raw;
  std::memset(raw.name, 'z', sizeof raw.name);
  raw.fParams[kBrightness] = 0.125f;
  ASSERT_EQ(synth->setChunk(&raw, 176, true), 1);
  EXPECT_EQ(rec(0).name[23], 0);
  EXPECT_EQ(name(0), std::string(23, 'z'));
  EXPECT_EQ(rec(0).fParams[kBrightness], 0.125f);
  // A terminated name keeps every byte, those after the terminator too.
  std::memcpy(raw.name, "ab\0cdefghijklmnopqrstuvw", 24);
  ASSERT_EQ(synth->setChunk(&raw, 176, true), 1);
  EXPECT_EQ(std::memcmp(rec(0).name, raw.name, 24), 0);
  // In a bank, every record is mended on its own.
  std::vector<SynthProgram> bank(kNumPrograms);
  // Filling every name to its last byte would let an unmended one run on into whatever follows it.
  for (SynthProgram& p : bank) std::memset(p.name, 'q', sizeof p.name);
  ASSERT_EQ(synth->setChunk(bank.data(), 5632, false), 1);
  for (int i = 0; i < kNumPrograms; ++i) EXPECT_EQ(name(i), std::string(23, 'q')) << i;
}

TEST_F(PluginBank, ChunkValuesAreTakenAsTheyCome) {
  SynthProgram raw;
  raw.fParams[kPolyphony] = 3.0f;
  raw.fParams[kFilterOrder] = -2.0f;
  std::memset(&raw.fParams[kVolume], 0xFF, sizeof(float));  // a NaN
  ASSERT_EQ(synth->setChunk(&raw, 176, true), 1);
  // Read after the load yet still the old volume, because setChunk does not touch the engine.
  const float volumeBefore = synth->getParameter(kVolume);
  synth->setProgram(0);
  // The limits act on the derived settings: polyphony 3 still gives 8 voices, and filter order -2,
  // which the formula would turn into -57, gives 1.
  EXPECT_EQ(synth->getEngine().voiceCount, 8);
  EXPECT_EQ(synth->getEngine().bodyOrder, 1);
  EXPECT_EQ(synth->getParameter(kVolume), volumeBefore);  // the NaN was not applied
}

}  // namespace
