// SPDX-License-Identifier: GPL-3.0-or-later
// Parameter application: stored values, derived engine settings, held
// limits, refused values and the pushes into sounding voices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "StringSynth.h"
#include "StringVoice.h"
#include "TestHost.h"

namespace {

// Drives a StringSynth through its public calls and checks the SynthEngine and voices behind it.
// The fixture builds a new synth for each test, so nothing carries over but the global gHost,
// which SetUp resets. Table rows check what one parameter derives; Snapshot and VoiceState hold
// state from before a call, to show that nothing else moved. Tests of pushes to sounding voices
// call startTwoNotes first, since otherwise every voice is free. The PluginAudio tests use no
// fixture: renderOverInput builds its own synth per render, and the tests compare whole outputs.
class PluginParams : public ::testing::Test {
 protected:
  // GoogleTest builds the fixture's members before SetUp runs, so this reset also drops the calls
  // that constructing synth recorded.
  void SetUp() override { gHost = HostState{}; }
  SynthEngine& engine() { return synth->getEngine(); }
  float record(int index) { return synth->getPrograms()[synth->getProgram()].fParams[index]; }

  std::unique_ptr<StringSynth> synth = std::make_unique<StringSynth>(testHostCallback);
};

// One row sets index to value and expects get to return expected. Rows may share an index to check
// different results of the same value. The getter returns double, which holds each int, bool and
// float read here exactly, so one comparison serves all rows.
struct DerivedCase {
  int32_t index;
  float value;
  const char* what;
  std::function<double(SynthEngine&)> get;
  double expected;
};

// One cent as a frequency ratio: 1200 of them multiply to about 2, so full detune is an octave.
const float kCent = 1.0005777895f;

// Expected values are exact, so float products are written as float expressions that round alike.
// Counts truncate: polyphony 0.5 gives 1 + 7 * 0.5 = 4.5, so 4 voices, and 0.999 gives 7.993, so
// 7. Body types store the middle of a step: 0.1 * 12 = 1.2 becomes step 1, stored as 1.5 / 12,
// while step 0 turns the body off. Noise gain fits 2^(-8 * (1 - v)), so 0.5 gives 1/16. Leakage
// 1e-30 must still switch on although its square is too small for a float.
const DerivedCase kDerivedCases[] = {
    {kPolyphony, 0.0f, "voiceCount", [](SynthEngine& e) -> double { return e.voiceCount; }, 1},
    {kPolyphony, 0.5f, "voiceCount", [](SynthEngine& e) -> double { return e.voiceCount; }, 4},
    {kPolyphony, 0.999f, "voiceCount", [](SynthEngine& e) -> double { return e.voiceCount; }, 7},
    {kPolyphony, 1.0f, "voiceCount", [](SynthEngine& e) -> double { return e.voiceCount; }, 8},
    {kPolyphony, 1.5f, "voiceCount held", [](SynthEngine& e) -> double { return e.voiceCount; }, 8},
    {kPolyphony, 1e30f, "voiceCount held", [](SynthEngine& e) -> double { return e.voiceCount; }, 8},
    {kPolyphony, -0.5f, "voiceCount held", [](SynthEngine& e) -> double { return e.voiceCount; }, 1},
    {kFilterOrder, 0.0f, "bodyOrder", [](SynthEngine& e) -> double { return e.bodyOrder; }, 1},
    {kFilterOrder, 0.5f, "bodyOrder", [](SynthEngine& e) -> double { return e.bodyOrder; }, 15},
    {kFilterOrder, 1.0f, "bodyOrder", [](SynthEngine& e) -> double { return e.bodyOrder; }, 30},
    {kFilterOrder, 7.0f, "bodyOrder held", [](SynthEngine& e) -> double { return e.bodyOrder; }, 30},
    {kFilterOrder, -1.0f, "bodyOrder held", [](SynthEngine& e) -> double { return e.bodyOrder; }, 1},
    {kBodyType1, 0.5f, "stored", [](SynthEngine& e) -> double { return e.fCurrentParams[kBodyType1]; }, 6.5f / 12.0f},
    {kBodyType1, 0.5f, "body1On", [](SynthEngine& e) -> double { return e.body1On; }, 1},
    {kBodyType1, 0.0f, "stored", [](SynthEngine& e) -> double { return e.fCurrentParams[kBodyType1]; }, 0.5f / 12.0f},
    {kBodyType1, 0.0f, "body1On", [](SynthEngine& e) -> double { return e.body1On; }, 0},
    {kBodyType1, 0.1f, "stored", [](SynthEngine& e) -> double { return e.fCurrentParams[kBodyType1]; }, 1.5f / 12.0f},
    {kBodyType1, 0.1f, "body1On", [](SynthEngine& e) -> double { return e.body1On; }, 1},
    {kBodyType1, 1.0f, "stored", [](SynthEngine& e) -> double { return e.fCurrentParams[kBodyType1]; }, 12.5f / 12.0f},
    {kBodyType2, 0.05f, "body2On", [](SynthEngine& e) -> double { return e.body2On; }, 0},
    {kBodyType2, 0.9f, "stored", [](SynthEngine& e) -> double { return e.fCurrentParams[kBodyType2]; }, 10.5f / 12.0f},
    {kBodyType2, 0.9f, "body2On", [](SynthEngine& e) -> double { return e.body2On; }, 1},
    {kQuantization, 0.5f, "quantizeOn", [](SynthEngine& e) -> double { return e.quantizeOn; }, 0},
    {kQuantization, 0.5f, "noiseGain", [](SynthEngine& e) -> double { return e.noiseGain; }, 0.0625},
    {kQuantization, 0.0f, "quantizeOn", [](SynthEngine& e) -> double { return e.quantizeOn; }, 1},
    {kQuantization, 0.0f, "noiseGain", [](SynthEngine& e) -> double { return e.noiseGain; }, 1.0 / 256},
    {kQuantization, 1.0f, "noiseGain", [](SynthEngine& e) -> double { return e.noiseGain; }, 1},
    {kQuantization, 1.0f, "quantizeOn", [](SynthEngine& e) -> double { return e.quantizeOn; }, 1},
    {kQuantization, 0.495f, "quantizeOn", [](SynthEngine& e) -> double { return e.quantizeOn; }, 0},
    {kQuantization, 0.52f, "quantizeOn", [](SynthEngine& e) -> double { return e.quantizeOn; }, 1},
    {kDetune2, 1.0f, "detuneRatio2", [](SynthEngine& e) -> double { return e.detuneRatio2; },
     float(std::pow(double(kCent), 1200.0))},
    {kDetune2, 0.0f, "detuneRatio2", [](SynthEngine& e) -> double { return e.detuneRatio2; }, 1},
    {kLeakage1, 0.0f, "leakage1On", [](SynthEngine& e) -> double { return e.leakage1On; }, 0},
    {kLeakage1, 0.2f, "leakage1On", [](SynthEngine& e) -> double { return e.leakage1On; }, 1},
    {kLeakage1, 0.2f, "leakage1", [](SynthEngine& e) -> double { return e.leakage1; }, 0.2f * 0.2f},
    {kLeakage2, 1e-30f, "leakage2On", [](SynthEngine& e) -> double { return e.leakage2On; }, 1},
    {kLeakage2, 0.5f, "leakage2", [](SynthEngine& e) -> double { return e.leakage2; }, 0.25},
    {kVolume, 0.5f, "outputGain", [](SynthEngine& e) -> double { return e.outputGain; }, 0.0625},
    {kVolume, 2.0f, "outputGain held", [](SynthEngine& e) -> double { return e.outputGain; }, 1},
    {kCutoff1, 0.5f, "loopPole1", [](SynthEngine& e) -> double { return e.loopPole1; }, 0.5f * 0.95f},
    {kCutoff2, 0.0f, "loopPole2", [](SynthEngine& e) -> double { return e.loopPole2; }, 0.95f},
    {kSaturation1, 0.5f, "saturation1", [](SynthEngine& e) -> double { return e.saturation1; }, 0.125},
    {kSaturation2, 0.2f, "saturation2", [](SynthEngine& e) -> double { return e.saturation2; }, 0.2f * 0.2f * 0.2f},
    {kMix, 0.25f, "mixB", [](SynthEngine& e) -> double { return e.mixB; }, 0.75},
    {kQuality, 0.6f, "highQuality", [](SynthEngine& e) -> double { return e.highQuality; }, 1},
    {kQuality, 0.5f, "highQuality", [](SynthEngine& e) -> double { return e.highQuality; }, 0},
    {kBrightness, 1.5f, "stored as given", [](SynthEngine& e) -> double { return e.fCurrentParams[kBrightness]; }, 1.5},
};

TEST_F(PluginParams, DerivedSettings) {
  // The rows run in order on one synth with no reset between them, so each value has to be derived
  // afresh over what earlier rows left.
  for (const DerivedCase& c : kDerivedCases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << " value " << c.value << " " << c.what);
    synth->setParameter(c.index, c.value);
    EXPECT_EQ(c.get(engine()), c.expected);
    // One store path: the live value and the current record agree.
    EXPECT_EQ(synth->getParameter(c.index), engine().fCurrentParams[c.index]);
    EXPECT_EQ(record(c.index), engine().fCurrentParams[c.index]);
  }
}

