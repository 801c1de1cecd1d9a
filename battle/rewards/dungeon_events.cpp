/*
 * Connects the camp's record of sent items to the battle's message effect: the installed record
 * forwards each item to the free function, which turns its name into text and registers it as a
 * pending argument.
 */
#include "battle/rewards/dungeon_events.h"

#include <memory>

#include "battle/logic/effects/floor/message_action.h"
#include "camp/dungeon_record.h"

namespace ostrel::battle {

namespace {

class camp_record_t : public camp::dungeon_record_t {
 public:
  void note_sent_item(std::int32_t source_id, std::int32_t unit_id, const data::item_t& item) override {
    battle::note_sent_item(source_id, unit_id, item);
  }
};

}  // namespace

void clear_dungeon_events() { logic::clear_pending_arguments(); }

void note_sent_item(std::int32_t source_id, std::int32_t unit_id, const data::item_t& item) {
  if (!item.master) return;
  data::item_t named = item;
  // The name is rendered now, from the item as it was when sent.
  logic::register_pending_text(unit_id, source_id, named.name_text(0, 5, 10, 3, 8, true, true, false));
}

void install_dungeon_record() { camp::dungeon_record_slot().install(std::make_shared<camp_record_t>()); }

}  // namespace ostrel::battle
