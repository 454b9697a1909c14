// Realtime factor (seconds of audio per CPU second) of eight voices holding
// notes at 44100 Hz in blocks of 64: the string voices in normal and high
// quality with body orders 10 and 30, and, on the same notes, eight voices of
// two reference plucked-string instruments. Notes are plucked again every
// half second so every voice keeps sounding. Prints a side-by-side table.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "StringVoice.h"
#include "SynthEngine.h"

#ifdef TW_HAVE_STK
#include <Mandolin.h>
#include <StifKarp.h>
#include <Stk.h>
#endif

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 64;
constexpr int kRepluck = kRate / 2;
constexpr int kNotes[8] = {40, 45, 50, 55, 59, 64, 69, 74};

float midiToHz(int note) { return 440.0f * std::pow(2.0f, static_cast<float>(note - 69) / 12.0f); }

// The engine's settings for a plucked sound with both strings, leakage with
// noise modulation and a guitar-to-viola body on the output.
void setSound(SynthEngine& e, bool high, int order) {
  static const float kValues[kNumParams] = {
      0.335581f, 0.0f,  0.8f,   0.96f,  0.99f,  0.009155f, 0.09999f, 0.011719f,
      0.059207f, 0.98f, 3e-05f, 1.0f,   0.003f, 0.281f,    0.98f,    0.01144f,
      0.161f,    0.019196f, 0.01f, 1.0f, 0.0f,  0.91f,     0.8f,     0.001f,
      0.05f,     0.2f,  0.6f,   0.27f,  0.125f, 0.44f,     0.04f,    0.5f,
      0.5f,      0.5f,  0.0f,   0.3f,   1.0f,   0.0f};
  for (int i = 0; i < kNumParams; ++i) e.fCurrentParams[i] = kValues[i];
  auto cube = [](float v) { return v * v * v; };
  e.loopPole1 = (1.0f - kValues[kCutoff1]) * 0.95f;
  e.loopPole2 = (1.0f - kValues[kCutoff2]) * 0.95f;
  e.saturation1 = cube(kValues[kSaturation1]);
  e.saturation2 = cube(kValues[kSaturation2]);
  e.leakage1 = kValues[kLeakage1] * kValues[kLeakage1];
  e.leakage2 = kValues[kLeakage2] * kValues[kLeakage2];
  e.leakage1On = true;
  e.leakage2On = true;
  e.quantizeOn = true;
  e.noiseGain = static_cast<float>(std::pow(2.0, -8.0 * (1.0 - 0.98)));
  e.body1On = true;
  e.body2On = true;
  e.fCurrentParams[kBodyType1] = 1.5f / 12.0f;  // Guitar
  e.fCurrentParams[kBodyType2] = 5.5f / 12.0f;  // Viola
  e.bodyOrder = order;
  e.mixB = 1.0f;
  e.outputGain = 0.3f * 0.3f * 0.3f * 0.3f;
  e.voiceCount = 8;
  e.fCurrentParams[kQuality] = high ? 1.0f : 0.0f;
  e.highQuality = high;
  e.applyQuality();
}

void pluckAll(SynthEngine& e) {
  for (int n : kNotes) e.noteOn(e.sampleClock, 100, n, 0, 0);
}

void setRate(benchmark::State& state, int64_t frames) {
  state.counters["rt_factor"] = benchmark::Counter(static_cast<double>(frames) / kRate,
                                                   benchmark::Counter::kIsRate);
}

void BM_StringVoices(benchmark::State& state) {
  const bool high = state.range(0) != 0;
  const int order = static_cast<int>(state.range(1));
  SynthEngine e;
  setSound(e, high, order);
  std::vector<float> inL(kBlock, 0.0f), inR(kBlock, 0.0f), outL(kBlock), outR(kBlock);
  float* ins[2] = {inL.data(), inR.data()};
  float* outs[2] = {outL.data(), outR.data()};
  pluckAll(e);
  int sincePluckFrames = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    if (sincePluckFrames >= kRepluck) {
      pluckAll(e);
      sincePluckFrames = 0;
    }
    e.render(ins, outs, kBlock, true);
    benchmark::DoNotOptimize(outL.data());
    benchmark::DoNotOptimize(outR.data());
    sincePluckFrames += kBlock;
    frames += kBlock;
  }
  int sounding = 0;
  for (StringVoice* v : e.voices) sounding += v->voiceState() != VoiceFree;
  state.counters["sounding"] = sounding;
  setRate(state, frames);
}
BENCHMARK(BM_StringVoices)
    ->ArgNames({"high", "order"})
    ->Args({0, 10})
    ->Args({1, 10})
    ->Args({0, 30})
    ->Args({1, 30});

