// SPDX-License-Identifier: GPL-3.0-or-later
// Writes interleaved float blocks to a WAV file, byte for byte the same on
// every platform: RIFF, a 16-byte "fmt " chunk, a "fact" chunk for float
// data, then "data"; little-endian. Integer formats are converted and
// clipped as libsndfile does with clipping on, so those files equal its own;
// float files equal its own but for the PEAK chunk it adds (whose time
// stamp would make every render a different file).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace twr {

enum class SampleFormat { Float32, Pcm24, Pcm16 };

// "float", "24" or "16"; false for anything else.
bool parseSampleFormat(const std::string& text, SampleFormat& format);
const char* sampleFormatName(SampleFormat format);

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Creates (or truncates) the file. Integer formats clip instead of wrapping.
  bool open(const std::string& path, int sampleRate, int channels, SampleFormat format,
            std::string& error);
  bool write(const float* interleaved, long frames, std::string& error);
  // Writes the chunk sizes and closes the file.
  bool close(std::string& error);

 private:
  bool writeHeader(std::string& error);

  std::FILE* file_ = nullptr;
  std::string path_;
  int channels_ = 0;
  int sampleRate_ = 0;
  SampleFormat format_ = SampleFormat::Float32;
  uint64_t frames_ = 0;
  std::vector<uint8_t> bytes_;  // one block in the file's sample format
};

}  // namespace twr
