// SPDX-License-Identifier: GPL-3.0-or-later
// Realtime factor (seconds of audio per CPU second of this thread) of the
// string voices through the plug-in's effect class, on each arithmetic path
// (scalar, SSE2 lanes, AVX2 lanes), for 1, 4 and 8 sounding voices,
// programs 0, 4 and 6, body orders 10 and 30, at 44100 Hz in blocks of 64, and
// a pool of 8 free voices (what silence costs); beside them as many voices of two reference plucked-string instruments
// (STK's Mandolin and StifKarp, from Debian's libstk-dev) on the same notes.
// Notes are plucked again every half second so every voice keeps sounding.
// The cases run interleaved in several rounds; the table gives each case's
// fastest round (on a shared machine the least disturbed) and the spread
// (how far the median round falls behind it), then the ratios to the scalar
// path and to the references.
//   bench_voices [--rounds N] [--seconds S]   (defaults 7 rounds, 0.1 s per case)
//   bench_voices --only CASE [--seconds S]   one case (such as avx2/p0/o10/v8),
//                                             printed alone: for profiling
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../support/BenchSupport.h"
#include "SimdPath.h"
#include "StringSynth.h"
#include "StringVoice.h"

#ifdef TW_HAVE_STK
#include <Mandolin.h>
#include <StifKarp.h>
#include <Stk.h>
#endif

namespace {

using namespace benchsupport;

constexpr int kRate = 44100;
constexpr int kBlock = 64;
constexpr int kRepluck = kRate / 2;
constexpr int kNotes[8] = {40, 45, 50, 55, 59, 64, 69, 74};
constexpr int kVoiceCounts[3] = {1, 4, 8};
constexpr int kPrograms[3] = {0, 4, 6};
constexpr int kOrders[2] = {10, 30};
constexpr SimdPath kPaths[3] = {SimdPath::kScalar, SimdPath::kSse2, SimdPath::kAvx2};

intptr_t hostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  switch (opcode) {
    case 1:  // audioMasterVersion
      return 2400;
    case 16:  // audioMasterGetSampleRate
      return kRate;
    case 17:  // audioMasterGetBlockSize
      return kBlock;
    default:
      return 0;
  }
}

// Something that renders blocks of 64 frames of held, replucked notes.
struct Player {
  virtual ~Player() = default;
  virtual void pluck() = 0;
  virtual void block(float* l, float* r) = 0;
};

struct StringPlayer final : Player {
  StringSynth synth{hostCallback};
  int voices;
  StringPlayer(SimdPath path, int voiceCount, int program, int order) : voices(voiceCount) {
    synth.setSampleRate(static_cast<float>(kRate));
    synth.setBlockSize(kBlock);
    synth.setProgram(program);
    // (order - 0.5) / 29 lands inside the step of `order` taps; order 0
    // keeps the program's own.
    if (order > 0) synth.setParameter(kFilterOrder, (static_cast<float>(order) - 0.5f) / 29.0f);
    // A pool of as many voices as notes, so a repluck takes over a voice
    // and exactly `voiceCount` voices sound (0 notes: a pool of 8, all free).
    const int pool = voiceCount > 0 ? voiceCount : kNumVoices;
    synth.setParameter(kPolyphony, (static_cast<float>(pool) - 0.5f) / 7.0f);
    synth.resume();
    synth.getEngine().simdPath = path;
  }
  void pluck() override {
    for (int i = 0; i < voices; ++i) synth.noteOn(synth.getEngine().sampleClock, 100, kNotes[i], 0, 0);
  }
  void block(float* l, float* r) override {
    float* outs[2] = {l, r};
    synth.processReplacing(nullptr, outs, kBlock);
  }
  int sounding() {
    int n = 0;
    for (StringVoice* v : synth.getEngine().voices) n += v->voiceState() != VoiceFree;
    return n;
  }
};

