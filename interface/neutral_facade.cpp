/*
 * Runs command callbacks through their handles but gives waits and watches a null callback, so
 * their seconds and done tests are never consulted.
 */
#include "interface/neutral_facade.h"

namespace ostrel::Interface {

handle_t neutral_facade_t::make_command(std::string, function_t body, std::function<bool()> when, std::uint32_t) {
  if (!when) return std::make_shared<callback_t>(std::move(body));
  // The condition is asked when this callback runs, not when the command is made.
  return std::make_shared<callback_t>([body = std::move(body), when = std::move(when)] {
    if (when() && body) body();
  });
}

handle_t neutral_facade_t::make_wait(std::string, double, std::uint32_t) { return std::make_shared<callback_t>(nullptr); }

handle_t neutral_facade_t::make_watch(std::string, std::function<bool()>, watch_kind_t, std::uint32_t) {
  return std::make_shared<callback_t>(nullptr);
}

std::shared_ptr<window_t> neutral_facade_t::make_window(std::string, std::function<void(bool)> answer) {
  // The answer runs before this call returns, so it cannot rely on the caller holding the window.
  auto window = std::make_shared<window_t>();
  window->close();
  if (answer) answer(false);
  return window;
}

std::shared_ptr<implement_t> make_neutral_facade(advancer::container_t& advancers) {
  return std::make_shared<neutral_facade_t>(advancers);
}

}  // namespace ostrel::Interface
