/*
 * Shows a gain as a pop-up at a cell and, when asked, logs it shortly after. The pop-up is pushed
 * before the log conditions are tested, so it is queued even for id 0 or an amount of 0 or less,
 * which are not logged.
 */
#include "battle/rewards/popups.h"

#include <cstdio>
#include <string>

#include "battle/btSystem.h"
#include "battle/log_serial.h"
#include "data/text_args.h"
#include "interface/implement.h"

namespace ostrel::battle {

namespace {

constexpr std::int32_t kKotodamaGainText = 262;
constexpr std::int32_t kOneYoukonText = 263;
constexpr std::int32_t kYoukonText = 264;

// The log line follows the pop-up a moment later.
void log_after_popup(Interface::implement_t& facade, const text_args_t& text) {
  // The log callback hangs on the wait's handle instead of the container, which is what holds it
  // back.
  const Interface::handle_t wait = facade.container()->push(facade.wait(0.25));
  wait->push(facade.make_log_callback(logic::show_log_serial, text.to_narrow()));
}

}  // namespace

void popup_kotodama(system_t& world, std::uint32_t id, bool log, stratum::point_t cell) {
  Interface::implement_t& facade = *world.interface;
  facade.container()->push(facade.make_kotodama_popup_callback(static_cast<std::int32_t>(id), {cell.x, cell.y}));
  if (!log || id == 0) return;
  text_args_t text(kKotodamaGainText, 0);
  text.set_name(static_cast<std::int32_t>(id));
  log_after_popup(facade, text);
}

void popup_youkon(system_t& world, std::int32_t amount, bool log, stratum::point_t cell) {
  Interface::implement_t& facade = *world.interface;
  facade.container()->push(facade.make_youkon_popup_callback(amount, {cell.x, cell.y}));
  if (!log || amount <= 0) return;
  // The text for a single youkon takes no number; from 2 upward the amount is filled in.
  if (amount == 1) {
    log_after_popup(facade, text_args_t(kOneYoukonText, 0));
    return;
  }
  text_args_t text(kYoukonText, 0);
  // The largest amount, 2147483647, needs ten digits and the terminator, so it fits.
  char number[16];
  std::snprintf(number, sizeof number, "%d", amount);
  text.set_narrow(text_args_t::num, number);
  log_after_popup(facade, text);
}

}  // namespace ostrel::battle
