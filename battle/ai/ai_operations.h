// Small operations the AI's thinks, its action choice and its movement
// share: noticing another unit, the skill filter of passives 117, 87 and 122,
// the replacement rule of passive 123, the unit centres and the reach search
// over the floor, and the filters and searches the action choice runs over
// cells, targets and weighed facings, with its target acceptance, the mark
// of passive 121 and the complete-resistance test.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/logic/range/range_table.h"
#include "battle/logic/use/ai_check_usage.h"
#include "battle/stratum/grid_types.h"
#include "battle/unit/npc_unit.h"
#include "data/data_fwd.h"
#include "data/master_tables.h"

namespace ostrel::battle::logic {

using unit_list_t = std::vector<std::shared_ptr<unit::unit_t>>;
// Cells as (x, y), for the sets the filters gather.
using cell_set_t = std::set<std::pair<std::int32_t, std::int32_t>>;

// Two points at most one cell apart on each axis.
bool near_points(stratum::point_t p, stratum::point_t q);
// The room of the unit's top-left cell, -1 outside rooms.
std::int32_t room_of_unit(const unit::unit_t& unit);
// The observer notices the other unit: not blind, in a room (not -1) where
// the other's top-left cell lies; else when the other's area meets the
// observer's grown by the margin (none below 0).
bool notices(const unit::unit_t& observer, const unit::unit_t& other, std::int32_t room, std::int32_t margin,
             bool blind);

// Removes the slots that passives bar: a passive-117 band the unit's life
// lies outside, a passive-87 condition in the sense the entry names, and
// for an npc unit with hostile bit 1 a passive-122 entry (which bars always
// while the unit was not hit since its last AI turn, else by the entry's
// chance, drawn once per skill from the memory's action engine and
// remembered in it). Barred ids go; ids the entries only restrict go when
// the memory has seen them used (an npc unit starts watching), or always
// for a unit without such a memory.
void filter_skills_by_passives(unit::unit_t& unit, std::vector<info::slot_ref_t>& slots);

// A skill the passive-123 rule puts in place of another: its slot (id, the
// two level words, the usage rate) and its entry byte.
struct replacement_t {
  info::skill_slot_t slot{};
  std::uint8_t flag = 0;
};
// One passive-123 entry's rule. The entry's mode (its second float plus 0.1,
// whole part) decides whether it applies: 0 always, 1 when the state byte is
// its key byte, 2 while a unit of its key id stands, 3 while none exists.
// Applying, A (word 0x14) has its slots removed and B (word 0x18) is noted
// as a replacement carrying whether a removed slot had its byte set; with B
// alone, the slots of B go.
void replace_skill_by_passive(system_t& world, const info::passiveinf_t& entry, std::vector<info::slot_ref_t>& slots,
                              std::uint8_t state, std::list<replacement_t>& replacements);

// Appends the centre of every live unit of the world, in map order.
void unit_centres(system_t& world, std::vector<stratum::float_point_t>& points);
// Some live unit of the world (the unit itself counts) meets the unit's area
// grown by the margin.
bool any_unit_near(system_t& world, const unit::unit_t& unit, std::int32_t margin);

// The user's passive-121 entries for the skill name the target's unit id
// (among three words and three floats read as whole numbers, NaN as 0).
bool marked_by_passive_121(const unit::unit_t& user, std::int32_t skill, const unit::unit_t& target);

// ---- filters and searches of the action choice (kept elements keep their order) ----

void remove_points_off_direction(offset_list_t& cells, stratum::float_point_t point, std::int32_t direction);
// Also drops empty slots.
void remove_units_off_direction(unit_list_t& units, stratum::float_point_t point, std::int32_t direction);
void remove_cells_in_rect(offset_list_t& cells, const stratum::rect_t& area);
void remove_cells_outside_rect(offset_list_t& cells, const stratum::rect_t& area);
void remove_cells_in_set(offset_list_t& cells, const cell_set_t& set);
// Both also drop empty slots; "id" is the unit id (its data row's id).
void remove_units_with_id(unit_list_t& units, const unit::unit_t& unit);
void remove_units_with_other_id(unit_list_t& units, const unit::unit_t& unit);
unit::unit_t* find_unit_with_other_id(const unit_list_t& units, const unit::unit_t& unit);
unit::unit_t* find_unit_with_id(const unit_list_t& units, const unit::unit_t& unit);
// Removes the units passive 121 marks for the skill (empty slots stay) and
// gathers each one's area cells, its lower-right edges included.
void collect_marked_target_cells(unit_list_t& units, const unit::unit_t& user, std::int32_t skill, cell_set_t& cells);
// The first unit that holds nobody and is held by nobody alive.
unit::unit_t* find_free_unit(const unit_list_t& units);
// Removes each unit whose condition test (word 0x10 on the unit in the sense
// of word 0x18) holds for some entry of the passive on the user naming the
// skill (word 0x14), or, inverted, holds for none; the cells of its area go
// from the cells.
void remove_targets_by_condition_passive(unit_list_t& units, offset_list_t& cells, const unit::unit_t& user,
                                         std::int32_t skill, std::int32_t passive, bool invert);

void keep_positive_weights(direction_candidates_t& candidates);
const direction_candidate_t* find_candidate_without_targets(const direction_candidates_t& candidates);
void remove_candidates_without_targets(direction_candidates_t& candidates);
void remove_candidates_below_count(direction_candidates_t& candidates, std::size_t count);
// Stable, most targets first.
void sort_candidates_by_target_count(direction_candidates_t& candidates);

// Lists of units sorted by serial, without repeats: the order never depends
// on where the units live in memory.
void sort_units(unit_list_t& units);
bool is_listed(const unit_list_t& sorted, const unit::unit_t* unit);
std::shared_ptr<unit::unit_t> unless_listed(const unit_list_t& sorted, const std::shared_ptr<unit::unit_t>& unit);
void remove_listed_targets(unit_list_t& targets, const unit_list_t& sorted);
bool find_unit(const unit_list_t& targets, const unit::unit_t* unit);

// ---- target acceptance ----

// Whom a skill may be aimed at: not a valet for a one-target row; unless the
// user has passive 26, for a valet user not the player under the
// friendly-target filter, nor a unit that cannot move when the warp context
// is forced, and for any other user never a unit that cannot move; with
// passive 121 in force, no unit it marks.
struct target_acceptance_t {
  const info::skillinf_t* row = nullptr;
  bool p26 = false;
  bool p121 = false;
  const unit::unit_t* user = nullptr;
  bool forced = false;

  bool accept(const unit::unit_t& target) const;
  // accept, and unless the user's sight is limited, the user notices the
  // target from its room with its sight margin.
  bool accept_noticed(const unit::unit_t& target) const;
};

// ---- complete resistance ----

// The answers of one skill per side group (2 hostile bit 1, 1 other
// hostile, 0 none): 0 not settled, -1 resisted, 1 not resisted; the first
// target of a group with an entry settles them for the whole group.
struct resistance_context_t {
  unit::npc_unit_t::complete_resist_passives_t* cache = nullptr;
  // The skill's first row and all its rows.
  const info::skillinf_t* row = nullptr;
  const std::vector<const info::skillinf_t*>* records = nullptr;
  const unit::unit_t* user = nullptr;
  std::array<std::int32_t, 3> conditions{};
  std::array<std::int32_t, 3> attributes{};
};
// The target resists every condition the skill's condition rows give and,
// for a skill with an attack row, the attack's attribute.
bool fully_resists(resistance_context_t& context, const unit::unit_t* target);
// Keeps only the fully resisting targets.
void keep_fully_resisting_targets(resistance_context_t& context, unit_list_t& targets);

}  // namespace ostrel::battle::logic
