// A unit's step to a neighbouring cell and its run on the spot. The steps
// of the player's unit set the battle-wide move streak, by which the other
// units' automatic steps are timed.
#include <algorithm>
#include <cmath>

#include "battle/act/orders.h"
#include "battle/act/push_shapes.h"
#include "battle/act/run_context.h"

namespace ostrel::battle::act {

double move_t::step_time() {
  const bool diagonal = (dir & 1) != 0;
  double t;
  if (!std::isnan(duration)) {
    t = diagonal ? duration / std::sqrt(2.0) : duration;
  } else {
    const bool same_shape = move_streak == 0 || (move_streak > 0) == diagonal;
    if (is_player || same_shape) {
      t = 0.25;
    } else {
      t = diagonal ? 0.25 / std::sqrt(2.0) : 0.25 * std::sqrt(2.0);
    }
    if (speed_mode == 1) t *= 0.49;
    if (speed_mode == 2) t *= 0.3233333333333333;
  }
  if (is_player) {
    move_streak = diagonal ? 1 : -1;
  } else {
    // Another unit's step ends a hair before a player's step of the same time.
    t *= 0.9999;
  }
  return t;
}

void move_t::run(run_context_t& context) {
  Interface::interface_t& facade = *context.facade;
  const double t = step_time();
  handle_t h = context.start_move(serial);
  std::shared_ptr<std::int32_t> token;
  if (busy_token) {
    // The battle counts as busy until the step has ended.
    token = make_token();
    h = facade.push_after(h, facade.make_push_weak_callback(std::weak_ptr<void>(token)));
  }
  if (focus != 0) h = facade.push_after(h, facade.make_focus_callback(focus));
  h = facade.push_chain(h, {facade.with_actor(serial, dir, false, false), facade.run(serial, {x, y}, t)});
  if (token) facade.push_after(h, facade.callback(std::shared_ptr<void>(std::move(token))));
}

void still_t::run(run_context_t& context) {
  Interface::interface_t& facade = *context.facade;
  // A: the running motion's; B: the start signal.
  std::shared_ptr<std::int32_t> motion_token = make_token();
  std::shared_ptr<std::int32_t> start_token = make_token();
  const double d = facade.motion_duration(serial, basic_string_t("RUN2"));
  handle_t h = context.start_move(serial);
  if (dir != -1) h = facade.push_after(h, facade.with_actor(serial, dir, false, false));
  const std::weak_ptr<void> started(start_token);
  facade.push_after(h, facade.callback(std::shared_ptr<void>(std::move(start_token))));
  facade.push_after(h, facade.motion(serial, 9, std::weak_ptr<void>(motion_token), nullptr));
  facade.push_after(h, facade.wait(0.27499999999999997));
  // Half the motion, at least 0.375 s, never longer than the motion.
  const double running = std::min(d, std::max(d / 2.0, 0.375));
  facade.push_chain(facade.container()->push(facade.watch(started)),
                    {facade.wait(running), facade.callback(std::shared_ptr<void>(std::move(motion_token)))});
}

}  // namespace ostrel::battle::act
