#include "data/per_turn_record.h"

#include "data/game_sections.h"

namespace ostrel::data {

namespace {

class dungeon_per_turn_record_t final : public per_turn_record_t {
 public:
  // Only a set or a flag to clear marks the section changed.
  void clear_per_turn_set() override {
    const dungeon_record_t& record = dungeon_section().get();
    if (record.per_turn_ids.empty() && !record.per_turn_flag) return;
    dungeon_record_t& changed = dungeon_section().get_for_update();
    changed.per_turn_ids.clear();
    changed.per_turn_flag = false;
  }
};

}  // namespace

std::shared_ptr<per_turn_record_t> make_per_turn_record() { return std::make_shared<dungeon_per_turn_record_t>(); }

}  // namespace ostrel::data
