// SPDX-License-Identifier: GPL-3.0-or-later
// Soak of the plug-in through its binary interface (the built library loaded
// with dlopen, as a host does). A run is a series of episodes; each episode
// is one instance on a fresh thread (so the plug-in's per-thread random state
// starts alike), driven from the episode's seed through random MIDI (notes,
// bends, controllers, controller 126), parameter values inside and outside
// 0..1 and not finite, program changes, chunk and program loads, sample-rate
// and block-size changes between blocks (1 to 4096 frames, 8 to 384 kHz),
// suspend and resume, with the editor open in an X11 window for part of some
// episodes (when a display is there). After every block each sample must be
// finite, within kBound and not subnormal, and the audio-thread calls must
// not have allocated, locked or blocked.
//
//   tanglewire_soak PLUGIN [--seconds S] [--seed RUN] [--replay SEED [--trace]]
//
// A failure prints the episode's seed and the block; --replay SEED plays that
// episode alone, the same blocks bit for bit (the output hash is printed);
// --trace also prints every host call of it.
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "AllocCounter.h"
#include "SoakRandom.h"
#include "vst2abi.h"

namespace {

bool gTrace = false;
#define TRACE(...)                            \
  do {                                        \
    if (gTrace) std::printf(__VA_ARGS__);     \
  } while (0)

// No sample may exceed this magnitude: the engine bounds each voice and the
// plug-in's output at 1000 (kOutputBound) and anything louder is a fault.
constexpr float kBound = 1000.0f;
constexpr int kBlocksPerEpisode = 1500;
constexpr int kMaxFrames = 4096;
constexpr int kMaxEvents = 12;

using Entry = AEffect* (*)(audioMasterCallback);

intptr_t soakHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  switch (opcode) {
    case audioMasterVersion:
      return 2400;
    case audioMasterGetSampleRate:
      return 44100;
    case audioMasterGetBlockSize:
      return 512;
    default:
      return 0;
  }
}

intptr_t call(AEffect* e, int32_t opcode, int32_t index = 0, intptr_t value = 0,
              void* ptr = nullptr, float opt = 0.0f) {
  return e->dispatcher(e, opcode, index, value, ptr, opt);
}

struct Failure {
  bool failed = false;
  int block = -1;
  std::string what;
};

// The X11 window the editor opens in, on the soak's own connection.
struct EditorWindow {
  Display* display = nullptr;
  Window window = 0;
  bool open(AEffect* fx) {
    if (!std::getenv("DISPLAY")) return false;
    display = XOpenDisplay(nullptr);
    if (!display) return false;
    ERect* rect = nullptr;
    call(fx, effEditGetRect, 0, 0, &rect);
    const int w = rect ? rect->right - rect->left : 851, h = rect ? rect->bottom - rect->top : 311;
    XSetWindowAttributes a{};
    a.override_redirect = True;
    window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, unsigned(w), unsigned(h), 0,
                           CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &a);
    XMapRaised(display, window);
    XSync(display, False);
    return call(fx, effEditOpen, 0, 0, reinterpret_cast<void*>(window)) == 1;
  }
  void close(AEffect* fx) {
    call(fx, effEditClose);
    if (display) {
      XDestroyWindow(display, window);
      XCloseDisplay(display);
    }
    display = nullptr;
  }
};

class Episode {
 public:
  Episode(Entry entry, std::uint64_t seed) : entry_(entry), rnd_(seed) {}

  // Plays the episode; returns the failure, if any.
  Failure run() {
    fx_ = entry_(soakHost);
    if (!fx_) return fail(-1, "the entry gave no instance");
    call(fx_, effOpen);
    call(fx_, effSetSampleRate, 0, 0, nullptr, rate_);
    call(fx_, effSetBlockSize, 0, blockSize_);
    call(fx_, effMainsChanged, 0, 1);
    const bool withEditor = rnd_.chance(500);
    const int editorFrom = rnd_.below(kBlocksPerEpisode), editorTo = editorFrom + rnd_.below(600);
    for (int b = 0; b < kBlocksPerEpisode && !failure_.failed; ++b) {
      if (withEditor && b == editorFrom) {
        editorOpen_ = window_.open(fx_);
        editorBlocks_ -= editorOpen_ ? b : 0;
      }
      if (editorOpen_ && b == editorTo) {
        editorBlocks_ += b;
        window_.close(fx_);
        editorOpen_ = false;
      }
      betweenBlocks();
      block(b);
      if (editorOpen_) call(fx_, effEditIdle);
    }
    if (editorOpen_) {
      editorBlocks_ += kBlocksPerEpisode;
      window_.close(fx_);
    }
    call(fx_, effMainsChanged, 0, 0);
    call(fx_, effClose);
    return failure_;
  }
  std::uint64_t hash() const { return hash_; }
  long long frames() const { return frames_; }
  int editorBlocks() const { return editorBlocks_; }

