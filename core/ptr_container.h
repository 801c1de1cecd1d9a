// Ordered lists of node references that tolerate nodes dying, nodes being
// added and passes being nested while a pass runs.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace ostrel {

// Key policy of lists kept in start order (no sorting).
struct none_key {};

namespace ptr_container {

template <class Ref>
struct ref_traits;

template <class Node>
struct ref_traits<std::weak_ptr<Node>> {
  static std::shared_ptr<Node> lock(const std::weak_ptr<Node>& ref) { return ref.lock(); }
  static bool expired(const std::weak_ptr<Node>& ref) { return ref.expired(); }
};

template <class Node>
struct ref_traits<std::shared_ptr<Node>> {
  static std::shared_ptr<Node> lock(const std::shared_ptr<Node>& ref) { return ref; }
  static bool expired(const std::shared_ptr<Node>& ref) { return !ref; }
};

// Derived supplies, when the list is sorted, a per-kind insertion counter
// (static std::uint32_t& insertion_counter()) and a strict order of two live
// nodes (static bool less(const Node&, const Node&)). With ostrel::none_key
// the list keeps its push order.
//
// The entries sit in one array in list order, so a pass reads them
// sequentially. Structural rules: expired entries are dropped only by a push
// made while no pass runs (at the two ends) and by the outermost pass (which
// closes up the entries it has passed); a nested pass and remove() never move
// anything; entries pushed during a pass are appended and reached by that pass
// unless the entry being called was the last one.
template <class Node, class Derived, class Ref = std::weak_ptr<Node>>
class container_t {
 public:
  static constexpr std::size_t max_entries = 268435455;
  static constexpr bool sorted = !std::is_same_v<Derived, ostrel::none_key>;

  container_t() {
    if constexpr (sorted) sort_stamp_ = Derived::insertion_counter();
  }
  virtual ~container_t() = default;
  container_t(const container_t&) = delete;
  container_t& operator=(const container_t&) = delete;

  // Adds a reference to the node and hands the pointer back, usually to be
  // attached to the owner's registry.
  template <class U>
  std::shared_ptr<U> push(const std::shared_ptr<U>& node) {
    add(std::static_pointer_cast<Node>(node));
    return node;
  }

  // As push, handing nothing back: a list of thousands of entries a frame
  // then pays no reference count for a pointer the caller drops.
  void add(std::shared_ptr<Node>&& node) {
    if (depth_of_passes_ == 0) prune_ends();
    if (node) {
      if (size() >= max_entries) throw std::length_error("list too long");
      Node* raw = node.get();
      entries_.push_back(entry_t{Ref(std::move(node)), raw, ++last_serial_});
    }
    if constexpr (sorted) ++Derived::insertion_counter();
  }

  void sort_if_needed() {
    if constexpr (sorted) {
      if (sort_stamp_ == Derived::insertion_counter() || depth_of_passes_ != 0) return;
      sort_stamp_ = Derived::insertion_counter();
      // Live before expired; live nodes by the derived order; stable. A live
      // entry's node is read through its raw pointer, so a comparison takes
      // no reference. The list was in order up to the entries pushed since
      // the last sort: only those are sorted, then merged in.
      const auto before = [](const entry_t& a, const entry_t& b) {
        if (ref_traits<Ref>::expired(b.ref)) return !ref_traits<Ref>::expired(a.ref);
        return !ref_traits<Ref>::expired(a.ref) && Derived::less(*a.raw, *b.raw);
      };
      const auto begin = entries_.begin() + static_cast<std::ptrdiff_t>(first_);
      const auto in_order = std::is_sorted_until(begin, entries_.end(), before);
      if (in_order == entries_.end()) return;
      depth_of_passes_ = 1;
      std::stable_sort(in_order, entries_.end(), before);
      std::inplace_merge(begin, in_order, entries_.end(), before);
      depth_of_passes_ = 0;
    }
  }

  // Calls op(node) on every live node in list order.
  template <class Op>
  void for_each(Op&& op) {
    for_each_entry([&](Node& node, const Ref&) { op(node); });
  }

  // Empties the reference of every entry that holds node; the entry stays
  // (safe during a pass) and is dropped by a later pruning.
  void remove(const Node* node) {
    if (!node) return;
    for (std::size_t i = first_; i < entries_.size(); ++i) {
      if (entries_[i].raw == node) entries_[i].ref = Ref();
    }
  }

  // The key of the entry made by the latest push: a later remove(node, key)
  // finds it without walking the list.
  std::uint64_t last_key() const { return last_serial_; }

  // As remove(node), for the one entry push made under key. Entries keep
  // their push order, so the key is searched for by halving; a list that
  // sorts, or one left out of order by a pass that threw, is walked instead.
  void remove(const Node* node, std::uint64_t key) {
    if (!node) return;
    if constexpr (!sorted) {
      if (entry_t* entry = find_key(key, node)) {
        entry->ref = Ref();
        return;
      }
    }
    remove(node);
  }

