// SPDX-License-Identifier: GPL-3.0-or-later
// The render tool run as a process against the mock instrument: what the
// command line answers, where events land, what the WAV holds, presets.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "Sha256.h"
#include "SmfBuilder.h"
#include "ToolRunner.h"

using namespace twtest;

namespace {

struct Wav {
  SF_INFO info{};
  std::vector<float> samples;  // interleaved
  float at(size_t frame, int channel) const { return samples[frame * size_t(info.channels) + size_t(channel)]; }
};

// A file that cannot be opened is recorded as a failure without ending the test, and the result
// then has no samples.
Wav readWav(const std::string& path) {
  Wav w;
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &w.info);
  if (!f) {
    ADD_FAILURE() << "cannot read " << path;
    return w;
  }
  w.samples.resize(size_t(w.info.frames) * size_t(w.info.channels));
  sf_readf_float(f, w.samples.data(), w.info.frames);
  sf_close(f);
  return w;
}

// Compares with exact zero, which works because the mock instrument is silent except on frames
// where an event lands.
std::vector<size_t> framesWithSignal(const Wav& w, int channel) {
  std::vector<size_t> out;
  for (size_t i = 0; i < size_t(w.info.frames); ++i)
    if (w.at(i, channel) != 0.0f) out.push_back(i);
  return out;
}

// Gives each test its own directory with a short song and two broken MIDI files. TearDown also
// runs after a failed ASSERT in the test body.
class RenderTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = scratchDir();
    // 96 ticks per quarter, 120 bpm. Note-ons at 0, 0.25 s; note-offs at 0.5 s and 1 s.
    Track t;
    // The last event has no status byte: running status repeats 0x80, so {64, 0} releases key 64.
    t.ev(0, {0x90, 60, 127}).ev(48, {0x90, 64, 64}).ev(48, {0x80, 60, 0}).ev(96, {64, 0}).end();
    song = path("song.mid");
    writeBytes(song, smf(0, 96, {t}));
    // The track header promises 0x0100 = 256 bytes but a single one follows.
    writeBytes(path("corrupt.mid"), {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 1, 0, 0x90});
    writeBytes(path("text.mid"), {'h', 'e', 'l', 'l', 'o', '\n'});
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string path(const std::string& name) const { return dir + "/" + name; }

  // The fixed options go in front, so a --plugin among a case's own arguments comes later and
  // takes effect; the plug-in load cases depend on this.
  ToolResult run(std::vector<std::string> args,
                 const std::vector<std::pair<std::string, std::string>>& env = {}) const {
    args.insert(args.begin(), {"--plugin", TW_MOCK_PLUGIN, "--quiet"});
    return runTool(TW_RENDER_TOOL, args, env);
  }

  std::string dir, song;
};

}  // namespace

