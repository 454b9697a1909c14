// Host automation with the editor open stays real-time safe: setParameter
// from a thread other than the window's makes no allocation, free or lock
// in the editor. This binary interposes the allocation functions and the
// mutex lock (not under the sanitizers, which own them).
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <thread>

#include "StringSynthEdit.h"
#include "StringSynthEditor.h"
#include "SynthEngine.h"

#if defined(__SANITIZE_ADDRESS__)
#define TW_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TW_SANITIZED 1
#endif
#endif

#ifndef TW_SANITIZED
namespace {
std::atomic<bool> gWatching{false};
std::atomic<int> gAllocations{0}, gLocks{0};

intptr_t hostCallback(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
  return opcode == audioMasterVersion ? 2400 : 0;
}
}  // namespace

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
}
#endif

TEST(EditorRealtime, AutomationFromTheAudioThreadWithTheEditorOpen) {
#ifdef TW_SANITIZED
  GTEST_SKIP() << "the sanitizers own the allocation functions";
#else
  auto* effect = new StringSynthEdit(hostCallback);
  auto* editor = dynamic_cast<StringSynthEditor*>(effect->getEditor());
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->open(nullptr));
  editor->idle();
  std::thread audio([&] {
    gWatching.store(true);
    for (int round = 0; round < 4; ++round)
      for (int i = 0; i < kNumParams; ++i) effect->setParameter(i, float(round) / 3.0f);
    gWatching.store(false);
  });
  audio.join();
  EXPECT_EQ(gAllocations.load(), 0);
  EXPECT_EQ(gLocks.load(), 0);
  // The window thread picks the changes up at its next idle.
  editor->idle();
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_FLOAT_EQ(editor->views(i).control->getValue(), effect->getParameter(i)) << i;
  delete effect;
#endif
}
