/*
 * Hands out shared wait nodes by time and moves the origin they are measured from.
 */
#include "battle/act/timeline.h"

#include <memory>

namespace ostrel::battle::act {

handle_t timeline_t::at(double seconds) {
  auto found = points.find(seconds);
  if (found != points.end()) return found->second;
  handle_t node = facade->push_after(origin, facade->wait(seconds));
  points.emplace(seconds, node);
  return node;
}

void timeline_t::wait_until(double seconds) {
  origin = facade->push_after(origin, facade->wait(seconds));
  // The stored nodes count from the old origin; after a wait of 2 s, a kept node for 1 s would
  // fire 2 s early.
  points.clear();
}

handle_t timeline_t::callback_at(Interface::interface_t& facade, const handle_t& start) {
  auto token = std::make_shared<std::int32_t>(0);
  handle_t watch = facade.container()->push(facade.watch(std::weak_ptr<void>(token)));
  // The callback takes the only strong reference, so the watched token lives no longer than it.
  facade.push_after(start, facade.callback(std::shared_ptr<void>(std::move(token))));
  return watch;
}

void stage_t::wait_until(double seconds) {
  first.wait_until(seconds);
  second.wait_until(seconds);
}

}  // namespace ostrel::battle::act
