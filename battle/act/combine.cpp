// Two units joining: the moving unit travels onto its partner, and at the
// impact both actors go (or, split again, land on their new cells).
#include <cfloat>
#include <memory>

#include "battle/act/suborders.h"
#include "battle/act/timeline.h"

namespace ostrel::battle::act {

namespace {

// The state code of the "DAMAGE" motion.
constexpr std::int32_t damage_state = 8;

// The unit shows its damage pose and state; answers the state's token.
std::shared_ptr<void> strike(Interface::interface_t& facade, const handle_t& at, std::uint32_t serial) {
  const double d = facade.motion_duration(serial, basic_string_t("DAMAGE"));
  // A pose of no length or an endless one is left to the state alone.
  if (d > DBL_EPSILON && d < 10.0) facade.push_after(at, facade.damage_pose(serial, d, nullptr));
  auto token = std::make_shared<std::int32_t>(0);
  facade.push_after(at, facade.motion(serial, damage_state, token, nullptr));
  return token;
}

}  // namespace

void combine_t::run(Interface::interface_t& facade, stage_t& stage, const timing_t& timing) {
  const handle_t& origin = stage.second.origin;
  const double p1 = timing.point1;
  const double p3 = timing.point3;
  facade.push_after(origin, facade.pose(unit, "COMBINE", false, nullptr, 0.0));
  facade.push_chain(origin, {facade.with_actor(unit, face_first, false, false), facade.wait(p3 - 16.0 / 30.0),
                             facade.with_actor(unit, face_then, false, false)});
  facade.push_chain(origin, {facade.wait(p1), facade.dynamic(unit, dynamic_arg, face_first, face_then, partner,
                                                             dynamic_arg2, 0.0f, p3 - p1)});
  const handle_t n =
      facade.push_chain(stage.second.at(p3), {facade.callback(std::move(release)), facade.wait(1.0 / 60.0)});
  if (!split) {
    // The units have merged: another order shows the result.
    facade.push_after(n, facade.make_callback(unit));
    facade.push_after(n, facade.make_callback(partner));
    return;
  }
  const handle_t m = stage.second.at(timing.point4);
  facade.push_after(m, facade.with_actor(partner, split->partner_face, false, true));
  facade.push_after(m, facade.with_actor(unit, split->unit_face, false, true));
  facade.push_after(m, facade.move_height(partner, {split->partner_cell.x, split->partner_cell.y}, 0.0f));
  facade.push_after(m, facade.move_height(unit, {split->unit_cell.x, split->unit_cell.y}, 0.0f));
  // The partner's state lasts only as long as its pose; the mover's 0.5 s.
  strike(facade, m, partner);
  std::shared_ptr<void> held = strike(facade, m, unit);
  facade.push_chain(m, {facade.wait(0.5), facade.callback(std::move(held))});
}

}  // namespace ostrel::battle::act
