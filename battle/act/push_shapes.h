// The shapes nearly every small order and sub-order takes: one command
// pushed behind `after` (beside: later orders of the same units start with
// it; in line: they wait for it), or onto the node of a timing point of the
// running motion. The simple classes are one call of these each.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

#include "battle/act/order.h"
#include "battle/act/participants.h"

namespace ostrel::battle::act {

// Pushes the node behind `after`; later orders chain behind `after`.
inline void beside(handle_t& result, Interface::interface_t& facade, const handle_t& after, handle_t node) {
  facade.push_after(after, std::move(node));
  result = after;
}

// Pushes the node behind `after`; later orders chain behind the node.
inline void in_line(handle_t& result, Interface::interface_t& facade, const handle_t& after, handle_t node) {
  result = facade.push_after(after, std::move(node));
}

// `after`, or a wait of `delay` seconds behind it when the delay is positive.
inline handle_t after_delay(Interface::interface_t& facade, const handle_t& after, double delay) {
  return delay > 0.0 ? facade.push_after(after, facade.wait(delay)) : after;
}

// The node of timing point N on the stage's second timeline.
inline handle_t point_node(stage_t& stage, const timing_t& timing, std::int32_t point) {
  return stage.second.at(timing.at(point));
}

// Pushes the node onto timing point N; returns the pushed node.
inline handle_t at_point(Interface::interface_t& facade, stage_t& stage, const timing_t& timing, std::int32_t point,
                         handle_t node) {
  return facade.push_after(point_node(stage, timing, point), std::move(node));
}

// The time one step from `seconds` toward zero (0 stays 0), so that a node
// there fires just before everything placed at `seconds`.
inline double just_before(double seconds) {
  if (seconds == 0.0 || std::isnan(seconds)) return seconds;
  return std::nextafter(seconds, 0.0);
}

// A weak token, or an empty one once it has expired.
template <class T>
std::weak_ptr<T> live(const std::weak_ptr<T>& token) {
  return token.expired() ? std::weak_ptr<T>() : token;
}

// The token every death, held motion and busy step is tied to.
inline std::shared_ptr<std::int32_t> make_token() { return std::make_shared<std::int32_t>(0); }

}  // namespace ostrel::battle::act
