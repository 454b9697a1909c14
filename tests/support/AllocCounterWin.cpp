// Windows form of the counter: the C++ allocation operators of the test
// binary (and of everything linked into it statically) are replaced and
// counted. malloc and its kin live in the C runtime DLL and cannot be
// replaced here; locks and blocking calls are not counted.
#include "AllocCounter.h"

#include <cstdlib>
#include <new>

namespace allocs {

std::atomic<bool> watching{false};
std::atomic<int> allocations{0}, frees{0}, locks{0}, blockingCalls{0};

void reset() {
  allocations = 0;
  frees = 0;
  locks = 0;
  blockingCalls = 0;
}

}  // namespace allocs

namespace {
bool watched() { return allocs::watching.load(std::memory_order_relaxed); }
void* take(size_t n) {
  if (watched()) ++allocs::allocations;
  return std::malloc(n ? n : 1);
}
void* takeAligned(size_t n, std::align_val_t a) {
  if (watched()) ++allocs::allocations;
  return _aligned_malloc(n ? n : 1, static_cast<size_t>(a));
}
void give(void* p) {
  if (p && watched()) ++allocs::frees;
  std::free(p);
}
void giveAligned(void* p) {
  if (p && watched()) ++allocs::frees;
  _aligned_free(p);
}
}  // namespace

void* operator new(size_t n) {
  if (void* p = take(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return take(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return take(n); }
void* operator new(size_t n, std::align_val_t a) {
  if (void* p = takeAligned(n, a)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { give(p); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete(void* p, size_t) noexcept { give(p); }
void operator delete[](void* p, size_t) noexcept { give(p); }
void operator delete(void* p, std::align_val_t) noexcept { giveAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { giveAligned(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { giveAligned(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { giveAligned(p); }
