/*
 * Defines the shared serial, which starts counting at 1.
 */
#include "battle/log_serial.h"

namespace ostrel::battle::logic {

std::uint64_t show_log_serial = 1;

}  // namespace ostrel::battle::logic