// Everything setParameter may change.
struct Snapshot {
  explicit Snapshot(StringSynth& s) {
    SynthEngine& e = s.getEngine();
    for (int i = 0; i < kNumParams; ++i) {
      live[i] = e.fCurrentParams[i];
      stored[i] = s.getPrograms()[s.getProgram()].fParams[i];
    }
    ints[0] = e.voiceCount;
    ints[1] = e.bodyOrder;
    // Each switch has its own bit, so two changes cannot cancel out: body1On and quantizeOn alone
    // give 1 + 16 = 17.
    ints[2] = e.body1On + 2 * e.body2On + 4 * e.leakage1On + 8 * e.leakage2On +
              16 * e.quantizeOn + 32 * e.highQuality;
    floats[0] = e.detuneRatio2;
    floats[1] = e.saturation1;
    floats[2] = e.saturation2;
    floats[3] = e.outputGain;
    floats[4] = e.mixB;
    floats[5] = e.leakage1;
    floats[6] = e.leakage2;
    floats[7] = e.loopPole1;
    floats[8] = e.loopPole2;
    floats[9] = e.noiseGain;
  }
  bool operator==(const Snapshot& o) const {
    // Compares bytes, so a NaN equals itself and a change from 0 to -0 counts. This works because
    // all members are four-byte values with no padding between them, and the constructor fills
    // every slot; a new member must keep both true.
    return std::memcmp(this, &o, sizeof *this) == 0;
  }
  float live[kNumParams], stored[kNumParams];
  int32_t ints[3];
  float floats[10];
};