#ifdef TW_HAVE_STK
// Reference voices panned into the same stereo pair (mixPanned).
template <typename Instrument>
struct ReferencePlayer final : Player {
  std::vector<std::unique_ptr<Instrument>> voices;
  explicit ReferencePlayer(int count) {
    stk::Stk::setSampleRate(kRate);
    stk::Stk::setRawwavePath(TW_STK_RAWWAVES);
    for (int i = 0; i < count; ++i) voices.push_back(std::make_unique<Instrument>(40.0));
  }
  void pluck() override {
    for (size_t i = 0; i < voices.size(); ++i)
      voices[i]->noteOn(midiToHz(kNotes[i]), 100.0 / 127.0);
  }
  void block(float* outL, float* outR) override {
    mixPanned(voices, outL, outR, kBlock);
  }
};
#endif

struct Case {
  std::string name;
  std::function<std::unique_ptr<Player>()> make;
  Rounds rounds = {};
  int sounding = -1;
  double best() const { return rounds.best(); }
  double spread() const { return rounds.spread(); }
};

volatile float gSink = 0.0f;

// One measurement: a fresh player, a tenth of a second of warm-up, then
// blocks until `seconds` of CPU time have passed.
double measure(Case& c, double seconds) {
  std::unique_ptr<Player> p = c.make();
  float l[kBlock], r[kBlock];
  int since = 0;
  auto step = [&] {
    if (since >= kRepluck) {
      p->pluck();
      since = 0;
    }
    p->block(l, r);
    gSink = gSink + l[0] + r[kBlock - 1];
    since += kBlock;
  };
  p->pluck();
  for (int frames = 0; frames < kRate / 10; frames += kBlock) step();
  const double factor = realtimeFactor(step, kBlock, kRate, seconds);
  if (auto* s = dynamic_cast<StringPlayer*>(p.get())) c.sounding = s->sounding();
  return factor;
}

std::string caseName(SimdPath path, int program, int order, int voices) {
  char b[64];
  std::snprintf(b, sizeof b, "%s/p%d/o%d/v%d", simdPathName(path), program, order, voices);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 7;
  double seconds = 0.1;
  const char* only = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::max(0.01, std::atof(argv[++i]));
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else {
      std::fprintf(stderr, "usage: bench_voices [--rounds N] [--seconds S] [--only CASE]\n");
      return 2;
    }
  }

  std::vector<Case> cases;
  for (SimdPath path : kPaths) {
    cases.push_back({caseName(path, 0, 10, 0), [=] {
                       return std::unique_ptr<Player>(new StringPlayer(path, 0, 0, 10));
                     }});
    for (int voices : kVoiceCounts)  // program 0 as stored
      cases.push_back({caseName(path, 0, 0, voices), [=] {
                         return std::unique_ptr<Player>(new StringPlayer(path, voices, 0, 0));
                       }});
    for (int program : kPrograms)
      for (int order : kOrders)
        for (int voices : kVoiceCounts)
          cases.push_back({caseName(path, program, order, voices), [=] {
                             return std::unique_ptr<Player>(
                                 new StringPlayer(path, voices, program, order));
                           }});
  }
#ifdef TW_HAVE_STK
  for (int voices : kVoiceCounts) {
    cases.push_back({"Mandolin/v" + std::to_string(voices), [=] {
                       return std::unique_ptr<Player>(new ReferencePlayer<stk::Mandolin>(voices));
                     }});
    cases.push_back({"StifKarp/v" + std::to_string(voices), [=] {
                       return std::unique_ptr<Player>(new ReferencePlayer<stk::StifKarp>(voices));
                     }});
  }