  // Drops every reference; entries are freed too unless a pass runs.
  void clear() {
    if (depth_of_passes_ == 0) {
      entries_.clear();
      first_ = 0;
    } else {
      for (std::size_t i = first_; i < entries_.size(); ++i) entries_[i].ref = Ref();
    }
  }

  // Frees expired entries from the front until a live one leads (no pass only).
  void prune_front() {
    if (depth_of_passes_ != 0) return;
    while (first_ < entries_.size() && ref_traits<Ref>::expired(entries_[first_].ref)) entries_[first_++] = {};
    reclaim_front();
  }

  std::size_t size() const { return entries_.size() - first_; }
  bool empty() const { return size() == 0; }
  int depth_of_passes() const { return depth_of_passes_; }
  bool in_pass() const { return depth_of_passes_ != 0; }

  // True when some entry holds a live node.
  bool has_live() const {
    for (std::size_t i = first_; i < entries_.size(); ++i)
      if (!ref_traits<Ref>::expired(entries_[i].ref)) return true;
    return false;
  }

 protected:
  // op(node, ref): ref is the entry's reference, valid until op pushes.
  template <class Op>
  void for_each_entry(Op&& op) {
    ++depth_of_passes_;
    struct depth_guard {
      int& depth;
      ~depth_guard() { --depth; }
    } guard{depth_of_passes_};
    if (depth_of_passes_ == 1) {
      // Live entries are closed up towards the front as the pass goes; the
      // slots left behind are empty, so a nested pass skips them.
      std::size_t write = first_;
      std::size_t read = first_;
      struct compaction_guard {
        bool& flag;
        ~compaction_guard() { flag = false; }
      } compacting{compacting_};
      compacting_ = true;
      while (read < entries_.size()) {
        // The nodes lie wherever they were allocated: ask for the ones a few
        // entries ahead while this one is being called.
        if (read + kPrefetch < entries_.size()) __builtin_prefetch(entries_[read + kPrefetch].raw);
        auto locked = ref_traits<Ref>::lock(entries_[read].ref);
        if (!locked) {
          entries_[read++] = {};
          continue;
        }
        if (write != read) {
          entries_[write] = std::move(entries_[read]);
          entries_[read] = {};
        }
        const bool was_last = read + 1 == entries_.size();
        const std::size_t at = write++;
        ++read;
        pass_write_ = write;
        pass_read_ = read;
        op(*locked, entries_[at].ref);
        if (was_last) break;
      }
      // Entries appended during the call of the last one wait for the next pass.
      for (; read < entries_.size(); ++read, ++write) {
        if (write != read) entries_[write] = std::move(entries_[read]);
      }
      entries_.resize(write);
    } else {
      for (std::size_t i = first_; i < entries_.size(); ++i) {
        if (auto locked = ref_traits<Ref>::lock(entries_[i].ref)) op(*locked, entries_[i].ref);
      }
    }
  }

 private:
  // Drops expired entries from the back, then from the front.
  void prune_ends() {
    while (entries_.size() > first_ && ref_traits<Ref>::expired(entries_.back().ref)) entries_.pop_back();
    while (first_ < entries_.size() && ref_traits<Ref>::expired(entries_[first_].ref)) entries_[first_++] = {};
    reclaim_front();
  }

  // Gives back the slots in front of the first entry once they are many.
  void reclaim_front() {
    if (first_ == entries_.size()) {
      entries_.clear();
      first_ = 0;
    } else if (first_ >= 64 && first_ * 2 >= entries_.size()) {
      entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(first_));
      first_ = 0;
    }
  }

  // raw is the node the reference was made from: compared and prefetched,
  // never used without a lock. serial counts pushes; slots left empty by a
  // pass hold 0.
  struct entry_t {
    Ref ref;
    Node* raw = nullptr;
    std::uint64_t serial = 0;
  };

  // The entry pushed under key for node, or null. Outside a pass the serials
  // rise from first_ to the end; while the outermost pass closes up the list
  // they rise in the part it has closed up and in the part it has not read
  // yet, and the slots between are empty.
  entry_t* find_key(std::uint64_t key, const Node* node) {
    const auto in = [&](std::size_t from, std::size_t to) -> entry_t* {
      const auto begin = entries_.begin() + static_cast<std::ptrdiff_t>(from);
      const auto end = entries_.begin() + static_cast<std::ptrdiff_t>(to);
      const auto it = std::lower_bound(begin, end, key, [](const entry_t& e, std::uint64_t k) { return e.serial < k; });
      return it != end && it->serial == key && it->raw == node ? &*it : nullptr;
    };
    if (!compacting_) return in(first_, entries_.size());
    if (entry_t* found = in(first_, pass_write_)) return found;
    return in(pass_read_, entries_.size());
  }
  static constexpr std::size_t kPrefetch = 8;

  std::vector<entry_t> entries_;
  std::size_t first_ = 0;
  int depth_of_passes_ = 0;
  std::uint32_t sort_stamp_ = 0;
  std::uint64_t last_serial_ = 0;
  // Where the outermost pass stands while it closes up the list.
  bool compacting_ = false;
  std::size_t pass_write_ = 0;
  std::size_t pass_read_ = 0;
};

}  // namespace ptr_container
}  // namespace ostrel
