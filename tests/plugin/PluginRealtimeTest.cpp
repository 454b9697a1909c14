// Host automation is real-time safe: setParameter of every parameter, with
// in-range, out-of-range and refused values, while notes sound, program
// selection and switching mains make no allocation, free or lock in the
// loaded plug-in. This
// binary interposes the allocation functions and the mutex lock.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "TestHost.h"

#if defined(__SANITIZE_ADDRESS__)
#define TW_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TW_SANITIZED 1
#endif
#endif

namespace {
std::atomic<bool> gWatching{false};
std::atomic<int> gAllocations{0}, gLocks{0};
}  // namespace

#ifndef TW_SANITIZED
#define TW_EXPORT __attribute__((visibility("default")))
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
TW_EXPORT void* malloc(size_t n) {
  if (gWatching.load(std::memory_order_relaxed)) ++gAllocations;
  return __libc_malloc(n);
}
TW_EXPORT void* calloc(size_t c, size_t n) {
  if (gWatching.load(std::memory_order_relaxed)) ++gAllocations;
  return __libc_calloc(c, n);
}
TW_EXPORT void* realloc(void* p, size_t n) {
  if (gWatching.load(std::memory_order_relaxed)) ++gAllocations;
  return __libc_realloc(p, n);
}
TW_EXPORT void free(void* p) {
  if (p && gWatching.load(std::memory_order_relaxed)) ++gAllocations;
  __libc_free(p);
}
TW_EXPORT int pthread_mutex_lock(pthread_mutex_t* m) {
  if (gWatching.load(std::memory_order_relaxed)) ++gLocks;
  using Lock = int (*)(pthread_mutex_t*);
  static Lock real = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
  return real(m);
}
}  // extern "C"
#endif

namespace {

// Host callback that neither records nor allocates.
intptr_t silentHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}

TEST(PluginRealtime, AutomationAndProgramChangesNeverAllocateOrLock) {
  void* lib = dlopen(PluginLibrary::path(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto entry = reinterpret_cast<PluginLibrary::Entry>(dlsym(lib, "main"));
  ASSERT_NE(entry, nullptr);
  AEffect* fx = entry(silentHost);
  ASSERT_NE(fx, nullptr);
  fx->dispatcher(fx, effOpen, 0, 0, nullptr, 0.0f);
  fx->dispatcher(fx, effMainsChanged, 0, 1, nullptr, 0.0f);

  // Eight notes sounding, so the pushes reach voices.
  VstMidiEvent notes[8];
  std::memset(notes, 0, sizeof notes);
  struct {
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[8];
  } list{8, 0, {}};
  for (int i = 0; i < 8; ++i) {
    notes[i].type = kVstMidiType;
    notes[i].byteSize = sizeof(VstMidiEvent);
    notes[i].midiData[0] = char(0x90);
    notes[i].midiData[1] = char(48 + 3 * i);
    notes[i].midiData[2] = char(100);
    list.events[i] = reinterpret_cast<VstEvent*>(&notes[i]);
  }
  std::vector<float> l(256), r(256);
  float* outs[2] = {l.data(), r.data()};
  fx->dispatcher(fx, effProcessEvents, 0, 0, &list, 0.0f);
  fx->processReplacing(fx, nullptr, outs, 256);

  const float values[] = {0.0f, 0.3f, 0.77f, 1.0f, 1.5f, -2.0f, 1e30f,
                          std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity()};
  char text[kParamTextSize];
  gAllocations = 0;
  gLocks = 0;
  gWatching = true;
  for (float v : values) {
    for (int32_t i = -1; i <= 38; ++i) fx->setParameter(fx, i, v);
    fx->processReplacing(fx, nullptr, outs, 64);
  }
  for (int32_t p : {3, 0, 25, 7}) {
    fx->dispatcher(fx, effSetProgram, 0, p, nullptr, 0.0f);
    fx->processReplacing(fx, nullptr, outs, 64);
  }
  for (int32_t i = 0; i < 38; ++i) {
    fx->getParameter(fx, i);
    fx->dispatcher(fx, effGetParamDisplay, i, 0, text, 0.0f);
  }
  // Hosts switch mains from the audio thread too, between blocks.
  for (intptr_t on : {0, 1, 0, 1}) {
    fx->dispatcher(fx, effMainsChanged, 0, on, nullptr, 0.0f);
    fx->processReplacing(fx, nullptr, outs, 64);
  }
  gWatching = false;

  fx->dispatcher(fx, effMainsChanged, 0, 0, nullptr, 0.0f);
  fx->dispatcher(fx, effClose, 0, 0, nullptr, 0.0f);
  dlclose(lib);
#ifdef TW_SANITIZED
  GTEST_SKIP() << "allocation counting needs the unsanitized build";
#else
  EXPECT_EQ(gAllocations.load(), 0);
  EXPECT_EQ(gLocks.load(), 0);
#endif
}

}  // namespace
