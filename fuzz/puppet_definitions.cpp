// Puppet definitions from outside ("btPuppet"): reading must skip whatever it
// cannot use without reading outside the buffer, and compiling every motion
// against a part of odd animation lengths (zero, tiny, huge, infinite, NaN)
// must give timelines whose keys increase, in bounded time.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "fuzz/fuzz_roots.h"
#include "puppet/definitions.h"
#include "puppet/holder.h"

namespace {

using ostrel::basic_string_t;
using ostrel::puppet::implement_t;

// Animation lengths chosen by the name's first byte.
class odd_lengths_t : public ostrel::puppet::empty_part_t {
 public:
  double motion_length(const basic_string_t& name) override {
    static const double lengths[] = {0.0, 1e-300, 0.25, 1.0, 1e300, std::numeric_limits<double>::infinity(),
                                     std::numeric_limits<double>::quiet_NaN(), -2.0};
    const unsigned char first = name.empty() ? 0 : static_cast<unsigned char>(name.c_str()[0]);
    return lengths[first % 8];
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::TempRoot();
  auto set = implement_t::shared_t::parse(data, size);
  odd_lengths_t part;
  for (auto& [kind, definitions] : set->kinds) {
    for (auto& [name, definition] : definitions) {
      std::vector<basic_string_t> names;
      for (const auto& [motion_name, motion] : definition.motions) names.push_back(motion_name);
      names.push_back(basic_string_t("UNKNOWN"));
      for (const basic_string_t& motion_name : names) {
        for (int mode : {0, 1}) {
          const auto& motion = set->lookup(definition, kind, motion_name, mode, &part);
          if (!motion.compiled()) __builtin_trap();
          double last = -std::numeric_limits<double>::infinity();
          bool first = true;
          for (const auto& [time, step] : motion.timeline) {
            if (std::isnan(time) || (!first && !(time > last))) __builtin_trap();
            last = time;
            first = false;
          }
          const double length = motion.timeline.empty() ? 0.0 : last;
          if (std::memcmp(&length, &motion.length, sizeof length) != 0) __builtin_trap();
          for (const auto& [time, event] : motion.events) {
            if (std::isnan(time) || !event) __builtin_trap();
          }
        }
      }
      for (std::int32_t index : definition.shadow_parts) {
        if (index == -1) __builtin_trap();
      }
    }
  }
  return 0;
}
