/*
 * Feeds two process-wide counters, the bytes held and their peak, from either the sanitizer's
 * hooks or the replaced malloc family, chosen at compile time. A meter stores only the level at
 * its start and subtracts it from both counters when asked. The peak is shared and starting a
 * meter resets it, so measures that need Peak should run one after the other.
 */
#include "HeapMeter.h"

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TABULON_HEAP_HOOKS 1
#else
#define TABULON_HEAP_HOOKS 0
#endif

namespace {

std::atomic<int64_t> GHeld{0};
std::atomic<int64_t> GPeak{0};

void Allocated(size_t bytes) {
  // fetch_add returns the level before the addition, so the bytes are added once more to get the
  // level after it.
  const int64_t held = GHeld.fetch_add(static_cast<int64_t>(bytes), std::memory_order_relaxed) +
                       static_cast<int64_t>(bytes);
  int64_t peak = GPeak.load(std::memory_order_relaxed);
  // A failed exchange reloads peak, so the loop also ends once another thread has stored a peak at
  // least as high.
  while (held > peak && !GPeak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
  }
}

void Released(size_t bytes) { GHeld.fetch_sub(static_cast<int64_t>(bytes), std::memory_order_relaxed); }

}  // namespace

#if TABULON_HEAP_HOOKS

extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                              void (*onFree)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}

namespace {

void OnMalloc(const volatile void*, size_t bytes) { Allocated(bytes); }
// Called before the block goes: its size is still known.
void OnFree(const volatile void* p) { Released(__sanitizer_get_allocated_size(p)); }

// The hooks count from the first meter on; blocks freed that were made
// before count as released, which lowers what is held, never the measure.
void Install() {
  // The static's initialiser runs once, so later meters do not register the hooks again.
  static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
  (void)installed;
}

}  // namespace

#else

#include <malloc.h>

#include <cerrno>

extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void* __libc_valloc(size_t);
void* __libc_pvalloc(size_t);
}

namespace {

void* Counted(void* p) {
  // Counts the usable size, not the requested one: free gets only the pointer and must subtract
  // the same number.
  if (p) Allocated(malloc_usable_size(p));
  return p;
}

void Install() {}

}  // namespace

extern "C" {
void* malloc(size_t n) { return Counted(__libc_malloc(n)); }
void free(void* p) {
  if (p) Released(malloc_usable_size(p));
  __libc_free(p);
}
void* calloc(size_t n, size_t size) { return Counted(__libc_calloc(n, size)); }
void* realloc(void* p, size_t n) {
  // Read before the call, since the old block may be gone after it.
  const size_t before = p ? malloc_usable_size(p) : 0;
  void* q = __libc_realloc(p, n);
  if (!q && n > 0) return nullptr;  // p is left as it was
  Released(before);
  return Counted(q);
}
void* memalign(size_t alignment, size_t n) { return Counted(__libc_memalign(alignment, n)); }
void* aligned_alloc(size_t alignment, size_t n) { return Counted(__libc_memalign(alignment, n)); }
int posix_memalign(void** out, size_t alignment, size_t n) {
  void* p = __libc_memalign(alignment, n);
  if (!p) return ENOMEM;
  *out = Counted(p);
  return 0;
}
void* valloc(size_t n) { return Counted(__libc_valloc(n)); }
void* pvalloc(size_t n) { return Counted(__libc_pvalloc(n)); }
}

#endif

THeapMeter::THeapMeter() {
  Install();
  FStart = GHeld.load();
  GPeak.store(FStart);
}

int64_t THeapMeter::Held() const { return GHeld.load() - FStart; }

int64_t THeapMeter::Peak() const { return GPeak.load() - FStart; }
