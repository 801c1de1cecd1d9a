/*
 * Turns orders into linked command nodes. toppable_t::run chooses the handle an order starts
 * behind, passes it to execute and keeps what execute gives back, so that later chained orders of
 * the same units can start there. Those handles and the enemy-phase barrier live in the run
 * context, which makes the sequence of run calls significant. Sub-orders skip this choice: they
 * are hung on the stage at a time read from timing_t.
 */
#include "battle/act/order.h"

#include "battle/act/run_context.h"
#include "battle/unit/object.h"

namespace ostrel::battle::act {

std::int32_t move_streak = 0;

toppable_t::toppable_t(const unit::object_t& target, std::int32_t sync_mode)
    : unit(target.serial), sync_mode(sync_mode) {}

void toppable_t::run(run_context_t& ctx) {
  if (!is_needed()) return;
  Interface::interface_t& facade = *ctx.facade;
  handle_t after;
  const bool has_targets = unit != 0 || !units.empty();
  bool looked_up = false;
  bool chained = false;
  if (has_targets && chain) {
    looked_up = true;
    handle_t& last = ctx.last_node[unit];
    if (last) {
      after = last;
      chained = true;
    }
  }
  if (!chained) {
    // One joint wait has to cover all targets, so the single unit moves into the list. The order
    // stays changed: execute then sees unit 0 and finds the serial at the end of units.
    if (unit != 0 && !units.empty()) {
      units.push_back(unit);
      unit = 0;
    }
    if (sync && has_targets) {
      // The order goes on once a callback queued behind the targets' nodes
      // lets go of the token the watch node waits for.
      auto token = std::make_shared<std::int32_t>(0);
      after = facade.container()->push(facade.watch(std::weak_ptr<void>(token)));
      handle_t join;
      if (sync_mode == 2) {
        join = unit != 0 ? facade.has_actor_node(unit) : facade.has_actors_node(units);
      } else {
        join = unit != 0 ? facade.has_actor_node2(unit) : facade.has_actors_node2(units);
      }
      join->push(facade.callback(std::shared_ptr<void>(std::move(token))));
    } else if (unit != 0) {
      after = facade.has_actor_node(unit);
    } else if (!units.empty()) {
      after = facade.has_actors_node(units);
    } else if (sync) {
      after.reset();  // started on the second container by push_after
    } else {
      after = facade.actors_idle();
    }
  }
  handle_t result;
  context = &ctx;
  execute(result, facade, after);
  context = nullptr;
  // Only chaining orders record their result, under each of their serials, so an order for units 5
  // and 7 can be followed by a chained one for either. An empty result leaves the earlier entries
  // in place.
  if (looked_up && result) {
    if (unit != 0) ctx.last_node[unit] = result;
    for (std::uint32_t serial : units) ctx.last_node[serial] = result;
  }
  first_run = false;
}

discard_t::discard_t(const unit::object_t& object, const std::shared_ptr<void>& item)
    : toppable_t(object, 0), objects{item} {}

waited_discard_t::waited_discard_t(const unit::object_t& object, const double& delay, std::shared_ptr<void>&& item)
    : discard_t(object, std::shared_ptr<void>(std::move(item))), delay(delay) {}

void turnend_t::run(run_context_t&) {
  // At 0 another unit's automatic step starts from 0.25 s in either shape; left at -1, a diagonal
  // one would start from 0.25 / sqrt(2), about 0.177 s.
  if (reset_streak) move_streak = 0;
}

void discard_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  result = facade.push_after(after, facade.make_discard_callback(objects));
}

void waited_discard_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  // A delay of zero, below zero or NaN adds no wait node.
  if (delay > 0.0) {
    handle_t waited = facade.push_after(after, facade.wait(delay));
    discard_t::execute(result, facade, waited);
  } else {
    discard_t::execute(result, facade, after);
  }
}

void scope_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  facade.push_after(after, facade.scope(scope_id, scope_target, scope_visible));
  result = after;
}

void on_enemy_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  result = after;
  if (!context || !context->hold_placed || !context->barrier) return;
  // The barrier is used up here, and a stopper watching the new node takes its place, so a later
  // order of this kind waits for this one.
  handle_t barrier = std::move(context->barrier);
  facade.actor_container()->push(barrier);
  handle_t behind = facade.push_after(after, barrier);
  auto stopper = std::make_shared<driver::stopper_t>();
  stopper->watched.push_back(behind);
  context->barrier = stopper;
  result = behind;
}

double timing_t::at(std::int32_t timing_point) const {
  switch (timing_point) {
    case 1: return point1;
    case 2: return point2;
    case 3: return point3;
    case 4: return point4;
    case 5: return point5;
    case 6: return point6;
    case 7: return point7;
    case 8: return point7 + 1.0 / 30.0;
    default: return 0.0;
  }
}

void run_suborders(suborders_t& suborders, Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  for (std::unique_ptr<suborder_t>& suborder : suborders) {
    if (suborder) suborder->run(facade, stage, timing);
  }
}

void timing_suborder_t<0>::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  // A timing point outside 1 to 8 reads as 0.0, so such a sub-order fires at time 0.
  fire(facade, stage.second.at(timing.at(timing_point)));
}

void discard_object_t::fire(Interface::interface_t& facade, const handle_t& at) {
  facade.push_after(at, facade.callback(std::move(held_object)));
}

}  // namespace ostrel::battle::act
