// SPDX-License-Identifier: GPL-3.0-or-later
// Windows form of the counter. Nothing can be interposed process-wide, so
// the import tables of the test binary (at start-up) and of every module
// handed to watchModule are patched: malloc, calloc, realloc, free and the
// aligned forms of the C runtime DLL, and from KERNEL32 the critical
// section and slim reader/writer lock entries (locks) and the waits, sleeps,
// SwitchToThread and WriteFile (blocking calls). Threads started through
// the patched CreateThread are googletest's own (its thread-local watcher,
// which waits from whenever it starts): their calls are not counted. The
// program's threads start through the C runtime and are counted. The C++ allocation
// operators of the test binary are replaced so they reach malloc through
// that table. Not seen: calls a module makes without its import table
// (GetProcAddress) or straight into ntdll.
#include "AllocCounter.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace allocs {

// A call from a patched module lands in a hook, which counts it and forwards it to the real entry
// saved at start-up. Static initialization sets this up in declaration order: first the thread
// slot, then the real entries, then the hook table, and last the patching of the test binary
// itself. That order matters, since a hook reached before its real entry is saved would call
// through null. Modules loaded later join through watchModule, which uses the same patching
// routine. All hooks share the four atomics and the watching flag.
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

// Marks the threads whose calls are not counted (see above).
const DWORD kUncountedSlot = TlsAlloc();

bool watched() {
  // A thread that never set the slot reads null and is counted, so counting is the default and
  // exclusion has to be marked. The slot is read only while watching is set.
  return allocs::watching.load(std::memory_order_relaxed) && TlsGetValue(kUncountedSlot) == nullptr;
}
void count(std::atomic<int>& n) {
  if (watched()) ++n;
}

// The real entries, looked up once by name.
template <typename F>
F real(const char* dll, const char* name) {
  // GetProcAddress reads the DLL's export table, not an import slot, so the address stays the real
  // one after patching. If hookMalloc called malloc by name, the call would go through the patched
  // slot back into hookMalloc. GetModuleHandleA finds only a DLL that is already loaded, and takes
  // no reference to it.
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(dll), name)));
}
using MallocFn = void*(__cdecl*)(size_t);
using CallocFn = void*(__cdecl*)(size_t, size_t);
using ReallocFn = void*(__cdecl*)(void*, size_t);
using FreeFn = void(__cdecl*)(void*);
using AlignedMallocFn = void*(__cdecl*)(size_t, size_t);
using CsFn = void(WINAPI*)(LPCRITICAL_SECTION);
using TryCsFn = BOOL(WINAPI*)(LPCRITICAL_SECTION);
using SrwFn = void(WINAPI*)(PSRWLOCK);
using WaitFn = DWORD(WINAPI*)(HANDLE, DWORD);
using WaitExFn = DWORD(WINAPI*)(HANDLE, DWORD, BOOL);
using WaitManyFn = DWORD(WINAPI*)(DWORD, const HANDLE*, BOOL, DWORD);
using SleepFn = void(WINAPI*)(DWORD);
using SleepExFn = DWORD(WINAPI*)(DWORD, BOOL);
using YieldFn = BOOL(WINAPI*)();
using WriteFileFn = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
using CreateThreadFn = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID,
                                       DWORD, LPDWORD);

// These must stay above kSelfPatched: objects in one source file are initialized from top to
// bottom, and the hooks are live as soon as the patching has run.
const MallocFn realMalloc = real<MallocFn>("msvcrt.dll", "malloc");
const CallocFn realCalloc = real<CallocFn>("msvcrt.dll", "calloc");
const ReallocFn realRealloc = real<ReallocFn>("msvcrt.dll", "realloc");
const FreeFn realFree = real<FreeFn>("msvcrt.dll", "free");
const AlignedMallocFn realAlignedMalloc = real<AlignedMallocFn>("msvcrt.dll", "_aligned_malloc");
const FreeFn realAlignedFree = real<FreeFn>("msvcrt.dll", "_aligned_free");
const CsFn realEnterCs = real<CsFn>("kernel32.dll", "EnterCriticalSection");
const TryCsFn realTryEnterCs = real<TryCsFn>("kernel32.dll", "TryEnterCriticalSection");
const SrwFn realSrwExclusive = real<SrwFn>("kernel32.dll", "AcquireSRWLockExclusive");
const SrwFn realSrwShared = real<SrwFn>("kernel32.dll", "AcquireSRWLockShared");
const WaitFn realWait = real<WaitFn>("kernel32.dll", "WaitForSingleObject");
const WaitExFn realWaitEx = real<WaitExFn>("kernel32.dll", "WaitForSingleObjectEx");
const WaitManyFn realWaitMany = real<WaitManyFn>("kernel32.dll", "WaitForMultipleObjects");
const SleepFn realSleep = real<SleepFn>("kernel32.dll", "Sleep");
const SleepExFn realSleepEx = real<SleepExFn>("kernel32.dll", "SleepEx");
const YieldFn realYield = real<YieldFn>("kernel32.dll", "SwitchToThread");
const WriteFileFn realWriteFile = real<WriteFileFn>("kernel32.dll", "WriteFile");
const CreateThreadFn realCreateThread = real<CreateThreadFn>("kernel32.dll", "CreateThread");

