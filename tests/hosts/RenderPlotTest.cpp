// SPDX-License-Identifier: GPL-3.0-or-later
// tanglewire-render --plot with the synthesizer: the picture's size, that
// what was played shows in it, and that a picture it cannot write costs one
// line and leaves the WAV written.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "SmfBuilder.h"
#include "ToolRunner.h"

using namespace twtest;

namespace {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

Picture readPng(const std::string& path) {
  Picture p;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    p.width = cairo_image_surface_get_width(s);
    p.height = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        uint32_t v;
        std::memcpy(&v, data + size_t(y) * stride + size_t(x) * 4, 4);
        p.pixels.push_back(v & 0xFFFFFF);
      }
    }
  }
  cairo_surface_destroy(s);
  return p;
}

int64_t framesOf(const std::string& wav) {
  SF_INFO info{};
  SNDFILE* f = sf_open(wav.c_str(), SFM_READ, &info);
  if (!f) return -1;
  sf_close(f);
  return info.frames;
}

class RenderPlot : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = scratchDir();
    Track t;  // 96 ticks per quarter at 120 bpm: a chord held for one second
    t.ev(0, {0x90, 60, 127}).ev(0, {0x90, 67, 100}).ev(192, {0x80, 60, 0}).ev(0, {0x80, 67, 0}).end();
    song = dir + "/song.mid";
    writeBytes(song, smf(0, 96, {t}));
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Renders the song into DIR/NAME/render.wav (the name shows in the picture).
  ToolResult render(const std::string& name, const std::string& volume, const std::string& plot) const {
    std::filesystem::create_directories(dir + "/" + name);
    return runTool(TW_RENDER_TOOL, {"--plugin", TW_SYNTH_PLUGIN, "--quiet", song, "-o",
                                    dir + "/" + name + "/render.wav", "--param", "Volume=" + volume,
                                    "--tail", "1", "--plot", plot});
  }
  std::string dir, song;
};

}  // namespace

TEST_F(RenderPlot, SilentAndLoudRendersGiveDifferentPicturesOfTheSameSize) {
  ASSERT_EQ(render("silent", "0", dir + "/silent.png").exitCode, 0);
  ASSERT_EQ(render("loud", "0.9", dir + "/loud.png").exitCode, 0);
  const Picture silent = readPng(dir + "/silent.png"), loud = readPng(dir + "/loud.png");
  for (const Picture* p : {&silent, &loud}) {
    EXPECT_EQ(p->width, 1200);
    EXPECT_EQ(p->height, 800);
  }
  ASSERT_EQ(silent.pixels.size(), loud.pixels.size());
  size_t differ = 0;
  for (size_t i = 0; i < silent.pixels.size(); ++i) differ += silent.pixels[i] != loud.pixels[i];
  // The waveform and the spectrogram both change, not just a label.
  EXPECT_GT(differ, silent.pixels.size() / 50) << differ << " pixels differ";
  // The same render draws the same picture.
  ASSERT_EQ(render("loud2", "0.9", dir + "/loud2.png").exitCode, 0);
  const Picture again = readPng(dir + "/loud2.png");
  size_t changed = 0;
  for (size_t i = 0; i < loud.pixels.size() && i < again.pixels.size(); ++i)
    changed += loud.pixels[i] != again.pixels[i];
  EXPECT_EQ(changed, 0u);
}

TEST_F(RenderPlot, AnUnwritablePictureIsOneLineAndTheWavIsStillWritten) {
  const ToolResult r = render("kept", "0.9", dir + "/no/such/dir/plot.png");
  EXPECT_EQ(r.exitCode, 5);
  EXPECT_EQ(r.err.rfind("tanglewire-render: " + dir + "/no/such/dir/plot.png: ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_EQ(framesOf(dir + "/kept/render.wav"), 2 * 44100 + 1);  // the song ends one frame after its last event
  EXPECT_EQ(runTool(TW_RENDER_TOOL, {"--plugin", TW_SYNTH_PLUGIN, "--info", "--plot", dir + "/x.png"}).exitCode, 2);
}
