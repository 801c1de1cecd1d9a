#include "core/driver/driver.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <unordered_map>
#include <utility>

namespace ostrel::driver {

// The leaves under a set of roots: a node with successors is never a leaf; a
// leaf counts when it or a node above it on the way down matched.
struct leaf_walk_t {
  // The nodes a walk has seen: an open-addressed table of pointers, since a
  // tree set cost an allocation and a rebalance per queued node on every join.
  class seen_nodes_t {
   public:
    // True when the node had not been seen.
    bool insert(const node_t* node) {
      if ((count_ + 1) * 2 > slots_.size()) grow();
      if (!place(slots_, node)) return false;
      ++count_;
      return true;
    }

   private:
    static bool place(std::vector<const node_t*>& slots, const node_t* node) {
      const std::size_t mask = slots.size() - 1;
      const std::uint64_t hash = (reinterpret_cast<std::uintptr_t>(node) >> 4) * 0x9E3779B97F4A7C15ull;
      std::size_t i = static_cast<std::size_t>(hash >> 32) & mask;
      while (slots[i] != nullptr) {
        if (slots[i] == node) return false;
        i = (i + 1) & mask;
      }
      slots[i] = node;
      return true;
    }

    void grow() {
      std::vector<const node_t*> bigger(slots_.empty() ? 64 : slots_.size() * 2, nullptr);
      for (const node_t* node : slots_) {
        if (node) place(bigger, node);
      }
      slots_.swap(bigger);
    }

    std::vector<const node_t*> slots_;
    std::size_t count_ = 0;
  };

  const predicate_t* pred;
  // Each leaf once (the walk sees each node once); joined in address order.
  std::vector<node_t*> leaves;
  seen_nodes_t visited;

  // Depth-first with a stack of its own (a chain may be very long), in the
  // order a recursive walk would take: first successor first.
  void visit(node_t& root, bool root_matched) {
    std::vector<std::pair<node_t*, bool>> pending{{&root, root_matched}};
    while (!pending.empty()) {
      auto [node, matched] = pending.back();
      pending.pop_back();
      if (!visited.insert(node)) continue;
      if (!matched) matched = pred ? (*pred)(*node) : true;
      if (node->successors_.empty()) {
        if (matched) leaves.push_back(node);
        continue;
      }
      for (std::size_t i = node->successors_.size(); i-- > 0;) {
        if (node_t* next = node->successors_[i].get()) pending.emplace_back(next, matched);
      }
    }
  }

  std::shared_ptr<stopper_t> join(has_push_t& origin, std::shared_ptr<stopper_t>& stopper) {
    std::shared_ptr<node_t> placeholder;
    if (leaves.empty()) {
      placeholder = std::make_shared<dummy_t>();
      origin.push(static_cast<const std::shared_ptr<node_t>&>(placeholder));
      leaves.push_back(placeholder.get());
    }
    if (!stopper) stopper = std::make_shared<stopper_t>();
    add_leaves(*stopper, stopper);
    return stopper;
  }

  std::shared_ptr<node_t> join_new(has_push_t& origin) {
    if (leaves.empty()) return origin.push(std::shared_ptr<node_t>());
    auto stopper = std::make_shared<stopper_t>();
    add_leaves(*stopper, stopper);
    return stopper;
  }

