// SPDX-License-Identifier: GPL-3.0-or-later
// The speed table: CPU time per audio second of 8 sounding voices through the
// plug-in's effect class on every arithmetic path the CPU runs (scalar, SSE2,
// AVX2, AVX-512) for programs 0, 4 and 6 in blocks of 64, 125 and 441 frames
// at 44100 Hz, beside 8 voices of the string toolkit's StifKarp (Debian's
// libstk-dev) on the same notes, all cases interleaved in one run. Then the
// cost of note starts: a chord of 8 notes struck again every 50 ms, at keys
// 12-19 and at keys 40-74, timed block by block (64 frames); each block
// position keeps its fastest repetition, and the median, 99th percentile and
// worst of them are given as multiples of the steady (median) block.
//   bench_speed [--rounds N] [--seconds S]   (defaults 7 rounds, 0.1 s a case)
//   bench_speed --only PATH/pPROG/bBLOCK [--seconds S]   one case, for profiling
//   bench_speed --chord PATH [--rounds N]   the low-key chord test alone on
//                                            PATH, N repetitions, for profiling
#include <algorithm>
#include <chrono>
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
#include <StifKarp.h>
#include <Stk.h>
#endif

namespace {

using namespace benchsupport;

constexpr int kRate = 44100;
constexpr int kMaxBlock = 441;
constexpr int kRepluck = kRate / 2;
constexpr int kNotes[8] = {40, 45, 50, 55, 59, 64, 69, 74};
constexpr int kLowNotes[8] = {12, 13, 14, 15, 16, 17, 18, 19};
constexpr int kPrograms[3] = {0, 4, 6};
constexpr int kBlocks[3] = {64, 125, 441};
constexpr const char* kPathNames[4] = {"scalar", "sse2", "avx2", "avx512"};

int gBlock = 64;  // what the host callback reports

intptr_t hostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  switch (opcode) {
    case 1:  // audioMasterVersion
      return 2400;
    case 16:  // audioMasterGetSampleRate
      return kRate;
    case 17:  // audioMasterGetBlockSize
      return gBlock;
    default:
      return 0;
  }
}

// The paths this build knows and this CPU runs, in the order of the table.
struct PathColumn {
  const char* name;
  SimdPath path;
  bool runs;
};

std::vector<PathColumn> pathColumns() {
  std::vector<PathColumn> out;
  for (const char* n : kPathNames) {
    const SimdPath p = simdPathNamed(n, static_cast<SimdPath>(-1));
    const bool known = p != static_cast<SimdPath>(-1);
    out.push_back({n, p, known && supportedSimdPath(p) == p});
  }
  return out;
}

struct Player {
  virtual ~Player() = default;
  virtual void pluck(int note) = 0;  // note 0..7 of the chord
  void pluck() {
    for (int i = 0; i < 8; ++i) pluck(i);
  }
  virtual void block(float* l, float* r, int frames) = 0;
};

struct StringPlayer final : Player {
  StringSynth synth{hostCallback};
  const int* notes;
  StringPlayer(SimdPath path, int program, int blockSize, const int* chord) : notes(chord) {
    gBlock = blockSize;
    synth.setSampleRate(static_cast<float>(kRate));
    synth.setBlockSize(blockSize);
    synth.setProgram(program);
    synth.setParameter(kPolyphony, 1.0f);  // a pool of 8
    synth.resume();
    synth.getEngine().simdPath = path;
  }
  using Player::pluck;
  void pluck(int i) override { synth.noteOn(synth.getEngine().sampleClock, 100, notes[i], 0, 0); }
  void block(float* l, float* r, int frames) override {
    float* outs[2] = {l, r};
    synth.processReplacing(nullptr, outs, frames);
  }
};

#ifdef TW_HAVE_STK
// Reference voices panned into the same stereo pair (mixPanned).
struct ReferencePlayer final : Player {
  std::vector<std::unique_ptr<stk::StifKarp>> voices;
  ReferencePlayer() {
    stk::Stk::setSampleRate(kRate);
    for (int i = 0; i < 8; ++i) voices.push_back(std::make_unique<stk::StifKarp>(40.0));
  }
  void pluck(int i) override { voices[i]->noteOn(midiToHz(kNotes[i]), 100.0 / 127.0); }
  void block(float* outL, float* outR, int frames) override {
    mixPanned(voices, outL, outR, frames);
  }
};
#endif

