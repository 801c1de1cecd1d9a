// What a change of a unit's conditions shows: the line that the end of a
// condition writes, and where a line of a given timing goes inside the
// running use's motion.
#pragma once

#include <cstdint>
#include <string>

#include "battle/battle_fwd.h"

namespace ostrel::battle::logic {

// The timing of a log line inside the running motion: -4 to 4 select the
// timing point value + 4; 0 also stands for the caller's default; 5 means
// no line.
using CL_TIMING = std::int32_t;
inline constexpr CL_TIMING cl_timing_none = 5;

struct end_message_t {
  std::string text;
  CL_TIMING timing = 0;
  bool flag = false;
};
// The line of the condition's end with the unit's coloured name (empty for
// ids without one); 0x24000007 takes the variant's low byte.
end_message_t condition_end_message(const unit::unit_t& unit, std::int32_t condition_id, std::int32_t variant);

// The line at its timing in the use's sub-orders; 0 takes the default.
void push_timed_log(act::action_t& order, CL_TIMING default_timing, const std::string& text, CL_TIMING timing);

}  // namespace ostrel::battle::logic
