// Counts the program's heap allocations through operator new, for the
// benchmarks that must allocate nothing once warmed up. Include it in the one
// source of a benchmark program: it replaces the global allocation functions.
// Every plain form is replaced, so what one form allocates another frees
// consistently (the sanitizers check that pairing); the aligned forms stay.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {

inline std::atomic<long> g_allocations{0};

inline long Allocations() { return g_allocations.load(); }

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