#endif
  if (only) {
    for (Case& c : cases) {
      if (c.name != only) continue;
      std::printf("%s: %.1f x realtime\n", c.name.c_str(), measure(c, seconds));
      return 0;
    }
    std::fprintf(stderr, "bench_voices: no case %s\n", only);
    return 2;
  }
  const bool avx2 = cpuHasAvx2();
  std::printf("bench_voices: %zu cases, %d rounds of %.2f s each%s\n", cases.size(), rounds,
              seconds, avx2 ? "" : " (no AVX2 on this CPU: the avx2 rows run the SSE2 lanes)");
  for (int round = 0; round < rounds; ++round) {
    for (Case& c : cases) c.rounds.factors.push_back(measure(c, seconds));
    std::printf("  round %d of %d done\n", round + 1, rounds);
    std::fflush(stdout);
  }
  auto find = [&](const std::string& name) -> const Case* {
    for (const Case& c : cases)
      if (c.name == name) return &c;
    return nullptr;
  };

  std::printf("\nrealtime factor (seconds of audio per CPU second, fastest of %d rounds; spread\n"
              "= how far the median round falls behind), CPU %% = share of one core at realtime;\n"
              "44100 Hz, block 64\n\n",
              rounds);
  std::printf("%-4s %-5s %-6s | %8s %6s %6s | %8s %6s %6s %6s | %8s %6s %6s %6s | %6s %6s\n", "prog",
              "order", "voices", "scalar", "spread", "CPU%", "sse2", "spread", "CPU%", "xscal",
              "avx2", "spread", "CPU%", "xscal", "xMand", "xStif");
  struct Row {
    int program, order;
  };
  std::vector<Row> rows;
  for (int program : kPrograms)
    for (int order : kOrders) rows.push_back({program, order});
  rows.push_back({0, 0});
  for (const Row& row : rows) {
    const int program = row.program, order = row.order;
    {
      for (int voices : kVoiceCounts) {
        const Case* s = find(caseName(SimdPath::kScalar, program, order, voices));
        const Case* e = find(caseName(SimdPath::kSse2, program, order, voices));
        const Case* a = find(caseName(SimdPath::kAvx2, program, order, voices));
        const Case* m = find("Mandolin/v" + std::to_string(voices));
        const Case* k = find("StifKarp/v" + std::to_string(voices));
        const double fs = s->best(), fe = e->best(), fa = a->best();
        char orderText[8];
        std::snprintf(orderText, sizeof orderText, order ? "%d" : "own", order);
        std::printf("%-4d %-5s %-6d | %8.1f %5.0f%% %6.2f | %8.1f %5.0f%% %6.2f %6.2f | %8.1f %5.0f%% %6.2f %6.2f |",
                    program, orderText, voices, fs, 100 * s->spread(), 100 / fs, fe,
                    100 * e->spread(), 100 / fe, fe / fs, fa, 100 * a->spread(), 100 / fa, fa / fs);
        if (m && k)
          std::printf(" %6.2f %6.2f\n", fa / m->best(), fa / k->best());
        else
          std::printf(" %6s %6s\n", "-", "-");
        if (s->sounding != voices || a->sounding != voices)
          std::printf("     (voices sounding at the end: %d scalar, %d avx2)\n", s->sounding,
                      a->sounding);
      }
    }
  }
  std::printf("\nno note, 8 free voices (program 0, order 10):");
  for (SimdPath path : kPaths) {
    const Case* c = find(caseName(path, 0, 10, 0));
    std::printf("  %s %.0f (CPU %.3f%%)", simdPathName(path), c->best(), 100 / c->best());
  }
  std::printf("\n");
#ifdef TW_HAVE_STK
  std::printf("\nreference instruments (STK)\n");
  std::printf("%-16s %8s %6s %6s\n", "instrument", "rt", "spread", "CPU%");
  for (int voices : kVoiceCounts) {
    for (const char* n : {"Mandolin", "StifKarp"}) {
      const Case* c = find(std::string(n) + "/v" + std::to_string(voices));
      std::printf("%-8s %d voice%s %8.1f %5.0f%% %6.2f\n", n, voices, voices == 1 ? " " : "s",
                  c->best(), 100 * c->spread(), 100 / c->best());
    }
  }
#else
  std::printf("\n(the reference instruments were not built: STK is not installed)\n");
#endif
  std::printf("\norder own: the program's own body order (program 0: 22)\n"
              "xscal: against the scalar path; xMand, xStif: the AVX2 lanes against as many\n"
              "reference voices (above 1: faster than the reference)\n");
  return 0;
}
