// The parts that move actors: the user's walk before the swing, short steps,
// the dash to a point and back, the knock-back with its pile-ups, and the
// warp of hit targets. All go on the timeline that follows the action's
// start; the walk and the knock-back also lengthen the timing record, so the
// rest of the presentation waits for them.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>

#include "battle/act/motion_parts_common.h"

namespace ostrel::battle::act {

using parts::centre_of;
using parts::facade_point_t;
using parts::top_left;

namespace {

// Gives -1, 0 or 1. Zero and NaN both come out as 0, because neither comparison holds for them.
float sign_of(float v) { return static_cast<float>((v > 0.0f) - (v < 0.0f)); }

// The coordinates are widened to double first, so the difference is not taken in integer
// arithmetic.
double cells_between(Interface::cell_t a, Interface::cell_t b) {
  return std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
}

}  // namespace

// Works out at a tenth of a second per cell between the centres of the two areas: from (0, 0) to
// (3, 4) is 5 cells, so 5 / 5 * 0.5 = 0.5 s. Coinciding centres give 0, which prepare takes as no
// walk.
double move_duration(const action_t& action) {
  const facade_point_t a = centre_of(action.user.area_before);
  const facade_point_t b = centre_of(action.user.area_after);
  const double cells = std::hypot(static_cast<double>(b.first) - a.first, static_cast<double>(b.second) - a.second);
  return cells > 0.0 ? cells / 5.0 * 0.5 : 0.0;
}

// ---- the user's walk -----------------------------------------------------------------------

user_move_t::user_move_t(field_cursor_t& in)
    : until(in.read_int(1)), delay(in.read_double(0.0)), move_flag(in.read_bool(false)) {}

// Makes room for the walk by pushing the later points back by its length. A user who does not
// change place leaves the record untouched, including its delay.
void user_move_t::prepare(run_context_t&, const action_t& action, double, timing_t& timing) {
  const double m = move_duration(action);
  if (!(m > 0.0)) return;
  timing.move_time = m;
  // Must come before the loop: point2 keeps the old point1, and point1 then moves on by m. With
  // point1 at 0.3 and m at 0.5, point2 becomes 0.3 and point1 0.8.
  timing.point2 = timing.point1;
  for (double* point : {&timing.point1, &timing.point3, &timing.point5, &timing.point6, &timing.point7}) *point += m;
  // The loop has already added m to point7, so taking m off again gives the length without the
  // walk: 2.0 has grown to 2.5, and the delay holds 0.5 and 2.0.
  timing.delay = std::make_shared<timing_t::delay_t>(timing_t::delay_t{m, timing.point7 - m, basic_string_t("READY")});
}

void user_move_t::run(const stage_nodes_t& at, run_context_t& context, action_t& action, double time,
                      timing_t& timing, bool has_followup) {
  if (has_followup) return;
  // Codes outside 0 to 4 keep point7, which is also the latest end the clamp below allows.
  double base = timing.point7;
  switch (until) {
    case 0: base = 0.0; break;
    case 1: base = timing.point1; break;
    case 2: base = timing.point3; break;
    case 3: base = timing.point4; break;
    case 4: base = timing.point5; break;
    default: break;
  }
  // The move lasts from this part's own time to the chosen point plus the delay, but not past
  // point7 and not below zero. With base 1.2, delay 0.3, point7 2.0 and time 0.5 it takes 1.0 s.
  const double d = std::max(0.0, std::min(timing.point7, base + delay) - time);
  Interface::interface_t& facade = *context.facade;
  const user_t& user = action.user;
  const bool player = (user.kind_flags & 1u) != 0;
  handle_t h = at.first;
  // For a user with bit 0 of the kind flags the move hangs on the focus callback, so the camera
  // holds the unit before it sets off. Other users move straight from the part's node.
  if (player) h = facade.push_after(h, facade.make_focus_callback(user.serial));
  h = facade.push_after(h, facade.move2(user.serial, top_left(user.area_after), -1, d, move_flag));
  // Chained after the move, so the focus is given up only when the walk is over, and the camera
  // then follows from the centre of the area reached.
  if (player) {
    const facade_point_t centre = centre_of(user.area_after);
    facade.push_chain(h, {facade.make_unfocus_callback(),
                          facade.camera_follow(centre.first, centre.second, static_cast<std::int32_t>(user.serial),
                                               parts::no_height)});
  }
}

// ---- steps ---------------------------------------------------------------------------------

step_t::step_t(field_cursor_t& in)
    : distance(in.read_float(0.0f)),
      lift(in.read_float(std::numeric_limits<float>::quiet_NaN())),
      rise_time(in.read_double(0.1)),
      fall_time(in.read_double(std::numeric_limits<double>::quiet_NaN())),
      hold(in.read_double(0.25)),
      until(in.read_int(1)),
      lean(in.read_float(0.45f)) {
  // Bits 21 and 22 pick the user and the targets. Bit 22 together with bit 16 picks hit targets,
  // so both bits have to be tested at once.
  selection.on_user = (in.flags & flag_bit21) != 0;
  selection.on_targets = (in.flags & flag_bit22) != 0;
  selection.on_hit_targets = (in.flags & (flag_bit16 | flag_bit22)) == (flag_bit16 | flag_bit22);
  toward_user = (in.flags & flag_bit23) != 0;
  // With none of these bits set the step falls to the user; bit 22 on its own leaves it to the
  // targets.
  if (!selection.on_user && !selection.on_hit_targets) selection.on_user = (in.flags & flag_bit22) == 0;
}

// Only marks the record and moves no point, so a step has to fit into the time already there; run
// cuts its hold at point7 for that reason.
void step_t::prepare(run_context_t&, const action_t&, double, timing_t& timing) { timing.stepping = true; }

namespace {

// One step of a participant: a hop out and back, holding `d` seconds at the
// far point. Without an aim the far point lies `lean` cells along the
// direction (larger units lean further); with one, between the unit and it.
handle_t step_one(Interface::interface_t& facade, const handle_t& on, const step_t& part, const pre_unit_t& unit,
                  std::int32_t user_direction, std::int32_t direction, double d,
                  const std::shared_ptr<Interface::warp_t>& warp, const facade_point_t* aim) {
  // The width in cells sets the scale s for distance and lift: 4 cells give 2. Narrower units with
  // kind bit 2, 3 or 10 get about 1.41, and the rest stay at 1. A lift left out of the item is NaN
  // and stays NaN through the product.
  const std::int32_t size = unit.area_after.x1 - unit.area_after.x0;
  float s = 1.0f;
  if (size >= 2) {
    s = std::sqrt(static_cast<float>(size));
  } else if ((unit.kind_flags & ((1u << 2) | (1u << 3) | (1u << 10))) != 0) {
    s = std::sqrt(2.0f);
  }
  const Interface::cell_t cell = top_left(unit.area_after);
  if (!aim) {
    float c = part.lean;
    // Wide units add their width less 1.5 to the size of the lean and keep its sign: 0.45 at width
    // 3 becomes 1.95, and -0.45 becomes -1.95. A lean of 0 stays 0, since its sign is 0. An odd
    // user direction stretches the result by the cube root of 2, about 1.26, so 1.95 becomes about
    // 2.46.
    if (size >= 2) {
      c = sign_of(part.lean) * (std::fabs(part.lean) + static_cast<float>(size) - 1.5f);
      if ((user_direction & 1) != 0) c = sign_of(c) * std::cbrt(2.0f) * std::fabs(c);
    }
    return facade.push_after(on, facade.step(unit.serial, cell, direction, part.distance * s, part.lift * s,
                                             part.rise_time, part.fall_time, d, c, warp, nullptr));
  }
  // Here the lean is a fraction of the way to the aim and is not adjusted for width: from (2, 2)
  // toward (6, 2) with 0.45 the point is (3.8, 2).
  const facade_point_t from = centre_of(unit.area_after);
  const facade_point_t p{from.first + (aim->first - from.first) * part.lean,
                                   from.second + (aim->second - from.second) * part.lean};
  return facade.push_after(on, facade.step(unit.serial, cell, direction, part.distance * s, part.lift * s,
                                           part.rise_time, part.fall_time, d, part.lean, warp, &p));
}

}  // namespace

// Turns the hold into a length counted from this part's time, then hangs one step per chosen
// participant on the same node, so that user and targets start together.
void step_t::run(const stage_nodes_t& at, run_context_t& context, action_t& action, double time, timing_t& timing,
                 bool has_followup) {
  if (has_followup) return;
  double base = timing.point7;
  switch (until) {
    // Case 1 measures from point3 plus the gap. With point3 0.8, gap 0.1, hold 0.25 and time 0.4
    // the far point is held 0.75 s, provided point7 is not earlier than 1.15.
    case 1: base = timing.gap + timing.point3; break;
    case 2: base = timing.point4; break;
    case 3: base = timing.point5; break;
    default: break;
  }
  const double d = std::max(0.0, std::min(timing.point7, base + hold) - time);
  Interface::interface_t& facade = *context.facade;
  const user_t& user = action.user;
  // Only the user's step carries the action's warp; the targets' steps pass none.
  if (selection.on_user) {
    handle_t h = step_one(facade, at.first, *this, user, user.direction, user.direction, d, action.warp, nullptr);
    facade.push_after(h, facade.wait(0.1));
  }
  if (!selection.on_targets && !selection.on_hit_targets) return;
  // The opposite of the user's direction, four steps round the eight: 6 gives 2. The unsigned
  // compare also catches negative values, so anything outside 0 to 7 becomes -1.
  const std::int32_t away = static_cast<std::uint32_t>(user.direction) >= 8u ? -1 : (user.direction + 4) % 8;
  const std::int32_t user_size = user.area_before.x1 - user.area_before.x0;
  for (const subject_t& target : action.targets) {
    if (!parts::selects(selection, target)) continue;
    const std::int32_t size = target.area_after.x1 - target.area_after.x0;
    // The aim is the user's centre moved by half the difference in width on both axes: a target of
    // width 3 against a user of width 1 aims 1 cell lower in x and y. Equal widths take the plain
    // lean, even with toward_user set.
    if (toward_user && size != user_size) {
      const facade_point_t c = centre_of(user.area_after);
      const float shift = static_cast<float>(size - user_size) * 0.5f;
      const facade_point_t aim{c.first - shift, c.second - shift};
      step_one(facade, at.first, *this, target, user.direction, away, d, nullptr, &aim);
    } else {
      step_one(facade, at.first, *this, target, user.direction, away, d, nullptr, nullptr);
    }
  }
}

// ---- the dash ------------------------------------------------------------------------------

recipro_t::recipro_t(field_cursor_t& in)
    : target(in.read_int(0)),
      out_time(in.read_double(0.0)),
      stay_time(in.read_double(0.0)),
      back_time(in.read_double(0.0)),
      offset_x(in.read_float(0.0f)),
      offset_y(in.read_float(0.0f)) {}

// Picks the point to dash to: the centre of the origin area for target 1, otherwise the first
// corner of the user's own area after the action. The offsets are added to either one.
void recipro_t::run(const stage_nodes_t& at, run_context_t& context, action_t& action, double, timing_t&,
                    bool has_followup) {
  if (has_followup) return;
  const user_t& user = action.user;
  facade_point_t point;
  if (target == 1) {
    point = centre_of(action.origin_area);
  } else {
    const stratum::float_point_t cell = stratum::to_float_point({user.area_after.x0, user.area_after.y0});
    point = {cell.x, cell.y};
  }
  // A NaN offset is skipped, because adding it would make the whole coordinate NaN.
  if (!std::isnan(offset_x)) point.first += offset_x;
  if (!std::isnan(offset_y)) point.second += offset_y;
  Interface::interface_t& facade = *context.facade;
  facade.push_after(at.first, facade.recipro(user.serial, top_left(user.area_after), point, out_time, stay_time,
                                             back_time));
}

// ---- the knock-back ------------------------------------------------------------------------

blow_t::blow_t(field_cursor_t& in)
    : per_cell(in.read_float(0.0f)), keep_facing(in.read_bool(false)), cube_root(in.read_bool(false)) {}

double blow_t::flight_time(double cells) const { return (cube_root ? std::cbrt(cells) : cells) * per_cell; }

// A valid direction adds the bounce even to a leg of 0 cells, so a unit that is stopped on the
// spot still takes some time.
double blow_t::leg_time(double cells, std::int32_t direction) const {
  // The bounce at the end: a unit vector's length times the scale.
  const double bounce = static_cast<std::uint32_t>(direction) < 8u ? static_cast<double>(bounce_scale) * 0.05 : 0.0;
  return flight_time(cells) + bounce;
}

namespace {

// The duration is in seconds; the fraction runs from 0 to 1, and their product is the moment of
// the crash counted from the start of the leg.
struct crash_step_t {
  double duration;
  double fraction;
};

// The flight from A to B that hits the unit at C: the fraction of the flight
// flown when it crashes (the whole leg when the blocker stops the flight or
// nothing moves).
crash_step_t crash_step(const blow_t& part, Interface::cell_t a, Interface::cell_t b, Interface::cell_t c,
                        const crash_record_t* blocker, std::int32_t direction) {
  // This branch counts the bounce through leg_time, while a flight that goes on past the crash
  // uses the bare flight time.
  if (blocker && (blocker->stops || a == b)) return {part.leg_time(cells_between(a, b), direction), 1.0};
  // Weighs the squared distances of A and B from C. For A (0, 0), B (4, 0) and C (3, 0), r is 9
  // and s is 10, so the crash comes at 0.9 of the flight. When all three cells coincide s is 0,
  // and 1.0 is given instead of dividing.
  const float ax = static_cast<float>(a.x - c.x), ay = static_cast<float>(a.y - c.y);
  const float bx = static_cast<float>(b.x - c.x), by = static_cast<float>(b.y - c.y);
  const float r = ax * ax + ay * ay;
  const float s = bx * bx + by * by + r;
  return {part.flight_time(cells_between(a, b)), s == 0.0f ? 1.0 : static_cast<double>(r / s)};
}

}  // namespace

// Follows each target through its pile-up and writes the crash times into the pile-up entries,
// which run later reads to start the follow-on flights. It therefore has to come before run. The
// delays of the targets are summed, not reduced to the longest.
void blow_t::prepare(run_context_t&, const action_t& action, double, timing_t& timing) {
  const std::int32_t direction = action.user.direction;
  double total = 0.0;
  for (const subject_t& target : action.targets) {
    Interface::cell_t a = top_left(target.area_before);
    Interface::cell_t b = top_left(target.area_after);
    const crash_record_t* blocker = target.crash_record.get();
    double e = 0.0;
    if (target.next) {
      // On each pass a, b and blocker describe the unit in flight, and p is the unit it hits. So
      // the times stored in p belong to the flight that reaches p, not to p's own.
      for (pileup_t* p = target.next.get(); p; p = p->next.get()) {
        const crash_step_t step = crash_step(*this, a, b, top_left(p->area_before), blocker, direction);
        p->duration = step.duration;
        p->fraction = step.fraction;
        // e is the time used so far in this chain. If a leg of 1.0 s crashes at 0.9 and the pause
        // were 0.1, the crash is at 0.9, e becomes 1.0 and next_start 0.95: the struck unit sets
        // off a twentieth of the flight early.
        p->crash_time = e + step.duration * step.fraction;
        e = p->crash_time + pause;
        p->next_start = e - step.duration * 0.05;
        // The struck unit now becomes the flying one for the next entry.
        a = top_left(p->area_before);
        b = top_left(p->area_after);
        blocker = p->crash_record.get();
      }
    } else if (blocker) {
      // Without a pile-up, only a target with a crash record adds time; one that flies freely adds
      // none.
      const crash_step_t step = crash_step(*this, a, b, top_left(blocker->area_before), blocker, direction);
      e = step.fraction * step.duration + pause;
    }
    total += e;
  }
  timing.point6 += total;
  timing.point7 += total;
}

namespace {

// One leg of a unit's flight from its area before to its area after; the
// direction turns toward the flight when the unit moves.
void blow_leg(Interface::interface_t& facade, const handle_t& on, const blow_t& part, const pre_unit_t& unit,
              const pre_subject_t& subject, std::int32_t& direction) {
  const Interface::cell_t a = top_left(unit.area_before);
  const Interface::cell_t b = top_left(unit.area_after);
  // The direction is passed by reference, so the turn carries over to the next unit of the
  // pile-up. A unit that stays in its cell leaves it as it was.
  if (!(a == b)) direction = stratum::angle_dir(stratum::offset_angle(b.x - a.x, b.y - a.y));
  const double t = part.leg_time(cells_between(a, b), direction);
  const crash_record_t* record = subject.crash_record.get();
  // A plain move serves units without a crash record and those that fly on past the crash. Units
  // that are stopped, or have a record but stay in their cell, get the step with the bounce below.
  if (!record || (!record->stops && !(a == b))) {
    facade.push_after(on, facade.move2(unit.serial, b, part.keep_facing ? subject.subject_id : -1, t, false));
    return;
  }
  handle_t h = on;
  // The step takes no subject id, so facing is kept by setting the actor first and hanging the
  // step on that.
  if (part.keep_facing) h = facade.push_after(h, facade.with_actor(unit.serial, subject.subject_id, false, false));
  facade.push_after(h, facade.step2(unit.serial, b, direction, 2.0f, parts::no_height, t, 0.1, t + part.pause,
                                    part.bounce_scale, nullptr));
}

}  // namespace

// Plays the flights with the start times prepare has stored. Each target begins with the user's
// direction, and blow_leg turns it along the chain.
void blow_t::run(const stage_nodes_t& at, run_context_t& context, action_t& action, double, timing_t&, bool) {
  Interface::interface_t& facade = *context.facade;
  for (const subject_t& target : action.targets) {
    std::int32_t direction = action.user.direction;
    if (!target.crash_record && top_left(target.area_before) == top_left(target.area_after)) {
      facade.push_after(at.first, facade.with_actor(target.serial, target.subject_id, false, false));
    } else {
      blow_leg(facade, at.first, *this, target, target, direction);
    }
    for (const pileup_t* p = target.next.get(); p; p = p->next.get()) {
      // A start that is practically zero needs neither wait nor crash sound, and the leg hangs
      // directly on the part's node. Otherwise both come first and the leg follows them.
      if (p->next_start > DBL_EPSILON) {
        handle_t h = facade.push_chain(at.first, {facade.wait(p->next_start), facade.make_sound_callback("sb005", 1.0f)});
        blow_leg(facade, h, *this, *p, *p, direction);
      } else {
        blow_leg(facade, at.first, *this, *p, *p, direction);
      }
    }
  }
}

// ---- the warp ------------------------------------------------------------------------------

warp_t::warp_t(field_cursor_t& in) : mode(in.read_id()) {}

// Mode 1 sends the held targets off from their places before the action, mode 2 brings them down
// at their places after it. Any other mode does nothing, and empty entries among the held targets
// are passed over.
void warp_t::run(const stage_nodes_t& at, run_context_t& context, action_t& action, double, timing_t&, bool) {
  if (mode != 1 && mode != 2) return;
  Interface::interface_t& facade = *context.facade;
  for (const subject_t* target : action.held_targets) {
    if (!target) continue;
    const std::uint32_t serial = target->serial;
    if (mode == 1) {
      // Each companion has a pair of cells: the first is used on leaving, the second on arriving,
      // to match the target's own area.
      for (const auto& [unit, cells] : target->companions) {
        facade.push_after(at.first, facade.make_move_callback(unit, {cells.first.x, cells.first.y}));
      }
      const Interface::rect_t area = to_facade(target->area_before);
      const Interface::hit_target_t entry{serial, area};
      facade.push_chain(at.first, {facade.make_move_callback(serial, top_left(target->area_before)),
                                   facade.hit_effect(41, area, {&entry, 1}, {}), facade.launch(serial, 0.0)});
      continue;
    }
    handle_t h = at.first;
    const Interface::rect_t area = to_facade(target->area_after);
    // For a target with kind bit 0 the camera goes to the landing area first, and all the moves
    // hang on that chain, so the arrival comes after the camera has been sent there.
    if ((target->kind_flags & 1u) != 0) {
      h = facade.push_chain(h, {facade.make_unfocus_callback(),
                                facade.camera_to_cell(area, static_cast<std::int32_t>(serial), parts::no_height)});
    }
    for (const auto& [unit, cells] : target->companions) {
      facade.push_after(h, facade.make_move_callback(unit, {cells.second.x, cells.second.y}));
    }
    const Interface::hit_target_t entry{serial, area};
    facade.push_chain(h, {facade.make_move_callback(serial, top_left(target->area_after)), facade.subside(serial, 1.0),
                          facade.wait(0.05), facade.hit_effect(41, area, {&entry, 1}, {}),
                          facade.hit_effect(40, area, {&entry, 1}, {})});
  }
}

}  // namespace ostrel::battle::act
