// SPDX-License-Identifier: GPL-3.0-or-later
// The musician's settings: the sustain pedal's effect on note releases, the
// tunings (Scala texts and MIDI Tuning Standard messages) measured in
// rendered notes, refusals of bad tuning input, and the settings carried by
// the bank chunk.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Maths.h"
#include "MtsDump.h"
#include "MtsTuning.h"
#include "MusicianBlock.h"
#include "ScalaTuning.h"
#include "StringSynth.h"
#include "StringVoice.h"
#include "TestHost.h"

namespace {

// Builds a short MIDI event ready to queue. The memset also zeroes the fields not set here, so no
// stray timing or flags reach the synth. The channel sits in the low four bits of status, so kCc |
// 5 makes a controller message on another channel.
VstMidiEvent midi(int status, int data1, int data2) {
  VstMidiEvent e;
  std::memset(&e, 0, sizeof e);
  e.type = kVstMidiType;
  e.byteSize = sizeof e;
  // Status bytes from 0x80 up turn negative where char is signed, so whatever reads midiData has
  // to go back to an unsigned byte before comparing.
  e.midiData[0] = char(status);
  e.midiData[1] = char(data1);
  e.midiData[2] = char(data2);
  return e;
}

// One event in a list of its own.
void sendOne(StringSynth& synth, void* event) {
  VstEvents list{};
  list.numEvents = 1;
  list.events[0] = static_cast<VstEvent*>(event);
  synth.processEvents(&list);
}

// Each event in a list of its own; no events: an empty list, on which the
// audio thread takes a published tuning.
void send(StringSynth& synth, std::vector<VstMidiEvent> events) {
  // The loop below does nothing for an empty vector, so the empty list has to be sent here. Tests
  // use send(synth, {}) to bring a loaded tuning into the engine without playing a note.
  if (events.empty()) {
    VstEvents none{};
    synth.processEvents(&none);
  }
  // Iterating by reference matters: the list stores a pointer to the event, and it must point into
  // this function's own vector, which lives until processEvents has returned.
  for (VstMidiEvent& e : events) sendOne(synth, &e);
}

// The event carries only a raw pointer to the dump. Taking bytes by value gives a writable buffer
// that outlives the sendOne call. byteSize can be understated to imitate other hosts, while
// dumpBytes still gives the true length.
void sendSysex(StringSynth& synth, std::vector<uint8_t> bytes, int32_t byteSize = sizeof(VstMidiSysexEvent)) {
  VstMidiSysexEvent e{};
  e.type = kVstSysExType;
  e.byteSize = byteSize;
  e.dumpBytes = int32_t(bytes.size());
  e.sysexDump = reinterpret_cast<char*>(bytes.data());
  sendOne(synth, &e);
}

// Records the note calls that reach the engine.
class PedalSynth : public StringSynth {
 public:
  // The two overrides below log the call and do not pass it on to StringSynth, so no voice starts.
  // The pedal logic above them runs as usual, and the log shows what it lets through.
  PedalSynth() : StringSynth(testHostCallback) {}
  void noteOn(int32_t, int32_t, int32_t note, int32_t, int32_t) override {
    calls += "on" + std::to_string(note) + " ";
  }
  // A release ends up here whether it comes from the key or from the pedal's lift, so the place of
  // an "off" entry in the log tells which event caused it.
  void noteOff(int32_t, int32_t, int32_t note) override { calls += "off" + std::to_string(note) + " "; }
  std::string calls;
};

// Status bytes for channel 0; other channels are or-ed in.
constexpr int kOn = 0x90, kOff = 0x80, kCc = 0xB0;

// calls is the whole expected log, compared exactly, including the space after each entry. A
// missing, extra or reordered call fails the case.
struct PedalCase {
  const char* what;
  bool enabled;
  std::vector<VstMidiEvent> events;
  const char* calls;
};

// The third case shows how the order is read: 60 starts, the pedal goes down at 100, and note-on
// 60 with velocity 0 counts as a note-off. Its release is held back, so on62 is logged first. The
// value 10 then lifts the pedal and off60 follows, while 62 has no entry because its key is still
// down.
const std::vector<PedalCase> kPedalCases = {
    {"off: the pedal does nothing", false,
     {midi(kCc, 64, 127), midi(kOn, 60, 100), midi(kOff, 60, 0), midi(kCc, 64, 0)}, "on60 off60 "},
    {"down before the note: released at the lift", true,
     {midi(kCc, 64, 127), midi(kOn, 60, 100), midi(kOff, 60, 0), midi(kCc, 64, 0)}, "on60 off60 "},
    {"down after the note, key let go while down", true,
     {midi(kOn, 60, 100), midi(kCc, 64, 100), midi(kOn, 60, 0), midi(kOn, 62, 90), midi(kCc, 64, 10)},
     "on60 on62 off60 "},
    {"key still down at the lift is not released", true,
     {midi(kCc, 64, 127), midi(kOn, 60, 100), midi(kCc, 64, 0), midi(kOff, 60, 0)}, "on60 off60 "},
    {"threshold: 63 is up, 64 is down", true,
     {midi(kCc, 64, 63), midi(kOn, 60, 100), midi(kOff, 60, 0), midi(kCc, 64, 64), midi(kOn, 61, 100),
      midi(kOff, 61, 0), midi(kCc, 64, 63)},
     "on60 off60 on61 off61 "},
    {"re-struck while held: a new note, down at the lift, released by its note-off", true,
     {midi(kCc, 64, 127), midi(kOn, 60, 100), midi(kOff, 60, 0), midi(kOn, 60, 80), midi(kCc, 64, 0),
      midi(kOff, 60, 0)},
     "on60 on60 off60 "},
    {"re-struck and let go again while held: one release at the lift", true,
     {midi(kCc, 64, 127), midi(kOn, 60, 100), midi(kOff, 60, 0), midi(kOn, 60, 80), midi(kOff, 60, 0),
      midi(kCc, 64, 0)},
     "on60 on60 off60 "},
    {"a second lift releases nothing more", true,
     {midi(kCc, 64, 127), midi(kOn, 60, 100), midi(kOff, 60, 0), midi(kCc, 64, 0), midi(kCc, 64, 0)},
     "on60 off60 "},
    {"all voices off forgets the held notes", true,
     {midi(kCc, 64, 127), midi(kOn, 60, 100), midi(kOff, 60, 0), midi(kCc, 126, 0), midi(kCc, 64, 0)},
     "on60 "},
    {"a pedal on another channel acts alike", true,
     {midi(kCc | 5, 64, 127), midi(kOn, 60, 100), midi(kOff, 60, 0), midi(kCc | 9, 64, 0)}, "on60 off60 "},
};

TEST(Pedal, SequencesToReleases) {
  for (const PedalCase& c : kPedalCases) {
    SCOPED_TRACE(c.what);
    // gHost is shared by the tests in this program. It is reset before a synth is built so that
    // nothing left by an earlier instance affects this one.
    gHost = HostState{};
    PedalSynth synth;
    synth.musician().setSustainPedal(c.enabled);
    send(synth, c.events);
    EXPECT_EQ(synth.calls, c.calls);
  }
}

// The key is already up and the pedal never lifts, so only the change of setting can free the
// note. The release has to arrive by the end of the next audio block, without another MIDI event;
// otherwise the note would hang.
TEST(Pedal, SwitchedOffWhileDownLetsGo) {
  gHost = HostState{};
  PedalSynth synth;
  synth.musician().setSustainPedal(true);
  send(synth, {midi(kCc, 64, 127), midi(kOn, 60, 100), midi(kOff, 60, 0)});
  EXPECT_EQ(synth.calls, "on60 ");
  synth.musician().setSustainPedal(false);
  float l[16] = {}, r[16] = {};
  float* out[2] = {l, r};
  synth.processReplacing(nullptr, out, 16);
  EXPECT_EQ(synth.calls, "on60 off60 ");
}

// Real voices: with every voice held by the pedal a new note still finds
// one (the quietest, as without the pedal), and all voices off silences
// the held ones.
TEST(Pedal, StealingAndAllVoicesOffWithHeldVoices) {
  gHost = HostState{};
  StringSynth synth(testHostCallback);
  synth.setParameter(kPolyphony, 1.0f);  // eight voices
  synth.musician().setSustainPedal(true);
  float l[256] = {}, r[256] = {};
  float* out[2] = {l, r};
  send(synth, {midi(kCc, 64, 127)});
  // Press and release under the pedal leaves a voice sounding with no key down. Rendering a block
  // after each note lets it sound before the next arrives, and after eight rounds no voice is
  // free.
  for (int n = 0; n < 8; ++n) {
    send(synth, {midi(kOn, 48 + n, 100), midi(kOff, 48 + n, 0)});
    synth.processReplacing(nullptr, out, 256);
  }
  SynthEngine& e = synth.getEngine();
  for (StringVoice* v : e.voices) {
    EXPECT_EQ(v->voiceState(), VoicePlaying);
    // A voice whose note-off got past the pedal would already be in its release stage, so this
    // shows that all eight are held and not merely still sounding.
    EXPECT_NE(v->ampEnv.state, AdsrEnvelope::kRelease) << v->note;
  }
  send(synth, {midi(kOn, 72, 100)});
  synth.processReplacing(nullptr, out, 256);
  // The ninth note must take over exactly one voice. Zero would mean the note was dropped, and
  // more than one that it was started twice.
  int on72 = 0;
  for (StringVoice* v : e.voices) on72 += v->note == 72;
  EXPECT_EQ(on72, 1);
  send(synth, {midi(kCc, 64, 0)});  // the seven still held are released, 72 is down
  for (StringVoice* v : e.voices) {
    if (v->note == 72) EXPECT_NE(v->ampEnv.state, AdsrEnvelope::kRelease);
    else EXPECT_EQ(v->ampEnv.state, AdsrEnvelope::kRelease) << v->note;
  }
  // Key 72 is let go under a fresh pedal, so it is held while the other seven are in release.
  // Controller 126 must free both kinds at once: the states are read without rendering another
  // block.
  send(synth, {midi(kCc, 64, 127), midi(kOff, 72, 0), midi(kCc, 126, 0)});
  for (StringVoice* v : e.voices) EXPECT_EQ(v->voiceState(), VoiceFree);
}

// ---- Tunings measured in sound.

const char* const kJustMajor =
    "! just-major.scl\n"
    "!\n"
    "Just major scale, 5-limit\n"
    " 7\n"
    "!\n"
    " 9/8\n 5/4\n 4/3\n 3/2\n 5/3\n 15/8\n 2/1\n";

// Seven white keys per octave; black keys unmapped; C4 (60) at 261.6256 Hz,
// A4 (69) gets 5/3 of it.
const char* const kWhiteKeys =
    "! white-keys.kbm\n"
    "12\n0\n127\n60\n60\n261.6255653\n7\n"
    "0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n";

// Writes a Scala text with n pitches; the starting note is implied and the last line is the
// octave. The decimal point from %.5f is essential, because Scala reads a number with a point as
// cents and one without as a ratio. For n = 19 the first line is 63.15789 and the last 1200.00000.
std::string equalScale(int n) {
  std::string s = "! equal\n" + std::to_string(n) + "-tone equal temperament\n" + std::to_string(n) + "\n";
  for (int i = 1; i <= n; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "%.5f\n", 1200.0 * i / n);
    s += line;
  }
  return s;
}

