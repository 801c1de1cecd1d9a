// The slot table of the effects and of each batcher's billboards: a pointer
// array whose removed entries hold null, and a list of freed indices taken
// again from the back (the most recently freed first). The array grows
// amortised; indices and the order of the freed list are as if it grew by
// one element per append.
#pragma once

#include <cstdint>
#include <vector>

template <typename T>
struct SlotTable {
  std::vector<T*> slots;
  std::vector<std::int32_t> freed;

  std::int32_t Count() const { return static_cast<std::int32_t>(slots.size()); }
  bool Empty() const { return slots.empty() || freed.size() == slots.size(); }

  std::int32_t Append(T* item) {
    slots.push_back(item);
    return Count() - 1;
  }
  // The most recently freed slot, or a new one at the end.
  std::int32_t Insert(T* item) {
    if (freed.empty()) return Append(item);
    const std::int32_t index = freed.back();
    freed.pop_back();
    slots[index] = item;
    return index;
  }
  void Free(std::int32_t index) {
    slots[index] = nullptr;
    freed.push_back(index);
  }
  void Clear() {
    std::vector<T*>().swap(slots);
    std::vector<std::int32_t>().swap(freed);
  }
};
