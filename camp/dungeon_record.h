// What the camp tells the running dungeon: an item that a menu sent away
// from the belongings goes into the battle's record of the dungeon's events.
// The battle sits above the camp, so start-up installs its record here; until
// then nothing is recorded.
#pragma once

#include <cstdint>

#include "base/installed.h"
#include "data/item.h"

namespace ostrel::camp {

class dungeon_record_t {
 public:
  virtual ~dungeon_record_t() = default;
  // The item that the source (a game id) sent for the unit.
  virtual void note_sent_item(std::int32_t source_id, std::int32_t unit_id, const data::item_t& item) {
    (void)source_id;
    (void)unit_id;
    (void)item;
  }
};

inline installed_t<dungeon_record_t>& dungeon_record_slot() {
  static installed_t<dungeon_record_t> slot;
  return slot;
}
inline dungeon_record_t& dungeon_record() { return dungeon_record_slot().get(); }

}  // namespace ostrel::camp