void* __cdecl hookMalloc(size_t n) {
  count(allocs::allocations);
  return realMalloc(n);
}
void* __cdecl hookCalloc(size_t n, size_t size) {
  count(allocs::allocations);
  return realCalloc(n, size);
}
void* __cdecl hookRealloc(void* p, size_t n) {
  // One allocation per call, whatever the sizes; the old block is not counted as a free.
  count(allocs::allocations);
  return realRealloc(p, n);
}
void __cdecl hookFree(void* p) {
  // Freeing null releases nothing, so it is not counted, but the call is still passed on.
  if (p) count(allocs::frees);
  realFree(p);
}
void* __cdecl hookAlignedMalloc(size_t n, size_t alignment) {
  count(allocs::allocations);
  return realAlignedMalloc(n, alignment);
}
void __cdecl hookAlignedFree(void* p) {
  if (p) count(allocs::frees);
  realAlignedFree(p);
}
void WINAPI hookEnterCs(LPCRITICAL_SECTION cs) {
  count(allocs::locks);
  realEnterCs(cs);
}
BOOL WINAPI hookTryEnterCs(LPCRITICAL_SECTION cs) {
  // Counts the attempt, whether or not the section is entered.
  count(allocs::locks);
  return realTryEnterCs(cs);
}
void WINAPI hookSrwExclusive(PSRWLOCK lock) {
  count(allocs::locks);
  realSrwExclusive(lock);
}
void WINAPI hookSrwShared(PSRWLOCK lock) {
  count(allocs::locks);
  realSrwShared(lock);
}
DWORD WINAPI hookWait(HANDLE h, DWORD ms) {
  // Counted before the wait begins, and whatever the timeout: a poll with ms = 0 counts as well.
  count(allocs::blockingCalls);
  return realWait(h, ms);
}
DWORD WINAPI hookWaitEx(HANDLE h, DWORD ms, BOOL alertable) {
  count(allocs::blockingCalls);
  return realWaitEx(h, ms, alertable);
}
DWORD WINAPI hookWaitMany(DWORD n, const HANDLE* hs, BOOL all, DWORD ms) {
  count(allocs::blockingCalls);
  return realWaitMany(n, hs, all, ms);
}
void WINAPI hookSleep(DWORD ms) {
  count(allocs::blockingCalls);
  realSleep(ms);
}
DWORD WINAPI hookSleepEx(DWORD ms, BOOL alertable) {
  count(allocs::blockingCalls);
  return realSleepEx(ms, alertable);
}
BOOL WINAPI hookYield() {
  count(allocs::blockingCalls);
  return realYield();
}
BOOL WINAPI hookWriteFile(HANDLE h, LPCVOID data, DWORD n, LPDWORD written, LPOVERLAPPED o) {
  count(allocs::blockingCalls);
  return realWriteFile(h, data, n, written, o);
}

// A thread started through CreateThread: marked uncounted, then its own
// start routine. The start record comes from the process heap, uncounted.
struct ThreadStart {
  LPTHREAD_START_ROUTINE routine;
  LPVOID arg;
};
DWORD WINAPI uncountedStart(LPVOID p) {
  // Copied out first, because the record is freed before the routine runs. From here on this
  // thread owns the record.
  const ThreadStart start = *static_cast<ThreadStart*>(p);
  HeapFree(GetProcessHeap(), 0, p);
  // Any non-null value marks the thread. It has to be set before the routine starts, or the
  // routine's first calls would be counted.
  TlsSetValue(kUncountedSlot, reinterpret_cast<LPVOID>(1));
  return start.routine(start.arg);
}
HANDLE WINAPI hookCreateThread(LPSECURITY_ATTRIBUTES sa, SIZE_T stack, LPTHREAD_START_ROUTINE routine,
                               LPVOID arg, DWORD flags, LPDWORD id) {
  // HeapAlloc has no entry in kHooks, so this record adds nothing to the counts of the thread that
  // calls CreateThread.
  auto* start = static_cast<ThreadStart*>(HeapAlloc(GetProcessHeap(), 0, sizeof(ThreadStart)));
  // Without a record the thread still starts, but directly in its own routine and unmarked, so its
  // calls are counted.
  if (!start) return realCreateThread(sa, stack, routine, arg, flags, id);
  *start = {routine, arg};
  HANDLE h = realCreateThread(sa, stack, uncountedStart, start, flags, id);
  // No thread exists to take over the record, so it is released here. On success it must not be
  // touched again, since the new thread may already have freed it.
  if (!h) HeapFree(GetProcessHeap(), 0, start);
  return h;
}

