// The program-wide serial of presentation log lines: the turn code advances
// it for every use, and orders and log commands copy the value current when
// they are made.
#pragma once

#include <cstdint>

namespace ostrel::battle::logic {

extern std::uint64_t show_log_serial;

}  // namespace ostrel::battle::logic
