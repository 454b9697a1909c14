// SPDX-License-Identifier: GPL-3.0-or-later
#include "AllocCounter.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <new>

namespace allocs {

// Counting goes through one gate: each wrapper or sanitizer hook asks watched() and, when it is
// set, raises one of four shared atomics. The C++ operators add no count of their own, because
// they end in malloc, aligned_alloc or free, where the counting happens. Before that, an
// allocating operator passes failThisOne, which failAllocation arms and which can refuse the
// request before malloc is reached. Clearing watching leaves the totals in place until reset().
std::atomic<bool> watching{false};
std::atomic<int> allocations{0}, frees{0}, locks{0}, blockingCalls{0};

// Four separate stores, not one atomic step: a thread that counts meanwhile can leave some totals
// above zero.
void reset() {
  allocations = 0;
  frees = 0;
  locks = 0;
  blockingCalls = 0;
}

namespace {
std::atomic<int> countdown{0};  // allocations left before the failing one; 0: none armed
std::atomic<bool> failedOnce{false};
}  // namespace

void failAllocation(int n) {
  // Cleared before the countdown is armed, so a failure on another thread right after arming is
  // not wiped out. Disarming with 0 skips this and keeps the last answer.
  if (n > 0) failedOnce = false;
  countdown = n;
}

bool allocationFailed() { return failedOnce; }

// True when this C++ allocation is the one to fail.
bool failThisOne() {
  int left = countdown.load(std::memory_order_relaxed);
  while (left > 0) {
    // Each allocation takes one ticket, even with several threads racing: a failed exchange
    // reloads left and the loop tries again. After failAllocation(3) the first two callers move 3
    // to 2 and 2 to 1 and succeed; the third moves 1 to 0 and fails. At 0 the loop is skipped, so
    // later allocations succeed.
    if (countdown.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
      if (left != 1) return false;
      failedOnce = true;
      return true;
    }
  }
  return false;
}

// Interposition covers modules loaded later already.
void watchModule(void*) {}

}  // namespace allocs

namespace {
// Relaxed is enough for a flag that publishes no other data; a thread may notice a change slightly
// late.
bool watched() { return allocs::watching.load(std::memory_order_relaxed); }
}  // namespace

#ifdef TW_SANITIZED
#include <sanitizer/allocator_interface.h>

namespace {
void countAllocation(const volatile void*, size_t) {
  if (watched()) ++allocs::allocations;
}
void countFree(const volatile void* p) {
  if (p && watched()) ++allocs::frees;
}
// Installed during static initialization; the hooks then run for the rest of the process and count
// only while watching is set.
[[maybe_unused]] const int installed =
    __sanitizer_install_malloc_and_free_hooks(countAllocation, countFree);
}  // namespace

#else
// Exported, so the C++ runtime and a loaded plug-in call them too.
#define TW_EXPORT __attribute__((visibility("default")))

extern "C" {
// glibc's own entry points. Calling them directly spares malloc a dlsym lookup, which may itself
// allocate and so re-enter malloc.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

TW_EXPORT void* malloc(size_t n) {
  if (watched()) ++allocs::allocations;
  return __libc_malloc(n);
}
TW_EXPORT void* calloc(size_t c, size_t n) {
  if (watched()) ++allocs::allocations;
  return __libc_calloc(c, n);
}
TW_EXPORT void* realloc(void* p, size_t n) {
  // One allocation per call, even when the block shrinks or stays in place; the old block is not
  // counted as a free.
  if (watched()) ++allocs::allocations;
  return __libc_realloc(p, n);
}
TW_EXPORT void* aligned_alloc(size_t a, size_t n) {
  if (watched()) ++allocs::allocations;
  return __libc_memalign(a, n);
}
TW_EXPORT int posix_memalign(void** out, size_t a, size_t n) {
  if (watched()) ++allocs::allocations;
  *out = __libc_memalign(a, n);
  // posix_memalign reports failure through its non-zero result, not through errno.
  return *out ? 0 : 12;
}
TW_EXPORT void free(void* p) {
  if (p && watched()) ++allocs::frees;
  __libc_free(p);
}
}  // extern "C"

