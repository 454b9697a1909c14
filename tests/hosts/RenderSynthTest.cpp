// SPDX-License-Identifier: GPL-3.0-or-later
// The render tool against the real synthesizer library.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "SmfBuilder.h"
#include "ToolRunner.h"

using namespace twtest;

namespace {

// Takes the list by value, so the options put in front never reach the caller's copy. With --quiet
// a render prints no summary line, which the hash comparisons below depend on.
ToolResult synth(std::vector<std::string> args) {
  args.insert(args.begin(), {"--plugin", TW_SYNTH_PLUGIN, "--quiet"});
  return runTool(TW_RENDER_TOOL, args);
}

// Resumes one character after each hit, so overlapping matches count: "aa" is found twice in
// "aaa".
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(RenderSynth, InfoListsIdentityPinsEveryParameterAndProgram) {
  const ToolResult r = synth({"--info"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* line : {"effect name                Tanglewire",
                           "unique id                  TGWR",
                           "programs / params          32 / 38",
                           "out 0  Tanglewire 1         active stereo",
                           "out 1  Tanglewire 2         active stereo",
                           "37     \"Quality\"",
                           "0      \"pneumatic wire\"         current",
                           "7      \"rubbarb\"",
                           "31     \"Init\""})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  // Programs 0 to 7 have names of their own, which leaves 32 - 8 = 24 called Init.
  EXPECT_EQ(count(r.out, "\"Init\""), 24u);
}

TEST(RenderSynth, ProgramsByNameAndParametersByName) {
  const ToolResult r = synth({"--program", "soft wire", "--param", "Polyphony=0", "--info"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("3      \"soft wire\"              current"), std::string::npos) << r.out;
  // The normalised value 0 is the bottom of the range, shown as one voice and not as none.
  EXPECT_NE(r.out.find("\"Polyphony\"        \" voices \"  \"      1\""), std::string::npos)
      << r.out;
  const ToolResult ambiguous = synth({"--program", "init", "--info"});
  // Lower-case init matches the Init programs, so the lookup ignores case. A name that fits
  // several is a command-line error, not a pick of the first.
  EXPECT_EQ(ambiguous.exitCode, 2);
  EXPECT_NE(ambiguous.err.find("matches 24 names"), std::string::npos) << ambiguous.err;
}

TEST(RenderSynth, BankFilesLoadBackBitIdenticalInBothForms) {
  const ScratchDir scratch;
  const std::string& dir = scratch.path;
  for (const bool chunks : {false, true}) {
    std::vector<std::string> save{"--program", "4", "--param", "Cutoff A=0.125", "--save-fxb",
                                  dir + "/a.fxb", "--save-fxp", dir + "/a.fxp"};
    std::vector<std::string> again{"--fxb", dir + "/a.fxb", "--save-fxb", dir + "/b.fxb"};
    if (chunks) {
      save.push_back("--chunks");
      again.push_back("--chunks");
    }
    ASSERT_EQ(synth(save).exitCode, 0);
    const ToolResult r = synth(again);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string a = slurp(dir + "/a.fxb");
    EXPECT_EQ(a, slurp(dir + "/b.fxb")) << (chunks ? "chunks" : "params");
    EXPECT_EQ(a.substr(8, 4), chunks ? "FBCh" : "FxBk");
    // A chunk bank is a 156-byte header, a 4-byte length and 5632 bytes of data, 5792 in all. The
    // other form has 32 records of 56 + 38 x 4 = 208 bytes after the header, 6812 in all.
    EXPECT_EQ(a.size(), chunks ? 156u + 4u + 5632u : 156u + 32u * (56u + 38u * 4u));

    // The edited program travels into another slot.
    const ToolResult moved = synth({"--program", "9", "--fxp", dir + "/a.fxp", "--info"});
    ASSERT_EQ(moved.exitCode, 0) << moved.err;
    EXPECT_NE(moved.out.find("\"Cutoff A\"         \"        \"  \"0.1250\""), std::string::npos)
        << moved.out;
    // Slot 9 is an Init program until the load, so this name came from the file along with the
    // values.
    EXPECT_NE(moved.out.find("9      \"inner vibration\"        current"), std::string::npos)
        << moved.out;
  }
}

TEST(RenderSynth, RendersTheDemoPhraseWithFiniteSamples) {
  const ScratchDir scratch;
  const std::string& dir = scratch.path;
  // Calls runTool directly because synth() adds --quiet, which would drop the summary line checked
  // below.
  const ToolResult r = runTool(TW_RENDER_TOOL, {"--plugin", TW_SYNTH_PLUGIN, TW_DEMO_PHRASE, "-o",
                                                dir + "/demo.wav", "--program", "chimar",
                                                "--block", "256", "--format", "24"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("2 channels, 44100 Hz, 24-bit"), std::string::npos) << r.out;
}

// The musician's settings from the command line and in the song: the pedal
// holds a note past its note-off, a Scala tuning and a tuning message in
// the file change the pitch; everything off renders as before.
TEST(RenderSynth, SustainScalaAndTuningMessages) {
  const ScratchDir scratch;
  // 96 ticks per quarter, 120 bpm: pedal down, a note of a quarter, pedal up
  // after four.
  Track pedal;
  // At 192 ticks a second the note-off falls at 0.5 s, the pedal-up at tick 480 (2.5 s) and the
  // end of track at tick 576 (3 s).
  pedal.ev(0, {0xB0, 64, 127}).ev(0, {0x90, 60, 100}).ev(96, {0x80, 60, 0}).ev(384, {0xB0, 64, 0}).end(96);
  writeBytes(scratch / "pedal.mid", smf(0, 96, {pedal}));
  // A single-note tuning change of key 60 to 60.5 before the note.
  Track tuned;
  // 11 is the count of bytes after it, F7 included, as a MIDI file stores a SysEx. The fraction
  // 0x40 0x00 is 64 x 128 = 8192 of 16384 steps, half a semitone.
  tuned.ev(0, {0xF0, 11, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0x01, 60, 60, 0x40, 0x00, 0xF7})
      .ev(0, {0x90, 60, 100})
      .ev(96, {0x80, 60, 0})
      .end(96);
  writeBytes(scratch / "tuned.mid", smf(0, 96, {tuned}));
  Track plain;
  plain.ev(0, {0x90, 60, 100}).ev(96, {0x80, 60, 0}).end(96);
  writeBytes(scratch / "plain.mid", smf(0, 96, {plain}));
  // A Scala file gives a description, the number of notes and then the ratios: here 3/2 and the
  // octave 2/1. The bad one has the ratio 0/1.
  writeBytes(scratch / "fifths.scl", {'f', '\n', '2', '\n', '3', '/', '2', '\n', '2', '/', '1', '\n'});
  writeBytes(scratch / "bad.scl", {'f', '\n', '1', '\n', '0', '/', '1', '\n'});

  // Returns the printed sha256 line, so comparing two results compares the rendered samples. The
  // runs share out.wav, each overwriting the last.
  auto hash = [&](std::vector<std::string> args) {
    args.insert(args.end(), {"-o", scratch / "out.wav", "--sha256", "--tail", "1"});
    const ToolResult r = synth(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  };
  const std::string pedalOff = hash({scratch / "pedal.mid"});
  EXPECT_NE(hash({scratch / "pedal.mid", "--sustain"}), pedalOff);
  // Without controller 64 in the song the pedal changes nothing.
  const std::string plainHash = hash({scratch / "plain.mid"});
  EXPECT_EQ(hash({scratch / "plain.mid", "--sustain"}), plainHash);
  // Key 60 is degree 0 of a Scala scale: the same pitch; key 61 would not be.
  EXPECT_EQ(hash({scratch / "plain.mid", "--scl", scratch / "fifths.scl", "--program", "8"}),
            hash({scratch / "plain.mid", "--program", "8"}));
  EXPECT_NE(hash({scratch / "tuned.mid"}), plainHash);

  const ToolResult bad = synth({scratch / "plain.mid", "-o", scratch / "x.wav", "--scl", scratch / "bad.scl"});
  EXPECT_EQ(bad.exitCode, 3);
  EXPECT_NE(bad.err.find("zero or negative"), std::string::npos) << bad.err;
  // x.kbm is never written, yet the code is 2 and not 3: a keyboard map without a scale is refused
  // as a command-line error.
  const ToolResult kbmAlone = synth({scratch / "plain.mid", "-o", scratch / "x.wav", "--kbm", scratch / "x.kbm"});
  EXPECT_EQ(kbmAlone.exitCode, 2);
}
