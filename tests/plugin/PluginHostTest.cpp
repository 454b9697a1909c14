// SPDX-License-Identifier: GPL-3.0-or-later
// The built library as a host sees it: loaded with dlopen, entered through
// `main`, driven through the dispatcher only.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ModuleLoader.h"
#include "TestHost.h"

namespace {

// Loads the built plug-in and checks its answers at the binary boundary: record fields, dispatcher
// results, and how memory handed over by the host is filled or left alone. The fixture gives each
// test a fresh host state, library handle and effect. TearDown closes the effect before the
// members are destroyed, so the plug-in's code is still loaded when it runs. The entry tests skip
// the fixture because they control the host version, the number of instances or the unloading
// themselves. Many buffers are prefilled with a pattern, so that an unwanted write or a lacking
// terminator shows.
class PluginHost : public ::testing::Test {
 protected:
  void SetUp() override {
    gHost = HostState{};
    ASSERT_TRUE(lib.loaded()) << PluginLibrary::path();
    effect = lib.create();
    ASSERT_NE(effect, nullptr);
  }
  void TearDown() override { closeEffect(effect); }

  void set(int32_t index, float value) { effect->setParameter(effect, index, value); }

  PluginLibrary lib;
  // Stays null if an assertion ends SetUp early. TearDown runs in that case too, so closeEffect
  // can be handed a null pointer.
  AEffect* effect = nullptr;
};

TEST_F(PluginHost, RecordFieldsAfterEntry) {
  EXPECT_EQ(effect->magic, vst2::fourCC('V', 's', 't', 'P'));
  EXPECT_EQ(effect->numPrograms, 32);
  EXPECT_EQ(effect->numParams, 38);
  EXPECT_EQ(effect->numInputs, 2);
  EXPECT_EQ(effect->numOutputs, 2);
  EXPECT_EQ(effect->uniqueID, 0x54475752);  // 'TGWR', first letter most significant
  EXPECT_TRUE(effect->flags & effFlagsCanReplacing);
  EXPECT_TRUE(effect->flags & effFlagsIsSynth);
  EXPECT_FALSE(effect->flags & effFlagsHasVu);
  EXPECT_FALSE(effect->flags & effFlagsHasClip);
  // The flag stays clear although effGetChunk and effSetChunk do answer, as the chunk tests show.
  // A host that goes by the flag saves the parameter values instead.
  EXPECT_FALSE(effect->flags & effFlagsProgramChunks);
  EXPECT_NE(effect->process, nullptr);
  EXPECT_NE(effect->processReplacing, nullptr);
  EXPECT_NE(effect->setParameter, nullptr);
  EXPECT_NE(effect->getParameter, nullptr);
  // The editor flag is set exactly when the editor has a window to size.
  ERect* rect = nullptr;
  const bool hasRect = dispatch(effect, effEditGetRect, 0, 0, &rect) == 1 && rect != nullptr;
  EXPECT_EQ((effect->flags & effFlagsHasEditor) != 0, hasRect);
}

// A host may ask for these before effOpen, so the answers must not depend on it, and opening must
// not change them.
TEST_F(PluginHost, VersionAndCategoryBeforeOpen) {
  EXPECT_EQ(dispatch(effect, effGetVstVersion), 2400);
  EXPECT_EQ(dispatch(effect, effGetPlugCategory), kPlugCategSynth);
  dispatch(effect, effOpen);
  EXPECT_EQ(dispatch(effect, effGetVstVersion), 2400);
  EXPECT_EQ(dispatch(effect, effGetPlugCategory), kPlugCategSynth);
}

TEST_F(PluginHost, IdentityStrings) {
  char text[128];
  struct Case {
    int32_t opcode;
    const char* expected;
  } cases[] = {
      {effGetEffectName, "Tanglewire"},
      {effGetVendorString, "tanglewire-audio.example"},
      {effGetProductString, "Tangle Wire Plucked String Synthesizer"},
  };
  for (const Case& c : cases) {
    // Without a written terminator the string comparison would run on into the x filling and fail,
    // so the fill also checks that each text is ended.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(dispatch(effect, c.opcode, 0, 0, text), 1) << c.expected;
    EXPECT_STREQ(text, c.expected);
  }
  EXPECT_LE(std::strlen("tanglewire-audio.example"), 63u);
  EXPECT_EQ(dispatch(effect, effGetVendorVersion), 1);
}

TEST_F(PluginHost, CanDoAnswers) {
  struct Case {
    const char* text;
    intptr_t answer;
  } cases[] = {
      {"receiveVstEvents", 1}, {"receiveVstMidiEvent", 1}, {"sendVstEvents", -1},
      {"receiveVstTimeInfo", -1}, {"", -1}, {"receiveVstEvents ", -1},
  };
  for (const Case& c : cases) {
    // The dispatcher takes a writable pointer, so the literal is copied first. The case with a
    // trailing blank checks that the whole text has to match, not just its beginning.
    char buffer[64];
    std::strcpy(buffer, c.text);
    EXPECT_EQ(dispatch(effect, effCanDo, 0, 0, buffer), c.answer) << '"' << c.text << '"';
  }
  EXPECT_EQ(dispatch(effect, effCanDo, 0, 0, nullptr), -1);
}

TEST_F(PluginHost, OutputPins) {
  for (int32_t index : {0, 1}) {
    VstPinProperties pin;
    std::memset(&pin, 0x5A, sizeof pin);
    ASSERT_EQ(dispatch(effect, effGetOutputProperties, index, 0, &pin), 1);
    EXPECT_STREQ(pin.label, index == 0 ? "Tanglewire 1" : "Tanglewire 2");
    EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
    EXPECT_EQ(pin.arrangementType, 0x5A5A5A5A);  // untouched
    EXPECT_EQ(uint8_t(pin.shortLabel[0]), 0x5A);
  }
  // There are two output pins, so 2 is the first index too high and -1 the first too low. A
  // refused request must also leave the struct byte for byte as it was.
  for (int32_t index : {2, 3, -1}) {
    VstPinProperties pin, before;
    std::memset(&pin, 0x5A, sizeof pin);
    before = pin;
    EXPECT_EQ(dispatch(effect, effGetOutputProperties, index, 0, &pin), 0) << index;
    EXPECT_EQ(std::memcmp(&pin, &before, sizeof pin), 0) << index;
  }
}

TEST_F(PluginHost, StateAfterLoading) {
  EXPECT_EQ(dispatch(effect, effGetProgram), 0);
  EXPECT_EQ(effect->getParameter(effect, 36), 1.0f);  // kPolyphony of program 0
  EXPECT_EQ(effect->getParameter(effect, 37), 0.0f);  // kQuality
  EXPECT_EQ(paramText(effect, effGetProgramName, 0), "pneumatic wire");
}

// Name, label (null: the buffer stays as it was) and display of a parameter
// after it is set to a value.
struct TextCase {
  int32_t index;
  float value;
  const char* name;
  const char* label;
  const char* display;
};

// Eight blanks are a label that the effect does write, whereas a null label in the table means
// that it writes nothing at all.
constexpr const char* kB = "        ";
constexpr const char* kS = "    s   ";

const TextCase kTextCases[] = {
    {0, 0.0f, " Bright ", kB, "0.0000"},
    {0, 0.335581f, " Bright ", kB, "0.3356"},
    {1, 0.5f, " Attack ", kS, "4.0000"},
    {1, 1.0f, " Attack ", kS, "16.0000"},
    {2, 0.25f, " Release", kS, "1.0000"},
    {3, 0.96f, "Cutoff A", kB, "0.9600"},
    {4, 0.99f, "Gain A  ", kB, "0.9900"},
    {5, 0.009155f, "Saturation A", kB, "0.0092"},
    {6, 1.0f, "LFO A Freq", nullptr, "200.0 Hz"},
    {6, 0.5f, "LFO A Freq", nullptr, "50.00 Hz"},
    {6, 0.1f, "LFO A Freq", nullptr, "2.000 Hz"},
    {6, 0.005f, "LFO A Freq", nullptr, "0.0050 Hz"},
    {6, 0.0f, "LFO A Freq", nullptr, "0.0000 Hz"},
    {7, 0.011719f, "LFO A Amp", nullptr, "0.0117"},
    {8, 0.059207f, " Lkg A->B", " (gain) ", "0.0592"},
    {9, 0.5f, "Noise", kB, "--nq--"},
    {9, 0.25f, "Quantize", kB, "64 Q"},
    {9, 0.75f, "Noise", kB, "64 N"},
    {9, 0.0f, "Quantize", kB, "1 Q"},
    {9, 1.0f, "Noise", kB, "1 N"},
    {9, 0.495f, "Quantize", kB, "--nq--"},
    {9, 0.49f, "Quantize", kB, "125 Q"},  // the limits are single precision
    {9, 0.51f, "Noise", kB, "125 N"},
    {10, 3e-05f, "Leakage Cut", nullptr, "0.0000"},
    {11, 0.5f, "Line B Polarity", nullptr, "negative"},
    {11, 0.51f, "Line B Polarity", nullptr, "positive"},
    {12, 0.5f, "Detune B", kB, "6.0000"},
    {12, 1.0f, "Detune B", kB, "12.0000"},
    {13, 0.281f, "Cutoff B", kB, "0.2810"},
    {14, 0.98f, "Gain B  ", kB, "0.9800"},
    {15, 0.01144f, "Saturation B", kB, "0.0114"},
    {16, 0.161f, "LFO B Freq", nullptr, "5.184 Hz"},
    {17, 0.019196f, "LFO B Amp", nullptr, "0.0192"},
    {18, 0.01f, " Lkg B->A", nullptr, "0.0100"},
    {19, 0.49f, "Filter Pos", kB, "leakage"},
    {19, 0.5f, "Filter Pos", kB, "output"},
    {20, 0.0f, "Flt. Ord", "  taps  ", "      1"},
    {20, 0.5f, "Flt. Ord", "  taps  ", "     15"},
    {20, 1.0f, "Flt. Ord", "  taps  ", "     30"},
    {21, 0.91f, "Reso.   ", kB, "0.9100"},
    {22, 0.8f, " Warp   ", kB, "0.8000"},
    {23, 0.001f, "LFO Wrp. Frq", nullptr, "0.0002 Hz"},
    {23, 0.3f, "LFO Wrp. Frq", nullptr, "18.00 Hz"},
    {24, 0.05f, "LFO Wrp. Amp", nullptr, "0.0500"},
    {25, 1.0f, "BdyType1", kB, "n-Random"},
    {25, 0.5f, "BdyType1", kB, "Koltz"},
    {25, 0.0f, "BdyType1", kB, "None"},
    {25, 0.1f, "BdyType1", kB, "Guitar"},
    {25, -0.1f, "BdyType1", kB, "Guitar"},  // stored -1.5/12: the step of |12 v|
    {26, 5.0f, "BdyType2", kB, "n-Random"},
    {26, 0.6f, "BdyType2", kB, "Langhof"},
    {26, 0.83892334f, "BdyType2", kB, "t-Random"},
    {27, 0.27f, "Filter Attack", kS, "1.1664"},
    {28, 0.125f, "Filter Decay", kS, "0.2500"},
    {29, 0.44f, "Filter Sustain", "    %   ", "44.0000"},
    {29, 1.0f, "Filter Sustain", "    %   ", "100.0000"},
    {30, 0.04f, "Filter Release", kS, "0.0256"},
    {31, 0.5f, "Random Pan", nullptr, "0.5000"},
    {32, 0.5f, "Vel -> Vol", nullptr, "0.5000"},
    {33, 0.5f, "Vel -> Bright", nullptr, "0.5000"},
    {34, 0.0f, " Mix    ", kB, "0.00"},
    {34, 0.333f, " Mix    ", kB, "0.33"},
    {35, 0.0f, " Volume ", "   dB   ", "-oo"},
    {35, 1.0f, " Volume ", "   dB   ", "   0.00"},
    {35, 0.5f, " Volume ", "   dB   ", " -24.08"},
    {36, 0.0f, "Polyphony", " voices ", "      1"},
    {36, 0.5f, "Polyphony", " voices ", "      4"},
    {36, 1.0f, "Polyphony", " voices ", "      8"},
    {37, 0.0f, "Quality", nullptr, ""},
    {37, 1.0f, "Quality", nullptr, ""},
};

TEST_F(PluginHost, ParameterTexts) {
  // Marks the indices the table covers, so that a parameter without a row fails the test instead
  // of going unnoticed.
  bool seen[38] = {};
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << " value " << c.value);
    seen[c.index] = true;
    set(c.index, c.value);
    EXPECT_EQ(paramText(effect, effGetParamName, c.index), c.name);
    EXPECT_EQ(paramText(effect, effGetParamDisplay, c.index), c.display);
    char label[32];
    // 31 marks and a terminator form a valid string, so an untouched label reads back as exactly
    // 31 marks while a written one ends earlier.
    std::memset(label, '#', sizeof label);
    label[31] = 0;
    dispatch(effect, effGetParamLabel, c.index, 0, label);
    if (c.label)
      EXPECT_STREQ(label, c.label);
    else
      EXPECT_EQ(std::string(label), std::string(31, '#'));
  }
  for (int i = 0; i < 38; ++i) EXPECT_TRUE(seen[i]) << "no case for parameter " << i;
}

