/*
 * Pushes the command that writes a log line onto the node handed to `fire`, tagged with the serial
 * read at construction.
 */
#include "battle/act/show_log.h"

#include <string>

#include "battle/log_serial.h"

namespace ostrel::battle::act {

show_log_t<0>::show_log_t(basic_string_t&& text, std::weak_ptr<void>&& link, std::int32_t timing)
    : timing_suborder_t<0>(timing), log_serial(logic::show_log_serial), text(std::move(text)), link(std::move(link)) {}

void show_log_t<0>::fire(Interface::interface_t& facade, const handle_t& at) {
  // The copy ends at the text's first null character.
  facade.push_after(at, facade.show_log(log_serial, std::string(text.c_str()), link, suppress));
}

}  // namespace ostrel::battle::act
