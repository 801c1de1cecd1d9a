// The battle screen's operations of the heads-up display: each command
// traces its line as the default does and changes the cockpit as it runs.
#include <algorithm>
#include <cmath>
#include <utility>

#include "interface/battle_log.h"
#include "interface/battle_screen.h"
#include "interface/describe.h"

namespace ostrel::Interface {

namespace {

// A displayed whole number from a double: NaN as 0, the rest clamped to the
// int range (a cast of a value out of range would be undefined).
std::int32_t whole(double value) {
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

}  // namespace

handle_t battle_screen_t::log(std::uint64_t log_serial, std::string text) {
  std::string line = describe("log", log_serial, text);
  return make_command(std::move(line), [this, log_serial, text = std::move(text)] { cockpit().log(log_serial, text); });
}

handle_t battle_screen_t::show_log(std::uint64_t log_serial, std::string text, std::weak_ptr<void> link,
                                   std::shared_ptr<bool> suppress) {
  std::string line = describe("show_log", log_serial, text, link);
  // The suppress flag is read as the command runs, so a queued line can
  // still be cancelled.
  return make_command(
      std::move(line),
      [this, log_serial, text = std::move(text), link] { cockpit().log(log_serial, text, link); },
      [suppress = std::move(suppress)] { return !suppress || !*suppress; });
}

handle_t battle_screen_t::make_log_callback(std::uint64_t log_serial, std::string text) {
  std::string line = describe("make_log_callback", log_serial, text);
  return make_command(std::move(line), [this, log_serial, text = std::move(text)] { cockpit().log(log_serial, text); });
}

handle_t battle_screen_t::change_dp(double dp, bool immediate) {
  return make_command(describe("change_dp", dp, immediate), [this, dp] { cockpit().set_last_dp(whole(dp)); });
}

handle_t battle_screen_t::make_dp_callback(double dp) {
  return make_command(describe("make_dp_callback", dp), [this, dp] { cockpit().set_last_dp(whole(dp)); });
}

std::shared_ptr<window_t> battle_screen_t::show_log_history(std::int32_t steps) {
  write_trace(describe("show_log_history", steps));
  return cockpit().show_log_history(steps, {});
}

}  // namespace ostrel::Interface
