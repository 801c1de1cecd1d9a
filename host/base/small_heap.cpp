// Compiled on its own, never in a unity file (cmake/speed.cmake): the
// program's operator new below is linked in from this object alone, and a
// benchmark that counts allocations with operator new of its own must be able
// to leave it out.
#include "host/base/small_heap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "host/base/sanitizers.h"

namespace host::small_heap {
namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = largest / kGrain + 1;  // class c holds blocks of c * 16 bytes
// A span holds blocks of one class; its first 16 bytes name the class, so a
// block's class is found from its address alone.
constexpr std::size_t kSpanBytes = std::size_t{64} << 10;
// Address space only: pages are made as spans are first written.
constexpr std::size_t kRangeBytes = std::size_t{1} << 30;

struct free_block_t {
  free_block_t* next;
};

struct span_head_t {
  std::uint32_t block_class;
};

// All of it is touched by the main thread alone, but for the range's bounds
// (read by every operator delete, written once before any block exists) and
// the list of blocks other threads gave back.
std::atomic<char*> g_range{nullptr};
std::atomic<char*> g_range_end{nullptr};
char* g_next_span = nullptr;
free_block_t* g_free[kClasses] = {};
char* g_carve[kClasses] = {};
char* g_carve_end[kClasses] = {};
std::atomic<free_block_t*> g_given_back{nullptr};
std::atomic<void*> g_main_thread{nullptr};

// The main thread is the one whose id is the process's; it is first asked
// long before any other thread starts (the static constructors allocate).
bool on_main_thread() {
  void* self = __builtin_thread_pointer();  // one per thread
  void* main = g_main_thread.load(std::memory_order_relaxed);
  if (main) return self == main;
  if (gettid() != getpid()) return false;
  g_main_thread.store(self, std::memory_order_relaxed);
  return true;
}

std::size_t class_of(const void* block) {
  const auto span = reinterpret_cast<std::uintptr_t>(block) & ~(kSpanBytes - 1);
  return reinterpret_cast<const span_head_t*>(span)->block_class;
}

bool reserve_range() {
  void* range = mmap(nullptr, kRangeBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (range == MAP_FAILED) return false;
  char* begin = static_cast<char*>(range);
  g_next_span = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(begin) + kSpanBytes - 1) & ~(kSpanBytes - 1));
  g_range_end.store(begin + kRangeBytes, std::memory_order_relaxed);
  g_range.store(begin, std::memory_order_release);  // whoever sees the start sees the end
  return true;
}

void push(std::size_t block_class, void* block) {
  auto* freed = static_cast<free_block_t*>(block);
  freed->next = g_free[block_class];
  g_free[block_class] = freed;
}

// The class's most recently freed block, or null.
void* pop(std::size_t block_class) {
  free_block_t* block = g_free[block_class];
  if (block) g_free[block_class] = block->next;
  return block;
}

void take_back_given() {
  free_block_t* block = g_given_back.exchange(nullptr, std::memory_order_acquire);
  while (block) {
    free_block_t* next = block->next;
    push(class_of(block), block);
    block = next;
  }
}

// A new block of the class from its span, opening a span when it is full.
void* carve(std::size_t block_class) {
  const std::size_t bytes = block_class * kGrain;
  if (static_cast<std::size_t>(g_carve_end[block_class] - g_carve[block_class]) < bytes) {
    if (!g_range.load(std::memory_order_relaxed) && !reserve_range()) return nullptr;
    if (static_cast<std::size_t>(g_range_end.load(std::memory_order_relaxed) - g_next_span) < kSpanBytes)
      return nullptr;
    char* span = g_next_span;
    g_next_span += kSpanBytes;
    reinterpret_cast<span_head_t*>(span)->block_class = static_cast<std::uint32_t>(block_class);
    g_carve[block_class] = span + kGrain;
    g_carve_end[block_class] = span + kSpanBytes;
  }
  void* block = g_carve[block_class];
  g_carve[block_class] += bytes;
  return block;
}

}  // namespace

void* allocate(std::size_t size) noexcept {
  if (size > largest || !on_main_thread()) return nullptr;
  const std::size_t block_class = size ? (size + kGrain - 1) / kGrain : 1;
  if (void* block = pop(block_class)) return block;
  if (g_given_back.load(std::memory_order_relaxed)) {
    take_back_given();
    if (void* block = pop(block_class)) return block;
  }
  return carve(block_class);
}

bool owns(const void* block) noexcept {
  const char* at = static_cast<const char*>(block);
  const char* begin = g_range.load(std::memory_order_acquire);
  return begin && at >= begin && at < g_range_end.load(std::memory_order_relaxed);
}

void release(void* block) noexcept {
  if (on_main_thread()) {
    push(class_of(block), block);
    return;
  }
  auto* freed = static_cast<free_block_t*>(block);
  free_block_t* head = g_given_back.load(std::memory_order_relaxed);
  do freed->next = head;
  while (!g_given_back.compare_exchange_weak(head, freed, std::memory_order_release, std::memory_order_relaxed));
}

bool serves_operator_new() noexcept {
#ifdef SOLMARCH_SANITIZED
  return false;
#else
  return true;
#endif
}

}  // namespace host::small_heap

#ifndef SOLMARCH_SANITIZED

// The replaceable allocation functions. The array and nothrow forms the
// library provides call these two, and its sized forms of operator delete
// call the plain one, so every block goes back to the heap it came from.
void* operator new(std::size_t size) {
  if (void* block = host::small_heap::allocate(size)) return block;
  for (;;) {
    if (void* block = std::malloc(size ? size : 1)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void operator delete(void* block) noexcept {
  if (host::small_heap::owns(block))
    host::small_heap::release(block);
  else
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

#endif
