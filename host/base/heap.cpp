#include "host/base/heap.h"

#include <malloc.h>

#include <mutex>

namespace host {

void keep_heap() {
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    // Fixing the trim threshold also stops the allocator from raising its
    // mapping threshold as blocks are freed; left at 128 KiB, every block from
    // there up would be mapped and faulted in afresh on each allocation. So it
    // is set where that sliding threshold would end.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
  });
}

}  // namespace host
