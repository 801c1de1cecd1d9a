// What happened in the dungeon that a later use's log line names: the items
// the camp's menus sent from the belongings to the storage. Each is a pending
// argument of the message effect (logic/effects/floor/message_action.h), kept in time
// order and emptied with the game data.
#pragma once

#include <cstdint>

#include "data/item.h"

namespace ostrel::battle {

void clear_dungeon_events();

// Records the item that the source (the game id of the item whose use sends
// it) sent for the unit, as the item tag of the unit's next use of the
// source; an item without a master row is not recorded.
void note_sent_item(std::int32_t source_id, std::int32_t unit_id, const data::item_t& item);

// The camp records its sent items here from now on.
void install_dungeon_record();

}  // namespace ostrel::battle
