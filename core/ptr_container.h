// Ordered lists of node references that tolerate nodes dying, nodes being
// added and passes being nested while a pass runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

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
  static const std::shared_ptr<Node>& lock(const std::shared_ptr<Node>& ref) { return ref; }
  static bool expired(const std::shared_ptr<Node>& ref) { return !ref; }
};

// Derived supplies, when the list is sorted, a per-kind insertion counter
// (static std::uint32_t& insertion_counter()) and a strict order of two live
// nodes (static bool less(const Node&, const Node&)). With ostrel::none_key
// the list keeps its push order.
template <class Node, class Derived, class Ref = std::weak_ptr<Node>>
class container_t {
 public:
  static constexpr std::size_t max_entries = 268435455;
  static constexpr bool sorted = !std::is_same_v<Derived, ostrel::none_key>;

  container_t() {
    head_.prev = head_.next = &head_;
    if constexpr (sorted) sort_stamp_ = Derived::insertion_counter();
  }
  virtual ~container_t() { free_all(); }
  container_t(const container_t&) = delete;
  container_t& operator=(const container_t&) = delete;

  // Adds a reference to the node and hands the pointer back, usually to be
  // attached to the owner's registry.
  template <class U>
  std::shared_ptr<U> push(const std::shared_ptr<U>& node) {
    if (depth_of_passes_ == 0) prune_ends();
    if (node) {
      if (size_ >= max_entries) throw std::length_error("list too long");
      auto* e = new entry_t{nullptr, nullptr, Ref(std::static_pointer_cast<Node>(node))};
      link_before(&head_, e);
      ++size_;
    }
    if constexpr (sorted) ++Derived::insertion_counter();
    return node;
  }

  void sort_if_needed() {
    if constexpr (sorted) {
      if (sort_stamp_ == Derived::insertion_counter() || depth_of_passes_ != 0) return;
      sort_stamp_ = Derived::insertion_counter();
      depth_of_passes_ = 1;
      sort_list();
      depth_of_passes_ = 0;
    }
  }

  // Calls op(node) on every live node in list order. Only the outermost pass
  // frees expired entries, and only the one it stands on.
  template <class Op>
  void for_each(Op&& op) {
    for_each_entry([&](Node& node, const Ref&) { op(node); });
  }

  // Empties the reference of every entry that holds node; the entry stays
  // linked (safe during a pass) and is freed by a later pruning.
  void remove(const Node* node) {
    if (!node) return;
    for (entry_t* e = head_.next; e != &head_; e = e->next) {
      auto locked = ref_traits<Ref>::lock(e->ref);
      if (locked && locked.get() == node) e->ref = Ref();
    }
  }

  // Drops every reference; entries are freed too unless a pass stands on them.
  void clear() {
    if (depth_of_passes_ == 0) {
      free_all();
    } else {
      for (entry_t* e = head_.next; e != &head_; e = e->next) e->ref = Ref();
    }
  }

  // Frees expired entries from the front until a live one leads (no pass only).
  void prune_front() {
    if (depth_of_passes_ != 0) return;
    while (head_.next != sentinel() && ref_traits<Ref>::expired(head_.next->ref)) free_entry(head_.next);
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  int depth_of_passes() const { return depth_of_passes_; }
  bool in_pass() const { return depth_of_passes_ != 0; }

  // True when some entry holds a live node.
  bool has_live() const {
    for (const entry_t* e = head_.next; e != &head_; e = e->next)
      if (!ref_traits<Ref>::expired(e->ref)) return true;
    return false;
  }

 protected:
  struct entry_t {
    entry_t* prev;
    entry_t* next;
    Ref ref;
  };

  template <class Op>
  void for_each_entry(Op&& op) {
    ++depth_of_passes_;
    struct depth_guard {
      int& depth;
      ~depth_guard() { --depth; }
    } guard{depth_of_passes_};
    entry_t* const end = sentinel();
    if (depth_of_passes_ == 1) {
      for (entry_t* e = head_.next; e != end;) {
        entry_t* next = e->next;
        if (auto locked = ref_traits<Ref>::lock(e->ref)) {
          op(*locked, e->ref);
        } else {
          unlink(e);
          delete e;
          --size_;
        }
        e = next;
      }
    } else {
      for (entry_t* e = head_.next; e != end; e = e->next) {
        if (auto locked = ref_traits<Ref>::lock(e->ref)) op(*locked, e->ref);
      }
    }
  }

  // Drops expired entries from the back, then from the front.
  void prune_ends() {
    while (head_.prev != sentinel() && ref_traits<Ref>::expired(head_.prev->ref)) free_entry(head_.prev);
    while (head_.next != sentinel() && ref_traits<Ref>::expired(head_.next->ref)) free_entry(head_.next);
  }

  entry_t* first() const { return head_.next; }
  entry_t* sentinel() const { return const_cast<entry_t*>(&head_); }

 private:
  static void unlink(entry_t* e) {
    e->prev->next = e->next;
    e->next->prev = e->prev;
  }
  static void link_before(entry_t* pos, entry_t* e) {
    e->next = pos;
    e->prev = pos->prev;
    pos->prev->next = e;
    pos->prev = e;
  }
  void free_entry(entry_t* e) {
    unlink(e);
    delete e;
    --size_;
  }
  void free_all() {
    entry_t* e = head_.next;
    head_.prev = head_.next = sentinel();
    while (e != sentinel()) {
      entry_t* next = e->next;
      delete e;
      e = next;
    }
    size_ = 0;
  }

  // Live before expired; live nodes by the derived order. True when b must
  // come before a, so a stable merge takes b first only then.
  static bool goes_first(const entry_t* b, const entry_t* a) {
    auto la = ref_traits<Ref>::lock(a->ref);
    auto lb = ref_traits<Ref>::lock(b->ref);
    if (!lb) return false;
    if (!la) return true;
    return Derived::less(*lb, *la);
  }

  // Merge sort of the singly linked run starting at head with n entries;
  // returns the new head. next pointers only; prev is rebuilt afterwards.
  static entry_t* merge_sort(entry_t* head, std::size_t n) {
    if (n <= 1) {
      if (head) head->next = nullptr;
      return head;
    }
    const std::size_t left_n = n / 2;
    entry_t* mid = head;
    for (std::size_t i = 0; i < left_n; ++i) mid = mid->next;
    entry_t* left = merge_sort(head, left_n);
    entry_t* right = merge_sort(mid, n - left_n);
    entry_t out{};
    entry_t* tail = &out;
    while (left && right) {
      if (goes_first(right, left)) {
        tail->next = right;
        right = right->next;
      } else {
        tail->next = left;
        left = left->next;
      }
      tail = tail->next;
    }
    tail->next = left ? left : right;
    return out.next;
  }

  void sort_list() {
    if (size_ < 2) return;
    head_.prev->next = nullptr;
    entry_t* sorted_head = merge_sort(head_.next, size_);
    entry_t* prev = sentinel();
    head_.next = sorted_head;
    for (entry_t* e = sorted_head; e; e = e->next) {
      e->prev = prev;
      prev = e;
    }
    prev->next = sentinel();
    head_.prev = prev;
  }

  entry_t head_{};
  std::size_t size_ = 0;
  int depth_of_passes_ = 0;
  std::uint32_t sort_stamp_ = 0;
};

}  // namespace ptr_container
}  // namespace ostrel
