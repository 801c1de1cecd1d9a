// The command nodes of the battle screen: every facade operation hands back
// one of these, and the facade's two driver containers run them over frames.
// A moment command does its work when it starts and finishes there; a
// sustained command joins the core's advance pass when it starts and
// finishes from its own advance once its condition holds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/driver/driver.h"
#include "core/noncopyable.h"
#include "core/nodes.h"

namespace ostrel::Interface {

class implement_t;
class actor_t;

// A handle designates a command node; pushing onto it queues behind it.
using handle_t = std::shared_ptr<driver::node_t>;

// The implementation a command belongs to, held weakly: a command that
// outlives its facade (a handle kept past the world's end) does nothing when
// it is started and logs that once, instead of reaching a destroyed object.
class implementation_ref_t {
 public:
  implementation_ref_t() = default;
  explicit implementation_ref_t(implement_t* owner);
  // The implementation, or null when there is none or it has gone.
  implement_t* get() const;
  // True when the command had an implementation and it has gone (logs the
  // first time it is asked).
  bool gone(const char* what) const;

 private:
  std::weak_ptr<implement_t*> life_;
  bool bound_ = false;
  mutable bool logged_ = false;
};

// Counts, on this thread, the live unfinished nodes pending for each unit
// (and those pending for every unit), so that a search for units nothing is
// pending for answers without walking the queues. A mark counts from its
// construction until its node finishes or dies, whichever comes first.
class pending_mark_t : ostrel::noncopyable {
 public:
  // Every unit of the list (empty: every unit at all).
  explicit pending_mark_t(const std::vector<std::uint32_t>& units, bool every = false);
  ~pending_mark_t();
  // The node has finished: it is pending for nobody any more.
  void settle();
  // False when no counted node can be pending for the unit(s).
  static bool possible(std::uint32_t unit);
  static bool possible(const std::vector<std::uint32_t>& units);

 private:
  std::vector<std::uint32_t> units_;
  bool every_ = false;
  bool counted_ = false;
};

// A driver node with its own start and stop, called when the driver starts
// it and when it has finished.
class command_t : public driver::node_t {
 public:
  explicit command_t(implement_t* owner = nullptr) : owner_(owner) {}
  virtual void start() {}
  virtual void stop() {}
  implement_t* implementation() const { return owner_.get(); }

 protected:
  const implementation_ref_t& owner() const { return owner_; }
  // The unit mark settled when the command finishes (without one, the mark
  // counts until the node dies).
  void settle_on_finish(pending_mark_t& mark) { mark_ = &mark; }

 private:
  void on_start() final { start(); }
  void on_finish() final;
  implementation_ref_t owner_;
  pending_mark_t* mark_ = nullptr;
};

// Does its work in its start and finishes there.
class moment_command_t : public command_t {
 public:
  using command_t::command_t;
  void start() final;
  void stop() final {}

 protected:
  virtual void invoke() = 0;
};

// Runs a function once when the driver reaches it (nothing when empty). The
// function and what it captured live as long as the node.
class callback_t : public moment_command_t {
 public:
  explicit callback_t(std::function<void()> function, implement_t* owner = nullptr)
      : moment_command_t(owner), function_(std::move(function)) {}

 protected:
  void invoke() override;

 private:
  std::function<void()> function_;
};

// The mark of a command bound to one unit.
class has_actor_t {
 public:
  explicit has_actor_t(std::uint32_t unit) : unit(unit), mark({unit}) {}
  virtual ~has_actor_t() = default;
  const std::uint32_t unit;
  pending_mark_t mark;
};

// The mark of a command bound to several units (kept sorted ascending).
class has_actors_t {
 public:
  explicit has_actors_t(std::vector<std::uint32_t> units);
  virtual ~has_actors_t() = default;
  const std::vector<std::uint32_t> units;
  pending_mark_t mark;
};

// A moment command on one unit's actor: the actor is looked up when the
// command starts, and nothing is done for a unit without one.
class moment_actor_command_t : public moment_command_t, public has_actor_t {
 public:
  moment_actor_command_t(implement_t* owner, std::uint32_t unit) : moment_command_t(owner), has_actor_t(unit) {
    settle_on_finish(mark);
  }