TEST_F(PluginHost, TextsOfIndicesOutsideTheSet) {
  for (int32_t index : {38, 39, -1, 1000}) {
    char text[32];
    std::memset(text, '#', sizeof text);
    dispatch(effect, effGetParamName, index, 0, text);
    EXPECT_EQ(text[0], '#') << index;
    dispatch(effect, effGetParamLabel, index, 0, text);
    EXPECT_EQ(text[0], '#') << index;
    dispatch(effect, effGetParamDisplay, index, 0, text);
    // The display differs from name and label: it is emptied by writing a terminator, and the byte
    // after it must keep its mark.
    EXPECT_EQ(text[0], 0) << index;
    EXPECT_EQ(text[1], '#') << index;
    EXPECT_EQ(effect->getParameter(effect, index), 0.0f);
  }
}

TEST_F(PluginHost, ProgramNamesThroughTheDispatcher) {
  const char* factory[] = {"pneumatic wire", "chimar", "little dissonant wire", "soft wire",
                           "inner vibration", "rattling wire cc105", "hybrid 1", "rubbarb"};
  for (int32_t i = 0; i < 32; ++i) {
    char name[64] = {};
    ASSERT_EQ(dispatch(effect, effGetProgramNameIndexed, i, 0, name), 1) << i;
    EXPECT_STREQ(name, i < 8 ? factory[i] : "Init") << i;
  }
  for (int32_t i : {32, -1}) {
    char name[8] = "#######";
    EXPECT_EQ(dispatch(effect, effGetProgramNameIndexed, i, 0, name), 0);
    EXPECT_STREQ(name, "#######");
  }
}