// Bad indices lie on both sides of the set, 38 being the first past its end. Non-finite values are
// refused where merely large ones are held: polyphony 1e30 gives 8 voices in the table above,
// infinity changes nothing. Body type 1e38 is finite, but times 12 it exceeds the largest float,
// about 3.4e38, and is refused too.
TEST_F(PluginParams, RefusedIndicesAndValuesChangeNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    int32_t index;
    float value;
  } cases[] = {
      {40, 0.5f},           {-1, 0.5f},          {38, 0.5f},          {INT32_MIN, 0.5f},
      {kPolyphony, nan},    {kPolyphony, inf},   {kFilterOrder, -inf}, {kVolume, nan},
      {kQuantization, nan}, {kBodyType1, nan},   {kBodyType2, inf},   {kDetune2, inf},
      {kBodyType1, 1e38f},  {kFilterSustain, nan}, {kQuality, nan},   {kLFO1Freq, -nan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << " value " << c.value);
    const Snapshot before(*synth);
    synth->setParameter(c.index, c.value);
    EXPECT_TRUE(Snapshot(*synth) == before);
  }
}

TEST_F(PluginParams, GetParameterOutsideTheSet) {
  for (int32_t index : {-1, 38, 1000, INT32_MIN}) EXPECT_EQ(synth->getParameter(index), 0.0f);
}

