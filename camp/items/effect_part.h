// The effect part of a skill row as the camp reads it: the three words after
// the effect type (the first one's low bytes are the flag bytes 0 to 2) and
// the three floats at bytes 52 to 60. An attack (effect type 2) scales a
// value by the multiplier and adds the addend; a repair (type 3) names the
// resource in its parameter and the stat its amount grows with in its stat
// index, and multiplies the sum by its factor; a strengthen (type 14) adds
// its first word to the level of the item kind its parameter names.
#pragma once

#include <cstdint>
#include <cstring>

#include "data/info_records.h"

namespace ostrel::camp {

struct effect_part_t {
  std::int32_t first_word = 0;  // byte 32
  std::int32_t parameter = 0;   // byte 36
  std::int32_t stat_index = 0;  // byte 40: the sub-kind of a repair
  std::uint8_t flags[3] = {0, 0, 0};  // bytes 32, 33, 34
  float multiplier = 0.0f;  // byte 52: the rate of a phrase
  float addend = 0.0f;      // byte 56: the amount of a phrase
  float factor = 0.0f;      // byte 60: the chance of a phrase
};

inline effect_part_t effect_part_of(const info::skillinf_t& row) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&row);
  effect_part_t part;
  std::memcpy(&part.first_word, bytes + 32, 4);
  std::memcpy(&part.parameter, bytes + 36, 4);
  std::memcpy(&part.stat_index, bytes + 40, 4);
  std::memcpy(part.flags, bytes + 32, 3);
  std::memcpy(&part.multiplier, bytes + 52, 4);
  std::memcpy(&part.addend, bytes + 56, 4);
  std::memcpy(&part.factor, bytes + 60, 4);
  return part;
}

}  // namespace ostrel::camp