TEST_F(PluginHost, ChunksThroughTheDispatcher) {
  void* data = nullptr;
  // Index 1 asks for the current program and 0 for the whole bank. One program takes 176 bytes, so
  // the 32 programs take 32 * 176 = 5632.
  EXPECT_EQ(dispatch(effect, effGetChunk, 1, 0, &data), 176);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(dispatch(effect, effGetChunk, 0, 0, &data), 5632);
  // One byte longer than the bank, so that a size of 5633 can be passed without reading past the
  // array. The bytes are copied because the returned pointer leads into the effect's own memory,
  // which the loads below write to.
  unsigned char bank[5633] = {};
  std::memcpy(bank, data, 5632);
  // Apart from 0, these sizes lie one byte beside the two valid ones, so a check that only asks
  // for enough bytes would fail here.
  for (intptr_t size : {0, 175, 177, 5631, 5633}) {
    // A longer bank chunk carries the settings block (a bad one is ignored).
    if (size != 5633) {
      EXPECT_EQ(dispatch(effect, effSetChunk, 0, size, bank), 0) << size;
    }
    EXPECT_EQ(dispatch(effect, effSetChunk, 1, size, bank), 0) << size;
  }
  EXPECT_EQ(dispatch(effect, effSetChunk, 0, 5632, bank), 1);
  EXPECT_EQ(dispatch(effect, effSetChunk, 1, 176, bank), 1);
  EXPECT_EQ(dispatch(effect, effSetChunk, 0, -5632, bank), 0);
  // The low 32 bits of this size are exactly 5632, so it would be accepted if it were cut down to
  // an int32_t before the check.
  const int64_t huge = (int64_t(1) << 40) | 5632;  // only where a value holds it
  // Where intptr_t has 32 bits the cast loses the high part and the comparison is false, so the
  // case is skipped there.
  if (intptr_t(huge) == huge) {
    EXPECT_EQ(dispatch(effect, effSetChunk, 0, intptr_t(huge), bank), 0);
  }
}

