// The battle screen's operations of the heads-up display: each command
// traces its line as the default does and changes the cockpit as it runs.
#include <utility>

#include "interface/battle_log.h"
#include "interface/battle_screen.h"
#include "interface/describe.h"

namespace ostrel::Interface {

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

std::shared_ptr<window_t> battle_screen_t::show_log_history(std::int32_t steps) {
  write_trace(describe("show_log_history", steps));
  return cockpit().show_log_history(steps, {});
}

}  // namespace ostrel::Interface
