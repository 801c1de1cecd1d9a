// The program-wide record of what happened in the dungeon, in time order:
// for now the items the camp's menus sent from the belongings to the
// storage. It is emptied with the game data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/item.h"

namespace ostrel::battle {

struct dungeon_event_t {
  // 2: an item was sent away.
  std::int32_t kind = 0;
  std::int32_t source_id = 0;
  std::int32_t unit_id = 0;
  // The item's name in its colour.
  std::string text;
  // GetTime() when it happened.
  double time = 0.0;
};

inline constexpr std::int32_t kSentItemEvent = 2;

const std::vector<dungeon_event_t>& dungeon_events();
void clear_dungeon_events();

// Records the item that the source (a game id) sent for the unit; an item
// without a master row is not recorded.
void note_sent_item(std::int32_t source_id, std::int32_t unit_id, const data::item_t& item);

// The camp records its sent items here from now on.
void install_dungeon_record();

}  // namespace ostrel::battle