struct Case {
  std::string name;
  int blockSize;
  std::function<std::unique_ptr<Player>()> make;
  Rounds rounds = {};
  // CPU milliseconds per second of audio in the fastest round.
  double ms() const { return rounds.factors.empty() ? 0.0 : 1000.0 / rounds.best(); }
};

volatile float gSink = 0.0f;

// Realtime factor of one fresh player: a tenth of a second of warm-up,
// then blocks until `seconds` of CPU time have passed. The first notes
// start one block apart, as a host's notes arrive, so the voices' sample
// counts (and the moments their body coefficients are due) differ by the
// block size; later the chord is struck whole every half second.
double measure(Case& c, double seconds) {
  std::unique_ptr<Player> p = c.make();
  const int n = c.blockSize;
  float l[kMaxBlock], r[kMaxBlock];
  int since = 0;
  auto step = [&] {
    if (since >= kRepluck) {
      p->pluck();
      since = 0;
    }
    p->block(l, r, n);
    gSink = gSink + l[0] + r[n - 1];
    since += n;
  };
  for (int k = 0; k < 8; ++k) {
    p->pluck(k);
    p->block(l, r, n);
  }
  for (int frames = 0; frames < kRate / 10; frames += n) step();
  return realtimeFactor(step, n, kRate, seconds);
}

std::string caseName(const char* path, int program, int block) {
  char b[64];
  std::snprintf(b, sizeof b, "%s/p%d/b%d", path, program, block);
  return b;
}

// The chord test: `reps` renders of one second in blocks of 64 from a fresh
// player, the chord struck at the start and every 50 ms; per block position
// the fastest repetition.
constexpr int kChordBlock = 64;
constexpr int kChordBlocks = kRate / kChordBlock;
constexpr int kRestrike = kRate / 20;