// Bohlen-Pierce, just: 13 steps of the tritave 3/1.
const char* const kBohlenPierce =
    "! bohlen-pierce.scl\n"
    "Bohlen-Pierce scale, just intonation\n"
    "13\n"
    "27/25\n25/21\n9/7\n7/5\n75/49\n5/3\n9/5\n49/25\n15/7\n7/3\n63/25\n25/9\n3/1\n";

// Frequency of the strongest partial within 4 % of the expected
// fundamental: Hann-windowed FFT of 65536 samples with a parabolic
// interpolation of the peak on the log magnitude.
constexpr double kPi = 3.14159265358979323846;

// Bins are 44100 / 65536 = 0.673 Hz apart, while 2 cents at 261.6 Hz is only 0.30 Hz, so the
// strongest bin alone is too coarse and its neighbours refine it. Input shorter than n is padded
// with zeros and longer input is cut off.
double measurePitch(const std::vector<float>& x, double rate, double expected) {
  const size_t n = 65536;
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < n && i < x.size(); ++i) {
    // The window fades both ends to zero. Without it the cut edges would smear energy over many
    // bins and shift the peak's shape, which the interpolation relies on.
    const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * double(i) / double(n - 1));
    a[i] = double(x[i]) * w;
  }
  // Puts the samples in bit-reversed order, as the in-place passes below need. j counts with its
  // bits mirrored: i = 1 gives 32768 and i = 2 gives 16384. The test i < j swaps each pair once;
  // without it the second visit would undo the first.
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Each pass joins neighbouring transforms of half the length into one of length len, from 2 up
  // to 65536. This doubling works only because n is a power of two.
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2.0 * kPi / double(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1.0;
      for (size_t k = 0; k < len / 2; ++k, w *= step) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
  const double binHz = rate / double(n);
  // The 4 % window is about 70 cents either way, so a neighbouring semitone or a harmonic cannot
  // be taken for the fundamental. For an expected 261.6 Hz it covers bins 373 to 405. The expected
  // pitch must be high enough to keep lo at 1 or more, as best - 1 is read below.
  const size_t lo = size_t(expected * 0.96 / binHz), hi = size_t(expected * 1.04 / binHz) + 1;
  size_t best = lo;
  for (size_t k = lo; k <= hi; ++k)
    if (std::abs(a[k]) > std::abs(a[best])) best = k;
  const double ym = std::log(std::abs(a[best - 1])), y0 = std::log(std::abs(a[best])),
               yp = std::log(std::abs(a[best + 1]));
  // This is the top of the parabola through three log magnitudes, in bins from best. Equal
  // neighbours give 0; values 1, 3, 2 give 0.5 * (1 - 2) / (1 - 6 + 2) = 0.17, towards the louder
  // side. Silence makes the logs infinite and d not a number, which fails the caller's EXPECT_LT.
  const double d = 0.5 * (ym - yp) / (ym - 2.0 * y0 + yp);
  return (double(best) + d) * binHz;
}