// The chunk is the effect's own memory: the pointer stays the same for the
// life of the instance and its bytes follow later edits.
TEST_F(PluginHost, ChunkPointsIntoTheLiveBank) {
  void* bankData = nullptr;
  ASSERT_EQ(dispatch(effect, effGetChunk, 0, 0, &bankData), 5632);
  dispatch(effect, effSetProgram, 0, 3);
  set(0, 0.625f);
  float stored;
  // Program 3 starts at byte 3 * 176 = 528, and its first four bytes are parameter 0. memcpy reads
  // the float without relying on the alignment or type of the chunk memory.
  std::memcpy(&stored, static_cast<const char*>(bankData) + 3 * 176, sizeof stored);
  EXPECT_EQ(stored, 0.625f);
  void* again = nullptr;
  ASSERT_EQ(dispatch(effect, effGetChunk, 0, 0, &again), 5632);
  EXPECT_EQ(again, bankData);
  void* program = nullptr;
  ASSERT_EQ(dispatch(effect, effGetChunk, 1, 0, &program), 176);
  // The chunk of the current program is a window into the same bank, not a copy, so its address
  // follows from the program index.
  EXPECT_EQ(program, static_cast<char*>(bankData) + 3 * 176);
}

// Requests this plug-in does not answer get 0 and leave the host's memory as
// it was; hosts then fall back on their defaults (parameter properties from
// the name, label and display texts).
TEST_F(PluginHost, UnansweredRequests) {
  struct Case {
    int32_t opcode;
    int32_t index;
    const char* what;
  } cases[] = {
      {effGetParameterProperties, 0, "parameter properties"},
      {effGetParameterProperties, 37, "parameter properties"},
      {effGetInputProperties, 0, "input pin"},
      {effString2Parameter, 0, "text to value"},
      {effGetMidiProgramName, 0, "MIDI program name"},
      {effGetMidiKeyName, 0, "MIDI key name"},
      {effGetSpeakerArrangement, 0, "speaker arrangement"},
      {effBeginSetProgram, 0, "begin program"},
      {effEndSetProgram, 0, "end program"},
      {effGetTailSize, 0, "tail size"},
      {effSetBypass, 0, "bypass"},
  };
  for (const Case& c : cases) {
    unsigned char buffer[512], before[512];
    // The pattern covers more than the start of the buffer, so the comparison after the call also
    // catches a write further into a struct.
    std::memset(buffer, 0x5A, sizeof buffer);
    std::memcpy(before, buffer, sizeof buffer);
    EXPECT_EQ(dispatch(effect, c.opcode, c.index, 0, buffer), 0) << c.what;
    EXPECT_EQ(std::memcmp(buffer, before, sizeof buffer), 0) << c.what;
  }
}

