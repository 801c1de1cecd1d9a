/*
 * Brings saved or named units onto the floor before the use computes its effect. Each hook empties
 * the target list and passes it to spawn_summoned_unit, so the use goes on with what the summon
 * supplies. Two of the hooks first withdraw the units already on the floor, one of them also
 * working as a toggle, while the third leaves the floor alone and adds several units. Random
 * choices shuffle a list of ids with an engine picked by index, 0 for the toggle and 1 for the
 * random summon.
 */
#include "battle/logic/effects/arrivals/summon_actions.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>
#include <span>
#include <vector>

#include "battle/act/action.h"
#include "battle/btSystem.h"
#include "battle/logic/action_helpers.h"
#include "battle/logic/effect_common.h"
#include "battle/logic/effects/arrivals/call_actions.h"
#include "battle/logic/roster/summons.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_conditions.h"
#include "battle/logic/use_context.h"
#include "battle/logic/use_types.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "data/dropped.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_tables.h"
#include "data/valets.h"
#include "data/xorshift.h"

namespace ostrel::battle::logic {
namespace {

constexpr std::int32_t never_withdrawn = 131;
constexpr std::int32_t toggled_summon = 134;
// The lowest 32-bit value, which the toggled summon passes with its condition where the random
// summon passes a value from the record.
constexpr std::int32_t condition_value_none = static_cast<std::int32_t>(0x80000000u);


// The unit row keeps the unit's level in the saved entry (bit 2 of its
// byte 0x49).
bool keeps_level(const info::unitinf_t& row) { return ((row.flags72 >> 8) & 0x04u) != 0; }

// Every unit of the world's unit map, standing or not, except those with
// passive 131; in key order.
std::vector<std::shared_ptr<unit::unit_t>> withdrawable_units(system_t& world) {
  // The list shares ownership, so a unit in it stays alive even after it has left the world's map.
  std::vector<std::shared_ptr<unit::unit_t>> list;
  for (const auto& [serial, object] : world.units)
    if (auto u = std::dynamic_pointer_cast<unit::unit_t>(object); u && !u->has_passive(never_withdrawn))
      list.push_back(std::move(u));
  return list;
}

using effect_common::standing;

// The outcome depends on the order of the ids as well as on the engine, so a change in how a
// caller builds its list changes which unit is drawn.
void shuffle_ids(std::vector<std::int32_t>& ids, int engine_index) {
  Xorshift::xorshift_t<32> engine = take_summon_engine(engine_index);
  shuffle_from_second(engine, std::span(ids));
}

}  // namespace

bool summon_t::global_before_compute(status_list_t& targets) {
  targets.clear();
  const std::int32_t id = use->value;
  // Tested before anything is withdrawn, so a refused summon leaves the floor's units where they
  // are.
  if (summoning_forbidden()) {
    push_summon_refusal(*order, id);
    return false;
  }
  auto floor_units = withdrawable_units(*system);
  withdraw_units(*system, *order, floor_units, false);
  unit::unit_t& u = *user->unit;
  const auto made = spawn_summoned_unit(*system, *order, *this, targets, id, 0, &u.area, stratum::none_point, 0, 0);
  if (!made) return false;
  order->origin_area = made->area;
  return true;
}

bool s_summon_t::global_before_compute(status_list_t& targets) {
  targets.clear();
  auto floor_units = withdrawable_units(*system);
  const auto is_toggled = [](const std::shared_ptr<unit::unit_t>& u) {
    return standing(*u) && u->has_passive(toggled_summon);
  };
  // This branch comes before the test for forbidden summoning, so a standing summon can be sent
  // away even where none may be called. Only the toggled units leave, and the use succeeds with an
  // empty target list.
  if (std::any_of(floor_units.begin(), floor_units.end(), is_toggled)) {
    std::vector<std::shared_ptr<unit::unit_t>> summoned;
    std::copy_if(floor_units.begin(), floor_units.end(), std::back_inserter(summoned), is_toggled);
    withdraw_units(*system, *order, summoned, false);
    return true;
  }

  std::int32_t id = record->args[0];
  // -1 asks for a draw; any other nonzero value is the id of the unit itself.
  if (id == -1) {
    // A set, because an id can come from both the passives and the saved entries. It then counts
    // once, and the list to shuffle starts in ascending order.
    std::set<std::int32_t> ids;
    auto& passives = fld_t<info::passiveinf_t>::instance();
    // The same argument selects the passives searched here and, further down, the condition put on
    // the new unit.
    const auto [first, end] = passives.equal_range(record->args[1]);
    for (const info::passiveinf_t* p = first; p != end; ++p) {
      if (p->kind != toggled_summon) continue;
      // Each toggle passive can name up to four units, in its three arguments and the word at byte
      // 28; 0 marks an unused place.
      for (const std::int32_t word : {p->args[0], p->args[1], p->args[2], row_field<std::int32_t>(p, 28)})
        if (word != 0) ids.insert(word);
    }
    auto& units = fld_t<info::unitinf_t>::instance();
    for (const auto& [entry_id, entry] : data::unit_entry_map())
      if (const info::unitinf_t* row = entry_id != 0 ? units.find(entry_id) : nullptr; row && !keeps_level(*row))
        ids.insert(entry_id);
    std::vector<std::int32_t> candidates(ids.begin(), ids.end());
    // Shuffled before the units on the floor are struck out, so the drawn order does not depend on
    // who is present: from 7, 3, 9 with 7 on the floor, 3 is chosen.
    shuffle_ids(candidates, 0);
    for (const auto& [serial, object] : system->units) {
      const auto* u = dynamic_cast<const unit::unit_t*>(object.get());
      if (!u || (party_byte(*u) & 0x02u) == 0) continue;
      std::erase(candidates, u->data_id());
    }
    if (candidates.empty()) return false;
    id = candidates.front();
  }
  if (id == 0) return false;
  // The refusal names the unit, so it has to wait for the choice of id, but it still comes before
  // any withdrawal.
  if (summoning_forbidden()) {
    push_summon_refusal(*order, id);
    return false;
  }

  // The first unit on the floor supplies the place, the level and the kind named in the summon;
  // with nobody there the user stands in for the level. All of this is read before the withdrawal
  // below.
  unit::unit_t* reference = floor_units.empty() ? user->unit.get() : floor_units.front().get();
  const stratum::point_t spawn_point =
      floor_units.empty() ? stratum::none_point : stratum::point_t{reference->area.x0, reference->area.y0};
  const std::int32_t named_kind = floor_units.empty() ? 0 : reference->data_id();

  data::valet_record_t* entry = data::create_valet_record(id, info::level_cap(2)).record;
  const info::unitinf_t* row = fld_t<info::unitinf_t>::instance().find(id);
  if (entry && row && keeps_level(*row)) {
    std::int32_t level = reference->level();
    if (record->args[2] != 0 && system->active_player()) level = data::pc_section().level;
    // With a cap of 50, a level of 60 is saved as 50. The level is set before the spawn further
    // down.
    data::set_valet_level(*entry, std::min(level, info::level_cap(2)), false);
  }

  withdraw_units(*system, *order, floor_units, true);
  unit_status_t* last = nullptr;
  const auto made = spawn_summoned_unit(*system, *order, *this, targets, id, record->id, &user->unit->area,
                                        spawn_point, record->args[2] != 0 ? 2 : 1, named_kind, &last);
  if (!made) return false;
  if (const info::conditioninf_t* condition = fld_t<info::conditioninf_t>::instance().find(record->args[1])) {
    add_condition_to(*made, *condition, condition_value_none);
    if (last) last->flags[status_changed] = 1;
  }
  order->origin_area = made->area;
  return true;
}

bool r_summon_t::global_before_compute(status_list_t& targets) {
  targets.clear();
  std::vector<std::int32_t> candidates;
  // Takes entries whose flag is 0 and whose unit is not on the floor already.
  for (const auto& [id, entry] : data::unit_entry_map())
    if (entry.flag == 0 && !system->unit_exists(id, false)) candidates.push_back(id);
  if (candidates.empty()) return false;
  shuffle_ids(candidates, 1);
  const info::conditioninf_t* condition =
      record->args[1] != 0 ? fld_t<info::conditioninf_t>::instance().find(record->args[1]) : nullptr;
  // Until the next ring summon the AI may choose one without its HP test.
  random_summon_done() = true;
  bool any = false;
  // Ends at the requested number or when the ids run out: with p0 at 3 and two candidates there
  // are two passes.
  for (std::int32_t n = 0; n < record->args[0] && !candidates.empty(); ++n) {
    const std::int32_t id = candidates.back();
    candidates.pop_back();
    const auto made = spawn_summoned_unit(*system, *order, *this, targets, id, record->id, &user->unit->area,
                                          stratum::none_point, 0, 1);
    // A failed spawn still uses up its candidate and its pass, so fewer units than asked for may
    // come. One success is enough for the hook to return true.
    if (!made) continue;
    any = true;
    if (condition) add_condition_to(*made, *condition, record->args[2]);
  }
  return any;
}

}  // namespace ostrel::battle::logic
