/*
 * Lends C heap blocks to the Live2D framework. An aligned block carries its heap address just
 * below it, so it must go back through DeallocateAligned, not Deallocate.
 */
#include "scenario/live2d/LAppAllocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

using Live2D::Cubism::Framework::csmSizeType;
using Live2D::Cubism::Framework::csmUint32;

void* LAppAllocator::Allocate(csmSizeType size) { return std::malloc(size); }

void LAppAllocator::Deallocate(void* memory) { std::free(memory); }

// The block start is kept in a whole pointer: a 32-bit word cannot hold a
// 64-bit address.
void* LAppAllocator::AllocateAligned(csmSizeType size, csmUint32 alignment) {
  const csmSizeType align = alignment == 0 ? 1 : alignment;
  constexpr csmSizeType kSlot = sizeof(void*);
  if (size > SIZE_MAX - align - kSlot) return nullptr;
  void* block = Allocate(size + align + kSlot - 1);
  if (!block) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  // Stepping over the slot first leaves room for the pointer. With 8-byte pointers, start 4104 and
  // alignment 32, 4112 rounds up to 4128 and the slot lies at 4120.
  std::uintptr_t aligned = start + kSlot;
  if (const std::uintptr_t rest = aligned % align; rest != 0) aligned += align - rest;
  std::memcpy(reinterpret_cast<void*>(aligned - kSlot), &block, kSlot);
  return reinterpret_cast<void*>(aligned);
}

void LAppAllocator::DeallocateAligned(void* alignedMemory) {
  if (!alignedMemory) return;
  void* block = nullptr;
  std::memcpy(&block, static_cast<char*>(alignedMemory) - sizeof(void*), sizeof(void*));
  Deallocate(block);
}
