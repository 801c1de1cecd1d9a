// The storage of billboards: large chunks per object size, each slot handed
// out lowest address first. The batchers walk their billboards in slot
// order; billboards a busy scene makes one by one over many frames, among
// effect objects and freed in any order, would otherwise lie scattered
// across the heap, and every walk would wait on memory at almost each one.
// Taking the lowest free slot (never the most recently freed) keeps the live
// ones packed at the front of the first chunks, in the order they were made
// when nothing was freed between. A chunk goes back to the heap as soon as
// it empties, so nothing outlives the billboards in it. Lightning bolts and
// effect models, which heavy scenes hold by the thousand too, come from it.
#pragma once

#include <cstddef>

namespace billboard_pool {

void* Allocate(std::size_t size);
// The size is the one the object was allocated with.
void Free(void* object, std::size_t size) noexcept;
// Chunks held at the moment (over every size).
std::size_t ChunkCount();

// A class whose objects come from the pool derives from this: their
// allocation and their release (of the size the object has) are the pool's.
struct pooled_t {
  static void* operator new(std::size_t size) { return Allocate(size); }
  static void operator delete(void* object, std::size_t size) noexcept { Free(object, size); }
};

}  // namespace billboard_pool