TEST_F(PluginHost, SmallAnswers) {
  EXPECT_EQ(dispatch(effect, effIdentify), vst2::fourCC('N', 'v', 'E', 'f'));
  EXPECT_EQ(dispatch(effect, effGetNumProgramCategories), 1);
  for (int32_t i = 0; i < 38; ++i) EXPECT_EQ(dispatch(effect, effCanBeAutomated, i), 1) << i;
  for (int32_t i : {38, -1}) EXPECT_EQ(dispatch(effect, effCanBeAutomated, i), 0) << i;
  // A null event list is accepted and gets the same answer of 1 as a real one.
  EXPECT_EQ(dispatch(effect, effProcessEvents, 0, 0, nullptr), 1);
}

TEST_F(PluginHost, MainsSwitchAsksForEvents) {
  // Drops the callbacks made while the effect was created, so the counts below come from the mains
  // switch alone.
  gHost.clear();
  dispatch(effect, effMainsChanged, 0, 1);
  EXPECT_EQ(gHost.count(audioMasterWantMidi), 1);
  // Switching off must send no request: the sequence on, off, on has to end at a count of 2, not
  // 3.
  dispatch(effect, effMainsChanged, 0, 0);
  dispatch(effect, effMainsChanged, 0, 1);
  EXPECT_EQ(gHost.count(audioMasterWantMidi), 2);
}

