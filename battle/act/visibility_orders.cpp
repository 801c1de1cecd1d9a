// Showing and hiding actors, and the unit markers, detection value, radar
// and range overlay: outside a motion as orders, at a timing point of one
// as sub-orders.
#include <algorithm>

#include "battle/act/orders.h"
#include "battle/act/push_shapes.h"
#include "battle/act/suborders.h"

namespace ostrel::battle::act {

// ---- orders ---------------------------------------------------------------------------

void hide_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  beside(result, facade, after, facade.hide(target, live(token), flag1, flag2, mode));
}

void show_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  beside(result, facade, after, facade.show(target, live(token), flag1, flag2, mode));
}

// The hides hang on `after` side by side, and `after` itself is the result, so what is chained on
// the result does not wait for them.
void hides_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  // Only the rules own the tokens: an entry whose token has gone is over.
  for (const hidden_entry_t& entry : entries) {
    std::shared_ptr<void> token = entry.token.lock();
    if (!token) continue;
    facade.push_after(after, facade.hide(entry.serial, Interface::visibility_t{std::move(token), flag1, false, -1}));
  }
  result = after;
}

void marker_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  in_line(result, facade, after, facade.marker({markers.begin(), markers.end()}));
}

void marker_blind_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  in_line(result, facade, after, facade.make_marker_blind_callback(blind));
}

void upd_marker_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  // The update has to follow the new value, so it is chained behind the node that sets it; without
  // a value it hangs directly on `after`.
  const handle_t h = with_value ? facade.push_after(after, facade.set_detect_value(value)) : after;
  in_line(result, facade, h, facade.make_update_marker_callback());
}

// ---- sub-orders -------------------------------------------------------------------------

void show_hide_so::fire(Interface::interface_t& facade, const handle_t& at) {
  // Each token is taken out as it fires, so a second fire does nothing.
  for (hidden_entry_t& entry : entries) {
    if (entry.token.expired()) continue;
    // The exchange leaves an empty weak pointer, which the expiry test above skips on a later
    // fire; the entry itself stays in the list.
    std::shared_ptr<void> token = std::exchange(entry.token, {}).lock();
    Interface::visibility_t request{std::move(token), flag1, flag2, mode};
    facade.push_after(at, shows ? facade.make_show_callback(entry.serial, std::move(request))
                                : facade.hide(entry.serial, std::move(request)));
  }
}

void hide_actor_t::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  const handle_t n = point_node(stage, timing, 3);
  if (fresh_token) {
    // The actor keeps the only strong reference: the hide lasts as long as
    // the actor keeps it.
    std::shared_ptr<std::int32_t> fresh = make_token();
    // The member is weak, so keeping the token here does not lengthen the hide.
    token = fresh;
    // This comes before the hide, which moves from `fresh`; in the other order the actor could be
    // handed an empty pointer.
    facade.push_after(n, facade.actor_callback(serial, fresh));
    facade.push_after(n, facade.hide(serial, Interface::visibility_t{std::move(fresh), flag1, flag2, -1}));
    return;
  }
  // The token is not tested here: one that has already gone locks to null, and the hide is still
  // pushed, with an empty token.
  facade.push_after(n, facade.hide(serial, Interface::visibility_t{token.lock(), flag1, flag2, -1}));
}

void ignite_actor_t::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  const handle_t n = point_node(stage, timing, 3);
  facade.push_after(n, facade.make_ignite_callback(serial, reveal, false));
  // The sound runs on its own branch, 0.1 s after `n`, and does not wait behind the ignite;
  // without `reveal` there is none.
  if (with_sound && reveal) facade.push_chain(n, {facade.wait(0.1), facade.se("sb050", 1.0)});
}

void marker_so::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  at_point(facade, stage, timing, early ? 3 : 4, facade.marker({markers.begin(), markers.end()}));
}

void marker_blind_so::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  at_point(facade, stage, timing, 4, facade.make_marker_blind_callback(blind));
}

void update_marker_t::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  handle_t n = point_node(stage, timing, 3);
  if (with_value) n = facade.push_after(n, facade.set_detect_value(value));
  facade.push_after(n, facade.make_update_marker_callback());
}

void reset_marker_t::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  handle_t n = point_node(stage, timing, 3);
  if (with_value) n = facade.push_after(n, facade.set_detect_value(value));
  // `serial` counts only while the set is empty: with serial 7 and serials 4 and 9, 4 and 9 are
  // reset and 7 is not.
  facade.push_after(n, serials.empty() ? facade.reset_marker({serial}) : facade.reset_marker(serials));
}

void hide_marker_t::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  if (token.expired()) return;
  // The hide starts 0.1 s ahead of point 3 but not before the origin: a point at 0.5 gives 0.4,
  // one at 0.05 gives 0.
  const double t = std::max(timing.at(3) - 0.1, 0.0);
  facade.push_after(stage.second.at(t), facade.hide_marker(serial, token));
}

void update_detect_so::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  // Placed ahead of point 3, where update_marker_t and reset_marker_t push their work, so that the
  // value is already set when theirs is reached.
  facade.push_after(stage.second.at(just_before(timing.at(3))), facade.set_detect_value(value));
}

void touch_ladar_so::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  facade.push_after(stage.second.at(just_before(timing.at(5))), facade.touch_radar(cells));
}

void scope_so::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  // The target goes along as a weak pointer, without a test that it is still alive.
  at_point(facade, stage, timing, 4, facade.scope(scope_id, target, visible));
}

}  // namespace ostrel::battle::act
