// SPDX-License-Identifier: GPL-3.0-or-later
// Samples per second of the per-sample blocks: the string line, the body
// filter at orders 10 and 30 (normal and high quality refresh), and the
// envelope. Each iteration processes one block of kBlock samples.
#include <benchmark/benchmark.h>

#include "AdsrEnvelope.h"
#include "BodyFilter.h"
#include "BodyTables.h"
#include "StringLine.h"

namespace {

constexpr int kBlock = 512;

// Runs the line as a closed feedback loop: each sample reads the last output, smooths it and
// writes it back scaled by 0.996. Argument 1 adds a setDelay call per sample, so the two rows
// differ by the cost of moving the delay.
void BM_StringLineTick(benchmark::State& state) {
  StringLine line(8192);
  line.setDelay(98.9273f);
  line.excite(69, 0.8f);
  const bool modulate = state.range(0) != 0;
  float loop = 0.0f, d = 98.9273f;
  for (auto _ : state) {
    for (int i = 0; i < kBlock; ++i) {
      const float a = line.lastOutput();
      // One-pole low-pass: the new value is 0.3 of the old state plus 0.7 of the line's output.
      loop = (loop - a) * 0.3f + a;
      line.tick(0.996f * loop);
      if (modulate) {
        // Sweeps the delay up by 0.001 a sample and drops it to 98.5 once it has passed 99.5, so a
        // full sweep takes about 1000 samples, or two blocks.
        d = d > 99.5f ? 98.5f : d + 0.001f;
        line.setDelay(d);
      }
    }
    benchmark::DoNotOptimize(loop);
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_StringLineTick)->ArgName("setDelayEverySample")->Arg(0)->Arg(1);

void BM_StringLineExcite(benchmark::State& state) {
  StringLine line(8192);
  line.setDelay(static_cast<float>(state.range(0)));
  for (auto _ : state) {
    line.excite(60, 0.7f);
    benchmark::DoNotOptimize(line.burst[0]);
  }
  state.SetItemsProcessed(state.iterations() * 2 * line.length);
}
BENCHMARK(BM_StringLineExcite)->ArgName("delay")->Arg(100)->Arg(5000);

void BM_BodyFilterProcess(benchmark::State& state) {
  BodyFilter body(30);
  body.setOrder(static_cast<int>(state.range(0)));
  body.setGain(0.8);
  body.setUpdateInterval(static_cast<int>(state.range(1)));
  body.loadSet(kBodyTables[1], 30, 1);
  body.loadSet(kBodyTables[5], 30, 0);
  body.compute(0.5, 0.8, 1e-7);
  double x = 1.0, mix = 0.0, acc = 0.0;
  for (auto _ : state) {
    for (int i = 0; i < kBlock; ++i) {
      acc += body.process(x, 0.6, mix);
      x = -x;  // a steady square wave keeps the state out of the denormal range
      // Climbs from 0 to about 1 in some 10000 samples, near 20 blocks, so process() gets a
      // different mix on each call.
      mix = mix > 1.0 ? 0.0 : mix + 1e-4;
    }
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_BodyFilterProcess)
    ->ArgNames({"order", "interval"})
    ->Args({10, 8})
    ->Args({30, 8})
    ->Args({10, 1})
    ->Args({30, 1});

void BM_EnvelopeTick(benchmark::State& state) {
  AdsrEnvelope env(44100);
  env.setTimes({0.01f, 0.05f, 0.5f, 0.02f});
  env.trigger();
  int n = 0;
  float acc = 0.0f;
  for (auto _ : state) {
    for (int i = 0; i < kBlock; ++i) {
      acc += env.tick();
      // n runs on across blocks and iterations: release comes 4000 samples after a trigger and the
      // next trigger 2000 later. As 6000 is no multiple of 512, these events fall at varying
      // places in a block.
      if (++n == 4000) env.release();
      if (n == 6000) {
        env.trigger();
        n = 0;
      }
    }
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_EnvelopeTick);

}  // namespace

BENCHMARK_MAIN();
