// SPDX-License-Identifier: GPL-3.0-or-later
// RenderPlot with Cairo (drawing, PNG) and FFTW (the spectrogram's FFTs).
#include "Plot.h"

#include <cairo.h>
#include <fftw3.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace twr {
namespace {

// Picture layout, in pixels.
constexpr int kLeft = 80, kRight = 30, kTop = 40;
// 1200 - 80 - 30 gives 1090 columns, shared by the waveforms, the spectrogram and the time axis.
constexpr int kPlotW = RenderPlot::kWidth - kLeft - kRight;  // one column per pixel
constexpr int kWaveH = 170, kWaveGap = 25;
// Comes to 435, so the spectrogram ends at 745 and leaves 55 pixels for the time labels and axis
// title.
constexpr int kSpecTop = kTop + 2 * kWaveH + 2 * kWaveGap + 5;
constexpr int kSpecH = 310;
// At 44100 Hz this is about 46 ms of sound, with bins about 21.5 Hz apart.
constexpr int kFft = 2048;            // spectrogram window, frames
constexpr double kMinHz = 20.0;       // bottom of the log frequency axis
constexpr double kFloorDb = -120.0;   // colour scale: kFloorDb .. 0 dBFS

struct Rgb { double r, g, b; };

// Dark blue through red and orange to pale yellow, for t in 0..1.
Rgb heat(double t) {
  static const Rgb stops[] = {{0, 0, 0}, {0.10, 0.02, 0.40}, {0.75, 0.10, 0.35},
                              {1.0, 0.55, 0.0}, {1.0, 1.0, 0.80}};
  t = std::clamp(t, 0.0, 1.0) * 4.0;
  // The cap keeps t = 1 in the last of the four intervals (i = 3, f = 1), so stops[i + 1] stays in
  // bounds. For 0.3 the scaled t is 1.2, a fifth of the way from stop 1 to stop 2.
  const int i = std::min(int(t), 3);
  const double f = t - i;
  return {stops[i].r + (stops[i + 1].r - stops[i].r) * f,
          stops[i].g + (stops[i + 1].g - stops[i].g) * f,
          stops[i].b + (stops[i + 1].b - stops[i].b) * f};
}

// A step of 1, 2 or 5 times a power of ten giving at most `most` ticks over `span`.
double niceStep(double span, int most) {
  // For a span of 200 and at most 12 ticks, 200 / 12 is 16.7, so the search starts at 10; that
  // gives 20 intervals, too many, and 20 gives 10, which fits. The lower bound on span keeps the
  // logarithm finite.
  double step = std::pow(10.0, std::floor(std::log10(std::max(span, 1e-9) / most)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (span / (step * m) <= most) return step * m;
  }
  return step * 10.0;
}

// Aligns the inked box, not the text origin, which is why the bearings are subtracted. An
// alignment of 0 puts the left or top edge at the point, 0.5 centres the text on it and 1 puts the
// right or bottom edge there.
void text(cairo_t* cr, double x, double y, const char* s, double alignX, double alignY) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, s, &e);
  cairo_move_to(cr, x - e.width * alignX - e.x_bearing, y - e.height * alignY - e.y_bearing);
  cairo_show_text(cr, s);
}