TEST_F(PluginHost, AddingAndReplacingWithoutNotes) {
  dispatch(effect, effOpen);
  // Sample rate and block size are set while the effect is still switched off, the order in which
  // hosts prepare a plug-in for rendering.
  dispatch(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
  dispatch(effect, effSetBlockSize, 0, 64);
  dispatch(effect, effMainsChanged, 0, 1);
  float in[2][64] = {}, out[2][64];
  float* inputs[2] = {in[0], in[1]};
  float* outputs[2] = {out[0], out[1]};
  // A nonzero start value tells the two calls apart. process adds silence and leaves 0.25 as it
  // is, while processReplacing overwrites it with 0.
  for (auto& channel : out)
    for (float& s : channel) s = 0.25f;
  effect->process(effect, inputs, outputs, 64);
  for (auto& channel : out)
    for (float s : channel) ASSERT_EQ(s, 0.25f);
  effect->processReplacing(effect, inputs, outputs, 64);
  for (auto& channel : out)
    for (float s : channel) ASSERT_EQ(s, 0.0f);
}

TEST(PluginEntry, VersionZeroHostGetsNothing) {
  gHost = HostState{};
  gHost.version = 0;
  PluginLibrary lib;
  ASSERT_TRUE(lib.loaded());
  EXPECT_EQ(lib.create(), nullptr);
  ASSERT_EQ(gHost.calls.size(), 1u);  // only the version question, before any instance
  EXPECT_EQ(gHost.calls[0].opcode, audioMasterVersion);
  EXPECT_EQ(gHost.calls[0].effect, nullptr);
  EXPECT_EQ(gHost.calls[0].index, 0);
  EXPECT_EQ(gHost.calls[0].value, 0);
  EXPECT_EQ(gHost.calls[0].opt, 0.0f);
  // A refusal must not stick: the same loaded library has to make an effect as soon as the host
  // reports a usable version.
  gHost.version = 2400;
  AEffect* e = lib.create();
  EXPECT_NE(e, nullptr);
  closeEffect(e);
}

TEST(PluginEntry, BothEntryNamesMakeInstances) {
  gHost = HostState{};
  PluginLibrary lib;
  ASSERT_TRUE(lib.loaded());
  // Looked up in the module that is already loaded and cast to the same entry type, so both names
  // must be exported there with one signature.
  auto other = reinterpret_cast<PluginLibrary::Entry>(twtest::moduleSymbol(lib.handle, "VSTPluginMain"));
  ASSERT_NE(other, nullptr);
  AEffect* a = lib.create();
  AEffect* b = other(testHostCallback);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  closeEffect(a);
  closeEffect(b);
}

TEST(PluginEntry, TwoInstancesAreIndependent) {
  gHost = HostState{};
  PluginLibrary lib;
  ASSERT_TRUE(lib.loaded());
  AEffect* a = lib.create();
  AEffect* b = lib.create();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  a->setParameter(a, 0, 0.75f);
  dispatch(b, effSetProgram, 0, 3);
  EXPECT_EQ(a->getParameter(a, 0), 0.75f);
  EXPECT_EQ(dispatch(a, effGetProgram), 0);
  EXPECT_EQ(dispatch(b, effGetProgram), 3);
  // This is program 3's own value for parameter 0. Reading 0.75 here would mean that the two
  // instances share their storage.
  EXPECT_EQ(b->getParameter(b, 0), 0.12750633f);
  closeEffect(a);  // the other stays usable
  EXPECT_EQ(paramText(b, effGetProgramName, 0), "soft wire");
  closeEffect(b);
}

TEST(PluginEntry, UnusedInstanceIsClosedCleanly) {
  gHost = HostState{};
  PluginLibrary lib;
  AEffect* e = lib.create();
  ASSERT_NE(e, nullptr);
  // Sent without effOpen, a mains switch or any audio before it. The effect is not touched after
  // this call, since closing ends its life.
  EXPECT_EQ(dispatch(e, effClose), 1);
}

TEST(PluginEntry, UnloadAndReload) {
  gHost = HostState{};
  {
    // The inner scope ends the life of the library handle before the residency check. The effect
    // has to be closed inside it, because its code cannot run once the library is unloaded.
    PluginLibrary lib;
    ASSERT_TRUE(lib.loaded());
    AEffect* e = lib.create();
    ASSERT_NE(e, nullptr);
    dispatch(e, effOpen);
    dispatch(e, effMainsChanged, 0, 1);
    dispatch(e, effMainsChanged, 0, 0);
    closeEffect(e);
  }
  // A library that stayed mapped would keep its static data, so the second load below would not
  // start from a fresh state.
  EXPECT_FALSE(PluginLibrary::isResident()) << "the library stays mapped after dlclose";
  PluginLibrary again;
  ASSERT_TRUE(again.loaded());
  AEffect* e = again.create();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(dispatch(e, effGetVstVersion), 2400);
  closeEffect(e);
}

}  // namespace
