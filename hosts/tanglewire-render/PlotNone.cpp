// SPDX-License-Identifier: GPL-3.0-or-later
// RenderPlot for builds without Cairo and FFTW: every picture is refused.
#include "Plot.h"

namespace twr {

struct RenderPlot::State {};

RenderPlot::RenderPlot(uint64_t, int, int) {}
RenderPlot::~RenderPlot() = default;
void RenderPlot::add(const float*, int) {}
bool RenderPlot::writePng(const std::string& path, const std::string&, std::string& error) {
  error = path + ": this build of tanglewire-render draws no pictures";
  return false;
}

}  // namespace twr