// Starts two notes and lets them begin; the other six voices stay free.
void startTwoNotes(StringSynth& synth) {
  // Full polyphony puts all eight voices in force, so the second note gets a voice of its own.
  synth.setParameter(kPolyphony, 1.0f);
  synth.noteOn(0, 100, 60, 0, 0);
  synth.noteOn(0, 100, 67, 0, 0);
  float l[64] = {}, r[64] = {};
  float* out[2] = {l, r};
  // The voices are inspected only after this block. No input buffers are passed, so null has to be
  // accepted for them.
  synth.processReplacing(nullptr, out, 64);
}

TEST_F(PluginParams, FilterSustainMovesOnlySoundingVoices) {
  startTwoNotes(*synth);
  float freeLevel[kNumVoices], freeSustain[kNumVoices];
  int sounding = 0;
  for (int i = 0; i < kNumVoices; ++i) {
    freeLevel[i] = engine().voices[i]->filterEnv.level;
    freeSustain[i] = engine().voices[i]->filterEnv.sustainLevel;
  }
  synth->setParameter(kFilterSustain, 0.2f);
  for (int i = 0; i < kNumVoices; ++i) {
    StringVoice* v = engine().voices[i];
    if (v->voiceState() != VoiceFree) {
      ++sounding;
      EXPECT_EQ(float(v->filterEnv.sustainLevel), 0.2f) << i;
      // The level jumps to the new sustain at once, without a block being rendered in between.
      EXPECT_EQ(float(v->filterEnv.level), 0.2f) << i;
    } else {
      EXPECT_EQ(float(v->filterEnv.sustainLevel), freeSustain[i]) << i;
      EXPECT_EQ(float(v->filterEnv.level), freeLevel[i]) << i;
    }
  }
  // Without this count the loop would also pass if no voice were sounding.
  EXPECT_EQ(sounding, 2);
}

TEST_F(PluginParams, LfoRatesReachOnlySoundingVoices) {
  startTwoNotes(*synth);
  struct Case {
    int32_t index;
    TableLfo StringVoice::*lfo;
  } cases[] = {{kLFO1Freq, &StringVoice::lfoA},
               {kLFO2Freq, &StringVoice::lfoB},
               {kLFOWarpFreq, &StringVoice::lfoWarp}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    uint32_t before[kNumVoices];
    for (int i = 0; i < kNumVoices; ++i) before[i] = (engine().voices[i]->*c.lfo).increment;
    synth->setParameter(c.index, 0.5f);
    // A separate TableLfo at the engine's rate turns the expected frequency into an increment, so
    // the test checks the mapping from 0.5 to 50 Hz and leaves the increment arithmetic to
    // TableLfo.
    TableLfo expected(engine().sampleRate);
    expected.setRate(50.0f);  // 200 * 0.5^2 Hz
    for (int i = 0; i < kNumVoices; ++i) {
      StringVoice* v = engine().voices[i];
      const uint32_t now = (v->*c.lfo).increment;
      if (v->voiceState() != VoiceFree)
        EXPECT_EQ(now, uint32_t(expected.increment)) << i;
      else
        EXPECT_EQ(now, before[i]) << i;
    }
  }
}

// What a sounding voice holds that a parameter change could reach.
struct VoiceState {
  explicit VoiceState(StringVoice& v)
      : state(v.voiceState()),
        amp(v.ampEnv.getTimes()),
        filter(v.filterEnv.getTimes()),
        ampLevel(v.ampEnv.level),
        filterLevel(v.filterEnv.level),
        rates{v.lfoA.increment, v.lfoB.increment, v.lfoWarp.increment},
        interval(v.body.interval) {}
  bool operator==(const VoiceState& o) const {
    return state == o.state && std::memcmp(&amp, &o.amp, sizeof amp) == 0 &&
           std::memcmp(&filter, &o.filter, sizeof filter) == 0 && ampLevel == o.ampLevel &&
           filterLevel == o.filterLevel && std::memcmp(rates, o.rates, sizeof rates) == 0 &&
           interval == o.interval;
  }
  int state;
  EnvelopeTimes amp, filter;
  float ampLevel, filterLevel;
  uint32_t rates[3];
  int interval;
};