 private:
  Failure fail(int b, const std::string& what) {
    failure_.failed = true;
    failure_.block = b;
    failure_.what = what;
    return failure_;
  }

  float parameterValue() {
    switch (rnd_.below(10)) {
      case 0: return std::nanf("");
      case 1: return rnd_.chance(500) ? INFINITY : -INFINITY;
      case 2: {  // any power of two, subnormals included
        const float sign = rnd_.chance(500) ? 1.0f : -1.0f;
        return sign * std::ldexp(1.0f, rnd_.between(-149, 127));
      }
      case 3: return rnd_.unit() * 5.0f - 2.0f;   // around and outside 0..1
      case 4: return float(rnd_.below(2));        // the ends
      default: return rnd_.unit();
    }
  }

  // Host calls from the non-audio side, between two blocks.
  void betweenBlocks() {
    if (rnd_.chance(40)) {
      for (int n = rnd_.between(1, 6); n > 0; --n) {
        const int index = rnd_.between(-2, 40);
        const float value = parameterValue();
        TRACE("  setParameter %d %.9g\n", index, double(value));
        fx_->setParameter(fx_, index, value);
      }
    }
    if (rnd_.chance(10)) {
      const int program = rnd_.between(-1, 33);
      TRACE("  setProgram %d\n", program);
      call(fx_, effSetProgram, 0, program);
    }
    if (rnd_.chance(4)) chunkLoad();
    if (rnd_.chance(3)) {
      char name[32];
      std::snprintf(name, sizeof name, "soak %08" PRIx64 " with a long tail", rnd_.next());
      call(fx_, effSetProgramName, 0, 0, name);
    }
    const bool suspend = rnd_.chance(5);
    if (suspend) call(fx_, effMainsChanged, 0, 0);
    if (suspend) TRACE("  suspend\n");
    if (rnd_.chance(8)) {
      const float rates[] = {8000, 11025, 22050, 32000, 44100, 48000, 88200, 96000, 192000, 384000};
      rate_ = rnd_.chance(500) ? rates[rnd_.below(10)] : float(rnd_.between(8000, 384000));
      TRACE("  setSampleRate %g\n", double(rate_));
      call(fx_, effSetSampleRate, 0, 0, nullptr, rate_);
    }
    if (rnd_.chance(20)) {
      blockSize_ = rnd_.logSpread(kMaxFrames);
      TRACE("  setBlockSize %d\n", blockSize_);
      call(fx_, effSetBlockSize, 0, blockSize_);
    }
    if (suspend) call(fx_, effMainsChanged, 0, 1);
  }

  // A bank or program chunk from the plug-in, some values changed (to any
  // float, NaN included), loaded back; or one of the wrong size.
  void chunkLoad() {
    const bool program = rnd_.chance(500);
    void* data = nullptr;
    const intptr_t size = call(fx_, effGetChunk, program ? 1 : 0, 0, &data);
    if (size <= 0 || !data) return;
    std::vector<unsigned char> copy(static_cast<unsigned char*>(data),
                                    static_cast<unsigned char*>(data) + size);
    for (int n = rnd_.below(8); n > 0; --n) {
      const size_t at = size_t(rnd_.below(int(copy.size() / 4))) * 4;
      const std::uint32_t bits = std::uint32_t(rnd_.next());
      std::memcpy(&copy[at], &bits, 4);
    }
    intptr_t loadSize = size;
    if (rnd_.chance(100)) loadSize = rnd_.below(int(size) + 200);
    if (loadSize > intptr_t(copy.size())) copy.resize(size_t(loadSize));
    TRACE("  setChunk %s %ld\n", program ? "program" : "bank", long(loadSize));
    call(fx_, effSetChunk, program ? 1 : 0, loadSize, copy.data());
    if (rnd_.chance(500)) call(fx_, effSetProgram, 0, call(fx_, effGetProgram));
  }

