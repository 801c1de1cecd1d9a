// The main thread's heap of small blocks. The game makes and drops small
// objects by the thousand a frame (command nodes and their shared counts,
// callbacks, texts, list cells), nearly all on the main thread. The system
// heap keeps blocks of every size in one arena, joining freed neighbours and
// handing out whatever fits, so a turn's nodes end up spread among blocks of
// other sizes and each walk over them waits on memory. Here each size class
// of 16 bytes keeps its own spans and a list of its freed blocks, taken most
// recently freed first: a new node goes where the last one of its size was,
// still in the cache, next to its kind.
//
// The program's operator new takes blocks of up to `largest` bytes from it on
// the main thread and everything else from the system heap; operator delete
// tells them apart by address. Sanitized builds keep the system heap, whose
// checks they rely on; these functions are there in every build.
#pragma once

#include <cstddef>

namespace host::small_heap {

inline constexpr std::size_t largest = 512;

// A block of at least `size` bytes (0 counts as 1), aligned to 16, when
// called on the main thread and `size` is at most `largest`; otherwise, or
// once the heap's reserved range is used up, null, and the caller takes the
// block from the system heap.
void* allocate(std::size_t size) noexcept;

// Whether the block came from allocate.
bool owns(const void* block) noexcept;

// Gives back a block allocate handed out. On the main thread it is the next
// one its class hands out; from another thread it waits in a list that the
// main thread takes back the next time one of its classes runs out.
void release(void* block) noexcept;

// Whether this build's operator new takes its small blocks from here (false
// in sanitized builds).
bool serves_operator_new() noexcept;

}  // namespace host::small_heap
