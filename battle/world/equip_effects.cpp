// What an equipment change made in a menu inside the dungeon shows: the HP
// gauge follows the new maximum, passive 143 identifies the belongings, a
// refused equip is announced, and the change costs the player's turn.
#include <algorithm>
#include <memory>

#include "battle/act/orders.h"
#include "battle/act/participants.h"
#include "battle/act/run_context.h"
#include "battle/btSystem.h"
#include "battle/input/line_batch.h"
#include "battle/log_serial.h"
#include "battle/logic/turn/turn_sequencer.h"
#include "battle/logic/use/use_entries.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "battle/world/game_io.h"
#include "battle/world/lifecycle.h"
#include "battle/world/main_node.h"
#include "core/driver/driver.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/passives.h"
#include "data/text_args.h"
#include "data/unit_params.h"

namespace ostrel::battle {

namespace {

double equip_shown_hp(const unit::unit_t& unit) {
  const double hp = unit.hp();
  return hp < 1.0 ? 0.0 : std::min(hp, unit.max_hp());
}

// The value of the first entry of the passive whose value is not 0 and
// whose condition words (if any) hold for the player's equipment.
std::int32_t conditional_value(const unit::player_unit_t& player, std::int32_t kind) {
  data::item_list_section& belongings = data::game_sections().items;
  const data::equipment_filter_t worn = data::equipped_ids(belongings.get(), player.data_id());
  std::int32_t result = 0;
  player.for_each_passive(kind, [&](const info::passiveinf_t& row) {
    const auto value = static_cast<std::int32_t>(row.value);
    if (value == 0) return false;
    const bool plain = row.args[0] == 0 && row.args[1] == 0 && row.args[2] == 0;
    if (!plain && !data::signs_agree(worn, row.args)) return false;
    result = value;
    return true;
  });
  return result;
}

}  // namespace

std::int32_t io_t::finish_equip(driver::has_push_t& container, std::int32_t result, inputter::state_t& input,
                                std::int32_t item_id) {
  update_player_contact(*system);
  const auto player = system->active_player();
  if (!player) return 6;
  Interface::interface_t& facade = *system->interface;
  if (result > 0) {
    container.push(facade.change_hp(equip_shown_hp(*player), player->max_hp(), 1));
    data::passive_map_t rows;
    data::add_passive_rows(rows, item_id, 1);
    const bool identifies = std::any_of(rows.begin(), rows.end(), [](const auto& entry) {
      return entry.second.first.row && entry.second.first.row->kind == 143;
    });
    if (identifies) identify_belongings_by_passive(*player);
  }
  if (result == 2) {
    auto token = std::make_shared<std::int32_t>(0);
    text_args_t line(161, 0);
    unit::colored_name(line, *player);
    const auto logged = container.push(facade.log(logic::show_log_serial, line.to_narrow()));
    const Interface::rect_t area = act::to_facade(player->area);
    logged->push(facade.flash(34, area, player->serial, area))->push(facade.motion(player->serial, 8, token, nullptr));
    facade.container()->push(facade.wait(0.75))->push(facade.callback(std::static_pointer_cast<void>(token)));
  }
  // The equip costs the player's turn: a still turn without a direction.
  if (const auto node = system->main_node.lock())
    node->run_command(*player, input, {logic::player_command_t::KIND::still, -1});
  return 6;
}

void io_t::refresh_player_hp() {
  update_player_contact(*system);
  const auto player = system->active_player();
  if (!player) return;
  system->interface->actor_container()->push(system->interface->change_hp(equip_shown_hp(*player), player->max_hp(), 0));
}

std::int32_t io_t::equip_message() {
  const auto player = system->active_player();
  if (!player || (!player->has_passive(58) && !player->has_passive(59))) return 0;
  if (const std::int32_t first = conditional_value(*player, 58)) return first;
  return conditional_value(*player, 59);
}

}  // namespace ostrel::battle