// One note of key on a fresh instance of the Init program, mono.
std::vector<float> renderKey(StringSynth& synth, int key) {
  // The caller plays several keys on one synth, so the previous voice is cut first; otherwise its
  // tail would be mixed into this measurement. Processing these events also makes the engine take
  // a tuning loaded just before.
  send(synth, {midi(kCc, 126, 0), midi(kOn, key, 100)});
  std::vector<float> mono;
  float l[512], r[512];
  float* out[2] = {l, r};
  // The first two blocks, 1024 samples, are thrown away to keep the start of the note out. The
  // remaining 128 blocks of 512 give exactly the 65536 samples measurePitch transforms.
  for (int b = 0; b < 2 + 65536 / 512; ++b) {
    synth.processReplacing(nullptr, out, 512);
    if (b >= 2)
      for (int i = 0; i < 512; ++i) mono.push_back(l[i] + r[i]);
  }
  return mono;
}

// An empty scl stands for the default equal tuning, and an empty kbm for a scale without a
// mapping. Keys must sound in the tuning, which is why the just major case lists white keys only.
struct TuningCase {
  const char* name;
  std::string scl, kbm;
  std::vector<int> keys;
};

TEST(Tuning, MeasuredPitchFollowsTheScale) {
  const std::vector<TuningCase> cases = {
      {"12-tone equal", "", "", {57, 60, 64, 69, 72}},
      {"just major", kJustMajor, kWhiteKeys, {60, 62, 64, 65, 67, 69, 71, 72}},
      {"19-tone equal", equalScale(19), "", {55, 58, 60, 61, 66, 70, 79}},
      {"Bohlen-Pierce", kBohlenPierce, "", {52, 57, 60, 61, 66, 69, 73}},
  };
  std::printf("%-15s %4s %12s %12s %12s %8s\n", "scale", "key", "table Hz", "string Hz",
              "measured Hz", "cents");
  for (const TuningCase& c : cases) {
    gHost = HostState{};
    StringSynth synth(testHostCallback);
    // Init, with open loop filters (no phase delay of their own), steady
    // delays and both strings at the key's pitch: the string sounds at the
    // table's frequency.
    synth.setProgram(8);
    for (int p : {kCutoff1, kCutoff2}) synth.setParameter(p, 1.0f);
    for (int p : {kLFO1Amp, kLFO2Amp, kDetune2, kLFOWarpAmp}) synth.setParameter(p, 0.0f);
    std::string error;
    if (!c.scl.empty()) {
      ASSERT_TRUE(synth.musician().loadScalaText(c.scl, c.kbm, "", error)) << error;
    }
    TuningTable table;
    std::string name;
    if (c.scl.empty()) {
      table.setEqual();
    } else {
      // The same texts are parsed a second time into a local table, which supplies the expected
      // frequencies. The synth plays from its own copy, so the test covers the way from loading to
      // the sounding string.
      ASSERT_TRUE(buildScalaTuning(c.scl, c.kbm, "", table, name, error));
    }
    for (int key : c.keys) {
      const std::vector<float> sound = renderKey(synth, key);
      // The loop is the line's delay (rate / f - 1.3) and one sample more;
      // the 1.3 allows for loop filter delay, none with the filters open.
      const double tableHz = table.frequency[key];
      // For 440 Hz the period is 100.227 samples and the loop 100.227 - 1.3 + 1 = 99.927, which
      // sounds at 441.32 Hz. That is about 5 cents sharp, so comparing with the table directly
      // would break the 2 cent limit.
      const double stringHz = 44100.0 / (44100.0 / tableHz - double(1.3f) + 1.0);
      const double measured = measurePitch(sound, 44100.0, stringHz);
      const double cents = 1200.0 * std::log2(measured / stringHz);
      std::printf("%-15s %4d %12.3f %12.3f %12.3f %+8.2f\n", c.name, key, tableHz, stringHz,
                  measured, cents);
      EXPECT_LT(std::fabs(cents), 2.0) << c.name << " key " << key;
    }
  }
}

