/*
 * Brings valets onto the floor for the active player and takes units off it, writing what is shown
 * into the running action. spawn_summoned_unit is the full path: create_summoned_unit makes the
 * unit through create_valet and marks its ai memory, then the unit becomes a target, and its panel
 * and log line are appended as suborders. withdraw_units goes the other way and settles a unit's
 * record in the order before removing it from the world. valet_roster only puts candidates in
 * order and creates nothing. Shared state is the stored summon engine and the list behind
 * units_added.
 */
#include "battle/logic/roster/summons.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <span>

#include "battle/act/action.h"
#include "battle/act/orders.h"
#include "battle/act/show_log.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/logic/action.h"
#include "battle/logic/action_helpers.h"
#include "battle/logic/ai_memory.h"
#include "battle/logic/condition_changes.h"
#include "battle/logic/context_stack.h"
#include "battle/logic/range/range_concealment.h"
#include "battle/logic/roster/spawn.h"
#include "battle/logic/roster/valet_arrival.h"
#include "battle/logic/rules.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_orders.h"
#include "battle/logic/use_context.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit_memory.h"
#include "battle/unit/valet_unit.h"
#include "data/dropped.h"
#include "data/dungeon_record.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_tables.h"
#include "data/text_args.h"
#include "data/valets.h"

namespace ostrel::battle::logic {
namespace {

constexpr std::int32_t withdrawn_text = 289;
constexpr std::int32_t refused_text = 292;
constexpr std::int32_t summoned_text = 112;
constexpr std::int32_t named_summon_text = 294;
constexpr std::int32_t called_summon_text = 300;
constexpr std::int32_t summon_point = 3;
constexpr std::int32_t refusal_point = 5;
constexpr std::int32_t withdrawal_kind = 3;

// The point N goes in twice, as template argument and as value, so the two cannot disagree.
template <int N>
void add_line(act::action_t& order, const text_args_t& args) {
  order.suborders.push_back(std::make_unique<act::show_log_t<N>>(basic_string_t(args.to_narrow()), std::weak_ptr<void>{}, N));
}

}  // namespace

bool summoning_forbidden() { return info::dungeon_context().dungeon_flag; }

Xorshift::xorshift_t<32> take_summon_engine(int index) {
  return Xorshift::copy_then_step(data::dungeon_section().get_for_update().summon_shuffle_rng(index));
}

// Active ids go into the map first and emplace does not replace an entry, so an id both active and
// saved stays active. The map sorts by id: with 7 active, 3, 7 and 9 saved and 9 excluded, the
// shuffle starts from (3, false), (7, true). The stored engine moves on even when the roster ends
// up empty.
std::vector<std::pair<std::int32_t, bool>> valet_roster(const std::set<std::int32_t>& active, std::int32_t excluded) {
  Xorshift::xorshift_t<32> engine = take_summon_engine(0);
  std::map<std::int32_t, bool> ids;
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
  // Without `at` there must be an active player, since its area is read directly.
  const stratum::rect_t anchor = at ? *at : made.player->area;
  made.unit = create_valet(world, id, false, &anchor, &place, false, origin, {}, {}).unit;
  // A fresh empty result, so the player stored above is not handed out without a unit.
  if (!made.unit) return {};
  // A unit without ai memory skips the flags but is still listed as added.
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
    // The loop runs to the end, so of several records with one serial the last is used. The
    // pointer is looked up afresh for each unit, so an append made for an earlier one cannot leave
    // it stale.
    for (act::subject_t& s : order.targets)
      if (s.serial == unit->serial) subject = &s;
    if (!subject) subject = &order.targets.emplace_back(*unit);
    // A unit the use did not affect stays; any other is taken as hit.
    if (subject->hits == hit_not_affected) continue;
    if (subject->hits == hit_missed) subject->hits = hit_hit;
    // A unit in a hold leaves it first, and the use shows the hold ending.
    if (unit->hug.engaged())
      if (const strip_result_t strip = strip_condition(*unit, hold_condition); strip.removed)
        push_unit_change(order, *unit, strip.before, strip.after);
    subject->manner = withdrawal_kind;
    // The unit leaves the world first; the pointer in `units` keeps the object alive for the steps
    // below, which still write its HP and read its name. That is why the element is cleared last.
    world.units.erase(static_cast<std::int32_t>(unit->serial));
    release_summon_passives(*unit);
    unit->set_hp(0.0, false);
    if (!silent) {
      text_args_t args(withdrawn_text, 0);
      unit::colored_name(args, *unit);
      add_line<summon_point>(order, args);
    }
    if (auto* npc = dynamic_cast<unit::npc_unit_t*>(unit.get())) push_hide_unit_so(*npc, order);
    unit.reset();
  }
}

// Mode 1 with kind 5 gives text 294, mode 1 with kind 1 gives text 112. Mode 2 gives text 300
// whatever the kind, 0 included. A named text gets the kind's name before the unit's.
basic_string_t summon_log_text(const unit::unit_t& unit, std::int32_t mode, std::int32_t named_kind) {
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

// For a unit that is not a valet, valet_no and panel_flag keep what the caller's data already
// held.
void fill_valet_cockpit(act::valet_cockpit_data_t& data, const unit::unit_t& u) {
  data.data_id = u.data_id();
  if (const auto* valet = dynamic_cast<const unit::valet_unit_t*>(&u)) {
    data.valet_no = valet->valet_record().level;
    data.panel_flag = valet->race_flag;
  }
  data.hp = u.hp();
  data.max_hp = u.max_hp();
  data.serial = u.serial;
  data.panel_value = u.valet_extra();
}

std::shared_ptr<unit::unit_t> spawn_summoned_unit(system_t& world, act::action_t& order,
                                                  has_global_before_compute_t& hook, status_list_t& targets,
                                                  std::int32_t id, std::int32_t origin, const stratum::rect_t* at,
                                                  stratum::point_t place, std::int32_t mode, std::int32_t named_kind,
                                                  unit_status_t** last) {
  const summoned_t made = create_summoned_unit(world, id, origin, at, place, named_kind);
  // On failure nothing has been added to the order or the targets, and `last` keeps its old value.
  if (!made.unit) return nullptr;
  unit_status_t& status = hook.add_target(targets, made.unit);
  if (last) *last = &status;
  auto cockpit = std::make_unique<act::add_valet_cockpit_so>();
  fill_valet_cockpit(*cockpit, *made.unit);
  order.suborders.push_back(std::move(cockpit));
  const basic_string_t text = summon_log_text(*made.unit, mode, named_kind);
  order.suborders.push_back(std::make_unique<act::show_log_t<summon_point>>(basic_string_t(text), std::weak_ptr<void>{},
                                                                            summon_point));
  return made.unit;
}

}  // namespace ostrel::battle::logic
