/*
 * Serves summoning from both ends: it orders the candidate valets and creates the chosen one, and
 * it withdraws units from the floor and words the log lines. Creation registers the new unit among
 * the units added, while withdrawal records its result on the order's targets, so a unit that
 * already fell there is not withdrawn again.
 */
#include "battle/logic/summons.h"

#include <map>
#include <span>

#include "battle/act/action.h"
#include "battle/act/show_log.h"
#include "battle/btSystem.h"
#include "battle/spawn.h"
#include "battle/logic/acting_order.h"
#include "battle/logic/action_helpers.h"
#include "battle/logic/context_stack.h"
#include "battle/logic/unit_memory.h"
#include "battle/logic/valet_arrival.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "data/dungeon_record.h"
#include "data/game_sections.h"
#include "data/text_args.h"

namespace ostrel::battle::logic {
namespace {

constexpr std::int32_t withdrawn_text = 289;
constexpr std::int32_t refused_text = 292;
constexpr std::int32_t summoned_text = 112;
constexpr std::int32_t named_summon_text = 294;
constexpr std::int32_t called_summon_text = 300;
constexpr std::int32_t summon_point = 3;
constexpr std::int32_t refusal_point = 5;
// A record's hit state: untouched, fallen, withdrawn.
constexpr std::int32_t untouched = 0;
constexpr std::int32_t fallen = 1;
constexpr std::int32_t withdrawn = 2;
constexpr std::int32_t withdrawal_kind = 3;

template <int N>
void add_line(act::action_t& order, const text_args_t& args) {
  order.suborders.push_back(std::make_unique<act::show_log_t<N>>(basic_string_t(args.to_narrow()), std::weak_ptr<void>{}, N));
}

}  // namespace

std::vector<std::pair<std::int32_t, bool>> valet_roster(const std::set<std::int32_t>& active, std::int32_t excluded) {
  auto& record = data::dungeon_section().get_for_update();
  // Copied before the stored engine steps. The shuffle below draws from the copy, so the stored
  // engine moves one step whatever the roster's size.
  Xorshift::xorshift_t<32> engine = record.summon_shuffle_rng(0);
  record.summon_shuffle_rng(0).step();
  std::map<std::int32_t, bool> ids;
  // Active ids go in first because emplace keeps an existing entry: active 7 with saved 3 and 7
  // gives 3 inactive and 7 active, sorted by id before the shuffle.
  for (std::int32_t id : active)
    if (id != excluded) ids.emplace(id, true);
  for (const auto& [id, valet] : data::unit_entry_map())
    if (id != excluded) ids.emplace(id, false);
  std::vector<std::pair<std::int32_t, bool>> roster(ids.begin(), ids.end());
  shuffle_from_second(engine, std::span(roster));
  return roster;
}

summoned_t create_summoned_unit(system_t& world, std::int32_t id, std::int32_t origin, const stratum::rect_t* at,
                                stratum::point_t place, std::int32_t) {
  if (id == 0 || !has_id_target(world, id)) return {};
  summoned_t made;
  made.player = world.active_player();
  // Without a rectangle the active player is dereferenced, so one must exist.
  const stratum::rect_t anchor = at ? *at : made.player->area;
  made.unit = create_valet(world, id, false, &anchor, &place, false, origin, {}, {}).unit;
  // A failed creation returns an empty result, without the player either.
  if (!made.unit) return {};
  if (ai_t* ai = ai_memory(*made.unit)) {
    ai->acted = true;
    ai->turn_used = true;
    ai->held = true;
    ai->joined = true;
    ai->newcomer = true;
  }
  units_added().push_back(made.unit);
  return made;
}

void withdraw_units(system_t& world, act::action_t& order, std::vector<std::shared_ptr<unit::unit_t>>& units,
                    bool silent) {
  for (std::shared_ptr<unit::unit_t>& unit : units) {
    if (!unit) continue;
    act::subject_t* subject = nullptr;
    for (act::subject_t& s : order.targets)
      if (s.serial == unit->serial) subject = &s;
    // The pointer serves this unit only and is looked up afresh for the next, so growing the
    // targets cannot leave a stale one in use.
    if (!subject) subject = &order.targets.emplace_back(*unit);
    // A record marked fallen stays so, and the unit is skipped before anything about it changes.
    if (subject->doa == fallen) continue;
    if (subject->doa == untouched) subject->doa = withdrawn;
    // The strip's result is dropped, so no change of passives is written to the order.
    if (unit->hug.engaged()) strip_condition(*unit, hold_condition);
    subject->manner = withdrawal_kind;
    world.units.erase(static_cast<std::int32_t>(unit->serial));
    release_summon_passives(*unit);
    unit->set_hp(0.0, false);
    if (!silent) {
      text_args_t args(withdrawn_text, 0);
      unit::colored_name(args, *unit);
      add_line<summon_point>(order, args);
    }
    // Comes last because, after the erase from the world, this list entry may be the final
    // reference to the unit.
    unit.reset();
  }
}

basic_string_t summon_log_text(const unit::unit_t& unit, std::int32_t mode, std::int32_t named_kind) {
  // Mode 1 with kind 0 gives the plain line, while mode 2 with kind 0 still names the kind.
  const bool named = (mode == 1 && named_kind != 0 && named_kind != 1) || mode == 2;
  text_args_t args(named ? (mode == 2 ? called_summon_text : named_summon_text) : summoned_text, 0);
  if (named) args.set_name(named_kind);
  unit::colored_name(args, unit);
  return basic_string_t(args.to_narrow());
}

void push_summon_refusal(act::action_t& order, std::int32_t unit_id) {
  text_args_t args(refused_text, 0);
  args.set_name(unit_id);
  add_line<refusal_point>(order, args);
}

}  // namespace ostrel::battle::logic
