/*
 * Shows a unit's death as a chain of commands: an optional death motion, an optional script event,
 * an optional wait, then the vanishing. The motion runs as a side branch, so the wait is what
 * keeps the actor on screen while it plays. A shared token links the parts: the motion only
 * observes it, while the actor and the closing callback own it. The orders and the timed sub-order
 * build their sequences from the same few helpers.
 */
#include "battle/act/death.h"
#include "battle/act/helpers.h"
#include "battle/act/orders.h"
#include "battle/act/push_shapes.h"
#include "battle/act/suborders.h"
#include "data/fld.h"
#include "data/info_records.h"

namespace ostrel::battle::act {

namespace {

// The facade's motion state of the death motion.
constexpr std::int32_t dead_motion = 5;

// The wait for the death motion, when the row asks for one.
double dead_wait(Interface::interface_t& facade, std::uint32_t serial, bool short_dead) {
  // A motion of 1.2 s gives a wait of 1.7 s, or 1.2 s when short_dead is set.
  const double d = facade.motion_duration(serial, basic_string_t("DEAD"));
  return short_dead ? d : d + 0.5;
}

// The death motion as a branch: it plays while the token lives, and the
// actor keeps the token.
void start_dead_motion(Interface::interface_t& facade, const handle_t& at, std::uint32_t serial,
                       const std::shared_ptr<std::int32_t>& token) {
  // The motion gets only a weak reference, so the actor callback's strong one is what keeps it
  // playing once the caller's token has gone out of scope.
  facade.push_chain(at, {facade.motion(serial, dead_motion, std::weak_ptr<void>(token), nullptr),
                         facade.actor_callback(serial, token)});
}

// The vanishing, then the callback that lets go of the sequence's token.
handle_t vanish(Interface::interface_t& facade, const handle_t& at, std::uint32_t serial, bool instant,
                const std::shared_ptr<std::int32_t>& token) {
  return facade.push_chain(at, {facade.dead(serial, instant), facade.callback(std::shared_ptr<void>(token))});
}

}  // namespace

dead_flags_t dead_flags(std::int32_t data_id) {
  const info::unitinf_t* row = fld_t<info::unitinf_t>::instance().find(data_id);
  if (!row) return {};
  // Despite its name, pad70 carries a flag that is read here.
  return {(row->pad70[0] & 0x04u) != 0, (row->flags69 & 0x20u) != 0};
}

handle_t play_dead_to_hide(Interface::interface_t& facade, const handle_t& after, std::uint32_t serial,
                           std::int32_t data_id, const area_t& area, bool silent, bool result_flag, bool instant,
                           const std::shared_ptr<std::int32_t>& token, std::int32_t reason, dead_flags_t flags) {
  handle_t r = after;
  // An instant death skips the motion, the script event and the wait, but can still flash before
  // it vanishes.
  if (!instant) {
    if (reason != 3) start_dead_motion(facade, after, serial, token);
    if (!silent) {
      const bool killed = reason <= 0;
      // result_flag counts only for a kill. Reason 0 sends "kill" with result_flag, reason 4 sends
      // "seize" with true, and reasons 3 and 5 send "seize" with false.
      const bool result = killed ? result_flag : (reason == 1 || reason == 4);
      r = facade.push_chain(
          r, {facade.call_script(killed ? "kill" : "seize", make_script_result(data_id, result)), facade.wait_adv()});
    }
    // The wait follows the script step while the motion started back at `after`, so a long script
    // event keeps the actor on screen beyond the motion's length.
    if (flags.wait_dead) r = facade.push_after(r, facade.wait(dead_wait(facade, serial, flags.short_dead)));
  }
  if (reason == 4 || reason == 5) {
    const Interface::rect_t where = to_facade(area);
    // The flash is a side branch and does not hold up the vanishing.
    facade.push_after(r, facade.flash(31, where, serial, where));
  }
  return vanish(facade, r, serial, instant, token);
}

handle_t play_dead_to_hide_like(Interface::interface_t& facade, const handle_t& after, std::uint32_t serial,
                                bool instant, const std::shared_ptr<std::int32_t>& token, dead_flags_t flags) {
  handle_t r = after;
  if (!instant && flags.wait_dead) r = facade.push_after(r, facade.wait(dead_wait(facade, serial, flags.short_dead)));
  return vanish(facade, r, serial, instant, token);
}

void dead_anime_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  // The token made here has no other owner in this order; the actor's callback keeps it alive.
  start_dead_motion(facade, after_delay(facade, after, delay), target, make_token());
  result = after;
}

void dead_to_hide_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  play_dead_to_hide(facade, after, target, data_id, area, silent, result_flag, instant, make_token(), reason,
                    dead_flags(data_id));
  // Handing back `after` rather than the sequence's last command means the result does not include
  // the time the death takes.
  result = after;
}

void dead_to_hide_like_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  play_dead_to_hide_like(facade, after_delay(facade, after, delay), target, instant, make_token(), dead_flags(data_id));
  result = after;
}

void del_unit_actor_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  beside(result, facade, after, facade.make_callback(target));
}

void dead_to_hide_like_so::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  // The timing record's last field: the time of timing point 7.
  handle_t n = point_node(stage, timing, 7);
  // Without animation there is neither wait nor token, just the vanishing at the timing point.
  if (!animate) {
    facade.push_after(n, facade.dead(serial, instant));
    return;
  }
  const std::shared_ptr<std::int32_t> token = make_token();
  if (!instant) start_dead_motion(facade, n, serial, token);
  // Here the extra half second is always waited.
  if (dead_flags(data_id).wait_dead) n = facade.push_after(n, facade.wait(dead_wait(facade, serial, false)));
  vanish(facade, n, serial, instant, token);
}

}  // namespace ostrel::battle::act
