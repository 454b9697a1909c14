// SPDX-License-Identifier: GPL-3.0-or-later
// Counts what a test binary does while `allocs::watching` is set: memory
// allocations, frees, mutex locks and blocking calls, from any thread and
// from plug-ins loaded with dlopen too. Linked in as objects, it replaces
// malloc and its kin and the C++ allocation operators, and interposes
// pthread_mutex_lock, pthread_mutex_trylock, nanosleep, sched_yield and
// write.
//
// Under AddressSanitizer or ThreadSanitizer (TW_SANITIZED), which owns the
// C allocation functions, only the C++ operators are replaced (on top of the
// sanitizer's malloc); allocations and frees are counted through the
// sanitizer's allocator hooks, locks and blocking calls not at all.
#pragma once

#include <atomic>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TW_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TW_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define TW_THREAD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TW_THREAD_SANITIZED 1
#endif
#endif

namespace allocs {

extern std::atomic<bool> watching;
extern std::atomic<int> allocations, frees, locks, blockingCalls;

// Sets every count to zero (watching stays as it is).
void reset();

// Makes the n-th C++ allocation from now on (1: the next one, any thread)
// fail, once: the throwing forms of operator new throw std::bad_alloc, the
// nothrow forms give null. 0 disarms (allocationFailed still tells). Works in
// the plain and the address sanitizer builds (the operator new forms are
// replaced there too); ThreadSanitizer keeps its own operators, so there no
// allocation fails.
void failAllocation(int n);
// Whether the armed allocation has failed.
bool allocationFailed();

// Makes the counts cover a module loaded after start-up. On Windows a DLL
// brings its own C++ runtime and calls the C runtime and the system through
// its import table, which this patches; elsewhere interposition covers every
// module already and this does nothing.
void watchModule(void* module);

}  // namespace allocs