std::vector<double> chordBlocks(SimdPath path, const int* chord, int reps,
                                std::vector<bool>& struck) {
  std::vector<double> best(kChordBlocks, 1e30);
  struck.assign(kChordBlocks, false);
  float l[kChordBlock], r[kChordBlock];
  for (int rep = 0; rep < reps; ++rep) {
    StringPlayer p(path, 0, kChordBlock, chord);
    int since = kRestrike;
    for (int b = 0; b < kChordBlocks; ++b) {
      const auto t0 = std::chrono::steady_clock::now();
      if (since >= kRestrike) {
        p.pluck();
        since = 0;
        struck[b] = true;
      }
      p.block(l, r, kChordBlock);
      const auto t1 = std::chrono::steady_clock::now();
      gSink = gSink + l[0];
      since += kChordBlock;
      best[b] = std::min(best[b], std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
  }
  return best;
}

void chordTable(const std::vector<PathColumn>& paths, int reps) {
  std::printf("\nnote starts: 8 notes struck every 50 ms, program 0, blocks of %d frames;\n"
              "per block the fastest of %d repetitions; steady = the median block\n\n",
              kChordBlock, reps);
  std::printf("%-7s %-7s | %9s | %7s %7s %7s | %s\n", "keys", "path", "steady us", "median",
              "p99", "max", "worst block with a strike / without");
  for (int which = 0; which < 2; ++which) {
    const int* chord = which == 0 ? kLowNotes : kNotes;
    for (const PathColumn& c : paths) {
      if (!c.runs) continue;
      std::vector<bool> struck;
      std::vector<double> t = chordBlocks(c.path, chord, reps, struck);
      std::vector<double> sorted = t;
      std::sort(sorted.begin(), sorted.end());
      const double median = sorted[sorted.size() / 2];
      const double p99 = sorted[static_cast<size_t>(0.99 * static_cast<double>(sorted.size() - 1))];
      double withStrike = 0.0, without = 0.0;
      for (size_t b = 0; b < t.size(); ++b) {
        double& worst = struck[b] ? withStrike : without;
        worst = std::max(worst, t[b]);
      }
      std::printf("%-7s %-7s | %9.1f | %7.2f %7.2f %7.2f | %.2f / %.2f\n",
                  which == 0 ? "12-19" : "40-74", c.name, median, 1.0, p99 / median,
                  sorted.back() / median, withStrike / median, without / median);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 7;
  double seconds = 0.1;
  const char* only = nullptr;
  const char* chord = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::max(0.01, std::atof(argv[++i]));
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      only = argv[++i];
    } else if (std::strcmp(argv[i], "--chord") == 0 && i + 1 < argc) {
      chord = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: bench_speed [--rounds N] [--seconds S] [--only CASE | --chord PATH]\n");
      return 2;
    }
  }

  const std::vector<PathColumn> paths = pathColumns();
  if (chord) {
    for (const PathColumn& c : paths) {
      if (std::strcmp(c.name, chord) != 0 || !c.runs) continue;
      std::vector<bool> struck;
      const std::vector<double> t = chordBlocks(c.path, kLowNotes, rounds, struck);
      std::vector<double> sorted = t;
      std::sort(sorted.begin(), sorted.end());
      const double steady = sorted[sorted.size() / 2];
      std::printf("keys 12-19 on %s: worst block %.1f us, steady %.1f us, %.2fx\n", c.name,
                  sorted.back(), steady, sorted.back() / steady);
      return 0;
    }
    std::fprintf(stderr, "bench_speed: no path %s here\n", chord);
    return 2;
  }
  std::vector<Case> cases;
  for (const PathColumn& c : paths) {
    if (!c.runs) continue;
    for (int program : kPrograms)
      for (int block : kBlocks) {
        const SimdPath path = c.path;
        cases.push_back({caseName(c.name, program, block), block, [=] {
                           return std::unique_ptr<Player>(
                               new StringPlayer(path, program, block, kNotes));
                         }});
      }
  }
#ifdef TW_HAVE_STK
  cases.push_back({"StifKarp", 64, [] { return std::unique_ptr<Player>(new ReferencePlayer()); }});
#endif
  if (only) {
    for (Case& c : cases) {
      if (c.name != only) continue;
      std::printf("%s: %.1f x realtime\n", c.name.c_str(), measure(c, seconds));
      return 0;
    }
    std::fprintf(stderr, "bench_speed: no case %s\n", only);
    return 2;
  }

  std::printf("bench_speed: %zu cases, %d rounds of %.2f s each; paths:", cases.size(), rounds,
              seconds);
  for (const PathColumn& c : paths)
    std::printf(" %s%s", c.name, c.runs ? "" : " (not run: not built or not on this CPU)");
  std::printf("\n");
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
  const Case* stif = find("StifKarp");

  std::printf("\nCPU ms per second of audio, 8 voices, 44100 Hz (fastest of %d rounds);\n"
              "xscal: the scalar path's time over this path's; xStif: this time over\n"
              "8 StifKarp voices' (%.2f ms)\n\n",
              rounds, stif ? stif->ms() : 0.0);
  std::printf("%-4s %-5s |", "prog", "block");
  for (const PathColumn& c : paths)
    if (c.runs) std::printf(" %7s %5s %5s |", c.name, "xscal", "xStif");
  std::printf("\n");
  for (int program : kPrograms)
    for (int block : kBlocks) {
      std::printf("%-4d %-5d |", program, block);
      const Case* s = find(caseName("scalar", program, block));
      for (const PathColumn& c : paths) {
        if (!c.runs) continue;
        const Case* k = find(caseName(c.name, program, block));
        std::printf(" %7.2f %5.2f", k->ms(), s->ms() / k->ms());
        if (stif)
          std::printf(" %5.2f |", k->ms() / stif->ms());
        else
          std::printf(" %5s |", "-");
      }
      std::printf("\n");
    }

  chordTable(paths, std::max(3, rounds));
  return 0;
}
