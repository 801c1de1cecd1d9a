#include "interface/command.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <typeinfo>
#include <unordered_map>

#include "base/log_print.h"
#include "interface/actor.h"
#include "interface/implement.h"

namespace ostrel::Interface {

implementation_ref_t::implementation_ref_t(implement_t* owner) : bound_(owner != nullptr) {
  if (owner) life_ = owner->life();
}

implement_t* implementation_ref_t::get() const {
  if (!bound_) return nullptr;
  std::shared_ptr<implement_t*> life = life_.lock();
  return life ? *life : nullptr;
}

bool implementation_ref_t::gone(const char* what) const {
  if (!bound_ || !life_.expired()) return false;
  if (!logged_) {
    logged_ = true;
    print_log("%s: the battle screen is gone; the command does nothing", what);
  }
  return true;
}

void moment_command_t::start() {
  // The node may be the last reference to itself once it has finished; the
  // one held here also keeps it through its own finish.
  handle_t self = shared_from_this();
  if (!owner().gone("moment_command_t::start")) invoke();
  finish(false);
}

void callback_t::invoke() {
  if (function_) function_();
}

namespace {

// Set once the thread's counts are destroyed: nodes that die later (held by
// objects destroyed after them) no longer count, and every search walks.
thread_local bool counts_gone = false;

struct pending_counts_t {
  ~pending_counts_t() { counts_gone = true; }
  std::unordered_map<std::uint32_t, std::int64_t> units;
  std::int64_t every = 0;
};

pending_counts_t& pending_counts() {
  thread_local pending_counts_t counts;
  return counts;
}

std::vector<std::uint32_t> sorted(std::vector<std::uint32_t> units) {
  std::sort(units.begin(), units.end());
  return units;
}

}  // namespace

pending_mark_t::pending_mark_t(const std::vector<std::uint32_t>& units, bool every)
    : units_(units), every_(every), counted_(!counts_gone) {
  if (!counted_) return;
  pending_counts_t& counts = pending_counts();
  if (every_) ++counts.every;
  for (std::uint32_t unit : units_) ++counts.units[unit];
}

pending_mark_t::~pending_mark_t() { settle(); }

void pending_mark_t::settle() {
  if (!counted_) return;
  counted_ = false;
  if (counts_gone) return;
  pending_counts_t& counts = pending_counts();
  if (every_) --counts.every;
  for (std::uint32_t unit : units_) {
    auto found = counts.units.find(unit);
    if (found != counts.units.end() && --found->second <= 0) counts.units.erase(found);
  }
}

bool pending_mark_t::possible(std::uint32_t unit) {
  if (counts_gone) return true;
  const pending_counts_t& counts = pending_counts();
  return counts.every > 0 || counts.units.count(unit) != 0;
}

bool pending_mark_t::possible(const std::vector<std::uint32_t>& units) {
  if (counts_gone) return true;
  const pending_counts_t& counts = pending_counts();
  if (counts.every > 0) return true;
  return std::any_of(units.begin(), units.end(), [&counts](std::uint32_t unit) { return counts.units.count(unit) != 0; });
}

void command_t::on_finish() {
  stop();
  if (mark_) mark_->settle();
}

has_actors_t::has_actors_t(std::vector<std::uint32_t> units) : units(sorted(std::move(units))), mark(this->units) {}

void odd_t::stop() {
  every_.settle();
  wait_watch_t::stop();
}

void moment_actor_command_t::invoke() {
  announce();
  implement_t* facade = implementation();
  if (!facade || unit == 0) return;
  if (std::shared_ptr<actor_t> found = facade->actor(unit)) invoke(*found);
}

void actor_callback_t::invoke(actor_t& actor) {
  if (function_) function_(actor);
}

void sustained_command_t::start() {
  handle_t self = shared_from_this();
  implement_t* facade = implementation();
  if (owner().gone("sustained_command_t::start") || !facade || !facade->command_advancers()) {
    // Nothing would ever advance it: it ends here rather than hold its chain.
    finish(false);
    return;
  }
  facade->command_advancers()->add(std::shared_ptr<advancer::node_t>(std::move(self), this));
}

void sustained_actor_command_t::start() {
  handle_t self = shared_from_this();
  implement_t* facade = implementation();
  std::shared_ptr<actor_t> found = facade && unit != 0 ? facade->actor(unit) : nullptr;
  if (!found) {
    actor_.reset();
    drive_and_release();
    return;
  }
  sustained_command_t::start();
  started_ = true;
  actor_ = found;
  start_with(*found);
}

void sustained_actor_command_t::stop() {
  sustained_command_t::stop();
  std::shared_ptr<actor_t> found = started_ ? actor_.lock() : nullptr;
  if (!started_) {
    implement_t* facade = implementation();
    if (facade && unit != 0) found = facade->actor(unit);
  }
  stop_with(found.get());
  actor_.reset();
}

// The command's entry stays in the advance pass: finding it there walks the
// whole list, which cost more than the rest of a step once hundreds of
// commands run. Its advance does nothing once it has finished, and the pass
// drops the entry as soon as the command has died.
void sustained_command_t::stop() {}

void sustained_command_t::advance(inputter::state_t& state) {
  if (finished() || owner().gone("sustained_command_t::advance")) return;
  step(state);
}

void sustained_command_t::complete() { drive_and_release(); }

wait_time_t::wait_time_t(implement_t* owner, double seconds)
    : sustained_command_t(owner), remaining_(std::isnan(seconds) ? 0.0 : seconds) {}

void wait_time_t::step(const inputter::state_t& state) {
  if (!state.process_enabled) return;
  remaining_ -= state.dt;
  if (remaining_ <= 0.0) complete();
}

wait_watch_t::wait_watch_t(implement_t* owner, std::weak_ptr<const void> watched)
    : sustained_command_t(owner), done_([watched = std::move(watched)] { return watched.expired(); }) {}

wait_watch_t::wait_watch_t(implement_t* owner, std::function<bool()> done)
    : sustained_command_t(owner), done_(std::move(done)) {}

void wait_watch_t::step(const inputter::state_t& state) {
  if (!state.process_enabled) return;
  if (!done_ || done_()) complete();
}

void wait_adv_t::step(const inputter::state_t& state) {
  if (!state.on_top) return;
  if (!pending_ || !pending_()) complete();
}

namespace {

bool sorted_has(const std::vector<std::uint32_t>& units, std::uint32_t unit) {
  return std::binary_search(units.begin(), units.end(), unit);
}

// What a node is pending for, found once per node class: a join walks every
// queued node, and three failing casts per node (each comparing class names)
// were most of the cost of a turn's start-up joins. Within one class the
// offset from the node to its unit mark never changes.
struct pending_class_t {
  enum kind_t : std::uint8_t { nobody, every, one, many } kind = nobody;
  std::ptrdiff_t offset = 0;
};

const pending_class_t& pending_class(const driver::node_t& node) {
  thread_local std::unordered_map<const std::type_info*, pending_class_t> classes;
  const auto [found, added] = classes.try_emplace(&typeid(node));
  pending_class_t& entry = found->second;
  if (!added) return entry;
  const auto* base = reinterpret_cast<const char*>(&node);
  if (dynamic_cast<const odd_t*>(&node)) {
    entry.kind = pending_class_t::every;
  } else if (const auto* one = dynamic_cast<const has_actor_t*>(&node)) {
    entry.kind = pending_class_t::one;
    entry.offset = reinterpret_cast<const char*>(one) - base;
  } else if (const auto* many = dynamic_cast<const has_actors_t*>(&node)) {
    entry.kind = pending_class_t::many;
    entry.offset = reinterpret_cast<const char*>(many) - base;
  }
  return entry;
}

template <class Mark>
const Mark& mark_of(const driver::node_t& node, const pending_class_t& entry) {
  return *reinterpret_cast<const Mark*>(reinterpret_cast<const char*>(&node) + entry.offset);
}

}  // namespace

bool is_actor_t::operator()(const driver::node_t& node) const {
  if (node.finished()) return false;
  const pending_class_t& entry = pending_class(node);
  switch (entry.kind) {
    case pending_class_t::every: return true;
    case pending_class_t::one: return mark_of<has_actor_t>(node, entry).unit == unit_;
    case pending_class_t::many: return sorted_has(mark_of<has_actors_t>(node, entry).units, unit_);
    case pending_class_t::nobody: break;
  }
  return false;
}

is_actors_t::is_actors_t(std::vector<std::uint32_t> units) : own_(std::move(units)), list_(&own_), borrowed_(false) {
  std::sort(own_.begin(), own_.end());
}

is_actors_t::is_actors_t(const std::vector<std::uint32_t>* sorted_units)
    : list_(sorted_units ? sorted_units : &own_), borrowed_(sorted_units != nullptr) {}

is_actors_t::is_actors_t(const is_actors_t& other)
    : own_(other.own_), list_(other.borrowed_ ? other.list_ : &own_), borrowed_(other.borrowed_) {}

is_actors_t& is_actors_t::operator=(const is_actors_t& other) {
  if (this == &other) return *this;
  own_ = other.own_;
  borrowed_ = other.borrowed_;
  list_ = borrowed_ ? other.list_ : &own_;
  return *this;
}

bool is_actors_t::operator()(const driver::node_t& node) const {
  if (node.finished()) return false;
  const pending_class_t& entry = pending_class(node);
  switch (entry.kind) {
    case pending_class_t::every: return true;
    case pending_class_t::one: return sorted_has(*list_, mark_of<has_actor_t>(node, entry).unit);
    case pending_class_t::many:
      for (std::uint32_t unit : mark_of<has_actors_t>(node, entry).units) {
        if (sorted_has(*list_, unit)) return true;
      }
      break;
    case pending_class_t::nobody: break;
  }
  return false;
}

}  // namespace ostrel::Interface
