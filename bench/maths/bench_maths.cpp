// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the engine's own exponential and power (engine/Maths.h) beside
// the C library's, on the arguments the engine passes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Maths.h"

namespace {

// 4096 evenly spaced arguments from -0.0005 down to -2.048.
std::vector<float> limiterArguments() {
  std::vector<float> x;
  for (int i = 0; i < 4096; ++i) x.push_back(-0.0005f * float(i + 1));  // levels 0.6 .. 0.7
  return x;
}

std::vector<double> bendExponents() {
  std::vector<double> y;
  // Worked out in float and only then widened, so the exponents carry float rounding. They fall
  // from 200 at i = 0 through 0 at i = 2048 to about -199.9 at the end; -200 itself is not
  // reached.
  for (int i = 0; i < 4096; ++i) y.push_back(double((float(i) / 4096.0f * 2.0f - 1.0f) * -200.0f));
  return y;
}

void BM_ExpfOwn(benchmark::State& state) {
  // Built before the timed loop, and by the same function as in BM_ExpfLibrary, so both rows time
  // the same inputs.
  const auto x = limiterArguments();
  for (auto _ : state)
    for (float v : x) benchmark::DoNotOptimize(twmath::expf(v));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(x.size()));
}
void BM_ExpfLibrary(benchmark::State& state) {
  const auto x = limiterArguments();
  for (auto _ : state)
    for (float v : x) benchmark::DoNotOptimize(std::exp(v));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(x.size()));
}
void BM_PowOwn(benchmark::State& state) {
  const auto y = bendExponents();
  for (auto _ : state)
    for (double v : y) benchmark::DoNotOptimize(twmath::pow(double(1.0005777895f), v));
  // The f suffix matters: the base is rounded to float before it is widened, and BM_PowLibrary
  // must use the same value. Results run from about 1.122 down to 0.891.
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(y.size()));
}
void BM_PowLibrary(benchmark::State& state) {
  const auto y = bendExponents();
  for (auto _ : state)
    for (double v : y) benchmark::DoNotOptimize(std::pow(double(1.0005777895f), v));
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(y.size()));
}

}  // namespace

BENCHMARK(BM_ExpfOwn);
BENCHMARK(BM_ExpfLibrary);
BENCHMARK(BM_PowOwn);
BENCHMARK(BM_PowLibrary);
BENCHMARK_MAIN();
