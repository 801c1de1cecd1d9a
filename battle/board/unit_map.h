// The world's units by serial: a sorted map that counts every change of its
// entries, and a flat list of the entries with each object's unit cast,
// made again only after a change. Every write goes through the map's own
// members (the entries are handed out read-only), so the count cannot miss
// one; the walks of an AI turn read the list instead of stepping the tree
// and asking each object's type again.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "battle/battle_fwd.h"

namespace ostrel::battle {

class unit_map_t {
 public:
  using map_t = std::map<std::int32_t, std::shared_ptr<unit::object_t>>;
  using key_type = map_t::key_type;
  using mapped_type = map_t::mapped_type;
  using value_type = map_t::value_type;
  using const_iterator = map_t::const_iterator;
  using iterator = const_iterator;
  using size_type = map_t::size_type;

  // One entry of the flat list: the serial, the map's object and the object
  // as a unit (null for an object that is not one).
  struct entry_t {
    std::int32_t serial = 0;
    const std::shared_ptr<unit::object_t>* object = nullptr;
    unit::unit_t* unit = nullptr;
  };

  // What `units[serial]` gives: the entry (made empty when missing, a
  // change), assigned only through this, which counts the change.
  class slot_t {
   public:
    slot_t(unit_map_t& owner, std::shared_ptr<unit::object_t>& value) : owner_(owner), value_(value) {}
    template <class T>
    slot_t& operator=(std::shared_ptr<T> object) {
      ++owner_.changes_;
      value_ = std::move(object);
      return *this;
    }
    slot_t& operator=(std::nullptr_t) {
      ++owner_.changes_;
      value_.reset();
      return *this;
    }
    slot_t& operator=(const slot_t& other) { return *this = other.value_; }
    slot_t(const slot_t&) = default;
    operator const std::shared_ptr<unit::object_t>&() const { return value_; }
    unit::object_t* operator->() const { return value_.get(); }
    unit::object_t* get() const { return value_.get(); }
    explicit operator bool() const { return value_ != nullptr; }

   private:
    unit_map_t& owner_;
    std::shared_ptr<unit::object_t>& value_;
  };

  unit_map_t() = default;
  unit_map_t(const unit_map_t&) = delete;
  unit_map_t& operator=(const unit_map_t&) = delete;

  // ---- reading ----
  const_iterator begin() const { return map_.begin(); }
  const_iterator end() const { return map_.end(); }
  const_iterator find(key_type key) const { return map_.find(key); }
  const_iterator lower_bound(key_type key) const { return map_.lower_bound(key); }
  const_iterator upper_bound(key_type key) const { return map_.upper_bound(key); }
  const mapped_type& at(key_type key) const { return map_.at(key); }
  size_type count(key_type key) const { return map_.count(key); }
  bool contains(key_type key) const { return map_.contains(key); }
  size_type size() const { return map_.size(); }
  bool empty() const { return map_.empty(); }
  const map_t& map() const { return map_; }

  // ---- writing (each counts a change) ----
  slot_t operator[](key_type key) {
    const auto [at, made] = map_.try_emplace(key);
    if (made) ++changes_;
    return slot_t(*this, at->second);
  }
  template <class... Args>
  std::pair<const_iterator, bool> emplace(Args&&... args) {
    ++changes_;
    return map_.emplace(std::forward<Args>(args)...);
  }
  std::pair<const_iterator, bool> insert(const value_type& value) {
    ++changes_;
    return map_.insert(value);
  }
  template <class T>
  std::pair<const_iterator, bool> insert_or_assign(key_type key, std::shared_ptr<T> object) {
    ++changes_;
    return map_.insert_or_assign(key, std::move(object));
  }
  const_iterator erase(const_iterator at) {
    ++changes_;
    return map_.erase(at);
  }
  size_type erase(key_type key) {
    ++changes_;
    return map_.erase(key);
  }
  void clear() {
    ++changes_;
    map_.clear();
  }
  // Erases the entries the predicate picks (a change when one was erased).
  template <class Pred>
  size_type erase_if(Pred pred) {
    const size_type n = std::erase_if(map_, pred);
    if (n != 0) ++changes_;
    return n;
  }

  // The number of changes so far: equal numbers, the same entries.
  std::uint64_t changes() const { return changes_; }
  // The entries in serial order, made again after a change. Read it only
  // while nothing writes the map (a write leaves it stale until the next
  // call).
  const std::vector<entry_t>& list() const {
    if (listed_ != changes_ || !listed_once_) relist();
    return list_;
  }

 private:
  void relist() const;

  map_t map_;
  std::uint64_t changes_ = 0;
  mutable std::vector<entry_t> list_;
  mutable std::uint64_t listed_ = 0;
  mutable bool listed_once_ = false;
};

}  // namespace ostrel::battle
