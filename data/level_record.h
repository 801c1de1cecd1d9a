// A level record: the player's ("pc") and the level part of every valet.
#pragma once

#include <cstdint>

namespace ostrel::data {

struct level_record_t {
  std::int32_t level = 1;
  std::int32_t best_level = 1;
  std::int32_t experience = 0;

  level_record_t() = default;
  friend bool operator==(const level_record_t&, const level_record_t&) = default;
};

}  // namespace ostrel::data