// One function to redirect. The hook must have exactly the signature and calling convention of the
// function it replaces, because callers were compiled against that one and the cast to void* hides
// a mismatch.
struct Hook {
  const char* dll;
  const char* name;
  void* hook;
};
// To cover another function, add its real entry above, a hook that forwards to it, and a row here.
// A function without a row keeps its original import slot.
const Hook kHooks[] = {
    {"msvcrt.dll", "malloc", reinterpret_cast<void*>(hookMalloc)},
    {"msvcrt.dll", "calloc", reinterpret_cast<void*>(hookCalloc)},
    {"msvcrt.dll", "realloc", reinterpret_cast<void*>(hookRealloc)},
    {"msvcrt.dll", "free", reinterpret_cast<void*>(hookFree)},
    {"msvcrt.dll", "_aligned_malloc", reinterpret_cast<void*>(hookAlignedMalloc)},
    {"msvcrt.dll", "_aligned_free", reinterpret_cast<void*>(hookAlignedFree)},
    {"kernel32.dll", "EnterCriticalSection", reinterpret_cast<void*>(hookEnterCs)},
    {"kernel32.dll", "TryEnterCriticalSection", reinterpret_cast<void*>(hookTryEnterCs)},
    {"kernel32.dll", "AcquireSRWLockExclusive", reinterpret_cast<void*>(hookSrwExclusive)},
    {"kernel32.dll", "AcquireSRWLockShared", reinterpret_cast<void*>(hookSrwShared)},
    {"kernel32.dll", "WaitForSingleObject", reinterpret_cast<void*>(hookWait)},
    {"kernel32.dll", "WaitForSingleObjectEx", reinterpret_cast<void*>(hookWaitEx)},
    {"kernel32.dll", "WaitForMultipleObjects", reinterpret_cast<void*>(hookWaitMany)},
    {"kernel32.dll", "Sleep", reinterpret_cast<void*>(hookSleep)},
    {"kernel32.dll", "SleepEx", reinterpret_cast<void*>(hookSleepEx)},
    {"kernel32.dll", "SwitchToThread", reinterpret_cast<void*>(hookYield)},
    {"kernel32.dll", "WriteFile", reinterpret_cast<void*>(hookWriteFile)},
    {"kernel32.dll", "CreateThread", reinterpret_cast<void*>(hookCreateThread)},
};

// Points the module's import slots for the entries above at the hooks.
void patchImports(HMODULE module) {
  // A module handle is the address where the image is mapped; the offsets in its headers are
  // relative to it, hence base + offset throughout.
  auto* base = reinterpret_cast<BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  // The module has no import table, so there is nothing to patch.
  if (dir.VirtualAddress == 0) return;
  // One descriptor per imported DLL; the array ends at an entry whose Name is zero.
  for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
       d->Name != 0; ++d) {
    const char* dll = reinterpret_cast<const char*>(base + d->Name);
    if (d->OriginalFirstThunk == 0) continue;  // no names to match by
    // Two parallel tables: names still holds what was imported, while the loader has overwritten
    // slots with resolved addresses. They must advance together. If names[3] refers to malloc in
    // msvcrt.dll, slots[3] is what the module calls through, and it becomes hookMalloc.
    auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // An import by ordinal carries a number in place of a name, so following it as an address
      // would read unrelated memory.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      for (const Hook& h : kHooks) {
        // DLL names are compared without regard to case, so KERNEL32.dll matches kernel32.dll;
        // function names are case-sensitive and must match exactly.
        if (_stricmp(dll, h.dll) != 0 || std::strcmp(reinterpret_cast<const char*>(byName->Name), h.name) != 0)
          continue;
        DWORD old = 0;
        // Import slots are often read-only once the module is loaded. If the protection cannot be
        // changed, the slot keeps the real function and those calls go uncounted.
        if (VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old)) {
          // Patching a module twice is harmless: the same hook is written again, and the real
          // entry never comes from the slot.
          slots->u1.Function = reinterpret_cast<ULONG_PTR>(h.hook);
          // Puts the previous protection back; the last argument is only there because the call
          // requires somewhere to store the replaced value.
          VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
        }
      }
    }
  }
}

// The test binary's own imports, before any test runs.
const bool kSelfPatched = (patchImports(GetModuleHandleA(nullptr)), true);

// Calls malloc through the test binary's import slot, so it is counted once that slot is patched.
// A size of 0 becomes 1, since a null result would be read as failure.
void* take(size_t n) { return std::malloc(n ? n : 1); }
void* takeAligned(size_t n, std::align_val_t a) {
  // _aligned_malloc takes the size first and the alignment second, and its blocks must go back
  // through _aligned_free.
  return _aligned_malloc(n ? n : 1, static_cast<size_t>(a));
}

}  // namespace

void allocs::watchModule(void* module) {
  // Null is ignored. Only this module's own imports are patched; DLLs it brings in need a call of
  // their own.
  if (module) patchImports(static_cast<HMODULE>(module));
}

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
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
// The aligned forms need _aligned_free: _aligned_malloc returns a pointer inside a larger block,
// which plain free would not recognize.
void operator delete(void* p, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { _aligned_free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { _aligned_free(p); }
