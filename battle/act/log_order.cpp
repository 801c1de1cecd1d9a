/*
 * Chains an optional wait and the log line behind `after`, but returns `after` itself, so later
 * orders wait for neither.
 */
#include "battle/act/log_order.h"

#include <string>

namespace ostrel::battle::act {

void log_t::execute(handle_t& result, Interface::interface_t& facade, handle_t& after) {
  handle_t h = after;
  if (delay > 0.0) h = facade.push_after(h, facade.wait(delay));
  facade.push_after(h, facade.show_log(group, std::string(text.c_str()), subject, suppress));
  result = after;
}

}  // namespace ostrel::battle::act
