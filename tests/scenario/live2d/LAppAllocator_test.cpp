// The allocator lent to the framework: aligned blocks of every alignment
// hold their size and free through the slot below them.
#include "scenario/live2d/LAppAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(LAppAllocator, AlignedBlocksAreAlignedAndWhole) {
  LAppAllocator allocator;
  for (std::uint32_t alignment : {0u, 1u, 3u, 4u, 8u, 16u, 64u, 4096u}) {
    SCOPED_TRACE(alignment);
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{100}}) {
      void* p = allocator.AllocateAligned(size, alignment);
      ASSERT_NE(p, nullptr);
      if (alignment > 1) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignment, 0u);
      }
      std::memset(p, 0xAB, size);  // the sanitizer sees any write past the block
      allocator.DeallocateAligned(p);
    }
  }
  allocator.DeallocateAligned(nullptr);
  EXPECT_EQ(allocator.AllocateAligned(SIZE_MAX - 4, 16), nullptr);
}

}  // namespace
