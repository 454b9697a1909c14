// SPDX-License-Identifier: GPL-3.0-or-later
#include "WavWriter.h"

#include <cerrno>
#include <cmath>
#include <cstring>

namespace twr {
namespace {

// Encodes interleaved float samples into a WAV file whose header is written twice. Opening puts
// down a header with zero sizes, each write converts a block into a reused byte buffer and appends
// it, and closing goes back to the start to fill in the real sizes. The frame count links these
// steps: it advances only after a complete block write, and both the sizes and the size limit are
// computed from it. Numbers are stored byte by byte, so the host's byte order does not matter.
int bytesPerSample(SampleFormat format) {
  switch (format) {
    case SampleFormat::Float32: return 4;
    case SampleFormat::Pcm24: return 3;
    case SampleFormat::Pcm16: return 2;
  }
  return 4;
}

// Stores the low 16 bits and drops the rest; put32 relies on this for its lower half.
void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

// Float to 32-bit PCM with clipping, rounded to nearest, as libsndfile
// converts; 24- and 16-bit samples are the top three or two bytes of it.
int32_t toPcm32(float x) {
  const float scaled = x * 2147483648.0f;
  // As a float this bound rounds up to 2^31, so 1.0 and above clip here. The largest float below
  // it, 2147483520, still fits an int32_t.
  if (scaled >= 2147483647.0f) return 2147483647;
  if (scaled <= -2147483648.0f) return int32_t(-2147483647 - 1);
  return int32_t(std::lrintf(scaled));
}

// The margin of 64 leaves room for the header, which adds up to 48 bytes to the RIFF size.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 64;  // RIFF sizes are 32-bit

}  // namespace

bool parseSampleFormat(const std::string& text, SampleFormat& format) {
  if (text == "float") format = SampleFormat::Float32;
  else if (text == "24") format = SampleFormat::Pcm24;
  else if (text == "16") format = SampleFormat::Pcm16;
  else return false;
  return true;
}

const char* sampleFormatName(SampleFormat format) {
  switch (format) {
    case SampleFormat::Float32: return "32-bit float";
    case SampleFormat::Pcm24: return "24-bit";
    case SampleFormat::Pcm16: return "16-bit";
  }
  return "?";
}

// A failure to finish the file is lost here; callers that need to know must call close themselves.
WavWriter::~WavWriter() {
  std::string ignored;
  close(ignored);
}

bool WavWriter::open(const std::string& path, int sampleRate, int channels, SampleFormat format,
                     std::string& error) {
  std::string ignored;
  // A file still open from an earlier call is finished first, so its header gets its sizes.
  close(ignored);
  if (channels < 1 || channels > 64 || sampleRate < 1) {
    error = "cannot write " + path + ": unsupported channel count or sample rate";
    return false;
  }
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  path_ = path;
  channels_ = channels;
  sampleRate_ = sampleRate;
  format_ = format;
  frames_ = 0;
  if (!writeHeader(error)) {
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  return true;
}

// The header with the sizes of what is written so far (rewritten at close).
bool WavWriter::writeHeader(std::string& error) {
  const bool isFloat = format_ == SampleFormat::Float32;
  const uint32_t sampleBytes = uint32_t(bytesPerSample(format_));
  const uint32_t blockAlign = sampleBytes * uint32_t(channels_);
  // Fits in 32 bits because write refuses blocks that would pass kMaxDataBytes.
  const uint32_t dataBytes = uint32_t(frames_ * blockAlign);
  // RIFF 12, fmt 24, fact 12 and data 8 make 56 bytes for float, exactly the size of h; without
  // fact it is 44.
  const uint32_t headerBytes = isFloat ? 12 + 24 + 12 + 8 : 12 + 24 + 8;
  uint8_t h[56];
  uint8_t* p = h;
  std::memcpy(p, "RIFF", 4);
  put32(p + 4, headerBytes - 8 + dataBytes);
  std::memcpy(p + 8, "WAVE", 4);
  p += 12;
  std::memcpy(p, "fmt ", 4);
  put32(p + 4, 16);
  put16(p + 8, isFloat ? 3 : 1);  // IEEE float or PCM
  put16(p + 10, uint32_t(channels_));
  put32(p + 12, uint32_t(sampleRate_));
  put32(p + 16, uint32_t(sampleRate_) * blockAlign);
  put16(p + 20, blockAlign);
  put16(p + 22, sampleBytes * 8);
  p += 24;
  if (isFloat) {
    std::memcpy(p, "fact", 4);
    put32(p + 4, 4);
    put32(p + 8, uint32_t(frames_));
    p += 12;
  }
  std::memcpy(p, "data", 4);
  put32(p + 4, dataBytes);
  p += 8;
  // Leaves the file position just after the header. That is where samples start after open, but no
  // samples may be written after the rewrite at close.
  if (std::fseek(file_, 0, SEEK_SET) != 0 ||
      std::fwrite(h, 1, size_t(p - h), file_) != size_t(p - h)) {
    error = "cannot write " + path_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool WavWriter::write(const float* interleaved, long frames, std::string& error) {
  if (!file_) {
    error = "no output file open";
    return false;
  }
  if (frames <= 0) return true;
  const size_t count = size_t(frames) * size_t(channels_);
  const int sampleBytes = bytesPerSample(format_);
  // Checked in 64 bits before anything is converted or written, so a refused block leaves the file
  // and the frame count as they were.
  if ((frames_ + uint64_t(frames)) * uint64_t(sampleBytes) * uint64_t(channels_) > kMaxDataBytes) {
    error = "cannot write " + path_ + ": a WAV file holds at most 4 GiB of samples";
    return false;
  }
  bytes_.resize(count * size_t(sampleBytes));
  uint8_t* out = bytes_.data();
  for (size_t i = 0; i < count; ++i) {
    switch (format_) {
      case SampleFormat::Float32: {
        uint32_t bits;
        std::memcpy(&bits, &interleaved[i], 4);
        put32(out, bits);
        out += 4;
        break;
      }
      case SampleFormat::Pcm24: {
        // Drops the lowest byte and stores the rest little-endian: 0.5 becomes 0x40000000, stored
        // as 00 00 40.
        const uint32_t v = uint32_t(toPcm32(interleaved[i]));
        out[0] = uint8_t(v >> 8);
        out[1] = uint8_t(v >> 16);
        out[2] = uint8_t(v >> 24);
        out += 3;
        break;
      }
      case SampleFormat::Pcm16:
        put16(out, uint32_t(toPcm32(interleaved[i])) >> 16);
        out += 2;
        break;
    }
  }
  if (std::fwrite(bytes_.data(), 1, bytes_.size(), file_) != bytes_.size()) {
    error = "cannot write " + path_ + ": " + std::strerror(errno);
    return false;
  }
  frames_ += uint64_t(frames);
  return true;
}

bool WavWriter::close(std::string& error) {
  if (!file_) return true;
  bool ok = writeHeader(error);
  // fclose comes first in the condition so that it runs even after a failed header, while the test
  // of ok keeps that earlier error message.
  if (std::fclose(file_) != 0 && ok) {
    error = "cannot finish " + path_ + ": " + std::strerror(errno);
    ok = false;
  }
  file_ = nullptr;
  return ok;
}

}  // namespace twr
