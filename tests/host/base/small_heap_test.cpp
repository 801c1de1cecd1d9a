#include "host/base/small_heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

namespace heap = host::small_heap;

// Each size class is 16 bytes wide: a block freed is the next one handed out
// for any size of its class, and never for a size of another.
TEST(SmallHeap, AFreedBlockIsTheNextOfItsClassAndOfNoOther) {
  struct case_t {
    std::size_t size, same_class, other_class;
  };
  for (const case_t& c : {case_t{1, 16, 17}, case_t{0, 9, 32}, case_t{33, 48, 49}, case_t{264, 272, 256},
                          case_t{500, heap::largest, 496}}) {
    SCOPED_TRACE(c.size);
    void* block = heap::allocate(c.size);
    ASSERT_NE(block, nullptr);
    heap::release(block);
    void* other = heap::allocate(c.other_class);
    EXPECT_NE(other, block);
    void* same = heap::allocate(c.same_class);
    EXPECT_EQ(same, block);
    heap::release(same);
    heap::release(other);
  }
}

TEST(SmallHeap, BlocksOfEverySizeAreAlignedOwnedAndApart) {
  std::vector<unsigned char*> blocks;
  for (std::size_t size = 0; size <= heap::largest; ++size) {
    auto* block = static_cast<unsigned char*>(heap::allocate(size));
    ASSERT_NE(block, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u) << size;
    EXPECT_TRUE(heap::owns(block));
    std::memset(block, static_cast<int>(size & 0xFF), size);
    blocks.push_back(block);
  }
  for (std::size_t size = 0; size <= heap::largest; ++size)
    for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(blocks[size][i], size & 0xFF) << size << " byte " << i;
  for (unsigned char* block : blocks) heap::release(block);
}

TEST(SmallHeap, LargeBlocksOtherThreadsAndForeignMemoryAreLeftToTheSystemHeap) {
  EXPECT_EQ(heap::allocate(heap::largest + 1), nullptr);
  void* off_main = reinterpret_cast<void*>(1);
  std::thread([&off_main] { off_main = heap::allocate(32); }).join();
  EXPECT_EQ(off_main, nullptr);
  void* foreign = std::malloc(32);
  EXPECT_FALSE(heap::owns(foreign));
  std::free(foreign);
  EXPECT_FALSE(heap::owns(nullptr));
}

// A block another thread gives back waits until a class of the main thread
// runs out, and is then handed out again.
TEST(SmallHeap, ABlockFreedOnAnotherThreadComesBackToTheMainThread) {
  void* block = heap::allocate(40);
  ASSERT_NE(block, nullptr);
  std::thread([block] { heap::release(block); }).join();
  std::vector<void*> taken;
  bool found = false;
  for (int i = 0; i < 100000 && !found; ++i) {
    void* next = heap::allocate(40);
    ASSERT_NE(next, nullptr);
    found = next == block;
    taken.push_back(next);
  }
  EXPECT_TRUE(found);
  for (void* b : taken) heap::release(b);
}

TEST(SmallHeap, OperatorNewTakesSmallBlocksFromItWhereItServes) {
  if (!heap::serves_operator_new()) GTEST_SKIP() << "a sanitized build keeps the system heap";
  auto small = std::make_unique<std::uint64_t[]>(8);
  auto large = std::make_unique<char[]>(heap::largest + 1);
  EXPECT_TRUE(heap::owns(small.get()));
  EXPECT_FALSE(heap::owns(large.get()));
  // A block made on another thread is the system heap's; one made here and
  // dropped there goes back all the same.
  std::unique_ptr<int> here = std::make_unique<int>(7);
  std::unique_ptr<int> there;
  std::thread([&] {
    there = std::make_unique<int>(8);
    here.reset();
  }).join();
  EXPECT_FALSE(heap::owns(there.get()));
}

}  // namespace
