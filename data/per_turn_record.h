// What the battle's turn asks of the dungeon run record: its per-turn id set
// with that set's flag, emptied at every advance of the player. One class
// reached through per_turn_record(); its own body empties nothing, start-up
// installs the record's (make_per_turn_record) and tests install doubles.
#pragma once

#include <memory>

#include "base/installed.h"

namespace ostrel::data {

class per_turn_record_t {
 public:
  virtual ~per_turn_record_t() = default;
  // Empties the per-turn id set and clears its flag and the section's mark
  // when either is set.
  virtual void clear_per_turn_set() {}
};

inline installed_t<per_turn_record_t>& per_turn_record_slot() {
  static installed_t<per_turn_record_t> slot;
  return slot;
}
// The installed record, or the neutral one.
inline per_turn_record_t& per_turn_record() { return per_turn_record_slot().get(); }

// The one over the dungeon section's record.
std::shared_ptr<per_turn_record_t> make_per_turn_record();

}  // namespace ostrel::data
