/*
 * Queues the presentation commands for a unit blown away, for units thrown out from one point and
 * for item images that pop up. Each function grows its chains from a node of the stage's second
 * timeline: a handle carried forward makes the next command wait, while a push whose handle is
 * dropped becomes a side branch. A shared token per unit spans its freeze and height scaling, and
 * a callback holding that token ends the sequence.
 */
#include "battle/act/blow_scatter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "battle/act/action.h"
#include "battle/act/helpers.h"
#include "battle/act/push_shapes.h"
#include "battle/act/timeline.h"
#include "interface/implement.h"

namespace ostrel::battle::act {

namespace {

// The fall below which a tossed unit ends above the floor and must sink.
constexpr double full_fall = static_cast<double>(0.99f);

Interface::cell_t landing_cell(const stratum::point_t& p) { return {p.x, p.y}; }

// Uniform draws of the presentation engine: a double from two draws, a
// float from one.
double uniform_double(double a, double b) { return a + (b - a) * presentation_engine().canonical(); }
float uniform_float(float a, float b) {
  // A draw of 1073741824 makes u 0.5, so a range of 1 to 5 yields 3.
  const float u = static_cast<float>(presentation_engine()()) / 2147483648.0f;
  return a + (b - a) * u;
}

double coordinate(std::int32_t v) {
  // As a plain number the sentinel would yield a real distance and a flight towards it; NaN
  // carries through the subtraction instead.
  return v == stratum::none ? std::numeric_limits<double>::quiet_NaN() : static_cast<double>(v);
}

handle_t push_log(Interface::implement_t& facade, const handle_t& at, std::uint64_t log_key,
                  const basic_string_t& text) {
  return facade.push_after(at, facade.log(log_key, std::string(text.view())));
}

}  // namespace

float flight_scale(float x0, float y0, float x1, float y1) {
  // Absolute differences keep the angle between 0 and pi/2 whichever way the flight goes. From (0,
  // 0) to (3, 3) it is pi/4, half the range, giving 0.1875 + 1.125 = 1.3125; equal points give
  // 1.125.
  const double a = std::atan2(std::fabs(static_cast<double>(y1) - y0), std::fabs(static_cast<double>(x1) - x0));
  const double scale = a / (std::numbers::pi / 2.0) * 0.375 + 1.125;
  return static_cast<float>(std::clamp(scale, 1.125, 1.5));
}

void play_blow(const blow_record_t& blow, Interface::implement_t& facade, stage_t& stage, const timing_t& timing,
               std::uint64_t log_key) {
  const std::shared_ptr<std::int32_t> token = make_token();
  const std::uint32_t unit = blow.unit;
  handle_t n = facade.push_chain(stage.second.at(timing.point2),
                                 {facade.make_place_callback(unit, 3.0), facade.freeze_actor(unit, token),
                                  facade.callback(std::shared_ptr<void>(blow.release))});
  if (blow.strong) facade.push_after(n, facade.blur(unit, token));
  // The negated test makes a NaN height count as flat too.
  const bool flat = !(blow.height > 0.01f);
  if (!flat) {
    if (!(blow.from == blow.to)) {
      const float scale = flight_scale(static_cast<float>(blow.from.x), static_cast<float>(blow.from.y),
                                       static_cast<float>(blow.to.x), static_cast<float>(blow.to.y));
      facade.push_after(n, facade.hiscale(unit, token, blow.height, scale));
    }
    // The arc starts on the floor, whatever height the actor was placed at.
    n = facade.push_after(n, facade.toss(unit, blow.height, blow.fall, timing.move_time));
  } else {
    n = facade.push_after(n, facade.fly(unit, landing_cell(blow.to), timing.move_time));
  }
  if (blow.kind == 0 || blow.kind == 3) {
    // A flat flight always sinks at its end; a tossed unit sinks only if its fall stopped short,
    // so 0.5 sinks and 1.0 does not.
    if (flat || blow.fall < full_fall) n = facade.push_after(n, facade.subside(unit, 1.0));
    if (blow.kind == 3) n = facade.push_after(n, facade.se("ef093", 1.0));
  }
  // Kind 0 is moved on to blow.rest, which can differ from blow.to.
  n = facade.push_after(n, blow.kind == 0 ? facade.make_move_callback(unit, landing_cell(blow.rest))
                                          : facade.make_callback(unit));
  facade.push_after(n, facade.callback2(token));
  if (!blow.text.empty()) push_log(facade, n, log_key, blow.text);
}

void play_scatter(const scatter_record_t& scatter, Interface::implement_t& facade, stage_t& stage,
                  const timing_t& timing, std::uint64_t log_key) {
  const handle_t start = stage.second.at(timing.point2);
  const stratum::float_point_t origin = scatter.origin;
  for (const scatter_entry_t& entry : scatter.entries) {
    const std::shared_ptr<std::int32_t> token = make_token();
    const std::uint32_t unit = entry.unit;
    // Each entry branches off the same start node, so the units fly side by side, not in turn.
    handle_t c = facade.push_chain(start, {facade.watch(entry.watched), facade.freeze_actor(unit, token),
                                           facade.callback2(entry.release)});
    // A missing coordinate makes the distance NaN: the unit drops in place.
    const double d = std::hypot(coordinate(entry.cell.x) - origin.x, coordinate(entry.cell.y) - origin.y);
    if (d > 0.1) {
      // The exponent below 1 makes far throws grow less than in proportion: a distance of 4 gives
      // a reach of about 3.03, so a time of 0.30 to 1.11 s and a height of 7.06 to 11.06.
      const double reach = std::pow(d, 0.8);
      const double time = uniform_double(0.1, 0.3) * reach + uniform_double(0.0, 0.2);
      const float height = static_cast<float>(2.0 * reach) + uniform_float(1.0f, 5.0f);
      c = facade.push_after(c, facade.move_point(unit, {origin.x, origin.y}, 5.0f));
      const float scale =
          flight_scale(origin.x, origin.y, static_cast<float>(entry.cell.x), static_cast<float>(entry.cell.y));
      facade.push_after(c, facade.hiscale(unit, token, height, scale));
      // Toss and fly share their node and their time, so arc and travel end together; only the
      // fly's handle is carried on.
      facade.push_after(c, facade.toss(unit, height, 1.0, time));
      c = facade.push_after(c, facade.fly(unit, landing_cell(entry.cell), time));
    } else {
      c = facade.push_chain(c, {facade.make_place_callback(unit, 3.0), facade.subside(unit, 1.0)});
    }
    const bool thrown = entry.kind == 1 || entry.kind == 2;
    c = facade.push_after(c, thrown ? facade.se("ef093", 1.0) : facade.se("sc033", 0.75));
    if (entry.kind != 0 && entry.kind != 2) c = facade.push_after(c, facade.make_callback(unit));
    if (!entry.text.empty()) c = push_log(facade, c, log_key, entry.text);
    // The throw is over: the freeze and the height scaling let go.
    facade.push_after(c, facade.callback(token));
  }
}

void play_item_pops(std::span<const std::int32_t> items, Interface::implement_t& facade, stage_t& stage,
                    const area_t& user_area, bool late) {
  const handle_t n = stage.second.at(late ? 0.35 : 0.2);
  double t = 0.0;
  for (const std::int32_t item : items) {
    // The waits all count from n, so t is a running total: three late items pop at 0.35, 0.85 and
    // 1.35 s.
    facade.push_chain(n, {facade.wait(t), facade.pop_item(item, {user_area.x0, user_area.y0}, false)});
    t += 0.5;
  }
}

}  // namespace ostrel::battle::act