// Only the filter sustain, the three LFO rates and the quality are pushed
// into voices; every other value waits for the next note start (or is read
// by the render).
TEST_F(PluginParams, OtherParametersLeaveSoundingVoicesAlone) {
  startTwoNotes(*synth);
  for (int32_t i = 0; i < kNumParams; ++i) {
    if (i == kLFO1Freq || i == kLFO2Freq || i == kLFOWarpFreq || i == kFilterSustain ||
        i == kQuality)
      continue;
    SCOPED_TRACE(i);
    // Taken again for every parameter, with no rendering before the comparison, so any difference
    // comes from this one setParameter call. Free voices are compared as well.
    std::vector<VoiceState> before;
    for (StringVoice* v : engine().voices) before.emplace_back(*v);
    synth->setParameter(i, 0.37f);
    for (int k = 0; k < kNumVoices; ++k) EXPECT_TRUE(VoiceState(*engine().voices[k]) == before[k]) << k;
  }
}

// setParameter and program selection store and apply; only the platform's
// setParameterAutomated tells the host.
TEST_F(PluginParams, StoringAValueTellsTheHostNothing) {
  gHost.clear();
  for (int32_t i = 0; i < kNumParams; ++i) synth->setParameter(i, 0.6f);
  synth->setProgram(4);
  EXPECT_TRUE(gHost.calls.empty()) << gHost.calls.size() << " host calls";
}

// Older 2.x hosts set block size and rate in one call.
TEST_F(PluginParams, BlockSizeAndRateInOneCall) {
  EXPECT_EQ(synth->dispatcher(effSetBlockSizeAndSampleRate, 0, 256, nullptr, 48000.0f), 1);
  EXPECT_EQ(synth->getBlockSize(), 256);
  EXPECT_EQ(synth->getSampleRate(), 48000.0f);
  EXPECT_EQ(float(engine().sampleRate), 48000.0f);
  synth->dispatcher(effSetBlockSizeAndSampleRate, 0, -1, nullptr, 0.0f);  // neither taken
  EXPECT_EQ(synth->getBlockSize(), 256);
  EXPECT_EQ(float(engine().sampleRate), 48000.0f);
  // Asking the host goes through the same setters.
  EXPECT_EQ(synth->updateSampleRate(), 44100.0f);
  EXPECT_EQ(float(engine().sampleRate), 44100.0f);
  // testHostCallback answers 44100 and 512, which differ from the 48000 and 256 set above, so
  // values left unchanged would fail.
  EXPECT_EQ(synth->updateBlockSize(), 512);
}

// Renders one note over four blocks with a signal of the given level at the
// inputs; the outputs start as a copy of the inputs, or are the input buffers
// themselves (hosts often hand the same buffers). On a thread of its own, so
// that every render starts from the same random state.
struct Render {
  std::vector<float> in, out;  // per block: left then right
};

Render renderOverInput(bool inPlace, bool replacing, float level) {
  Render result;
  // The lambda writes result by reference and the synth's host calls reach the global gHost, so
  // the thread is joined before either is used again.
  std::thread([&] {
    StringSynth synth(testHostCallback);
    synth.noteOn(0, 100, 57, 0, 3);
    std::vector<float> in[2], out[2];
    for (int block = 0; block < 4; ++block) {
      for (int c = 0; c < 2; ++c) {
        in[c].resize(128);
        // The phase runs on across blocks: block 1 continues at sample 128, not at 0, so the sine
        // has no jump at the boundary. The right channel is one radian ahead.
        for (int j = 0; j < 128; ++j)
          in[c][j] = level * std::sin(0.05f * float(128 * block + j) + float(c));
        // Saved before rendering, because an in-place render overwrites the input buffers.
        result.in.insert(result.in.end(), in[c].begin(), in[c].end());
        // Copied anew for each block, so adding mode starts from this block's input and not from
        // the last block's output.
        out[c] = in[c];
      }
      float* ins[2] = {in[0].data(), in[1].data()};
      float* outs[2] = {out[0].data(), out[1].data()};
      float** target = inPlace ? ins : outs;
      if (replacing)
        synth.processReplacing(ins, target, 128);
      else
        synth.process(ins, target, 128);
      // Appends in the same order as result.in, 128 left then 128 right for each of four blocks,
      // so an index means the same sample in both and each ends with 1024 floats.
      for (int c = 0; c < 2; ++c) result.out.insert(result.out.end(), target[c], target[c] + 128);
    }
  }).join();
  return result;
}