 protected:
  void invoke() final;
  // Before the look-up, whether or not the unit has an actor (the trace).
  virtual void announce() {}
  virtual void invoke(actor_t& actor) = 0;
};

class actor_callback_t : public moment_actor_command_t {
 public:
  actor_callback_t(implement_t* owner, std::uint32_t unit, std::function<void(actor_t&)> function)
      : moment_actor_command_t(owner, unit), function_(std::move(function)) {}

 protected:
  void invoke(actor_t& actor) override;

 private:
  std::function<void(actor_t&)> function_;
};

// Joins the core's advance pass (priority 0) while it runs; the advance
// decides when it finishes. Without an implementation nothing advances it.
class sustained_command_t : public command_t, public advancer::node_t {
 public:
  explicit sustained_command_t(implement_t* owner) : command_t(owner), advancer::node_t(0) {}
  void start() override;
  void stop() override;
  // Nothing once finished or once the implementation has gone.
  void advance(inputter::state_t& state) final;

 protected:
  // One step of the running command.
  virtual void step(const inputter::state_t& state) = 0;
  // Finishes the node from its own step.
  void complete();
};

// A sustained command on one unit's actor: it finds the actor when it starts
// (a unit without one finishes at once) and holds it weakly while it runs.
class sustained_actor_command_t : public sustained_command_t, public has_actor_t {
 public:
  sustained_actor_command_t(implement_t* owner, std::uint32_t unit) : sustained_command_t(owner), has_actor_t(unit) {
    settle_on_finish(mark);
  }
  void start() override;
  void stop() override;
  std::shared_ptr<actor_t> actor() const { return actor_.lock(); }

 protected:
  virtual void start_with(actor_t& actor) = 0;
  // The actor, or null when it has gone.
  virtual void stop_with(actor_t* actor) = 0;

 private:
  std::weak_ptr<actor_t> actor_;
  bool started_ = false;
};

// Finishes once the running steps since its start add up to the seconds (a
// value that is not a number counts as 0). A step's time is counted whole.
class wait_time_t : public sustained_command_t {
 public:
  wait_time_t(implement_t* owner, double seconds);
  double remaining() const { return remaining_; }

 protected:
  void step(const inputter::state_t& state) override;

 private:
  double remaining_;
};

// Finishes on the first running step at which the watched object has gone
// (or, in its second form, the condition holds).
class wait_watch_t : public sustained_command_t {
 public:
  wait_watch_t(implement_t* owner, std::weak_ptr<const void> watched);
  wait_watch_t(implement_t* owner, std::function<bool()> done);

 protected:
  void step(const inputter::state_t& state) override;

 private:
  std::function<bool()> done_;
};

// A watch that every actor query counts as pending for every unit.
class odd_t : public wait_watch_t {
 public:
  using wait_watch_t::wait_watch_t;
  void stop() override;

 private:
  pending_mark_t every_{{}, true};
};

// Finishes on the first foreground step at which no script event is pending.
class wait_adv_t : public sustained_command_t {
 public:
  explicit wait_adv_t(implement_t* owner, std::function<bool()> pending)
      : sustained_command_t(owner), pending_(std::move(pending)) {}

 protected:
  void step(const inputter::state_t& state) override;

 private:
  std::function<bool()> pending_;
};

// A command of one of the classes above that also counts as pending for a
// unit (what the facade's default bodies make for actor operations).
template <class Base>
class bound_t : public Base, public has_actor_t {
 public:
  template <class... A>
  explicit bound_t(std::uint32_t unit, A&&... args) : Base(std::forward<A>(args)...), has_actor_t(unit) {
    this->settle_on_finish(this->mark);
  }
};

// The node searches: which unfinished nodes are pending for the unit(s). An
// unfinished odd_t is pending for every unit, a finished node for none.
class is_actor_t {
 public:
  explicit is_actor_t(std::uint32_t unit) : unit_(unit) {}
  bool operator()(const driver::node_t& node) const;

 private:
  std::uint32_t unit_;
};

class is_actors_t {
 public:
  // Sorts its own copy of the units.
  explicit is_actors_t(std::vector<std::uint32_t> units);
  // Searches a sorted list the caller keeps alive.
  explicit is_actors_t(const std::vector<std::uint32_t>* sorted_units);
  is_actors_t(const is_actors_t& other);
  is_actors_t& operator=(const is_actors_t& other);
  bool operator()(const driver::node_t& node) const;

 private:
  std::vector<std::uint32_t> own_;
  const std::vector<std::uint32_t>* list_;
  bool borrowed_;
};

}  // namespace ostrel::Interface
