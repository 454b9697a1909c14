// SPDX-License-Identifier: GPL-3.0-or-later
// Picture of a render (--plot FILE.png): the waveform of each channel above a
// spectrogram of their mix, with time, amplitude and frequency axes. Samples
// are taken block by block while the render runs; memory is bounded by the
// picture's size, not the song's length. Render thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace twr {

class RenderPlot {
 public:
  static constexpr int kWidth = 1200;   // picture size in pixels
  static constexpr int kHeight = 800;

  // `totalFrames` is the planned length of the render.
  RenderPlot(uint64_t totalFrames, int sampleRate, int channels);
  ~RenderPlot();
  RenderPlot(const RenderPlot&) = delete;
  RenderPlot& operator=(const RenderPlot&) = delete;

  void add(const float* interleaved, int frames);
  // Draws the picture and writes it as PNG; false with a reason.
  bool writePng(const std::string& path, const std::string& title, std::string& error);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace twr