// Cairo calls this for each piece of PNG data; a short write becomes an error status that writePng
// sees.
cairo_status_t writeToFile(void* closure, const unsigned char* data, unsigned int length) {
  return std::fwrite(data, 1, length, static_cast<FILE*>(closure)) == length
             ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

// Everything gathered during the render. add() updates the waveform extremes and feeds the mono
// mix to take(), which stores it in the ring and computes each spectrogram column once half a
// window past its centre has arrived. writePng() then only reads the finished arrays, so the song
// itself is never kept.
struct RenderPlot::State {
  uint64_t total;
  int rate, channels;
  // waveform: per channel shown (up to 2) and column, the lowest and highest sample
  std::vector<float> low[2], high[2];
  // spectrogram: the last kFft frames of the channel mix, and dB per column and row
  std::vector<float> ring = std::vector<float>(kFft, 0.0f);
  // Also counts the silent frames that writePng appends.
  uint64_t pos = 0;      // frames taken so far
  int nextColumn = 0;    // the next spectrogram column to compute
  // Stored column after column, kSpecH rows each, with row 0 at the top (highest frequency).
  std::vector<float> db = std::vector<float>(size_t(kPlotW) * kSpecH, float(kFloorDb));
  std::vector<float> window = std::vector<float>(kFft);
  float* fftIn = nullptr;
  fftwf_complex* fftOut = nullptr;
  fftwf_plan plan = nullptr;

  // With 1,090,000 frames a column covers 1000, so column 0 is centred on frame 500 and column 1
  // on 1500.
  uint64_t columnCentre(int c) const {
    return uint64_t((c + 0.5) * double(total) / kPlotW);
  }

  // Analyses the kFft frames that end at pos. Ring slots not yet written are still zero, so a
  // window reaching back before the start sees silence there.
  void computeColumn(int c) {
    double windowSum = 0.0;
    for (int i = 0; i < kFft; ++i) {
      fftIn[i] = ring[(pos + uint64_t(i)) % kFft] * window[i];  // oldest first
      windowSum += window[i];
    }
    fftwf_execute(plan);
    const double nyquist = rate / 2.0;
    for (int row = 0; row < kSpecH; ++row) {
      // rows from the top: log-spaced from nyquist down to kMinHz
      const double hi = kMinHz * std::pow(nyquist / kMinHz, 1.0 - double(row) / kSpecH);
      const double lo = kMinHz * std::pow(nyquist / kMinHz, 1.0 - double(row + 1) / kSpecH);
      // Rows cover the bins b0 up to but not including b1, and at least one. At 44100 Hz the
      // bottom row spans about 20.0 to 20.5 Hz, less than one bin, and reads bin 0 alone. The
      // loudest bin is kept, so a narrow peak is not averaged away in the wide rows at the top.
      int b0 = int(std::floor(lo * kFft / rate)), b1 = int(std::ceil(hi * kFft / rate));
      b0 = std::clamp(b0, 0, kFft / 2);
      b1 = std::clamp(std::max(b1, b0 + 1), 1, kFft / 2 + 1);
      double best = 0.0;
      for (int b = b0; b < b1; ++b)
        best = std::max(best, std::hypot(double(fftOut[b][0]), double(fftOut[b][1])));
      // A sine of amplitude A centred on a bin gives a magnitude of A times windowSum / 2, so this
      // scaling returns A.
      const double level = 2.0 * best / windowSum;  // a full-scale sine is 0 dB
      db[size_t(c) * kSpecH + row] =
          float(level > 0.0 ? std::max(kFloorDb, 20.0 * std::log10(level)) : kFloorDb);
    }
  }

  void take(float mono) {
    ring[pos % kFft] = mono;
    ++pos;
    // A loop, because in a short render several columns can fall due on the same frame: with 545
    // frames, columns 0 and 1 are both centred on frame 0.
    while (nextColumn < kPlotW && pos >= columnCentre(nextColumn) + kFft / 2) {
      computeColumn(nextColumn);
      ++nextColumn;
    }
  }
};

RenderPlot::RenderPlot(uint64_t totalFrames, int sampleRate, int channels)
    : s_(std::make_unique<State>()) {
  // At least 1, since both add() and the time axis divide by it.
  s_->total = std::max<uint64_t>(totalFrames, 1);
  s_->rate = sampleRate;
  s_->channels = channels;
  // Low above high marks a column that has had no frame; the first sample replaces both
  // infinities.
  for (auto& v : s_->low) v.assign(kPlotW, std::numeric_limits<float>::infinity());
  for (auto& v : s_->high) v.assign(kPlotW, -std::numeric_limits<float>::infinity());
  for (int i = 0; i < kFft; ++i)
    s_->window[i] = float(0.5 - 0.5 * std::cos(2.0 * M_PI * i / kFft));  // Hann
  s_->fftIn = fftwf_alloc_real(kFft);
  s_->fftOut = fftwf_alloc_complex(kFft / 2 + 1);
  // The plan is tied to these two buffers, so they must live as long as it does. FFTW_ESTIMATE
  // picks a plan without timing trial transforms.
  s_->plan = fftwf_plan_dft_r2c_1d(kFft, s_->fftIn, s_->fftOut, FFTW_ESTIMATE);
}

RenderPlot::~RenderPlot() {
  fftwf_destroy_plan(s_->plan);
  fftwf_free(s_->fftIn);
  fftwf_free(s_->fftOut);
  // Cleanup makes any other plan of this FFTW library unusable, so none may be in use when a
  // RenderPlot is destroyed.
  fftwf_cleanup();  // the planner's own memory: this is the only plan
}

void RenderPlot::add(const float* interleaved, int frames) {
  State& s = *s_;
  const int shown = std::min(s.channels, 2);
  for (int f = 0; f < frames; ++f) {
    const float* frame = interleaved + size_t(f) * s.channels;
    const uint64_t at = s.pos;
    // Frames beyond the planned length all go into the last column instead of past the arrays.
    const int column = int(std::min<uint64_t>(at * kPlotW / s.total, kPlotW - 1));
    float mix = 0.0f;
    for (int c = 0; c < s.channels; ++c) {
      // NaN and infinity count as silence; one of them in the ring would spoil each spectrogram
      // column whose window held it.
      const float v = std::isfinite(frame[c]) ? frame[c] : 0.0f;
      mix += v;
      if (c < shown) {
        s.low[c][column] = std::min(s.low[c][column], v);
        s.high[c][column] = std::max(s.high[c][column], v);
      }
    }
    // The mix is the mean of all channels, including those beyond the two that get a waveform.
    s.take(s.channels > 0 ? mix / s.channels : 0.0f);
  }
}

// Call once the last block has been added: the padding below moves the frame position on, so later
// samples would land in the wrong place.
bool RenderPlot::writePng(const std::string& path, const std::string& title, std::string& error) {
  State& s = *s_;
  // The columns whose windows reach past the end see silence there.
  while (s.nextColumn < kPlotW) s.take(0.0f);

  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 12);
  cairo_set_line_width(cr, 1.0);

  const double seconds = double(s.total) / s.rate;
  const double tstep = niceStep(seconds, 12);
  const auto xOf = [&](double t) { return kLeft + t / seconds * kPlotW; };
  const auto gridLines = [&](int top, int height) {
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    // The small allowance keeps the line at the very end when repeated addition has drifted
    // slightly above it.
    for (double t = 0; t <= seconds + 1e-9; t += tstep) {
      // The half pixel centres a one-pixel line on a pixel row or column; on a whole coordinate it
      // would blur over two.
      cairo_move_to(cr, std::floor(xOf(t)) + 0.5, top);
      cairo_line_to(cr, std::floor(xOf(t)) + 0.5, top + height);
    }
    cairo_stroke(cr);
  };

  // Waveforms, one panel per channel, amplitude -1 to 1 (louder is clipped).
  static const char* names[] = {"left", "right"};
  static const Rgb colours[] = {{0.10, 0.30, 0.75}, {0.75, 0.20, 0.15}};
  for (int c = 0; c < 2; ++c) {
    const int top = kTop + c * (kWaveH + kWaveGap);
    const double mid = top + kWaveH / 2.0, half = kWaveH / 2.0 - 2;
    cairo_set_source_rgb(cr, 0.97, 0.97, 0.97);
    cairo_rectangle(cr, kLeft, top, kPlotW, kWaveH);
    cairo_fill(cr);
    gridLines(top, kWaveH);
    cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
    cairo_move_to(cr, kLeft, std::floor(mid) + 0.5);
    cairo_line_to(cr, kLeft + kPlotW, std::floor(mid) + 0.5);
    cairo_stroke(cr);
    if (c < std::min(s.channels, 2)) {
      cairo_set_source_rgb(cr, colours[c].r, colours[c].g, colours[c].b);
      for (int x = 0; x < kPlotW; ++x) {
        if (s.low[c][x] > s.high[c][x]) continue;  // no frame in this column
        // Y grows downwards, so the highest sample gives the upper edge. In the top panel mid is
        // 125 and half is 83: samples from -0.5 to 0.5 fill from 83 to 167.
        const double y0 = mid - std::clamp(double(s.high[c][x]), -1.0, 1.0) * half;
        const double y1 = mid - std::clamp(double(s.low[c][x]), -1.0, 1.0) * half;
        // At least one pixel high, so silence still shows as a line.
        cairo_rectangle(cr, kLeft + x, std::floor(y0), 1, std::max(1.0, std::ceil(y1) - std::floor(y0)));
      }
      cairo_fill(cr);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, kLeft + 0.5, top + 0.5, kPlotW - 1, kWaveH - 1);
    cairo_stroke(cr);
    text(cr, kLeft + 6, top + 6, c < s.channels ? names[c] : "(no second channel)", 0, 0);
    for (double a : {1.0, 0.5, 0.0, -0.5, -1.0}) {
      char label[16];
      std::snprintf(label, sizeof label, "%g", a);
      const double y = mid - a * half;
      text(cr, kLeft - 8, y, label, 1, 0.5);
      cairo_move_to(cr, kLeft - 4, std::floor(y) + 0.5);
      cairo_line_to(cr, kLeft, std::floor(y) + 0.5);
    }
    cairo_stroke(cr);
  }
  // Save and restore confine the shift and quarter turn to this one label.
  cairo_save(cr);
  cairo_translate(cr, 18, kTop + kWaveH + kWaveGap / 2.0);
  cairo_rotate(cr, -M_PI / 2);
  text(cr, 0, 0, "amplitude", 0.5, 0.5);
  cairo_restore(cr);

  // Spectrogram of the channel mix, log frequency, kFloorDb to 0 dBFS.
  cairo_surface_t* spectro = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPlotW, kSpecH);
  // Cairo requires a flush before its pixels are touched directly and mark_dirty afterwards, or it
  // may use stale data.
  cairo_surface_flush(spectro);
  unsigned char* px = cairo_image_surface_get_data(spectro);
  const int stride = cairo_image_surface_get_stride(spectro);
  for (int x = 0; x < kPlotW; ++x) {
    for (int row = 0; row < kSpecH; ++row) {
      // Maps -120 dB to 0, -60 dB to 0.5 and 0 dB to 1; heat() clamps louder values.
      const Rgb c = heat((s.db[size_t(x) * kSpecH + row] - kFloorDb) / -kFloorDb);
      // RGB24 pixels are 32-bit words in the machine's own byte order, so the whole word is
      // copied, not single bytes.
      uint32_t v = (uint32_t(c.r * 255 + 0.5) << 16) | (uint32_t(c.g * 255 + 0.5) << 8) |
                   uint32_t(c.b * 255 + 0.5);
      std::memcpy(px + size_t(row) * stride + size_t(x) * 4, &v, 4);
    }
  }
  cairo_surface_mark_dirty(spectro);
  cairo_set_source_surface(cr, spectro, kLeft, kSpecTop);
  cairo_paint(cr);
  cairo_surface_destroy(spectro);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, kLeft + 0.5, kSpecTop + 0.5, kPlotW - 1, kSpecH - 1);
  cairo_stroke(cr);
  const double nyquist = s.rate / 2.0;
  for (double f : {20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0, 50000.0, 100000.0}) {
    if (f > nyquist) break;
    // The inverse of the row spacing in computeColumn; the two must change together. At 44100 Hz,
    // 1000 Hz lies 56% of the way up, at y of about 572.
    const double y = kSpecTop + kSpecH * (1.0 - std::log(f / kMinHz) / std::log(nyquist / kMinHz));
    char label[16];
    if (f >= 1000) std::snprintf(label, sizeof label, "%gk", f / 1000);
    else std::snprintf(label, sizeof label, "%g", f);
    text(cr, kLeft - 8, y, label, 1, 0.5);
    cairo_move_to(cr, kLeft - 4, std::floor(y) + 0.5);
    cairo_line_to(cr, kLeft, std::floor(y) + 0.5);
  }
  cairo_stroke(cr);
  cairo_save(cr);
  cairo_translate(cr, 18, kSpecTop + kSpecH / 2.0);
  cairo_rotate(cr, -M_PI / 2);
  text(cr, 0, 0, "frequency (Hz)", 0.5, 0.5);
  cairo_restore(cr);

  // Time axis under the spectrogram.
  for (double t = 0; t <= seconds + 1e-9; t += tstep) {
    char label[16];
    // Snaps to a whole multiple of the step, so the drift of repeated addition does not show in
    // the label.
    std::snprintf(label, sizeof label, "%g", std::round(t / tstep) * tstep);
    const double x = xOf(t);
    cairo_move_to(cr, std::floor(x) + 0.5, kSpecTop + kSpecH);
    cairo_line_to(cr, std::floor(x) + 0.5, kSpecTop + kSpecH + 5);
    text(cr, x, kSpecTop + kSpecH + 9, label, 0.5, 0);
  }
  cairo_stroke(cr);
  text(cr, kLeft + kPlotW / 2.0, kHeight - 14, "time (s)", 0.5, 0.5);
  char heading[600];
  std::snprintf(heading, sizeof heading, "%s  (%.2f s, %d Hz; spectrogram %g to 0 dBFS)",
                title.c_str(), seconds, s.rate, kFloorDb);
  cairo_set_font_size(cr, 14);
  text(cr, kLeft, kTop / 2.0, heading, 0, 0.5);

  cairo_destroy(cr);
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface, writeToFile, file);
  cairo_surface_destroy(surface);
  // Buffered data may reach the disk only on closing, so a failure here counts as a failed write
  // and the partial file is removed.
  const bool closed = std::fclose(file) == 0;
  if (status != CAIRO_STATUS_SUCCESS || !closed) {
    error = path + ": " + (status != CAIRO_STATUS_SUCCESS ? cairo_status_to_string(status) : std::strerror(errno));
    std::remove(path.c_str());
    return false;
  }
  return true;
}

}  // namespace twr
