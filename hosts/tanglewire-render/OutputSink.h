// SPDX-License-Identifier: GPL-3.0-or-later
// The render's output: the WAV file, the fingerprint of the float samples
// (little-endian, interleaved) and the picture (--plot), and the summary
// line after a render.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "Plot.h"
#include "Renderer.h"
#include "Sha256.h"
#include "WavWriter.h"

namespace twr {

// Receives each rendered block and passes it to up to three consumers in turn: the optional plot,
// the hash and the WAV file. The plot takes no channel count per block, so it must have been built
// with the count passed here. Only the WAV writer can fail a block, and by then the plot and hash
// have already taken it.
class OutputSink : public BlockSink {
 public:
  WavWriter wav;
  Sha256 sha;
  std::unique_ptr<RenderPlot> plot;  // with --plot
  bool write(const float* interleaved, int frames, int channels, std::string& error) override {
    if (plot) plot->add(interleaved, frames);
    const size_t count = size_t(frames) * size_t(channels);
    for (size_t i = 0; i < count; ++i) {
      uint32_t bits;
      std::memcpy(&bits, &interleaved[i], 4);
      // Shifting fixes the byte order whatever the machine's: 1.0f is 0x3F800000 and is hashed as
      // 00 00 80 3F.
      const uint8_t le[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16),
                             uint8_t(bits >> 24)};
      sha.update(le, 4);
    }
    return wav.write(interleaved, frames, error);
  }
};

inline std::string dbfs(float peak) {
  // Written as a negation so that NaN also lands here, before the logarithm. A peak of 0.5 prints
  // as -6.0 dBFS.
  if (!(peak > 0.0f)) return "silent";
  char text[32];
  std::snprintf(text, sizeof text, "peak %.1f dBFS", 20.0 * std::log10(double(peak)));
  return text;
}

inline void printSummary(const std::string& path, const RenderStats& stats, int rate, int channels,
                         SampleFormat format) {
  std::printf("wrote %s: %.2f s, %d channels, %d Hz, %s, %llu events, %s%s\n", path.c_str(),
              double(stats.frames) / rate, channels, rate, sampleFormatName(format),
              (unsigned long long)stats.eventsSent, dbfs(stats.peak).c_str(),
              stats.nonFinite ? ", NOT FINITE samples" : "");
}

}  // namespace twr
