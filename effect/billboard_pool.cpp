/*
 * Hands out slots from chunks of 512, with one pool per object size rounded up to 16 bytes.
 * Allocate and Free find the pool by size alone, so both must be given the same size. Taking sets
 * a slot's bit in its chunk's map and giving clears it; both rely on the chunks staying sorted by
 * address. The pools are plain globals without a lock, so calls must not overlap between threads.
 */
#include "effect/billboard_pool.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include "host/base/sanitizers.h"

#ifdef SOLMARCH_ASAN
#include <sanitizer/asan_interface.h>
#define POOL_POISON(at, size) ASAN_POISON_MEMORY_REGION(at, size)
#define POOL_UNPOISON(at, size) ASAN_UNPOISON_MEMORY_REGION(at, size)
#else
#define POOL_POISON(at, size) ((void)(at), (void)(size))
#define POOL_UNPOISON(at, size) ((void)(at), (void)(size))
#endif

namespace billboard_pool {
namespace {

// A chunk is one block: a header with the map of used slots, then the
// slots. A slot finds its chunk by address among its size's chunks.
constexpr std::size_t kSlotAlign = 16;
constexpr std::size_t kMapWords = 8;
constexpr std::size_t kChunkSlots = kMapWords * 64;

struct pool_t;

struct chunk_t {
  std::uint32_t live = 0;
  std::uint64_t used[kMapWords] = {};

  char* Slots() { return reinterpret_cast<char*>(this) + kHeaderBytes; }
  // A multiple of kSlotAlign, so the slots are aligned as well as the block itself.
  static constexpr std::size_t kHeaderBytes = 128;
};
static_assert(sizeof(chunk_t) <= chunk_t::kHeaderBytes);

struct pool_t {
  std::size_t slot_size = 0;
  std::vector<chunk_t*> chunks;  // ascending addresses
  std::size_t first_open = 0;    // no chunk before it has a free slot

  void* Take() {
    for (; first_open < chunks.size(); ++first_open) {
      chunk_t* chunk = chunks[first_open];
      if (chunk->live == kChunkSlots) continue;
      // Needs no bound: a live count below 512 means one of the eight words has a clear bit.
      for (std::size_t word = 0;; ++word) {
        const std::uint64_t free_bits = ~chunk->used[word];
        if (!free_bits) continue;
        // The lowest clear bit is the lowest free address: with slots 0, 1 and 3 used, this gives
        // 2.
        const std::size_t bit = static_cast<std::size_t>(std::countr_zero(free_bits));
        const std::size_t slot = word * 64 + bit;
        chunk->used[word] |= std::uint64_t{1} << bit;
        ++chunk->live;
        char* at = chunk->Slots() + slot * slot_size;
        POOL_UNPOISON(at, slot_size);
        return at;
      }
    }
    // Here first_open is past the last chunk; NewChunk lowers it to wherever the new address
    // sorts.
    chunk_t* chunk = NewChunk();
    chunk->used[0] = 1;
    chunk->live = 1;
    char* at = chunk->Slots();
    POOL_UNPOISON(at, slot_size);
    return at;
  }

  chunk_t* NewChunk() {
    void* block = std::malloc(Bytes());
    if (!block) throw std::bad_alloc();
    auto* chunk = new (block) chunk_t{};
    POOL_POISON(chunk->Slots(), Bytes() - chunk_t::kHeaderBytes);
    const auto at = std::upper_bound(chunks.begin(), chunks.end(), chunk, std::less<>());
    first_open = std::min(first_open, static_cast<std::size_t>(at - chunks.begin()));
    chunks.insert(at, chunk);
    return chunk;
  }

  std::size_t Bytes() const { return chunk_t::kHeaderBytes + kChunkSlots * slot_size; }

  void Give(void* object) {
    // The last chunk that starts at or before the object.
    const auto at = std::upper_bound(chunks.begin(), chunks.end(), object,
                                     [](const void* p, const chunk_t* c) { return std::less<const void*>()(p, c); }) -
                    1;
    chunk_t* chunk = *at;
    // With 208-byte slots, an offset of 14560 is slot 70: word 1, bit 6.
    const std::size_t slot = static_cast<std::size_t>(static_cast<char*>(object) - chunk->Slots()) / slot_size;
    chunk->used[slot / 64] &= ~(std::uint64_t{1} << (slot % 64));
    POOL_POISON(object, slot_size);
    const std::size_t index = static_cast<std::size_t>(at - chunks.begin());
    if (--chunk->live == 0) {
      chunks.erase(at);
      // The heap will reuse this memory, so the poison must be lifted before the block goes back.
      POOL_UNPOISON(chunk->Slots(), Bytes() - chunk_t::kHeaderBytes);
      std::free(chunk);
    }
    first_open = std::min(first_open, index);
  }
};

// The few billboard classes give a handful of sizes; a size beyond the
// pools (a class added later) is left to the heap.
constexpr std::size_t kPoolCount = 16;
pool_t g_pools[kPoolCount];

// A size claims the first pool whose slot size is still 0 and keeps it for good. A size that once
// got a pool, or none, therefore gets the same answer when its objects are freed.
pool_t* PoolOf(std::size_t slot_size) {
  for (pool_t& pool : g_pools) {
    if (pool.slot_size == slot_size) return &pool;
    if (pool.slot_size == 0) {
      pool.slot_size = slot_size;
      return &pool;
    }
  }
  return nullptr;
}

// Rounds 200 up to 208, and 0 up to 16, since a slot size of 0 marks an unclaimed pool.
std::size_t SlotSize(std::size_t size) {
  return (std::max<std::size_t>(size, 1) + kSlotAlign - 1) / kSlotAlign * kSlotAlign;
}

}  // namespace

void* Allocate(std::size_t size) {
  pool_t* pool = PoolOf(SlotSize(size));
  return pool ? pool->Take() : ::operator new(size);
}

void Free(void* object, std::size_t size) noexcept {
  if (!object) return;
  if (pool_t* pool = PoolOf(SlotSize(size)))
    pool->Give(object);
  else
    ::operator delete(object);
}

std::size_t ChunkCount() {
  std::size_t count = 0;
  for (const pool_t& pool : g_pools) count += pool.chunks.size();
  return count;
}

}  // namespace billboard_pool
