/*
 * Puts conditions on units and takes them off, working out the turns first. apply_phase_conditions
 * picks the rows and their turns, apply_condition makes a final duration of them, and
 * add_condition_to inserts the row and then runs its removals. Durations read from a row are given
 * the dungeon section's stream.
 */
#include "battle/logic/unit_conditions.h"

#include <vector>

#include "battle/btSystem.h"
#include "battle/logic/condition_terms.h"
#include "battle/logic/sides.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "battle/unit/valet_unit.h"
#include "data/effect_rows.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_rows.h"
#include "data/xorshift.h"

namespace ostrel::battle::logic {

namespace {

// The rows are packed: the id is read by value.
std::int32_t id_of(const info::conditioninf_t& row) { return row_field<std::int32_t>(&row, 0); }

std::int32_t param_word(const info::skillinf_t& r, std::size_t offset) { return row_field<std::int32_t>(&r, offset); }

}  // namespace

Xorshift::xorshift_t<32>& duration_stream() { return data::dungeon_section().get_for_update().duration_rng(); }

bool kind_3_dungeon(const system_t* world) {
  // The kind sits in bits 16 to 23 of the floor row's id: 0x00031234 gives 3. No world or no floor
  // row answers false.
  const info::floorinf_t* row = world ? world->floor_record.row : nullptr;
  return row && ((static_cast<std::uint32_t>(row->id) >> 16) & 0xFFu) == 3;
}

bool remove_condition_from(unit::unit_t& u, std::int32_t id, std::vector<std::int32_t>& removed) {
  if (!u.find_condition(id)) return false;
  u.remove_condition(id);
  removed.push_back(id);
  return true;
}

added_condition_t add_condition_to(unit::unit_t& u, const info::conditioninf_t& row, std::int32_t turns) {
  added_condition_t change;
  change.had = u.find_condition(id_of(row));
  change.added = u.insert_modifier(row, turns).changed;
  // Read before the removals below, so it tells the state right after the insertion; a condition
  // they take off again still counts as present here.
  change.has_now = u.find_condition(id_of(row));
  if (!change.added) return change;
  std::vector<std::int32_t> removed;
  for (std::int32_t id : removal_ids(row))
    if (id != 0) remove_condition_from(u, id, removed);
  if ((condition_flags_50(row) & 0x10) && u.has_passive(38)) u.clear_conditions();
  if (condition_flags_51(row) & 0x04) remove_condition_from(u, unit::unit_t::condition_special, removed);
  return change;
}

apply_condition_result_t apply_condition(unit::unit_t& u, const info::conditioninf_t& row, std::int32_t level,
                                         std::int32_t turns, std::int32_t extra) {
  std::int32_t t = turns;
  // Turns given as a plain number bypass both the row's durations and the stream; the level
  // matters only with the marker.
  if (t == row_turns_marker) t = row_turns(row, level, duration_class(u.type, row, kind_3_dungeon(u.system)), duration_stream());
  turn_rule_t rule;
  rule.extra = extra;
  rule.no_user = true;
  rule.doubles = id_of(row) == condition_doubled && !is_party(u);
  if (auto* valet = dynamic_cast<unit::valet_unit_t*>(&u)) rule.joined_companion = valet->get_ai().joined;
  return {add_condition_to(u, row, adjusted_turns(t, row, rule)).added};
}

bool apply_phase_conditions(unit::unit_t& u) {
  constexpr std::int32_t phase_skill = 0x01000055;
  const info::skillinf_t* skill = fld_t<info::skillinf_t>::instance().find(phase_skill);
  if (!skill) return false;
  // The record's turns by side: friendly, hostile, hostile bit 1.
  const std::size_t offset = (hostile_byte(u) & 0x02) ? 44 : is_hostile(u) ? 40 : 36;
  // Bit 0x02 of the hostile byte was asked first, so a unit that has it reads its turns at offset
  // 44 whatever is_hostile says.
  bool changed = false;
  for (const info::skillinf_t* row : effect_rows_of(*skill)) {
    if (!row || row->effect_type != 4) continue;
    const info::conditioninf_t* condition = data::find_condition_row(param_word(*row, 32));
    // The call stands left of the || so that it runs for later rows too; with changed first, one
    // success would short-circuit the remaining conditions away.
    if (condition) changed = apply_condition(u, *condition, 0, param_word(*row, offset), 0).changed || changed;
  }
  return changed;
}

}  // namespace ostrel::battle::logic
