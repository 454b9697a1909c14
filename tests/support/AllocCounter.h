// Counts what a test binary does while `allocs::watching` is set: memory
// allocations, frees, mutex locks and blocking calls, from any thread and
// from plug-ins loaded with dlopen too. Linked in as objects, it replaces
// malloc and its kin and the C++ allocation operators, and interposes
// pthread_mutex_lock, pthread_mutex_trylock, nanosleep, sched_yield and
// write.
//
// Under AddressSanitizer (TW_SANITIZED), which owns the allocation
// functions, nothing is replaced: allocations and frees are counted through
// the sanitizer's allocator hooks, locks and blocking calls not at all.
#pragma once

#include <atomic>

#if defined(__SANITIZE_ADDRESS__)
#define TW_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TW_SANITIZED 1
#endif
#endif

namespace allocs {

extern std::atomic<bool> watching;
extern std::atomic<int> allocations, frees, locks, blockingCalls;

// Sets every count to zero (watching stays as it is).
void reset();

// Makes the counts cover a module loaded after start-up. On Windows a DLL
// brings its own C++ runtime and calls the C runtime and the system through
// its import table, which this patches; elsewhere interposition covers every
// module already and this does nothing.
void watchModule(void* module);

}  // namespace allocs
