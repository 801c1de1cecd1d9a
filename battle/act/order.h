// Presentation orders: the battle rules write every visible consequence of a
// turn down as an order, and the list of a turn is later run once against the
// screen facade. Running an order draws nothing; it builds command nodes and
// links them behind the nodes its units already wait for. Sub-orders belong
// to one order and are run by it, mostly at a timing point of its motion.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/basic_string.h"
#include "battle/act/timeline.h"
#include "battle/battle_fwd.h"
#include "core/noncopyable.h"
#include "interface/implement.h"

namespace ostrel::battle::act {

class run_context_t;

class order_t {
 public:
  virtual ~order_t() = default;
  virtual void run(run_context_t& context) = 0;
};

class base_t : public order_t, ostrel::noncopyable {};

// The battle-wide move streak: +1 after a diagonal step of the player, -1
// after a straight one; the next step's time depends on it.
extern std::int32_t move_streak;

class toppable_t : public base_t {
 public:
  toppable_t() = default;
  toppable_t(const unit::object_t& target, std::int32_t sync_mode);

  void run(run_context_t& context) final;
  virtual bool is_needed() const { return true; }
  // Builds the order's nodes behind `after`; `result` receives what later
  // orders of the same units chain behind.
  virtual void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) = 0;

  std::uint32_t unit = 0;
  std::vector<std::uint32_t> units;
  // Chain behind the last node recorded for the unit in the run context.
  bool chain = false;
  // Start once the targets' queued nodes have finished.
  bool sync = true;
  // 2: wait for the targets' nodes in the first container; else the second.
  std::int32_t sync_mode = 0;
  // Set only while execute runs.
  run_context_t* context = nullptr;
  bool first_run = true;
};

class turnend_t : public base_t {
 public:
  void run(run_context_t& context) override;

  bool flag = false;  // carried for its builder
  bool reset_streak = false;
};

// The long actor actions (attacks, moves, stills); their start handle comes
// from the run context's start rules.
class busiable_t : public base_t {};

// Keeps presentation objects alive until the presentation reaches it.
class discard_t : public toppable_t {
 public:
  discard_t() = default;
  explicit discard_t(std::vector<std::shared_ptr<void>> objects) : objects(std::move(objects)) {}
  // For the object, keeping exactly the one item (copied; an empty item
  // still counts as one).
  discard_t(const unit::object_t& object, const std::shared_ptr<void>& item);

  bool is_needed() const override { return !objects.empty(); }
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  std::vector<std::shared_ptr<void>> objects;
};

class waited_discard_t : public discard_t {
 public:
  waited_discard_t(std::vector<std::shared_ptr<void>> objects, double delay)
      : discard_t(std::move(objects)), delay(delay) {}
  // Takes the item over: moved in, the caller's pointer is left empty.
  waited_discard_t(const unit::object_t& object, const double& delay, std::shared_ptr<void>&& item);

  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  double delay = 0.0;
};

// Shows or hides a range overlay; never delays later orders.
class scope_t : public toppable_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;

  std::int32_t scope_id = 0;
  std::weak_ptr<void> scope_target;
  bool scope_visible = false;
};

// The start of the enemies' phase: waits for the barrier of a placed hold.
class on_enemy_t : public toppable_t {
 public:
  void execute(handle_t& result, Interface::interface_t& facade, handle_t& after) override;
};

// The timing record of the motion being played (seconds from its start).
struct timing_t {
  double point1 = 0.0;
  double point2 = 0.0;
  double point3 = 0.0;
  double point4 = 0.0;
  double point5 = 0.0;
  double point6 = 0.0;
  double point7 = 0.0;

  // The user's walk before the swing: its length, when it starts and the
  // motion the user plays meanwhile.
  struct delay_t {
    double duration = 0.0;
    double start = 0.0;
    basic_string_t motion;
  };

  // Copied from the user's motion timing; carried for the sub-orders.
  bool extra = false;
  double lead = 0.0;
  // Added to point 3 where a step ends at the hit.
  double gap = 0.0;
  // The user's move before the swing (0 when none).
  double move_time = 0.0;
  // Some part of the motion steps an actor.
  bool stepping = false;
  std::shared_ptr<delay_t> delay;

  // Timing point 1 to 7 reads its field, 8 is point 7 plus 1/30 s, any other 0.
  double at(std::int32_t timing_point) const;
  // The time of a motion part group: its section word (bits 0x100 to 0x1000)
  // and its time in the document made into seconds of the presentation.
  double resolve(std::int32_t section, double t) const;
};

class suborder_t {
 public:
  virtual ~suborder_t() = default;
  virtual void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) = 0;
};

using suborders_t = std::vector<std::unique_ptr<suborder_t>>;

// Runs each sub-order of the list once, in list order.
void run_suborders(suborders_t& suborders, Interface::interface_t& facade, stage_t& stage, const timing_t& timing);

// A sub-order that fires at one timing point of the motion (0 to 8).
template <int N>
class timing_suborder_t;

template <>
class timing_suborder_t<0> : public suborder_t {
 public:
  explicit timing_suborder_t(std::int32_t timing_point = 0) : timing_point(timing_point) {}

  void run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) override;
  virtual void fire(Interface::interface_t& facade, const handle_t& at) = 0;

  std::int32_t timing_point;
};

// Ends one presentation object when its timing point is reached.
class discard_object_t : public timing_suborder_t<0> {
 public:
  discard_object_t(std::int32_t timing_point, std::shared_ptr<void> held)
      : timing_suborder_t<0>(timing_point), held_object(std::move(held)) {}

  void fire(Interface::interface_t& facade, const handle_t& at) override;

  std::shared_ptr<void> held_object;
};

}  // namespace ostrel::battle::act
