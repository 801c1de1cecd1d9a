// A take-along holder keeps values alive on behalf of owners that live
// elsewhere: each item pairs an owner (held weakly) with a value (held
// strongly), and items go once their owners have gone. The holder's entry in
// the core prunes it every step and lets it go once it is empty.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "core/take_along.h"

namespace ostrel::core::TAKE_ALONG_HOLDER {

template <class T = void>
class take_along_holder_t;

template <>
class take_along_holder_t<void> : public holder_i {
 public:
  virtual bool empty() const = 0;
  virtual void prune() = 0;
  bool is_finished() override {
    prune();
    return empty();
  }
  void advance(inputter::state_t&) override {}
  // The entry lives and still stands in the core's self-removal registry.
  bool is_registered() const {
    std::shared_ptr<implement_t> live = entry.lock();
    return live && live->is_alive() && live->owner() != nullptr;
  }

  std::weak_ptr<implement_t> entry;
};

template <class T>
class take_along_holder_t : public take_along_holder_t<void> {
 public:
  using item_t = std::pair<std::weak_ptr<const void>, T>;

  bool empty() const override { return items.empty(); }
  // Items go from the back only: an expired owner stays while a newer
  // owner lives.
  void prune() override {
    while (!items.empty() && items.back().first.expired()) items.pop_back();
  }

  std::vector<item_t> items;
};

}  // namespace ostrel::core::TAKE_ALONG_HOLDER
