// Command nodes and their driver: each node is one step of an on-screen
// sequence that runs over any number of frames until it ends itself; nodes
// pushed onto a node start when it finishes, and join nodes wait for several
// branches at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/noncopyable.h"
#include "core/nodes.h"
#include "core/ptr_container.h"

namespace ostrel::driver {

class node_t;
class stopper_t;
class container_t;
namespace detail {
class container_t;
}

using predicate_t = std::function<bool(const node_t&)>;

class has_push_t {
 public:
  virtual ~has_push_t() = default;
  // 1, 2: a successor (on a node) or a node started at once (on a driver); an
  // empty pointer pushes a new dummy instead. Returns the pushed node.
  virtual std::shared_ptr<node_t> push(std::shared_ptr<node_t>&& node) = 0;
  virtual std::shared_ptr<node_t> push(const std::shared_ptr<node_t>& node) = 0;
  // 3: adds every leaf under this origin that lies under a node matching the
  // predicate to the stopper (made when empty); returns it.
  virtual std::shared_ptr<stopper_t> push_after(std::shared_ptr<stopper_t>& stopper, const predicate_t& pred) = 0;
  // 4: a new handle that starts when every matching leaf has gone.
  virtual std::shared_ptr<node_t> push_after(const predicate_t& pred) = 0;
  // 5, 6: as 3 and 4 with every leaf matching.
  virtual std::shared_ptr<stopper_t> push(std::shared_ptr<stopper_t>& stopper) = 0;
  virtual std::shared_ptr<node_t> push() = 0;
};

// A node that also derives from this is called once per driver pass while it runs.
class has_on_drive_t {
 public:
  virtual ~has_on_drive_t() = default;
  virtual void on_drive() = 0;
};

// The nodes that start after one, in push order. Most nodes have one or
// none, so the first lives in the owner itself: starting a chain then reads
// no separate block per link.
class successors_t {
 public:
  bool empty() const { return !first_; }
  std::size_t size() const { return first_ ? 1 + rest_.size() : 0; }
  const std::shared_ptr<node_t>& operator[](std::size_t i) const { return i == 0 ? first_ : rest_[i - 1]; }
  const std::shared_ptr<node_t>& back() const { return rest_.empty() ? first_ : rest_.back(); }
  // node is never null.
  void push_back(std::shared_ptr<node_t> node) {
    if (!first_)
      first_ = std::move(node);
    else
      rest_.push_back(std::move(node));
  }
  // Appends every successor to out in order and leaves this empty.
  void move_to(std::vector<std::shared_ptr<node_t>>& out) {
    if (!first_) return;
    out.push_back(std::move(first_));
    for (auto& next : rest_) out.push_back(std::move(next));
    rest_.clear();
  }
  void swap(successors_t& other) noexcept {
    first_.swap(other.first_);
    rest_.swap(other.rest_);
  }

 private:
  std::shared_ptr<node_t> first_;
  std::vector<std::shared_ptr<node_t>> rest_;
};

class node_t : public has_push_t, public std::enable_shared_from_this<node_t>, ostrel::noncopyable {
 public:
  node_t() = default;
  ~node_t() override;

  using has_push_t::push;
  std::shared_ptr<node_t> push(std::shared_ptr<node_t>&& node) override;
  std::shared_ptr<node_t> push(const std::shared_ptr<node_t>& node) override;
  std::shared_ptr<stopper_t> push_after(std::shared_ptr<stopper_t>& stopper, const predicate_t& pred) override;
  std::shared_ptr<node_t> push_after(const predicate_t& pred) override;
  std::shared_ptr<stopper_t> push(std::shared_ptr<stopper_t>& stopper) override;
  std::shared_ptr<node_t> push() override;

  virtual void on_start() {}
  virtual void on_finish() {}

  // For a node to end itself.
  void drive_and_release();
  // Ends the node once and starts its successors; with notify, successors
  // that are driven get their first on_drive at once.
  void finish(bool notify);
  // owner: a shared pointer that owns this node; it is read before on_start
  // runs, and the caller keeps the node alive through the call.
  void start(detail::container_t& driver, const std::shared_ptr<node_t>& owner);

  bool started() const { return started_; }
  // Once started, this node as driven (null when it is not).
  has_on_drive_t* driven() const { return driven_; }
  bool finished() const { return finished_; }
  const successors_t& successors() const { return successors_; }

 private:
  friend struct leaf_walk_t;
  void finish_node(bool notify);

  std::weak_ptr<detail::container_t> driver_;
  successors_t successors_;
  // Set by start: this node as driven (null when it is not) and the keys of
  // its entries in the driver's lists, so finishing does not walk them.
  has_on_drive_t* driven_ = nullptr;
  std::uint64_t running_key_ = 0;
  std::uint64_t drive_key_ = 0;
  bool started_ = false;
  bool finished_ = false;
};

// A placeholder that ends on the first driver pass that reaches it.
class dummy_t : public node_t, public has_on_drive_t {
 public:
  void on_drive() override;
};

// Waits until no watched node is alive any more.
class stopper_t : public node_t, public has_on_drive_t {
 public:
  void on_start() override { check(); }
  void on_drive() override { check(); }
  bool check();

  std::vector<std::weak_ptr<node_t>> watched;
};

namespace detail {

class container_t : public advancer::node_t, public std::enable_shared_from_this<container_t> {
 public:
  using node_t = ostrel::driver::node_t;

  container_t(std::int32_t priority, ostrel::driver::container_t* owner) : advancer::node_t(priority), owner(owner) {}

  std::shared_ptr<node_t> push(std::shared_ptr<node_t> node);
  void advance(inputter::state_t& state) override;
  bool is_idle();

  ostrel::driver::container_t* owner;
  ptr_container::container_t<node_t, ostrel::none_key, std::shared_ptr<node_t>> running;
  ptr_container::container_t<has_on_drive_t, ostrel::none_key> drive_list;
  bool idle_notice = false;
};

}  // namespace detail

class container_t : public has_push_t, ostrel::noncopyable {
 public:
  // Registers the driver in advancers with the given advancer priority.
  container_t(advancer::container_t& advancers, std::int32_t priority);
  ~container_t() override;

  using has_push_t::push;
  std::shared_ptr<node_t> push(std::shared_ptr<node_t>&& node) override;
  std::shared_ptr<node_t> push(const std::shared_ptr<node_t>& node) override;
  std::shared_ptr<stopper_t> push_after(std::shared_ptr<stopper_t>& stopper, const predicate_t& pred) override;
  std::shared_ptr<node_t> push_after(const predicate_t& pred) override;
  std::shared_ptr<stopper_t> push(std::shared_ptr<stopper_t>& stopper) override;
  std::shared_ptr<node_t> push() override;

  bool is_idle() { return raw_detail->is_idle(); }
  // One pass at once; true while something still runs afterwards.
  bool drive_now(double seconds);

  std::function<void()> on_idle;
  std::shared_ptr<detail::container_t> detail;
  detail::container_t* raw_detail;
};

std::shared_ptr<container_t> make_driver(advancer::container_t& advancers, std::int32_t priority);

// Pushes node onto target (a node or a driver).
std::shared_ptr<node_t> push(const std::shared_ptr<has_push_t>& target, std::shared_ptr<node_t> node);

}  // namespace ostrel::driver