// Runs a table of command lines. The exit code tells the kind of failure: 2 for the command line,
// 3 for an input file, 4 for the plug-in, 5 for an output file and 1 for the editor picture.
TEST_F(RenderTool, CommandLineAnswers) {
  const std::string out = path("out.wav");
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* message;  // in stderr, or in stdout when the exit code is 0
    std::vector<std::pair<std::string, std::string>> env = {};
  } cases[] = {
      {{song, "-o", out}, 0, ""},
      {{"--help"}, 0, "usage: tanglewire-render"},
      {{"--info"}, 0, "programs / params          4 / 3"},
      {{}, 2, "nothing to do"},
      {{"--bogus"}, 2, "unknown option --bogus"},
      {{song}, 2, "no output file"},
      {{song, "-o", out, "--rate", "100"}, 2, "--rate 100"},
      {{song, "-o", out, "--format", "8"}, 2, "--format 8"},
      {{song, "-o", out, "--param", "Gain=1.5"}, 2, "outside 0 to 1"},
      {{song, "-o", out, "--param", "Loudness=0.5"}, 2, "unknown parameter \"Loudness\""},
      {{song, "-o", out, "--param", "3=0.5"}, 2, "parameter index 3 is out of range (0 to 2)"},
      {{song, "-o", out, "--program", "4"}, 2, "program 4 is out of range (0 to 3)"},
      {{song, "-o", out, "--program", "Double"}, 2, "unknown program \"Double\""},
      {{path("missing.mid"), "-o", out}, 3, "cannot open"},
      {{path("corrupt.mid"), "-o", out}, 3, "truncated"},
      {{path("text.mid"), "-o", out}, 3, "not a Standard MIDI File"},
      {{song, "-o", out, "--max-seconds", "0.5"}, 3, "longer than the limit of 0 s"},
      {{song, "-o", out, "--fxp", path("missing.fxp")}, 3, "cannot open"},
      {{"--plugin", "/nonexistent/x.so", "--info"}, 4, "cannot load plug-in /nonexistent/x.so"},
      {{"--plugin", TW_SNDFILE_LIBRARY, "--info"}, 4, "exports neither VSTPluginMain nor main"},
      {{"--info"}, 4, "returned no effect", {{"TW_MOCK_FAIL", "1"}}},
      {{song, "-o", path("no/such/dir/out.wav")}, 5, "cannot write"},
      {{"--save-fxp", path("no/such/dir/x.fxp")}, 5, "cannot write"},
      // The mock has no editor: the picture fails, with the file named.
      {{"--editor-png", path("editor.png")}, 1, "editor.png: "},
  };
  for (const auto& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    const ToolResult r = run(c.args, c.env);
    EXPECT_EQ(r.exitCode, c.exitCode) << line << "\n" << r.err;
    if (c.exitCode == 0) {
      EXPECT_NE(r.out.find(c.message), std::string::npos) << line << "\n" << r.out;
      EXPECT_EQ(r.err, "") << line;
    } else {
      EXPECT_NE(r.err.find(c.message), std::string::npos) << line << "\n" << r.err;
      // One line, named after the tool.
      EXPECT_EQ(r.err.rfind("tanglewire-render: ", 0), 0u) << r.err;
      // A first newline at the last position means exactly one line. Empty output would also
      // satisfy this, as both sides become npos, but the prefix check before it fails then.
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
  }
}