TEST(Tuning, ScalaTablesByRatio) {
  TuningTable t;
  std::string name, error;
  ASSERT_TRUE(buildScalaTuning(kJustMajor, kWhiteKeys, "x", t, name, error)) << error;
  EXPECT_EQ(name, "Just major scale, 5-limit");
  const double c4 = 261.6255653;
  // Key 62 is the third slot of the mapping, degree 1, hence 9/8. Key 59 is the last slot of the
  // octave below, degree 6, so 15/8 is halved to 15/16.
  const struct {
    int key;
    double ratio;
  } mapped[] = {{60, 1.0}, {62, 9.0 / 8}, {64, 5.0 / 4}, {65, 4.0 / 3}, {67, 1.5},
                {69, 5.0 / 3}, {71, 15.0 / 8}, {72, 2.0}, {48, 0.5}, {59, 15.0 / 16}};
  for (const auto& m : mapped) {
    EXPECT_TRUE(t.sounds[m.key]) << m.key;
    EXPECT_NEAR(t.frequency[m.key], c4 * m.ratio, 1e-3) << m.key;
  }
  for (int key : {61, 63, 66, 68, 70, 73}) EXPECT_FALSE(t.sounds[key]) << key;
  // Without a mapping: key 60 is degree 0 at middle C, every key sounds.
  ASSERT_TRUE(buildScalaTuning(equalScale(19), "", "fallback", t, name, error));
  EXPECT_EQ(name, "19-tone equal temperament");
  EXPECT_NEAR(t.frequency[60 + 19], 2 * c4, 1e-3);
  EXPECT_NEAR(t.frequency[61], c4 * std::pow(2.0, 1.0 / 19), 1e-3);
  for (bool s : t.sounds) EXPECT_TRUE(s);
  // Far keys stay inside the equal table's range.
  ASSERT_TRUE(buildScalaTuning("\n1\n3/1\n", "", "tritaves", t, name, error));
  // The description line of this text is empty, so the caller's name is used. In the two builds
  // above the description wins over "x" and "fallback".
  EXPECT_EQ(name, "tritaves");
  // At a factor of 3 per key, 67 steps above key 60 and 60 steps below it lie far beyond the
  // table's range, so both ends are clamped to the limits.
  EXPECT_EQ(t.frequency[127], kHighestKeyHz);
  EXPECT_EQ(t.frequency[0], kLowestKeyHz);
}

