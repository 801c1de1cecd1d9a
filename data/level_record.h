// A level record with the defaults of a new one: the player's ("pc") and the
// level part of every valet.
#pragma once

#include "data/master_tables.h"

namespace ostrel::data {

struct level_record_t : info::level_record_t {
  // Level 1, best level 1, experience 0.
  level_record_t() : info::level_record_t{1, 1, 0} {}
  friend bool operator==(const level_record_t& a, const level_record_t& b) {
    return a.level == b.level && a.best_level == b.best_level && a.experience == b.experience;
  }
};

}  // namespace ostrel::data