TEST_F(RenderTool, EventsLandOnTheirFramesWhateverTheBlockSize) {
  // Tempo falls from 120 to 60 bpm at tick 192: a type 1 file with the tempo
  // in its first track, running status in the second.
  Track tempo, notes;
  // Notes start at ticks 0, 48, 192 and 240. Up to tick 192 a second has 192 ticks, after it 96,
  // giving 0, 0.25, 1 and 1.5 s; times 44100 that is frames 0, 11025, 44100 and 66150.
  tempo.tempo(192, 1000000).end();
  // A note-on with velocity 0 is a note-off in MIDI, so keys 60 and 61 are both released at tick
  // 240, on the frame of the last note-on.
  notes.ev(0, {0x91, 60, 127}).ev(48, {61, 127}).ev(144, {62, 127}).ev(48, {63, 127})
      .ev(0, {0x81, 60, 0}).ev(0, {0x91, 61, 0}).end();
  writeBytes(path("tempo.mid"), smf(1, 96, {tempo, notes}));
  // Block 11025 puts each event on the first frame of a block, 1000 puts the second one 25 frames
  // into its block, and 1 gives each frame a block of its own.
  const struct {
    int rate, block;
    std::vector<size_t> ons;
  } cases[] = {
      {44100, 64, {0, 11025, 44100, 66150}},
      {44100, 1, {0, 11025, 44100, 66150}},
      {44100, 1000, {0, 11025, 44100, 66150}},
      {44100, 11025, {0, 11025, 44100, 66150}},
      {48000, 4096, {0, 12000, 48000, 72000}},
  };
  for (const auto& c : cases) {
    const ToolResult r = run({path("tempo.mid"), "-o", path("t.wav"), "--rate",
                              std::to_string(c.rate), "--block", std::to_string(c.block), "--tail",
                              "0.01"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Wav w = readWav(path("t.wav"));
    EXPECT_EQ(framesWithSignal(w, 0), c.ons) << "block " << c.block;
    // The right channel carries the releases alone. The braces make a list of one frame number,
    // not a vector of that length.
    EXPECT_EQ(framesWithSignal(w, 1), std::vector<size_t>{c.ons.back()}) << "block " << c.block;
    EXPECT_FLOAT_EQ(w.at(c.ons.back(), 1), (60.0f + 61.0f) / 127.0f);  // both releases
    // Last event frame, plus one, plus the tail: 66150 + 1 + 441 = 66592 at 44100 Hz.
    EXPECT_EQ(w.info.frames, sf_count_t(c.ons.back() + 1 + size_t(std::llround(0.01 * c.rate))));
  }
}

TEST_F(RenderTool, ProgramsParametersAndFormatsReachTheOutput) {
  // Float output keeps values above 1, so Gain 0.75 reads back as 1.5. Integer formats stop at
  // their largest sample: Gain 1 would give 2.0 but reads 32767/32768 in 16 bits. The mixed
  // spellings show that parameter names are matched without regard to case or spaces.
  const struct {
    std::vector<std::string> extra;
    float firstOn;  // note-on of velocity 127: 2 x Gain
  } cases[] = {
      {{}, 1.0f},                                  // program 0, Gain 0.5
      {{"--program", "Half"}, 0.5f},
      {{"--program", "half"}, 0.5f},
      {{"--program-name", "Quarter"}, 0.25f},
      {{"--program", "2"}, 0.25f},
      {{"--param", "Gain=0.75"}, 1.5f},
      {{"--param", "0=0.75", "--format", "float"}, 1.5f},
      {{"--param", "gain=1", "--format", "24"}, 1.0f - 1.0f / 8388608.0f},  // clipped
      {{"--param", "GAIN=1", "--format", "16"}, 1.0f - 1.0f / 32768.0f},
      {{"--program", "Quarter", "--param", "Tone Color=0", "--param", "tonecolor=0.1"}, 0.25f},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{song, "-o", path("p.wav")};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ToolResult r = run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FLOAT_EQ(readWav(path("p.wav")).at(0, 0), c.firstOn) << args.back();
  }
}

TEST_F(RenderTool, ReportsTheHashOfTheFloatSamples) {
  const ToolResult r = runTool(TW_RENDER_TOOL,
                               {"--plugin", TW_MOCK_PLUGIN, song, "-o", path("h.wav"), "--sha256"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The last event is at 1 s, so 3.00 s shows a default tail of 2 s; the four events are two
  // note-ons and two note-offs.
  EXPECT_NE(r.out.find("wrote " + path("h.wav") + ": 3.00 s, 2 channels, 44100 Hz, 32-bit float, 4 events"),
            std::string::npos)
      << r.out;
  const Wav w = readWav(path("h.wav"));
  // Hashes the interleaved samples without the file header. 32-bit float storage returns them bit
  // for bit, so the digest can match the one the tool printed.
  twr::Sha256 sha;
  sha.update(w.samples.data(), w.samples.size() * sizeof(float));  // little-endian machine
  EXPECT_NE(r.out.find("sha256 " + sha.hexDigest()), std::string::npos) << r.out;
}

TEST_F(RenderTool, PresetFilesRoundTripAndFaultyOnesChangeNothing) {
  // Program 1 edited, saved as a program and as a bank, in both forms.
  for (const std::string form : {"params", "chunks"}) {
    // One run selects program 1, edits it and saves both files, so they hold the same edit.
    std::vector<std::string> save{"--program", "1", "--param", "Mode=0.875", "--save-fxp",
                                  path("a.fxp"), "--save-fxb", path("a.fxb")};
    if (form == "chunks") save.push_back("--chunks");
    ASSERT_EQ(run(save).exitCode, 0) << form;

    // The bank loads back in a fresh process and saves to the same bytes.
    std::vector<std::string> again{"--fxb", path("a.fxb"), "--save-fxb", path("b.fxb")};
    if (form == "chunks") again.push_back("--chunks");
    ASSERT_EQ(run(again).exitCode, 0) << form;
    EXPECT_EQ(slurp(path("a.fxb")), slurp(path("b.fxb"))) << form;

    // The program file carries the edit into another program.
    const ToolResult info = run({"--program", "3", "--fxp", path("a.fxp"), "--info"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("\"Mode\"        \"\"     \"0.875\""), std::string::npos) << info.out;
    // The bank restores its current program (1) with the edit.
    const ToolResult bank = run({"--fxb", path("a.fxb"), "--info"});
    EXPECT_NE(bank.out.find("1      \"Half\"     current"), std::string::npos) << bank.out;
    EXPECT_NE(bank.out.find("\"0.875\""), std::string::npos) << bank.out;
  }
  // The loop's last pass used chunks, so the files left on disk carry the chunk magics; with the
  // two forms swapped these checks would fail.
  const std::string fxb = slurp(path("a.fxb"));
  const std::string head = fxb.substr(0, 32);
  EXPECT_EQ(head.substr(0, 4), "CcnK");
  EXPECT_EQ(head.substr(8, 4), "FBCh");
  EXPECT_EQ(head.substr(16, 4), "TWmk");
  EXPECT_EQ(slurp(path("a.fxp")).substr(8, 4), "FPCh");

  // Faulty files: refused with a message, nothing saved.
  ASSERT_EQ(run({"--save-fxb", path("before.fxb")}).exitCode, 0);
  std::string prog = slurp(path("a.fxp"));
  std::string foreign = prog, badMagic = prog;
  foreign.replace(16, 4, "TGWR");
  badMagic.replace(0, 4, "RIFF");
  std::string paramsFxp;
  ASSERT_EQ(run({"--save-fxp", path("p.fxp")}).exitCode, 0);
  paramsFxp = slurp(path("p.fxp"));
  std::string wrongCount = paramsFxp;
  // Bytes 24 to 27 are the big-endian parameter count; this raises it from 3 to 4 with the data
  // unchanged.
  wrongCount[27] = 4;
  std::string bankCut = slurp(path("before.fxb"));
  // Ten bytes off the end fall inside the last of four programs, number 3, whose record is 56 + 3
  // x 4 = 68 bytes.
  bankCut.resize(bankCut.size() - 10);
  std::string chunkWrongSize = prog;  // a chunk the plug-in refuses
  chunkWrongSize.resize(chunkWrongSize.size() - 4);
  // Bytes 56 to 59 are the big-endian chunk length. Lowering it from 36 to 32 along with the data
  // keeps the file consistent, so the refusal has to come from the plug-in.
  chunkWrongSize[59] = char(chunkWrongSize[59] - 4);

  const struct {
    const char* option;
    std::string bytes;
    const char* message;
  } faulty[] = {
      {"--fxp", foreign, "belongs to plug-in TGWR, not TWmk"},
      {"--fxp", badMagic, "not a VST preset file"},
      {"--fxp", wrongCount, "holds 4 parameters, the plug-in has 3"},
      {"--fxb", bankCut, "program 3 of the bank: program cut short"},
      {"--fxb", paramsFxp, "bank file cut short"},
      {"--fxp", slurp(path("before.fxb")), "this is a bank"},
      {"--fxp", chunkWrongSize, "the plug-in refused the program chunk of 32 bytes"},
  };
  for (const auto& f : faulty) {
    std::ofstream(path("bad.preset"), std::ios::binary) << f.bytes;
    const ToolResult r =
        run({"--param", "Gain=0.25", f.option, path("bad.preset"), "--save-fxb", path("after.fxb")});
    EXPECT_EQ(r.exitCode, 3) << f.message;
    EXPECT_NE(r.err.find(f.message), std::string::npos) << r.err;
    // The failed load ends the run before the save, so no bank appears.
    EXPECT_FALSE(std::filesystem::exists(path("after.fxb")));
  }
}