// Locks and blocking calls: counted, then passed on to the C library.
namespace {
template <typename F>
F next(const char* name) {
  // RTLD_NEXT searches the objects after this one, so it finds the C library's function. Calling
  // it by plain name would land in the wrapper again and recurse.
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" {
TW_EXPORT int pthread_mutex_lock(pthread_mutex_t* m) {
  static auto real = next<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
  if (watched()) ++allocs::locks;
  return real(m);
}
TW_EXPORT int pthread_mutex_trylock(pthread_mutex_t* m) {
  static auto real = next<int (*)(pthread_mutex_t*)>("pthread_mutex_trylock");
  // Counts the attempt, whether or not the mutex is obtained.
  if (watched()) ++allocs::locks;
  return real(m);
}
TW_EXPORT int nanosleep(const struct timespec* a, struct timespec* b) {
  static auto real = next<int (*)(const struct timespec*, struct timespec*)>("nanosleep");
  if (watched()) ++allocs::blockingCalls;
  return real(a, b);
}
TW_EXPORT int sched_yield() {
  static auto real = next<int (*)()>("sched_yield");
  if (watched()) ++allocs::blockingCalls;
  return real();
}
TW_EXPORT ssize_t write(int fd, const void* p, size_t n) {
  static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  if (watched()) ++allocs::blockingCalls;
  return real(fd, p, n);
}
}  // extern "C"
#endif  // TW_SANITIZED

#ifndef TW_THREAD_SANITIZED
// The C++ allocation operators, over whichever malloc the build has.
#ifndef TW_EXPORT
#define TW_EXPORT __attribute__((visibility("default")))
#endif
namespace {
void* cxxAllocate(size_t n) {
  // A refused request returns before malloc and so does not show up in allocations.
  if (allocs::failThisOne()) return nullptr;
  // malloc(0) may return null, which operator new would take for exhausted memory.
  return malloc(n ? n : 1);
}
void* cxxAllocateAligned(size_t n, std::align_val_t a) {
  if (allocs::failThisOne()) return nullptr;
  const size_t align = static_cast<size_t>(a);
  // Rounds the size up to a multiple of the alignment, as C11 asks of aligned_alloc. With n = 20
  // and align = 32: 51 & ~31 = 32. The mask relies on align being a power of two.
  return aligned_alloc(align, (n + align - 1) & ~(align - 1));
}
}  // namespace

TW_EXPORT void* operator new(size_t n) {
  if (void* p = cxxAllocate(n)) return p;
  throw std::bad_alloc();
}
TW_EXPORT void* operator new[](size_t n) { return operator new(n); }
TW_EXPORT void* operator new(size_t n, const std::nothrow_t&) noexcept { return cxxAllocate(n); }
TW_EXPORT void* operator new[](size_t n, const std::nothrow_t&) noexcept { return cxxAllocate(n); }
TW_EXPORT void* operator new(size_t n, std::align_val_t a) {
  if (void* p = cxxAllocateAligned(n, a)) return p;
  throw std::bad_alloc();
}
TW_EXPORT void* operator new[](size_t n, std::align_val_t a) { return operator new(n, a); }
// Every form of delete can use free: aligned blocks come from the same heap as malloc's, so size
// and alignment are not needed.
TW_EXPORT void operator delete(void* p) noexcept { free(p); }
TW_EXPORT void operator delete[](void* p) noexcept { free(p); }
TW_EXPORT void operator delete(void* p, size_t) noexcept { free(p); }
TW_EXPORT void operator delete[](void* p, size_t) noexcept { free(p); }
TW_EXPORT void operator delete(void* p, std::align_val_t) noexcept { free(p); }
TW_EXPORT void operator delete[](void* p, std::align_val_t) noexcept { free(p); }
TW_EXPORT void operator delete(void* p, size_t, std::align_val_t) noexcept { free(p); }
TW_EXPORT void operator delete[](void* p, size_t, std::align_val_t) noexcept { free(p); }
TW_EXPORT void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
TW_EXPORT void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }
TW_EXPORT void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { free(p); }
TW_EXPORT void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { free(p); }
#endif  // TW_THREAD_SANITIZED
