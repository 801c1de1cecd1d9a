// Counts the program's heap allocations through operator new, for the
// benchmarks that must allocate nothing once warmed up. Include it in the one
// source of a benchmark program: it replaces the global allocation functions.
// Every plain form is replaced, so what one form allocates another frees
// consistently (the sanitizers check that pairing); the aligned forms stay.
#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace bench {

inline std::atomic<long> g_allocations{0};

inline long Allocations() { return g_allocations.load(); }

// A benchmark's guard on its stated goal: prints "<key>=<count> (goal N)"
// and, when the count rises above the goal, a line saying so, and answers
// false; the benchmark then fails, in its short run in ./test.sh too. The
// count depends on the code alone, not on the machine's load, so the guard
// holds on any machine; a short run warms up as long as a full one needs.
inline bool AllocationsWithin(const char* key, long count, long goal) {
  std::printf("%s=%ld (goal %ld)\n", key, count, goal);
  if (count <= goal) return true;
  std::printf("FAILED: %ld heap allocations after warm-up, above the goal of %ld\n", count, goal);
  return false;
}

inline void* CountedAllocation(std::size_t size) noexcept {
  ++g_allocations;
  return std::malloc(size ? size : 1);
}

}  // namespace bench

void* operator new(std::size_t size) {
  if (void* p = bench::CountedAllocation(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = bench::CountedAllocation(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return bench::CountedAllocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return bench::CountedAllocation(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
