// The motion table from outside ("btMotion"): any document must read into
// records whose parts exist, sit under section words of the section bits
// only, and resolve to a time (NaN included) without undefined behaviour.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "battle/act/motion_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace act = ostrel::battle::act;
  act::motion_table_t table;
  act::read_motions(table, data, size);
  act::timing_t timing;
  timing.point1 = std::numeric_limits<double>::quiet_NaN();
  timing.point3 = std::numeric_limits<double>::infinity();
  timing.point5 = -1.0;
  for (const auto& [id, motion] : table) {
    if ((motion.end_section & ~act::section_mask) != 0) __builtin_trap();
    (void)timing.resolve(motion.end_section, motion.end_time);
    for (const act::motion_t::list_t* list : {&motion.parts_always, &motion.parts_if_level2, &motion.parts_if_below2,
                                              &motion.parts_if_moved, &motion.parts_if_unmoved}) {
      for (const auto& [section, times] : *list) {
        if (section == 0 || (section & ~act::section_mask) != 0) __builtin_trap();
        for (const auto& [time, parts] : times) {
          if (parts.empty()) __builtin_trap();
          for (const auto& part : parts) {
            if (!part) __builtin_trap();
          }
          (void)timing.resolve(section, time);
        }
      }
    }
  }
  return 0;
}
