#include "battle/rewards/dungeon_events.h"

#include <memory>

#include "base/clock.h"
#include "base/installed.h"
#include "camp/dungeon_record.h"

namespace ostrel::battle {

namespace {

std::vector<dungeon_event_t>& events() {
  static std::vector<dungeon_event_t> record;
  static const bool registered = (on_restore([] { record.clear(); }), true);
  (void)registered;
  return record;
}

class camp_record_t : public camp::dungeon_record_t {
 public:
  void note_sent_item(std::int32_t source_id, std::int32_t unit_id, const data::item_t& item) override {
    battle::note_sent_item(source_id, unit_id, item);
  }
};

}  // namespace

const std::vector<dungeon_event_t>& dungeon_events() { return events(); }

void clear_dungeon_events() { events().clear(); }

void note_sent_item(std::int32_t source_id, std::int32_t unit_id, const data::item_t& item) {
  if (!item.master) return;
  data::item_t named = item;
  std::string text = "[ffff40]";
  text += named.name_text(0, 5, 10, 3, 8, true, true, false);
  text += "[]";
  events().push_back(dungeon_event_t{kSentItemEvent, source_id, unit_id, std::move(text), GetTime()});
}

void install_dungeon_record() { camp::dungeon_record_slot().install(std::make_shared<camp_record_t>()); }

}  // namespace ostrel::battle
