// The memory the program lends the Live2D framework: the C run-time heap.
#pragma once

#include "host/live2d/cubism_framework.h"

class LAppAllocator : public Live2D::Cubism::Framework::ICubismAllocator {
 public:
  void* Allocate(Live2D::Cubism::Framework::csmSizeType size) override;
  void Deallocate(void* memory) override;
  // A block of `size` bytes at a multiple of `alignment` (0 counts 1); the
  // start of the heap block is kept in the pointer-sized slot just below.
  void* AllocateAligned(Live2D::Cubism::Framework::csmSizeType size,
                        Live2D::Cubism::Framework::csmUint32 alignment) override;
  void DeallocateAligned(void* alignedMemory) override;
};