TEST(PluginAudio, InputAndOutputMayBeTheSameBuffers) {
  gHost = HostState{};
  for (bool replacing : {true, false}) {
    SCOPED_TRACE(replacing ? "replacing" : "adding");
    const Render apart = renderOverInput(false, replacing, 0.3f);
    const Render shared = renderOverInput(true, replacing, 0.3f);
    ASSERT_EQ(apart.out.size(), shared.out.size());
    // Sharing buffers may not change even the last bit, so no input sample may be needed after an
    // output has overwritten it.
    EXPECT_EQ(std::memcmp(apart.out.data(), shared.out.data(), apart.out.size() * sizeof(float)), 0);
  }
  // The inputs reach the strings, so the case above means something.
  EXPECT_NE(renderOverInput(false, true, 0.3f).out, renderOverInput(false, true, 0.0f).out);
}

// process adds the very samples processReplacing writes to what the buffer
// holds.
TEST(PluginAudio, AddingPutsTheRenderOnTopOfTheBuffer) {
  gHost = HostState{};
  const Render replaced = renderOverInput(false, true, 0.3f);
  const Render added = renderOverInput(false, false, 0.3f);
  ASSERT_EQ(replaced.out.size(), added.out.size());
  bool sounding = false;
  for (size_t j = 0; j < added.out.size(); ++j) {
    ASSERT_EQ(added.out[j], added.in[j] + replaced.out[j]) << j;
    // A silent render would satisfy the equality trivially, so at least one sample must be
    // nonzero.
    sounding |= replaced.out[j] != 0.0f;
  }
  EXPECT_TRUE(sounding);
}

TEST_F(PluginParams, QualityReachesEveryVoice) {
  // No note has been started, so this covers free voices, unlike the sustain and LFO pushes, which
  // reach only sounding ones.
  synth->setParameter(kQuality, 1.0f);
  for (StringVoice* v : engine().voices) EXPECT_EQ(int(v->body.interval), 1);
  synth->setParameter(kQuality, 0.0f);
  for (StringVoice* v : engine().voices) EXPECT_EQ(int(v->body.interval), 8);
}

TEST_F(PluginParams, SampleRateFollowsTheHost) {
  EXPECT_EQ(float(engine().sampleRate), 44100.0f);
  synth->setSampleRate(96000.0f);
  EXPECT_EQ(float(engine().sampleRate), 96000.0f);
  EXPECT_EQ(synth->getSampleRate(), 96000.0f);
  for (float bad : {0.0f, -48000.0f, std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity()}) {
    // The rate in force is 96000, not the initial 44100, so falling back to the initial rate would
    // be caught too.
    synth->setSampleRate(bad);
    EXPECT_EQ(float(engine().sampleRate), 96000.0f) << bad;
  }
}

TEST_F(PluginParams, SuspendStopsEveryVoiceWhateverThePolyphony) {
  startTwoNotes(*synth);
  synth->setParameter(kPolyphony, 0.0f);  // only voice 0 in force now
  synth->suspend();
  // Covers all voices and not just the one in force, because the second note was started in a
  // voice that now lies beyond voiceCount.
  for (StringVoice* v : engine().voices) EXPECT_EQ(v->voiceState(), VoiceFree);
}

}  // namespace