  void makeEvents(int frames) {
    count_ = 0;
    if (!rnd_.chance(350)) return;
    const int n = rnd_.between(1, kMaxEvents);
    for (int i = 0; i < n; ++i) {
      VstMidiEvent& e = events_[i];
      std::memset(&e, 0, sizeof e);
      e.type = kVstMidiType;
      e.byteSize = sizeof e;
      e.deltaFrames = rnd_.below(frames);
      e.detune = char(rnd_.between(-64, 63));
      const unsigned char channel = static_cast<unsigned char>(rnd_.below(16));
      unsigned char status = 0, d1 = 0, d2 = 0;
      switch (rnd_.below(10)) {
        case 0: case 1: case 2: case 3:
          status = 0x90;
          d1 = static_cast<unsigned char>(rnd_.below(128));
          d2 = static_cast<unsigned char>(rnd_.chance(100) ? 0 : rnd_.between(1, 127));
          break;
        case 4: case 5:
          status = 0x80;
          d1 = static_cast<unsigned char>(rnd_.below(128));
          break;
        case 6:
          status = 0xE0;
          d1 = static_cast<unsigned char>(rnd_.below(128));
          d2 = static_cast<unsigned char>(rnd_.below(128));
          break;
        case 7: {
          const unsigned char ccs[] = {1, 105, 106, 107, 126, 7, 64, 123};
          status = 0xB0;
          d1 = ccs[rnd_.below(8)];
          d2 = static_cast<unsigned char>(rnd_.below(128));
          break;
        }
        case 8:
          status = 0xC0;  // program change messages are ignored
          d1 = static_cast<unsigned char>(rnd_.below(128));
          break;
        default:
          status = static_cast<unsigned char>(0x80 + rnd_.below(128));  // anything
          d1 = static_cast<unsigned char>(rnd_.below(256));
          d2 = static_cast<unsigned char>(rnd_.below(256));
          break;
      }
      e.midiData[0] = char(status < 0xF0 ? (status | channel) : status);
      e.midiData[1] = char(d1);
      e.midiData[2] = char(d2);
      list_.events[count_++] = reinterpret_cast<VstEvent*>(&e);
    }
  }

  // One block on the audio side: events, automation from the audio thread,
  // the block; then the checks.
  void block(int b) {
    const int frames = rnd_.chance(100) ? rnd_.between(1, blockSize_) : blockSize_;
    makeEvents(frames);
    list_.numEvents = count_;
    list_.reserved = 0;
    const float inputLevel = rnd_.chance(100) ? rnd_.unit() : 0.0f;
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < frames; ++i) in_[c][i] = inputLevel * (rnd_.unit() * 2.0f - 1.0f);
    std::memset(out_, 0, sizeof out_);
    const bool adding = rnd_.chance(300);
    const bool automate = rnd_.chance(30);
    const int autoIndex = rnd_.between(0, 37);
    const float autoValue = parameterValue();
    float* ins[2] = {in_[0], in_[1]};
    float* outs[2] = {out_[0], out_[1]};
    if (gTrace) {
      for (int i = 0; i < count_; ++i)
        TRACE("  event %02x %02x %02x at %d\n", events_[i].midiData[0] & 0xff,
              events_[i].midiData[1] & 0xff, events_[i].midiData[2] & 0xff,
              int(events_[i].deltaFrames));
      if (automate) TRACE("  audio thread: setParameter %d %.9g\n", autoIndex, double(autoValue));
      TRACE("block %d: %d frames%s%s\n", b, frames, adding ? ", adding" : "",
            inputLevel > 0 ? ", with input" : "");
    }

    allocs::reset();
    allocs::watching = true;
    if (count_ > 0) call(fx_, effProcessEvents, 0, 0, &list_);
    if (automate) fx_->setParameter(fx_, autoIndex, autoValue);
    if (adding)
      fx_->process(fx_, ins, outs, frames);
    else
      fx_->processReplacing(fx_, ins, outs, frames);
    allocs::watching = false;

