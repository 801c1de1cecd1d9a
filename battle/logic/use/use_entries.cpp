/*
 * Wraps execute_use for three callers: a unit's use, a bare skill row and a trap. The wrappers
 * fill a use_args_t and fold the engine's answer into -1 when the user's cell changed, 1 for an
 * effect and 0 for none. The other functions settle matters around a use: turn flags, how many
 * break, a follow-up, and taking a dead unit off the world. The chances are drawn from one
 * generator kept in the dungeon section, so adding, dropping or reordering a draw shifts the
 * results that come after it.
 */
#include "battle/logic/use/use_entries.h"

#include <algorithm>

#include "battle/act/action.h"
#include "battle/btSystem.h"
#include "battle/log_serial.h"
#include "battle/logic/range/usability.h"
#include "battle/logic/roster/defeat.h"
#include "battle/logic/roster/defeat_presentation.h"
#include "battle/logic/roster/valet_arrival.h"
#include "battle/logic/sides.h"
#include "battle/logic/use_context.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/valet_unit.h"
#include "data/btConfig.h"
#include "data/dung2_record.h"
#include "data/dungeon_record.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/random_draws.h"

namespace ostrel::battle::logic {

namespace {

Xorshift::xorshift_t<32>& entry_rng() { return data::dungeon_section().get_for_update().use_rng(); }

// Draws only for chances strictly between 0 and 1; a certain yes or no leaves the generator where
// it was. For 0.5, a draw of 0.3 succeeds and one of 0.5 fails.
bool draw_below(double p) { return p >= 1.0 || (p > 0.0 && p > entry_rng().canonical()); }

void count_serial() { ++show_log_serial; }

}  // namespace

// The two counters go up rather than back to zero. A null player is allowed: the shared record is
// still reset and only the marks are skipped.
void clear_use_lists(unit::player_unit_t* player) {
  data::dung2_record& record = data::dung2_section();
  ++record.fourth_value;
  ++record.fifth_value;
  record.flag = false;
  record.keyed_entries.clear();
  if (player) player->marks.clear();
}

void clear_use_lists(system_t& world) {
  const auto player = world.active_player();
  clear_use_lists(player.get());
}

std::int32_t run_unit_use(order_list_t& orders, const std::shared_ptr<unit::unit_t>& unit, use_context_t& use,
                          const use_turn_flags_t* turn_flags, std::uint8_t turned) {
  count_serial();
  if (!unit) return 0;
  const stratum::point_t before{unit->area.x0, unit->area.y0};
  use_args_t args;
  args.orders = &orders;
  args.unit = unit;
  args.turned = turned;
  args.use = &use;
  args.turn_flags = turn_flags;
  args.whole_area = 1;
  args.show_flags = show_use_message | show_from_turn;
  const std::int32_t answer = execute_use(args);
  // A changed cell wins over the answer, so a move gives -1 even if the engine reported 0. A unit
  // that moves and ends on its starting cell counts as unmoved.
  if (unit->area.x0 != before.x || unit->area.y0 != before.y) return -1;
  return answer != 0 ? 1 : 0;
}

std::int32_t run_row_use(order_list_t& orders, const std::shared_ptr<unit::unit_t>& unit,
                         const info::skillinf_t& row, std::uint8_t turned) {
  use_context_t use(&row, use_context_t::no_slot, nullptr, 0);
  // The cast yields null for a unit that is no player, which still resets the shared record before
  // the use starts.
  clear_use_lists(dynamic_cast<unit::player_unit_t*>(unit.get()));
  return run_unit_use(orders, unit, use, nullptr, turned);
}

object_use_t run_object_use(std::uint32_t serial, const info::unitinf_t* record, const info::skillinf_t& row,
                            bool fired, const std::shared_ptr<unit::unit_t>& player) {
  object_use_t out;
  count_serial();
  if (!player) return out;
  // The object is named by its link only: it is no item the use could
  // spend, throw or identify.
  item_use_t use(nullptr, &row, nullptr, nullptr);
  // A nonzero serial here also makes follow_up_decision answer 0 for this use.
  use.trigger_trap = {serial, record};
  use.proxy = record;
  use.enabled = fired ? 1 : 0;
  const stratum::point_t before{player->area.x0, player->area.y0};
  use_args_t args;
  args.orders = &out.orders;
  args.unit = player;
  args.use = &use;
  args.whole_area = 1;
  args.show_flags = show_use_message | show_from_turn;
  // The trap acts on whoever set it off, whatever reach its row has.
  args.forced_target = player;
  const std::int32_t answer = execute_use(args);
  if (player->area.x0 != before.x || player->area.y0 != before.y)
    out.result = -1;
  else
    out.result = answer != 0 ? 1 : 0;
  return out;
}

use_turn_flags_t use_turn_flags(const unit::unit_t& unit, const use_context_t& use) {
  use_turn_flags_t flags;
  if (is_player(unit)) {
    const info::skillinf_t* main = use.skill;
    // A player gets flags only for an unreplaced main row with one of the two turning bits; other
    // units go straight to the passives.
    if (!main || use.replacement) return flags;
    const bool turning = (row_field<std::uint8_t>(main, 84) & 0x80u) != 0 ||
                         (row_field<std::uint8_t>(main, 80) & 0x40u) != 0;
    if (!turning) return flags;
  }
  if (unit.has_passive(26)) flags.random_turn = draw_below(data::config_t::instance().get_double(31, 0.5)) ? 1 : 0;
  if (unit.has_passive(132)) flags.keeps_facing = 1;
  return flags;
}

std::int32_t break_count(std::int32_t count) {
  if (count <= 0) return 0;
  auto& config = data::config_t::instance();
  // This chance is tested before the count of 1 returns, so a single piece can also stay whole.
  if (!data::chance_below_31(config.get_double(217, 0.0), entry_rng())) return 0;
  if (count == 1) return 1;
  const double weights[3] = {config.get_double(218, 0.0), config.get_double(219, 0.0), config.get_double(220, 0.0)};
  double sum = 0.0;
  for (const double w : weights)
    if (w > 0.0) sum += w;
  if (!(sum > 0.0)) return 1;
  // A weighted pick of 1 to 3. Weights 50, 30 and 20 with a canonical draw of 0.6 give 60; the
  // running sum passes it at 80, so the answer is 2. Weights of zero or less are skipped.
  const double draw = entry_rng().canonical() * sum;
  double running = 0.0;
  std::int32_t answer = 3;
  for (std::int32_t option = 1; option <= 3; ++option) {
    const double w = weights[option - 1];
    if (!(w > 0.0)) continue;
    running += w;
    answer = option;
    if (running > draw) break;
  }
  // A pick above the count is cut down to it: 3 drawn with a count of 2 gives 2.
  return std::min(answer, count);
}

std::int32_t follow_up_decision(const use_context_t& use, const unit_status_t& user,
                                const std::vector<unit_status_t*>& targets, const info::skillinf_t& row) {
  if (!user.unit || !is_player(*user.unit) || use.item || use.trigger_trap.serial != 0) return 0;
  const unit::unit_t& unit = *user.unit;
  const double max = unit.max_hp();
  const double ratio = max > 0.0 ? unit.hp() / max : 0.0;
  // Needs full hit points; a maximum of zero gives ratio 0 and so refuses.
  if (!(ratio >= 1.0) || unit.has_passive(12) || (row_field<std::uint8_t>(&row, 83) & 0x02u) == 0) return 0;
  // The menus' own test of the row decides; asking it counts the show-log
  // serial on, as making the game-state interface that the menus ask does.
  // A unit outside any world has none to ask.
  count_serial();
  if (unit.system && !dungeon_set_check(*unit.system, &row)) return 0;
  for (const unit_status_t* t : targets) {
    if (!t || !t->unit || !t->flags[note_260]) continue;
    // Each of the count copies gets its own try, so a value of 0.5 held twice succeeds 75% of the
    // time. The first success ends all drawing.
    for (const auto& [entry, count] : t->unit->passive_entries(102)) {
      const double v = entry->value;
      if (v >= 1.0) return 1;
      if (!(v > 0.0)) continue;
      for (std::int32_t i = 0; i < count; ++i)
        if (entry_rng().canonical() < v) return 1;
    }
  }
  return 0;
}

// True only when this call removed the target. One already listed as dead or absent from the world
// gives false, so a death is not settled twice.
bool settle_death(death_context_t& deaths, act::subject_t& subject, unit::unit_t& user,
                  const std::shared_ptr<unit::unit_t>& target, bool forced, bool answered) {
  if (!target || !deaths.world) return false;
  // Hit points below 1 count as dead, so 0.4 dies; a nonzero doa kills whatever the hit points.
  if (subject.doa == 0 && target->hp() >= 1.0) return false;
  if (std::find(deaths.dead.begin(), deaths.dead.end(), target) != deaths.dead.end()) return false;
  const auto entry = deaths.world->units.find(static_cast<std::int32_t>(target->serial));
  if (entry == deaths.world->units.end()) return false;
  std::int32_t kind = 0;
  if (forced || (deaths.main_row && deaths.main_row->id == 0x1000002B))
    kind = 5;
  else if (answered)
    kind = 2;
  subject.manner = kind;
  if (subject.doa == 0) subject.doa = 1;
  // The list takes its own share of the unit before the world's entry is erased.
  deaths.dead.push_back(target);
  if ((hostile_byte(*target) & 0x02u) != 0) deaths.foe_died = true;
  if ((party_byte(*target) & 0x02u) != 0) deaths.friend_died = true;
  deaths.world->units.erase(entry);
  if (dynamic_cast<unit::player_unit_t*>(target.get())) {
    record_defeat_result(*deaths.world, *target, &user, nullptr, kind);
  } else if (auto* valet = dynamic_cast<unit::valet_unit_t*>(target.get())) {
    release_summon_passives(*valet);
    data::game_sections().avalet.get_for_update().erase(valet->data_id());
  } else if (is_hostile(*target) && deaths.order) {
    push_defeat_into_order(*deaths.world, *deaths.order, &user, *target, deaths.row, kind, &user);
  }
  return true;
}

}  // namespace ostrel::battle::logic