#ifdef TW_HAVE_STK
// Eight reference instruments on the same notes, panned into the same
// stereo pair (two multiplications per voice per sample, as ours).
template <typename Instrument>
void BM_Reference(benchmark::State& state, Instrument* (*make)()) {
  stk::Stk::setSampleRate(kRate);
  stk::Stk::setRawwavePath(TW_STK_RAWWAVES);
  std::vector<Instrument*> voices;
  for (int i = 0; i < 8; ++i) voices.push_back(make());
  auto pluck = [&] {
    for (int i = 0; i < 8; ++i) voices[i]->noteOn(midiToHz(kNotes[i]), 100.0 / 127.0);
  };
  std::vector<float> outL(kBlock), outR(kBlock);
  pluck();
  int sinceFrames = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    if (sinceFrames >= kRepluck) {
      pluck();
      sinceFrames = 0;
    }
    for (int j = 0; j < kBlock; ++j) {
      float l = 0.0f, r = 0.0f;
      for (int i = 0; i < 8; ++i) {
        const float s = static_cast<float>(voices[i]->tick());
        const float pan = 0.25f + 0.0625f * static_cast<float>(i);
        l = l + pan * s;
        r = r + (1.0f - pan) * s;
      }
      outL[j] = l;
      outR[j] = r;
    }
    benchmark::DoNotOptimize(outL.data());
    benchmark::DoNotOptimize(outR.data());
    sinceFrames += kBlock;
    frames += kBlock;
  }
  for (Instrument* v : voices) delete v;
  setRate(state, frames);
}

stk::Mandolin* makeMandolin() { return new stk::Mandolin(40.0); }
stk::StifKarp* makeStifKarp() { return new stk::StifKarp(40.0); }

void BM_StkMandolin(benchmark::State& state) { BM_Reference<stk::Mandolin>(state, makeMandolin); }
void BM_StkStifKarp(benchmark::State& state) { BM_Reference<stk::StifKarp>(state, makeStifKarp); }
BENCHMARK(BM_StkMandolin);
BENCHMARK(BM_StkStifKarp);
#endif

// Console output as usual, and each run's realtime factor kept for the table.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> factors;
  std::vector<std::string> order;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      auto it = r.counters.find("rt_factor");
      if (it == r.counters.end() || r.run_type != Run::RT_Iteration) continue;
      const std::string name = r.benchmark_name();
      if (!factors.count(name)) order.push_back(name);
      factors[name] = it->second.value;
    }
  }
};

std::string describe(const std::string& name) {
  if (name.rfind("BM_StringVoices", 0) == 0) {
    const bool high = name.find("high:1") != std::string::npos;
    const bool o30 = name.find("order:30") != std::string::npos;
    return std::string("string voices, ") + (high ? "high" : "normal") + " quality, body order " +
           (o30 ? "30" : "10");
  }
  if (name.rfind("BM_StkMandolin", 0) == 0) return "STK Mandolin";
  if (name.rfind("BM_StkStifKarp", 0) == 0) return "STK StifKarp";
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\n8 voices holding notes, 44100 Hz, block 64: realtime factor\n");
  std::printf("(seconds of audio per CPU second; higher is faster)\n\n");
  std::printf("%-52s %12s %10s\n", "instrument", "rt factor", "CPU %");
  for (const std::string& name : reporter.order) {
    const double f = reporter.factors[name];
    std::printf("%-52s %12.1f %9.2f%%\n", describe(name).c_str(), f, f > 0.0 ? 100.0 / f : 0.0);
  }
#ifndef TW_HAVE_STK
  std::printf("\n(the reference instruments were not built: STK is not installed)\n");
#endif
  return 0;
}
