/*
 * Finds and announces what changes around a floor: newly unlocked summon skills, belongings that
 * change or grow, and the objects to mark. The three entry points do not call one another; each
 * reads its own input from the world, the active player's passives or the dungeon record. Their
 * messages and marks are pushed to the interface's containers.
 */
#include "battle/rewards/floor_events.h"

#include <set>
#include <vector>

#include "battle/btSystem.h"
#include "battle/log_serial.h"
#include "battle/rewards/hit_table.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/master_tables.h"
#include "data/text_args.h"
#include "interface/implement.h"

namespace ostrel::battle {

namespace {

constexpr std::int32_t kSummonText = 291;
constexpr std::int32_t kItemChangedText = 265;
constexpr std::int32_t kGrowthPassive = 110;
constexpr std::uint32_t kNoGrowthCondition = 0x400u;

std::set<std::int32_t> skill_ids(const info::deviltry_table_t& table) {
  std::set<std::int32_t> ids;
  auto& skills = fld_t<info::skillinf_t>::instance();
  // An entry whose skill id has no master row is left out here, and on_summons_added skips it as
  // well.
  for (const info::slot_ref_t& entry : table.entries)
    if (const info::skillinf_t* row = skills.find(entry.slot->skill_id)) ids.insert(row->id);
  return ids;
}

}  // namespace

void on_summons_added(system_t& world) {
  // The ids must be copied before data_version moves. hit_table returns its cached table while
  // world and version are unchanged, so this is the state before the new valets. With the
  // increment first, both reads would give the same table and nothing would be logged.
  const std::set<std::int32_t> before = skill_ids(hit_table(world));
  ++data_version;
  const std::vector<info::slot_ref_t> now = hit_table(world).entries;
  Interface::implement_t& facade = *world.interface;
  auto& skills = fld_t<info::skillinf_t>::instance();
  for (const info::slot_ref_t& entry : now) {
    const info::skillinf_t* row = skills.find(entry.slot->skill_id);
    if (!row || before.count(row->id) != 0) continue;
    text_args_t text(kSummonText, 0);
    text.set_skill_name(row->id);
    facade.container()->push(facade.make_log_callback(logic::show_log_serial, text.to_narrow()));
  }
}

bool grow_items_on_floor(system_t& world) {
  if ((world.floor_condition & kNoGrowthCondition) != 0) return false;
  const std::shared_ptr<unit::player_unit_t> player = world.active_player();
  if (!player) return false;
  data::item_list_t& items = data::game_sections().items.get_for_update();
  std::vector<const info::passiveinf_t*> rows;
  player->for_each_passive(kGrowthPassive, [&rows](const info::passiveinf_t& row) {
    // args[0] is the id of the item the row applies to and args[1] the id it changes into.
    if (row.args[0] != 0) rows.push_back(&row);
    return false;
  });
  Interface::implement_t& facade = *world.interface;
  bool changed = false;
  bool first = true;
  for (const info::passiveinf_t* row : rows) {
    for (data::item_t& item : items) {
      if (item.id != row->args[0]) continue;
      // Single items carry no growth and never change.
      const double p = item.single() ? 0.0 : static_cast<double>(item.float_value) / 100.0;
      // Growth is a percentage here: a float_value of 25 gives a chance of 0.25.
      if (!Xorshift::chance(world.item_random, p)) continue;
      const info::unitinf_t* next = fld_t<info::unitinf_t>::instance().find(row->args[1]);
      if (!next) continue;
      if (item.identified()) {
        text_args_t text(kItemChangedText, 0);
        text.set_item(item);
        facade.actor_container()->push(facade.make_log_callback(logic::show_log_serial, text.to_narrow()));
        // The sound plays once per call, however many identified items change; an unidentified
        // item changes without log line or sound.
        if (first) {
          first = false;
          facade.actor_container()->push(facade.se("ef098"));
        }
      }
      item.id = next->id;
      item.master = next;
      // With its growth back at 0, the changed item has a chance of 0 for the remaining rows, so
      // it does not change again in this call.
      if (!item.single()) item.float_value = 0.0f;
      changed = true;
    }
  }
  // Growth waits until every change is done: an item that just changed is matched by its new id
  // and starts from 0.
  for (const info::passiveinf_t* row : rows) {
    for (data::item_t& item : items) {
      // A single item's words hold its level and appends, not a growth: a
      // growth written there would corrupt them.
      if (item.id != row->args[0] || item.single()) continue;
      // With value 10 and factor 100, a growth of 95 becomes 105 and is stored as 100. The maximum
      // is tested first, so a factor below 1 wins over the lower bound of 1.
      const float g = item.float_value + row->value;
      if (g > row->factor) {
        item.float_value = row->factor;
      } else if (g < 1.0f) {
        item.float_value = 1.0f;
      } else {
        item.float_value = g;
      }
    }
  }
  return changed;
}

void reveal_on_floor(system_t& world) {
  const std::uint32_t w = data::dungeon_section().get_for_update().floor_word;
  if ((w & 0x100u) != 0 && world.stratum.model) world.stratum.model->reveal_all();
  // Bit 0x100 alone marks nothing. Of the others, 0x200 marks enemies, 0x400 objects of data kind
  // 3, and 0x800 those of kinds 6 to 11.
  if ((w & 0xE00u) == 0) return;
  std::set<std::uint32_t> serials;
  if ((w & 0xC00u) != 0) {
    for (const cell_index_t::entry_t& entry : world.cell_index.entries()) {
      if (!entry.object) continue;
      const std::int32_t kind = entry.object->data_kind();
      if (((w & 0x400u) != 0 && kind == 3) || ((w & 0x800u) != 0 && kind >= 6 && kind <= 11))
        serials.insert(entry.object->serial);
    }
  }
  if ((w & 0x200u) != 0) {
    for (const auto& [serial, object] : world.units) {
      const auto* enemy = dynamic_cast<const unit::enemy_unit_t*>(object.get());
      if (enemy && !enemy->special_unless_race() && !enemy->has_passive(85)) serials.insert(enemy->serial);
    }
  }
  if (serials.empty()) return;
  Interface::implement_t& facade = *world.interface;
  facade.container()->push(facade.marker(std::move(serials)));
}

}  // namespace ostrel::battle
