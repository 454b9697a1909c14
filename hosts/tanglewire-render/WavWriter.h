// Writes interleaved float blocks to a WAV file through libsndfile.
#pragma once

#include <string>

struct sf_private_tag;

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
  bool close(std::string& error);

 private:
  sf_private_tag* file_ = nullptr;
  std::string path_;
  int channels_ = 0;
};

}  // namespace twr
