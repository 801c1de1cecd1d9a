// The ordered, pass-safe container of the toolkit. Work done on one element
// during a pass may add, remove or reorder elements: the container counts
// its changes, and a pass that sees one walks again from its first end,
// skipping the elements it already handled (their visit stamp).
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <mutex>
#include <type_traits>

#include "ui/menu2/lock.h"

namespace menu2 {

// The ordering tag of a container that never reorders.
struct no_operate_t {};

template <class T, class Order>
class CBaseContainer {
 public:
  struct entry_t {
    T element;
    std::uint32_t visit;
  };

  CBaseContainer() = default;
  CBaseContainer(const CBaseContainer&) = delete;
  CBaseContainer& operator=(const CBaseContainer&) = delete;
  virtual ~CBaseContainer() = default;

  // After an element was added.
  virtual void OnAdded() {}
  // Bring the container's own state up to date.
  virtual void Refresh() {}
  // At the end of every sort.
  virtual void Changed() {}

  // Counters that stamp passes and versions skip 0, so 0 never matches.
  static std::uint32_t NextStamp(std::uint32_t v) { return v + 1 == 0 ? 1 : v + 1; }
  void BumpVersion() { version = NextStamp(version); }

  // Sorts stably when the entries are out of order (a change), then clears
  // the flag and calls Changed in either case.
  void Sort() {
    std::lock_guard<std::recursive_mutex> lock(GetLock());
    if constexpr (!std::is_same_v<Order, no_operate_t>) {
      const auto before = [](const entry_t& a, const entry_t& b) { return Order()(a.element, b.element); };
      if (!std::is_sorted(entries.begin(), entries.end(), before)) {
        std::stable_sort(entries.begin(), entries.end(), before);
        BumpVersion();
      }
    }
    sort_needed = false;
    Changed();
  }

  // Walks the entries under the pass discipline; work(element) answers true
  // to stop the walk (the pass then answers true).
  template <class Work>
  bool Walk(bool back_to_front, Work&& work) {
    std::lock_guard<std::recursive_mutex> lock(GetLock());
    const std::uint32_t stamp = pass_stamp = NextStamp(pass_stamp);
    ++pass_depth;
    bool stopped = false;
    for (bool again = true; again && !stopped;) {
      again = false;
      if (sort_needed) Sort();
      const std::uint32_t seen = version;
      for (std::size_t k = 0; k < entries.size(); ++k) {
        entry_t& e = entries[back_to_front ? entries.size() - 1 - k : k];
        if (!e.element || e.visit == stamp) continue;
        e.visit = stamp;
        if (work(e.element)) {
          stopped = true;
          break;
        }
        if (sort_needed) Sort();
        if (version != seen) {
          again = true;
          break;
        }
      }
    }
    if (--pass_depth == 0) Prune();
    return stopped;
  }

  // Puts an element at the front; false when it is null or already there.
  bool PushFront(T element) {
    if (!element) return false;
    std::lock_guard<std::recursive_mutex> lock(GetLock());
    if (Find(element) != entries.end()) return false;
    entries.push_front(entry_t{element, 0});
    sort_needed = true;
    BumpVersion();
    OnAdded();
    return true;
  }

  // Removes an element; a pass in progress sees an empty slot.
  bool Erase(T element) {
    std::lock_guard<std::recursive_mutex> lock(GetLock());
    auto it = Find(element);
    if (it == entries.end()) return false;
    if (pass_depth > 0) it->element = nullptr;
    else entries.erase(it);
    BumpVersion();
    return true;
  }

  typename std::deque<entry_t>::iterator Find(T element) {
    return std::find_if(entries.begin(), entries.end(), [element](const entry_t& e) { return e.element == element; });
  }

  std::size_t Count() const {
    return static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(), [](const entry_t& e) { return e.element != nullptr; }));
  }

  std::deque<entry_t> entries;
  std::uint32_t pass_stamp = 0;
  std::uint32_t version = 1;
  bool sort_needed = false;

 protected:
  void Prune() {
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const entry_t& e) { return !e.element; }),
                  entries.end());
  }
  int pass_depth = 0;
};

}  // namespace menu2
