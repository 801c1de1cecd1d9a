// One call into the scripts with one integer argument, read as a number.
#pragma once

#include <cstdint>

namespace ostrel::battle {

// ok when the call succeeded with at least one result, number when that
// result is a number (value). The script stack is left as it was.
struct script_number_t {
  bool ok = false;
  bool number = false;
  double value = 0.0;
};
script_number_t call_script_number(const char* global, std::int32_t argument);

}  // namespace ostrel::battle