  void add_leaves(stopper_t& stopper, const std::shared_ptr<stopper_t>& handle) {
    std::sort(leaves.begin(), leaves.end(), std::less<node_t*>());
    for (node_t* leaf : leaves) {
      std::shared_ptr<node_t> owned = leaf->shared_from_this();  // throws for an unowned leaf
      leaf->push(std::shared_ptr<node_t>(handle));
      stopper.watched.push_back(owned);
    }
  }
};

namespace {

// The driven part of a node, found once per node class: a failing cast
// through a command's deep class tree cost more than the rest of its start.
// Within one class the offset to that part never changes.
has_on_drive_t* driven_part(node_t& node) {
  constexpr std::ptrdiff_t kNotDriven = PTRDIFF_MIN;
  thread_local std::unordered_map<const std::type_info*, std::ptrdiff_t> classes;
  auto* base = reinterpret_cast<char*>(&node);
  const auto [found, added] = classes.try_emplace(&typeid(node), kNotDriven);
  if (added) {
    if (auto* driven = dynamic_cast<has_on_drive_t*>(&node)) found->second = reinterpret_cast<char*>(driven) - base;
  }
  return found->second == kNotDriven ? nullptr : reinterpret_cast<has_on_drive_t*>(base + found->second);
}

void walk_driver(detail::container_t& driver, leaf_walk_t& walk) {
  driver.running.for_each([&walk](ostrel::driver::node_t& root) { walk.visit(root, false); });
}

}  // namespace

// ---- node -----------------------------------------------------------------------

node_t::~node_t() {
  finish_node(false);
  // Successors never started die with the node; taken apart here, a long
  // chain does not take one stack level per node to destroy.
  if (successors_.empty()) return;
  std::vector<std::shared_ptr<node_t>> doomed;
  successors_.move_to(doomed);
  while (!doomed.empty()) {
    std::shared_ptr<node_t> last = std::move(doomed.back());
    doomed.pop_back();
    if (last.use_count() != 1 || !last->driver_.expired()) continue;
    last->successors_.move_to(doomed);
  }
}

std::shared_ptr<node_t> node_t::push(std::shared_ptr<node_t>&& node) {
  if (!node) node = std::make_shared<dummy_t>();
  if (!finished_) {
    successors_.push_back(node);
  } else if (auto driver = driver_.lock()) {
    node->start(*driver, node);
  }
  return std::move(node);
}

std::shared_ptr<node_t> node_t::push(const std::shared_ptr<node_t>& node) {
  return push(std::shared_ptr<node_t>(node));
}

std::shared_ptr<stopper_t> node_t::push_after(std::shared_ptr<stopper_t>& stopper, const predicate_t& pred) {
  leaf_walk_t walk{&pred, {}, {}};
  walk.visit(*this, false);
  return walk.join(*this, stopper);
}

std::shared_ptr<node_t> node_t::push_after(const predicate_t& pred) {
  leaf_walk_t walk{&pred, {}, {}};
  walk.visit(*this, false);
  return walk.join_new(*this);
}

std::shared_ptr<stopper_t> node_t::push(std::shared_ptr<stopper_t>& stopper) {
  leaf_walk_t walk{nullptr, {}, {}};
  walk.visit(*this, false);
  return walk.join(*this, stopper);
}

std::shared_ptr<node_t> node_t::push() {
  leaf_walk_t walk{nullptr, {}, {}};
  walk.visit(*this, false);
  return walk.join_new(*this);
}

void node_t::drive_and_release() {
  std::shared_ptr<node_t> self = shared_from_this();
  finish(false);
}

void node_t::finish(bool notify) { finish_node(notify); }

namespace {

// Successors being started. A node that finishes while it starts (a moment
// command) starts its own successors from inside its parent's start, so a
// chain started in one go would take one stack level per node; instead the
// outermost finish runs a loop over this stack of frames, in the same
// depth-first order the nested calls would give.
struct start_frame_t {
  std::shared_ptr<detail::container_t> driver;
  successors_t nodes;
  std::size_t next = 0;
  bool notify = false;
  // The node at next - 1 has started; its first drive (with notify) waits
  // until the frames its start left above this one are done.
  bool started_pending = false;
};

struct cascade_t {
  std::vector<start_frame_t> frames;
  bool running = false;
};

cascade_t& cascade() {
  thread_local cascade_t state;
  return state;
}

void note_idle(detail::container_t& driver) {
  if (driver.is_idle()) driver.idle_notice = true;
}

void run_cascade(cascade_t& state) {
  struct guard_t {
    cascade_t& state;
    ~guard_t() {
      state.frames.clear();
      state.running = false;
    }
  } guard{state};
  state.running = true;
  while (!state.frames.empty()) {
    // Frames may be pushed by the calls below: only indices stay valid.
    const std::size_t top = state.frames.size() - 1;
    start_frame_t& frame = state.frames[top];
    if (frame.started_pending) {
      frame.started_pending = false;
      // The frame's list keeps its nodes alive until the frame is popped.
      // Its start found its driven part, if any.
      if (frame.notify) {
        if (has_on_drive_t* driven = frame.nodes[frame.next - 1]->driven()) driven->on_drive();
      }
      continue;
    }
    if (frame.next == frame.nodes.size()) {
      std::shared_ptr<detail::container_t> driver = std::move(frame.driver);
      state.frames.pop_back();
      note_idle(*driver);
      continue;
    }
    // Frames above this one come and go, but this one (its driver and its
    // list) stays until it is on top and done.
    const std::shared_ptr<node_t>& next = frame.nodes[frame.next];
    detail::container_t* driver = frame.driver.get();
    ++frame.next;
    frame.started_pending = true;
    next->start(*driver, next);
  }
}

}  // namespace

void node_t::finish_node(bool notify) {
  std::shared_ptr<detail::container_t> driver = driver_.lock();
  if (!finished_) {
    finished_ = true;
    if (driver) {
      if (driven_) driver->drive_list.remove(driven_, drive_key_);
      driver->running.remove(this, running_key_);
    }
    on_finish();
    // A driver whose last owner went in on_finish starts nothing more: only
    // this reference would still keep it.
    if (driver && driver.use_count() == 1) driver.reset();
  }
  if (!driver) return;
  if (successors_.empty()) {
    note_idle(*driver);
    return;
  }
  // A finished node starts anything pushed onto it at once, so its list is
  // taken whole here and stays empty.
  cascade_t& state = cascade();
  start_frame_t frame;
  frame.driver = std::move(driver);
  frame.nodes.swap(successors_);
  frame.notify = notify;
  state.frames.push_back(std::move(frame));
  if (!state.running) run_cascade(state);
}

void node_t::start(detail::container_t& driver, const std::shared_ptr<node_t>& owner) {
  if (started_) return;
  started_ = true;
  // Thousands of nodes start a frame: each reference taken here is an
  // atomic count, so none is taken that is dropped at once, and the lists'
  // references are copied from the caller's owner rather than locked out of
  // this node's own weak one.
  driver_ = driver.weak_from_this();
  if (has_on_drive_t* driven = driven_part(*this)) {
    driven_ = driven;
    driver.drive_list.add(std::shared_ptr<has_on_drive_t>(owner, driven));
    drive_key_ = driver.drive_list.last_key();
  }
  driver.running.prune_front();
  driver.running.add(std::shared_ptr<node_t>(owner));
  running_key_ = driver.running.last_key();
  // owner may move from here on (the cascade's frames can): only the node
  // itself, which the caller keeps alive, is used.
  on_start();
}

void dummy_t::on_drive() {
  std::shared_ptr<node_t> self = shared_from_this();
  finish(true);
}

bool stopper_t::check() {
  while (!watched.empty()) {
    std::shared_ptr<node_t> last = watched.back().lock();
    if (last && last.get() != this) break;
    watched.pop_back();
  }
  if (!watched.empty()) return false;
  std::shared_ptr<node_t> self = shared_from_this();
  finish(true);
  return true;
}

// ---- driver -----------------------------------------------------------------------

std::shared_ptr<node_t> detail::container_t::push(std::shared_ptr<ostrel::driver::node_t> node) {
  if (!node) node = std::make_shared<dummy_t>();
  node->start(*this, node);
  return node;
}

void detail::container_t::advance(inputter::state_t&) {
  drive_list.for_each([](has_on_drive_t& node) { node.on_drive(); });
  if (idle_notice) {
    idle_notice = false;
    if (owner && owner->on_idle && is_idle()) {
      std::function<void()> notify = owner->on_idle;
      notify();
    }
  }
}

bool detail::container_t::is_idle() {
  if (running.in_pass()) return !running.has_live();
  running.prune_front();
  return running.empty();
}

container_t::container_t(advancer::container_t& advancers, std::int32_t priority)
    : detail(std::make_shared<detail::container_t>(priority, this)), raw_detail(detail.get()) {
  advancers.push(detail);
}

container_t::~container_t() { raw_detail->owner = nullptr; }

std::shared_ptr<node_t> container_t::push(std::shared_ptr<node_t>&& node) { return raw_detail->push(std::move(node)); }

std::shared_ptr<node_t> container_t::push(const std::shared_ptr<node_t>& node) { return raw_detail->push(node); }

std::shared_ptr<stopper_t> container_t::push_after(std::shared_ptr<stopper_t>& stopper, const predicate_t& pred) {
  leaf_walk_t walk{&pred, {}, {}};
  walk_driver(*raw_detail, walk);
  return walk.join(*this, stopper);
}

std::shared_ptr<node_t> container_t::push_after(const predicate_t& pred) {
  leaf_walk_t walk{&pred, {}, {}};
  walk_driver(*raw_detail, walk);
  return walk.join_new(*this);
}

std::shared_ptr<stopper_t> container_t::push(std::shared_ptr<stopper_t>& stopper) {
  leaf_walk_t walk{nullptr, {}, {}};
  walk_driver(*raw_detail, walk);
  return walk.join(*this, stopper);
}

std::shared_ptr<node_t> container_t::push() {
  leaf_walk_t walk{nullptr, {}, {}};
  walk_driver(*raw_detail, walk);
  return walk.join_new(*this);
}

bool container_t::drive_now(double seconds) {
  std::shared_ptr<detail::container_t> keep = detail;
  inputter::state_t state;
  state.dt = state.input_dt = seconds;
  state.window_active = state.on_top = state.process_enabled = state.input_enabled = true;
  keep->advance(state);
  return !keep->is_idle();
}

std::shared_ptr<container_t> make_driver(advancer::container_t& advancers, std::int32_t priority) {
  return std::make_shared<container_t>(advancers, priority);
}

std::shared_ptr<node_t> push(const std::shared_ptr<has_push_t>& target, std::shared_ptr<node_t> node) {
  return target->push(std::move(node));
}

}  // namespace ostrel::driver
