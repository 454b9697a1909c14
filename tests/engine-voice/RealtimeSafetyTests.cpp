// Real-time safety: after construction, playing (note starts, steals,
// releases, bends, the all-voices-off controller, every body type, both
// qualities) and the parameter pushes never allocate, free, lock or sleep.
// This binary replaces the allocation functions and interposes the lock and
// a few blocking calls, counting every call made while `gWatching` is set.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <new>
#include <vector>

#include "EngineSettings.h"
#include "StringVoice.h"
#include "SynthEngine.h"

#if defined(__SANITIZE_ADDRESS__)
#define TW_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TW_SANITIZED 1
#endif
#endif

namespace {
std::atomic<bool> gWatching{false};
std::atomic<int> gAllocations{0}, gFrees{0}, gLocks{0}, gBlockingCalls{0};

void resetCounts() {
  gAllocations = 0;
  gFrees = 0;
  gLocks = 0;
  gBlockingCalls = 0;
}
}  // namespace

#ifndef TW_SANITIZED
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
  if (gWatching.load(std::memory_order_relaxed)) ++gAllocations;
  return __libc_malloc(n);
}
void* calloc(size_t c, size_t n) {
  if (gWatching.load(std::memory_order_relaxed)) ++gAllocations;
  return __libc_calloc(c, n);
}
void* realloc(void* p, size_t n) {
  if (gWatching.load(std::memory_order_relaxed)) ++gAllocations;
  return __libc_realloc(p, n);
}
void* aligned_alloc(size_t a, size_t n) {
  if (gWatching.load(std::memory_order_relaxed)) ++gAllocations;
  return __libc_memalign(a, n);
}
int posix_memalign(void** out, size_t a, size_t n) {
  if (gWatching.load(std::memory_order_relaxed)) ++gAllocations;
  *out = __libc_memalign(a, n);
  return *out ? 0 : 12;
}
void free(void* p) {
  if (p && gWatching.load(std::memory_order_relaxed)) ++gFrees;
  __libc_free(p);
}
}  // extern "C"

void* operator new(size_t n) {
  if (void* p = malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return malloc(n ? n : 1); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return malloc(n ? n : 1); }
void* operator new(size_t n, std::align_val_t a) {
  if (void* p = aligned_alloc(static_cast<size_t>(a), (n + static_cast<size_t>(a) - 1) &
                                                          ~(static_cast<size_t>(a) - 1)))
    return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void operator delete(void* p, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { free(p); }

// Locks and blocking calls: counted, then passed on to the C library.
namespace {
template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" {
int pthread_mutex_lock(pthread_mutex_t* m) {
  static auto real = next<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
  if (gWatching.load(std::memory_order_relaxed)) ++gLocks;
  return real(m);
}
int pthread_mutex_trylock(pthread_mutex_t* m) {
  static auto real = next<int (*)(pthread_mutex_t*)>("pthread_mutex_trylock");
  if (gWatching.load(std::memory_order_relaxed)) ++gLocks;
  return real(m);
}
int nanosleep(const struct timespec* a, struct timespec* b) {
  static auto real = next<int (*)(const struct timespec*, struct timespec*)>("nanosleep");
  if (gWatching.load(std::memory_order_relaxed)) ++gBlockingCalls;
  return real(a, b);
}
int sched_yield() {
  static auto real = next<int (*)()>("sched_yield");
  if (gWatching.load(std::memory_order_relaxed)) ++gBlockingCalls;
  return real();
}
ssize_t write(int fd, const void* p, size_t n) {
  static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  if (gWatching.load(std::memory_order_relaxed)) ++gBlockingCalls;
  return real(fd, p, n);
}
}  // extern "C"
#endif  // TW_SANITIZED

namespace {

// Everything the audio thread and the parameter pushes do in a session.
void play(SynthEngine& e, float** ins, float** outs) {
  const int sizes[] = {1, 7, 64, 333, 4096, 64};
  int note = 36;
  for (int round = 0; round < 24; ++round) {
    setParam(e, kBodyType1, static_cast<float>(round % 13) / 12.0f);
    setParam(e, kBodyType2, static_cast<float>((round * 5) % 13) / 12.0f);
    setParam(e, kFilterTopology, static_cast<float>(round % 3) * 0.4f);
    setParam(e, kQuantization, round % 4 == 0 ? 0.2f : (round % 4 == 1 ? 0.0f : 0.9f));
    setParam(e, kQuality, round % 2 == 0 ? 1.0f : 0.0f);
    setParam(e, kLFO1Freq, 0.1f + 0.01f * static_cast<float>(round));
    setParam(e, kFilterSustain, 0.3f);
    // More notes than voices: the later ones steal.
    for (int k = 0; k < 3; ++k) {
      e.noteOn(e.sampleClock, 40 + 3 * k + round, note, round - 12, 5 * k);
      note = note >= 90 ? 36 : note + 5;
    }
    e.bendTarget = round % 2 ? 0.95f : 1.04f;
    e.render(ins, outs, sizes[round % 6], round % 3 != 0);
    e.noteOff(e.sampleClock, 0, note - 5);
    if (round == 11) e.freeAllVoices();
  }
  e.stopAllVoices(false);
  e.render(ins, outs, 64, true);
  e.stopAllVoices(true);
}

}  // namespace

TEST(EngineVoiceRealtime, PlayingNeverAllocatesLocksOrBlocks) {
  std::vector<float> l(4096, 0.0f), r(4096, 0.0f), il(4096, 0.01f), ir(4096, -0.01f);
  float* outs[2] = {l.data(), r.data()};
  float* ins[2] = {il.data(), ir.data()};
  SynthEngine e;
  applyTestSound(e);
#ifdef TW_SANITIZED
  // The sanitizer owns the allocation functions here: play for its memory
  // checks only.
  resetCounts();
  gWatching = true;
  play(e, ins, outs);
  gWatching = false;
  GTEST_SKIP() << "allocation counting needs the unsanitized build";
#else
  // The counters themselves must work in this binary.
  resetCounts();
  gWatching = true;
  std::vector<int>* probe = new std::vector<int>(100);
  delete probe;
  gWatching = false;
  ASSERT_GE(gAllocations.load(), 1);
  ASSERT_GE(gFrees.load(), 1);

  resetCounts();
  gWatching = true;
  play(e, ins, outs);
  gWatching = false;
  EXPECT_EQ(gAllocations.load(), 0);
  EXPECT_EQ(gFrees.load(), 0);
  EXPECT_EQ(gLocks.load(), 0);
  EXPECT_EQ(gBlockingCalls.load(), 0);
#endif
}
