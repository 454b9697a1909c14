// SPDX-License-Identifier: GPL-3.0-or-later
// tanglewire-render as a general VST 2.x host: another maker's instrument
// from Debian (amsynth's VST build) renders the demo phrase audibly; and the
// transport the host shows plug-ins follows the song's tempo.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "HostTime.h"
#include "SmfBuilder.h"
#include "ToolRunner.h"

using namespace twtest;

namespace {
const char* const kAmsynth = "/usr/lib/vst/amsynth_vst.so";  // Debian package amsynth
}

TEST(ForeignInstrument, AmsynthRendersTheDemoPhraseAudibly) {
  if (!std::filesystem::exists(kAmsynth))
    GTEST_SKIP() << kAmsynth << " is missing: install the Debian package amsynth (./run setup)";
  const std::string dir = scratchDir(), wav = dir + "/amsynth.wav";
  // Its leaks at unload are its own business, not the host's.
  const std::vector<std::pair<std::string, std::string>> env = {{"ASAN_OPTIONS", "detect_leaks=0"}};
  const ToolResult info = runTool(TW_RENDER_TOOL, {"--plugin", kAmsynth, "--info"}, env);
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_NE(info.out.find("amsynth"), std::string::npos);
  const ToolResult r = runTool(TW_RENDER_TOOL, {"--plugin", kAmsynth, "--quiet", TW_DEMO_PHRASE,
                                                "-o", wav, "--tail", "1"}, env);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  SF_INFO sf{};
  SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &sf);
  ASSERT_NE(f, nullptr);
  std::vector<float> s(size_t(sf.frames) * size_t(sf.channels));
  sf_readf_float(f, s.data(), sf.frames);
  sf_close(f);
  EXPECT_EQ(sf.channels, 2);
  double peak = 0, energy = 0;
  for (float v : s) {
    ASSERT_TRUE(std::isfinite(v));
    peak = std::max(peak, double(std::fabs(v)));
    energy += double(v) * v;
  }
  const double rms = std::sqrt(energy / double(s.size()));
  EXPECT_GT(peak, 0.05) << "peak " << peak;
  EXPECT_GT(rms, 0.005) << "rms " << rms;
  std::filesystem::remove_all(dir);
}

TEST(ForeignInstrument, TheTransportFollowsTheSongsTempo) {
  twr::MidiSong song;
  song.ticksPerQuarter = 96;
  song.tempos = {{0, 500000}, {192, 250000}};  // 120 bpm, then 240 bpm from the third beat
  const twr::SongClock clock(song, 48000);
  const struct { uint64_t frame; double ppq, bpm; } cases[] = {
      {0, 0.0, 120}, {24000, 1.0, 120}, {48000, 2.0, 240}, {60000, 3.0, 240}, {96000, 6.0, 240}};
  for (const auto& c : cases) {
    const VstTimeInfo t = clock.at(c.frame);
    EXPECT_DOUBLE_EQ(t.samplePos, double(c.frame));
    EXPECT_DOUBLE_EQ(t.ppqPos, c.ppq) << c.frame;
    EXPECT_DOUBLE_EQ(t.tempo, c.bpm) << c.frame;
    EXPECT_EQ(t.sampleRate, 48000);
    EXPECT_TRUE(t.flags & kVstTransportPlaying);
    EXPECT_TRUE(t.flags & kVstPpqPosValid);
  }
  EXPECT_DOUBLE_EQ(clock.at(96000).barStartPos, 4.0);
}