TEST(Tuning, DefaultTableIsTheEngineOneBitForBit) {
  gHost = HostState{};
  StringSynth synth(testHostCallback);
  TuningTable t;
  t.setEqual();
  // Comparing bytes instead of using a tolerance means that even a last-digit rounding difference
  // between the two calculations fails.
  EXPECT_EQ(std::memcmp(t.frequency, synth.getEngine().noteFrequency, sizeof t.frequency), 0);
  EXPECT_EQ(synth.getEngine().noteFrequency[69], 440.0f);
  EXPECT_EQ(t.frequency[0], kLowestKeyHz);
  EXPECT_EQ(t.frequency[127], kHighestKeyHz);
  EXPECT_STREQ(synth.musician().tuningName(), "12-tone equal");
  // This flag tells a VST host to save through getChunk instead of parameter by parameter. It
  // stays clear while the settings are at their defaults and is set once one of them needs saving.
  EXPECT_FALSE(synth.getAeffect()->flags & effFlagsProgramChunks);
}

struct Refusal {
  const char* what;
  std::string scl, kbm;
  const char* reason;  // a part of the one-line reason
};

TEST(Tuning, BadTextsRefusedAndThePreviousTuningKept) {
  // A valid scale for the mapping cases, so that a refusal there can only come from the mapping
  // text.
  const std::string scale = "s\n2\n3/2\n2/1\n";
  const std::vector<Refusal> cases = {
      {"empty file", "", "", "empty"},
      {"only comments", "! a\n! b\n", "", "empty"},
      {"no count", "desc\n", "", "note count"},
      {"count not a number", "desc\nseven\n", "", "note count"},
      {"zero notes", "desc\n0\n", "", "no notes"},
      {"negative count", "desc\n-3\n", "", "no notes"},
      {"too many notes", "desc\n99999\n", "", "more than"},
      {"fewer pitches than said", "desc\n3\n9/8\n5/4\n", "", "2 of its 3"},
      {"zero ratio", "desc\n1\n0/1\n", "", "zero or negative"},
      {"zero denominator", "desc\n1\n3/0\n", "", "zero or negative"},
      {"negative ratio", "desc\n1\n-3/2\n", "", "zero or negative"},
      {"bad cents", "desc\n1\n12.3.4\n", "", "not a number"},
      {"bad ratio", "desc\n1\n3/2x\n", "", "not a number"},
      {"huge cents", "desc\n1\n99999999.0\n", "", "out of range"},
      {"huge numerator", "desc\n1\n12345678901234567890/1\n", "", "not a number"},
      {"mapping cut short", scale, "12\n0\n127\n", "ends before"},
      {"mapping key out of range", scale, "0\n0\n128\n60\n69\n440\n2\n", "last key"},
      {"mapping reference frequency zero", scale, "0\n0\n127\n60\n69\n0\n2\n", "reference frequency"},
      {"mapping entry not a degree", scale, "1\n0\n127\n60\n60\n440.0\n2\nq\n", "entry"},
      {"mapping leaves the reference unmapped", scale, "1\n0\n127\n60\n60\n440.0\n2\nx\n", "unmapped"},
      {"first key above last", scale, "0\n90\n10\n60\n60\n440.0\n2\n", "above"},
      {"huge file", std::string(kMaxTuningTextBytes + 1, '!'), "", "larger than"},
  };
  gHost = HostState{};
  StringSynth synth(testHostCallback);
  std::string error;
  // A tuning other than the default is loaded first. If a refused text reset the synth to equal
  // temperament, the name check in the loop would notice.
  ASSERT_TRUE(synth.musician().loadScalaText(kJustMajor, "", "", error));
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared so that the reason left by the previous case cannot satisfy the search below.
    error.clear();
    EXPECT_FALSE(synth.musician().loadScalaText(c.scl, c.kbm, "", error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_STREQ(synth.musician().tuningName(), "Just major scale, 5-limit");
  }
}

TEST(Tuning, LoadsAFileAndTheMappingBesideIt) {
  const std::string dir = ::testing::TempDir();
  const std::string scl = dir + "/tw-just.scl", kbm = dir + "/tw-just.kbm";
  // The temporary streams are destroyed at the end of their statements, which flushes and closes
  // both files before the synth opens them.
  std::ofstream(scl) << kJustMajor;
  std::ofstream(kbm) << kWhiteKeys;
  gHost = HostState{};
  StringSynth synth(testHostCallback);
  char message[128] = "unchanged";
  // Only the .scl path is passed. The mapping is found by its matching base name, which the silent
  // key 61 confirms further down.
  ASSERT_TRUE(synth.musician().loadScalaTuning(scl.c_str(), message, sizeof message)) << message;
  EXPECT_STREQ(message, "");
  EXPECT_STREQ(synth.musician().tuningName(), "Just major scale, 5-limit");
  EXPECT_TRUE(synth.getAeffect()->flags & effFlagsProgramChunks);
  send(synth, {});  // the audio thread takes the table
  EXPECT_FALSE(synth.musician().liveTable().sounds[61]);
  EXPECT_NEAR(synth.getEngine().noteFrequency[69], 261.6255653 * 5 / 3, 1e-3);
  EXPECT_FALSE(synth.musician().loadScalaTuning((dir + "/missing.scl").c_str(), message, sizeof message));
  EXPECT_NE(std::string(message).find("cannot open"), std::string::npos) << message;
  synth.musician().useEqualTuning();
  EXPECT_STREQ(synth.musician().tuningName(), "12-tone equal");
  EXPECT_FALSE(synth.getAeffect()->flags & effFlagsProgramChunks);
  send(synth, {});
  TuningTable equal;
  equal.setEqual();
  EXPECT_EQ(std::memcmp(equal.frequency, synth.getEngine().noteFrequency, sizeof equal.frequency), 0);
  std::remove(scl.c_str());
  std::remove(kbm.c_str());
}

// ---- MIDI Tuning Standard.

std::vector<uint8_t> bulkDump(double offsetSemitones, bool bank) {
  // The name field of a bulk dump is 16 characters wide, hence the padding. The tuning name read
  // back later is expected without the trailing spaces.
  return mtsBulkDump("Quarter up      ", offsetSemitones, bank);
}

// Without a bank the layout is F0, 7F or 7E, 7F, 08, 02, program, count, key, pitch word, F7, so
// the count is at index 6 and the pitch word starts at 8. A bank byte moves both up by one. The
// refusal test below edits messages by these indexes.
std::vector<uint8_t> singleNote(bool realTime, bool bank, int key, double semitones) {
  std::vector<uint8_t> m = {0xF0, uint8_t(realTime ? 0x7F : 0x7E), 0x7F, 0x08,
                            uint8_t(bank ? 0x07 : 0x02)};
  if (bank) m.push_back(1);
  m.push_back(0);  // program
  m.push_back(1);  // one change
  m.push_back(uint8_t(key));
  const std::vector<uint8_t> w = mtsWord(semitones);
  m.insert(m.end(), w.begin(), w.end());
  m.push_back(0xF7);
  return m;
}

// Fractional key numbers are allowed: 69.5 gives 440 * 2^(0.5 / 12) = 452.89 Hz.
double equalHz(double semitones) { return 440.0 * std::pow(2.0, (semitones - 69.0) / 12.0); }

TEST(Mts, MessagesRetuneTheTable) {
  struct Case {
    const char* what;
    std::vector<uint8_t> message;
    int key;
    double semitones;
  };
  const std::vector<Case> cases = {
      {"bulk dump", bulkDump(0.5, false), 69, 69.5},
      {"bulk dump with bank", bulkDump(0.25, true), 60, 60.25},
      {"single note, real-time", singleNote(true, false, 64, 64.3), 64, 64.3},
      {"single note with bank, real-time", singleNote(true, true, 65, 66.0), 65, 66.0},
      {"single note with bank, non-real-time", singleNote(false, true, 66, 65.5), 66, 65.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TuningTable t;
    t.setEqual();
    const TuningTable before = t;
    // Room for the 16 characters of a dump's name and the terminator.
    char name[17] = "";
    ASSERT_EQ(applyMtsMessage(c.message.data(), c.message.size(), t, name), MtsResult::kApplied);
    EXPECT_NEAR(t.frequency[c.key], equalHz(c.semitones), 1e-3 * equalHz(c.semitones));
    EXPECT_EQ(t.frequency[0], before.frequency[0]);  // 7F 7F 7F: unchanged
  }
}

TEST(Mts, BadMessagesRefusedOthersLeftAlone) {
  std::vector<uint8_t> good = bulkDump(0.5, false);
  std::vector<uint8_t> badSum = good;
  // The checksum is the last byte before F7. Flipping one bit leaves the length and framing right,
  // so only the sum can give the message away.
  badSum[badSum.size() - 2] ^= 1;
  std::vector<uint8_t> unterminated = good;
  unterminated.back() = 0x00;
  std::vector<uint8_t> cut(good.begin(), good.end() - 10);
  // The F7 is put back after cutting, so that this case tests the length and not the missing end
  // byte, which unterminated covers.
  cut.push_back(0xF7);
  std::vector<uint8_t> highByte = singleNote(true, false, 60, 61);
  highByte[8] = 0x90;
  std::vector<uint8_t> countTooHigh = singleNote(true, false, 60, 61);
  // Five changes are announced but one follows. Trusting the count would read past the end of the
  // message.
  countTooHigh[6] = 5;
  const struct {
    const char* what;
    std::vector<uint8_t> m;
    MtsResult result;
  } cases[] = {
      {"checksum wrong", badSum, MtsResult::kRefused},
      {"no F7", unterminated, MtsResult::kRefused},
      {"cut short", cut, MtsResult::kRefused},
      {"status byte inside", highByte, MtsResult::kRefused},
      {"more changes announced than sent", countTooHigh, MtsResult::kRefused},
      {"only the header", {0xF0, 0x7F, 0x7F, 0x08, 0x02, 0xF7}, MtsResult::kRefused},
      {"dump request", {0xF0, 0x7E, 0x7F, 0x08, 0x00, 0x00, 0xF7}, MtsResult::kNotTuning},
      {"another device's message", {0xF0, 0x43, 0x10, 0x4C, 0x00, 0xF7}, MtsResult::kNotTuning},
      {"general MIDI on", {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, MtsResult::kNotTuning},
      {"real-time dump is no form", {0xF0, 0x7F, 0x7F, 0x08, 0x01, 0x00, 0xF7}, MtsResult::kNotTuning},
      {"empty", {}, MtsResult::kNotTuning},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TuningTable t;
    t.setEqual();
    const TuningTable before = t;
    char name[17] = "";
    EXPECT_EQ(applyMtsMessage(c.m.data(), c.m.size(), t, name), c.result);
    // Compares the whole table, so a message that fails halfway must not leave some keys retuned.
    EXPECT_TRUE(t == before);
  }
}

TEST(Mts, ThroughTheEventsIntoTheEngineAndTheChunk) {
  gHost = HostState{};
  StringSynth synth(testHostCallback);
  sendSysex(synth, bulkDump(0.5, false));
  // No empty list is needed here: unlike a Scala text, the message is applied while its own event
  // list is processed.
  EXPECT_NEAR(synth.getEngine().noteFrequency[69], equalHz(69.5), 1e-3);
  EXPECT_TRUE(synth.getAeffect()->flags & effFlagsProgramChunks);
  EXPECT_STREQ(synth.musician().tuningName(), "Quarter up");
  void* data = nullptr;
  const int32_t size = synth.getChunk(&data, false);
  ASSERT_GT(size, kBankChunkSize);
  // The chunk memory belongs to the synth, so it is copied before being handed to the other
  // instance.
  std::vector<uint8_t> saved(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  gHost = HostState{};
  StringSynth other(testHostCallback);
  ASSERT_EQ(other.setChunk(saved.data(), size, false), 1);
  send(other, {});
  EXPECT_EQ(std::memcmp(other.getEngine().noteFrequency, synth.getEngine().noteFrequency,
                        sizeof synth.getEngine().noteFrequency),
            0);
  EXPECT_STREQ(other.musician().tuningName(), "Quarter up");
  // A Scala tuning loaded after the messages wins over them.
  std::string error;
  ASSERT_TRUE(synth.musician().loadScalaText(kBohlenPierce, "", "", error));
  EXPECT_STREQ(synth.musician().tuningName(), "Bohlen-Pierce scale, just intonation");
}

// Hosts state the event's size whole or without its type and size fields;
// a size that does not reach the dump pointer is not a system-exclusive record.
TEST(Mts, EventSizeAsHostsStateIt) {
  const int32_t whole = int32_t(sizeof(VstMidiSysexEvent));
  // In the usual 64-bit layout the event is 48 bytes and the dump pointer ends at byte 40. A
  // stated size of 40 therefore still covers the pointer, while 39 cuts it by one byte and the
  // message has to be ignored.
  const struct {
    int32_t byteSize;
    bool retunes;
  } cases[] = {{whole, true}, {whole - 8, true}, {whole - 9, false}, {0, false}};
  for (const auto& c : cases) {
    gHost = HostState{};
    StringSynth synth(testHostCallback);
    sendSysex(synth, bulkDump(0.5, false), c.byteSize);
    const float want = c.retunes ? equalHz(69.5) : equalHz(69);
    EXPECT_NEAR(synth.getEngine().noteFrequency[69], want, 1e-3) << "byteSize " << c.byteSize;
  }
}

// ---- The settings in the bank chunk.

std::vector<uint8_t> bankOf(StringSynth& synth) {
  void* data = nullptr;
  const int32_t size = synth.getChunk(&data, false);
  return std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

TEST(MusicianChunk, RoundTripOfEachSetting) {
  struct Case {
    const char* what;
    bool sustain;
    std::string scl, kbm;
  };
  const std::vector<Case> cases = {
      {"everything off", false, "", ""},
      {"sustain", true, "", ""},
      {"Scala", false, kJustMajor, kWhiteKeys},
      {"both", true, equalScale(19), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gHost = HostState{};
    StringSynth synth(testHostCallback);
    synth.setProgram(3);
    synth.setParameter(kBrightness, 0.25f);
    synth.musician().setSustainPedal(c.sustain);
    std::string error;
    if (!c.scl.empty()) {
      ASSERT_TRUE(synth.musician().loadScalaText(c.scl, c.kbm, "", error));
    }
    const std::vector<uint8_t> bank = bankOf(synth);
    const bool anyOn = c.sustain || !c.scl.empty();
    // The extra block is written only when a setting is on. With everything off the chunk keeps
    // the plain bank size.
    EXPECT_EQ(bank.size() > size_t(kBankChunkSize), anyOn);
    EXPECT_EQ(std::memcmp(bank.data(), synth.getPrograms(), kBankChunkSize), 0);
    EXPECT_EQ(bool(synth.getAeffect()->flags & effFlagsProgramChunks), anyOn);

    gHost = HostState{};
    StringSynth other(testHostCallback);
    // Starting from the opposite value proves that the chunk can switch the pedal off as well as
    // on.
    other.musician().setSustainPedal(!c.sustain);  // overwritten by the chunk
    ASSERT_EQ(other.setChunk(const_cast<uint8_t*>(bank.data()), int32_t(bank.size()), false), 1);
    EXPECT_EQ(other.musician().sustainPedal(), c.sustain);
    EXPECT_STREQ(other.musician().tuningName(), synth.musician().tuningName());
    // Saving again must give the same bytes, which also covers the scale and mapping texts that
    // the name check cannot see.
    EXPECT_EQ(bankOf(other), bank);
    if (anyOn) {  // the block's program is applied
      EXPECT_EQ(other.getProgram(), 3);
      EXPECT_EQ(other.getParameter(kBrightness), 0.25f);
    }
    send(synth, {});
    send(other, {});
    // 512 bytes are the 128 keys at four bytes each.
    EXPECT_EQ(std::memcmp(other.getEngine().noteFrequency, synth.getEngine().noteFrequency, 512), 0);
  }
}

TEST(MusicianChunk, BadBlockIgnoredWithTheBankLoaded) {
  gHost = HostState{};
  StringSynth synth(testHostCallback);
  synth.musician().setSustainPedal(true);
  std::string error;
  ASSERT_TRUE(synth.musician().loadScalaText(kJustMajor, "", "", error));
  synth.setParameter(kBrightness, 0.5f);
  const std::vector<uint8_t> good = bankOf(synth);
  std::vector<std::vector<uint8_t>> bad;
  for (size_t at : {size_t(kBankChunkSize), size_t(kBankChunkSize + 5), good.size() - 30, good.size() - 1}) {
    bad.push_back(good);
    bad.back()[at] ^= 0x40;  // magic, version, a text, the checksum
  }
  bad.emplace_back(good.begin(), good.end() - 1);                    // cut
  bad.emplace_back(good.begin(), good.begin() + kBankChunkSize + 3);  // a stub
  {
    // A well-formed block whose scale does not load.
    MusicianRecord r;
    r.kind = TuningKind::kScala;
    // The ratio 0/1 is refused by the scale parser, so this block gets past the format checks and
    // fails only when the tuning is built.
    r.scl = "desc\n1\n0/1\n";
    std::vector<uint8_t> b(good.begin(), good.begin() + kBankChunkSize);
    appendMusicianBlock(r, b);
    bad.push_back(b);
  }
  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    gHost = HostState{};
    StringSynth other(testHostCallback);
    // Switched on beforehand, so the checks below show that a bad block resets the settings
    // instead of leaving the old ones. The call still returns 1, because the programs in front of
    // the block were loaded.
    other.musician().setSustainPedal(true);
    ASSERT_EQ(other.setChunk(bad[i].data(), int32_t(bad[i].size()), false), 1);
    EXPECT_EQ(std::memcmp(other.getPrograms(), good.data(), kBankChunkSize), 0);
    EXPECT_FALSE(other.musician().sustainPedal());
    EXPECT_STREQ(other.musician().tuningName(), "12-tone equal");
    EXPECT_FALSE(other.getAeffect()->flags & effFlagsProgramChunks);
  }
  // A plain bank chunk switches every setting off too.
  StringSynth other(testHostCallback);
  other.musician().setSustainPedal(true);
  // Only the stated size cuts the block off here; the buffer itself still contains it.
  ASSERT_EQ(other.setChunk(const_cast<uint8_t*>(good.data()), kBankChunkSize, false), 1);
  EXPECT_FALSE(other.musician().sustainPedal());
}

TEST(MusicianChunk, ProgramChunkUnchanged) {
  gHost = HostState{};
  StringSynth synth(testHostCallback);
  synth.musician().setSustainPedal(true);
  void* data = nullptr;
  EXPECT_EQ(synth.getChunk(&data, true), kProgramChunkSize);
  // A single program is handed out as a pointer into the synth's own program memory, with no block
  // added even though the pedal setting is on. Only bank chunks carry the musician's settings.
  EXPECT_EQ(data, &synth.getPrograms()[0]);
  SynthProgram one;
  ASSERT_EQ(synth.setChunk(&one, kProgramChunkSize, true), 1);
  EXPECT_TRUE(synth.musician().sustainPedal());  // a program chunk leaves the settings
}

}  // namespace
