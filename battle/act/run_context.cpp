/*
 * Works out which node each order's presentation hangs on. start_move and start_action record the
 * actor through note_actor, get a start node that follows earlier nodes, and pass it to
 * finish_start, which adds the barrier and stores it as the unit's last node. What one start
 * leaves behind, such as the last actor, kind and chain, shapes the next, so orders must run in
 * sequence on one context.
 */
#include "battle/act/run_context.h"

#include <limits>

namespace ostrel::battle::act {

run_context_t::~run_context_t() {
  if (camera_pending) flush_camera(facade->actors_idle());
  if (hold_token) release_hold(facade->actors_idle());
}

std::pair<std::uint32_t, bool> run_context_t::note_actor(std::int32_t kind, std::uint32_t unit, std::int32_t chain_id) {
  // Tested before the insert below, or every move would count as repeated. For moves of 5, 7 and 5
  // only the third repeats; an action then clears the set.
  const bool repeated = kind == 1 && movers.count(unit) != 0;
  // A run of moves starts together, so a move names no previous actor.
  const std::uint32_t previous = (last_kind == kind && kind != 2) ? 0 : last_actor;
  last_actor = unit;
  last_kind = kind;
  last_chain_id = chain_id;
  last_action.reset();
  if (kind == 1) {
    movers.insert(unit);
  } else {
    movers.clear();
  }
  return {previous, repeated};
}

handle_t run_context_t::finish_start(handle_t& start, std::uint32_t unit, bool continued, bool second) {
  handle_t h = std::move(start);
  if (!continued) {
    handle_t wait_for;
    // A second action without a second barrier falls back to the common one.
    if (second && second_barrier) {
      wait_for = second_barrier;
    } else if (barrier) {
      wait_for = barrier;
    }
    if (wait_for) {
      // Fires only when both the start and the barrier have finished.
      handle_t behind = facade->push_after(h, wait_for);
      auto both = std::make_shared<driver::stopper_t>();
      both->watched.push_back(h);
      facade->push_after(behind, both);
      h = both;
    }
  }
  last_node[unit] = h;
  return h;
}

handle_t run_context_t::start_move(std::uint32_t unit) {
  busy_kind = 1;
  const auto [previous, repeated] = note_actor(1, unit, 0);
  handle_t h;
  // A set mirror_actor is used up by one start.
  if (repeated || mirror_actor != 0) {
    mirror_actor = 0;
    h = facade->has_actors_nodes(unit, previous);
  } else {
    handle_t join = facade->has_actor_nodes(unit, previous);
    h = facade->actor_container()->push(facade->watch(join));
  }
  return finish_start(h, unit, false, false);
}

handle_t run_context_t::start_action(std::uint32_t unit, const std::vector<std::uint32_t>& targets,
                                     std::int32_t chain_id, bool second) {
  const std::int32_t old_busy_kind = busy_kind;
  busy_kind = 2;
  handle_t h;
  // Must run before note_actor, which overwrites the last chain and kind and drops last_action. If
  // the earlier node is gone, the action starts afresh.
  if (chain_id != 0 && chain_id == last_chain_id && last_kind == 2) h = last_action.lock();
  const bool continued = static_cast<bool>(h);
  const std::uint32_t previous = note_actor(2, unit, chain_id).first;
  if (!continued) {
    if (second) {
      h = facade->has_actor_node2(unit);
    } else if (mirror_actor != 0) {
      h = facade->collect_actor_nodes(unit, previous, targets, true);
    } else {
      handle_t join = facade->collect_actor_nodes(unit, previous, targets, false);
      h = facade->actor_container()->push(facade->watch(join));
    }
  }
  // An action right after a move waits a quarter second more.
  if (old_busy_kind == 1) h = facade->push_after(h, facade->wait(0.25));
  mirror_actor = 0;
  last_action = h;
  return finish_start(h, unit, continued, second);
}

bool run_context_t::flush_camera(const handle_t& after) {
  if (!camera_pending) return false;
  camera_pending = false;
  handle_t unfocus = facade->push_after(after, facade->make_unfocus_callback());
  facade->push_after(unfocus, facade->camera_to_cell(camera_area, camera_param,
                                                     std::numeric_limits<float>::quiet_NaN()));
  return true;
}

void run_context_t::hold(const handle_t& after, std::uint32_t unit, const std::shared_ptr<Interface::warp_t>& warp) {
  // The old hold ends first, so a null warp simply releases it.
  release_hold(after);
  if (!warp) return;
  if (!hold_token) hold_token = std::make_shared<std::int32_t>(0);
  facade->push_after(after, facade->hold(unit, warp, hold_token));
  hold_placed = true;
}

bool run_context_t::release_hold(const handle_t& after) {
  if (!hold_token) return false;
  // The token's reference passes to the callback node, so a second release finds nothing and
  // returns false.
  facade->push_after(after, facade->callback(std::shared_ptr<void>(std::move(hold_token))));
  hold_token.reset();
  return true;
}

void run_orders_now(Interface::interface_t* facade, const std::vector<std::shared_ptr<order_t>>& orders) {
  // Lives until the last order has run; its destructor then places any pending camera return and
  // hold release behind the idle actors.
  run_context_t context(facade);
  for (const std::shared_ptr<order_t>& order : orders) {
    if (order) order->run(context);
  }
}

}  // namespace ostrel::battle::act
