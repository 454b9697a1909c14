#include "WavWriter.h"

#include <sndfile.h>

namespace twr {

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

WavWriter::~WavWriter() {
  std::string ignored;
  close(ignored);
}

bool WavWriter::open(const std::string& path, int sampleRate, int channels, SampleFormat format,
                     std::string& error) {
  std::string ignored;
  close(ignored);
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV;
  switch (format) {
    case SampleFormat::Float32: info.format |= SF_FORMAT_FLOAT; break;
    case SampleFormat::Pcm24: info.format |= SF_FORMAT_PCM_24; break;
    case SampleFormat::Pcm16: info.format |= SF_FORMAT_PCM_16; break;
  }
  file_ = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file_) {
    error = "cannot write " + path + ": " + sf_strerror(nullptr);
    return false;
  }
  if (format != SampleFormat::Float32) sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  path_ = path;
  channels_ = channels;
  return true;
}

bool WavWriter::write(const float* interleaved, long frames, std::string& error) {
  if (!file_) {
    error = "no output file open";
    return false;
  }
  if (sf_writef_float(file_, interleaved, frames) != frames) {
    error = "cannot write " + path_ + ": " + sf_strerror(file_);
    return false;
  }
  return true;
}

bool WavWriter::close(std::string& error) {
  if (!file_) return true;
  sf_write_sync(file_);
  const int rc = sf_close(file_);
  file_ = nullptr;
  if (rc != 0) {
    error = "cannot finish " + path_ + ": " + sf_error_number(rc);
    return false;
  }
  return true;
}

}  // namespace twr