    if (allocs::allocations || allocs::frees || allocs::locks || allocs::blockingCalls) {
      fail(b, "the audio thread made " + std::to_string(allocs::allocations.load()) +
                  " allocations, " + std::to_string(allocs::frees.load()) + " frees, " +
                  std::to_string(allocs::locks.load()) + " locks, " +
                  std::to_string(allocs::blockingCalls.load()) + " blocking calls");
      return;
    }
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < frames; ++i) {
        const float x = out_[c][i];
        std::uint32_t bits;
        std::memcpy(&bits, &x, 4);
        hash_ = (hash_ ^ bits) * 0x100000001B3ull;
        if (!std::isfinite(x) || std::fabs(x) > kBound || std::fpclassify(x) == FP_SUBNORMAL) {
          char text[160];
          std::snprintf(text, sizeof text,
                        "channel %d frame %d of %d is %g (rate %g, block size %d)", c, i, frames,
                        double(x), double(rate_), blockSize_);
          fail(b, text);
          return;
        }
      }
    frames_ += frames;
  }

  Entry entry_;
  SoakRandom rnd_;
  AEffect* fx_ = nullptr;
  float rate_ = 44100.0f;
  int blockSize_ = 512;
  bool editorOpen_ = false;
  EditorWindow window_;
  Failure failure_;
  std::uint64_t hash_ = 0xCBF29CE484222325ull;
  long long frames_ = 0;
  int editorBlocks_ = 0;  // blocks rendered with the editor open
  VstMidiEvent events_[kMaxEvents];
  struct {
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[kMaxEvents];
  } list_{};
  int count_ = 0;
  float in_[2][kMaxFrames];
  float out_[2][kMaxFrames];
};

// One episode on a thread of its own.
Failure playEpisode(Entry entry, std::uint64_t seed, std::uint64_t& hash, long long& frames,
                    int& editorBlocks) {
  Failure f;
  std::thread([&] {
    auto episode = std::make_unique<Episode>(entry, seed);
    f = episode->run();
    hash = episode->hash();
    frames = episode->frames();
    editorBlocks = episode->editorBlocks();
  }).join();
  return f;
}

int usage() {
  std::fprintf(stderr,
               "usage: tanglewire_soak PLUGIN [--seconds S] [--seed RUN] [--replay SEED [--trace]]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  double seconds = 600;
  bool replay = false;
  std::uint64_t seed = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if ((a == "--seed" || a == "--replay") && i + 1 < argc) {
      replay = a == "--replay";
      seed = std::strtoull(argv[++i], nullptr, 0);
    } else if (a == "--trace") {
      gTrace = true;
    } else {
      return usage();
    }
  }
  if (gTrace && !replay) return usage();
  XInitThreads();
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "tanglewire_soak: %s\n", dlerror());
    return 2;
  }
  auto entry = reinterpret_cast<Entry>(dlsym(lib, "VSTPluginMain"));
  if (!entry) return 2;
  std::printf("tanglewire soak: %s, bound %g, editor %s\n",
              replay ? "replay of one episode" : "run", double(kBound),
              std::getenv("DISPLAY") ? "in X11 windows" : "closed (no display)");
  const auto start = std::chrono::steady_clock::now();
  long long totalFrames = 0;
  int episodes = 0, editorBlocks = 0;
  for (std::uint64_t n = 0;; ++n) {
    const std::uint64_t s = replay ? seed : episodeSeed(seed, n);
    std::uint64_t hash = 0;
    long long frames = 0;
    int withEditor = 0;
    const Failure f = playEpisode(entry, s, hash, frames, withEditor);
    ++episodes;
    totalFrames += frames;
    editorBlocks += withEditor;
    if (f.failed) {
      std::printf("SOAK FAILURE: seed 0x%016" PRIx64 " block %d: %s\n", s, f.block, f.what.c_str());
      std::printf("output hash up to there %016" PRIx64 "; replay: ./run soak --replay 0x%016" PRIx64 "\n",
                  hash, s);
      return 1;
    }
    if (replay) {
      std::printf("seed 0x%016" PRIx64 ": %d blocks clean, output hash %016" PRIx64 "\n", s,
                  kBlocksPerEpisode, hash);
      return 0;
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (elapsed >= seconds) break;
  }
  std::printf("tanglewire soak: run seed 0x%016" PRIx64
              ", %d episodes of %d blocks (%d with the editor open), %lld frames, clean\n",
              seed, episodes, kBlocksPerEpisode, editorBlocks, totalFrames);
  return 0;
}
