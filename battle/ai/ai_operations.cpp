/*
 * Narrows what a unit of the battle may use and aim at: skill slots by its passives, then cells,
 * units and direction candidates by area, direction, id, marks and resistance. The filters edit
 * the caller's lists in place and keep the order of what stays, so they can be chained. State that
 * outlives a call sits in the unit's ai_t (hit flags, drawn chances, watched skills) and in the
 * resistance context handed in. sort_units has to run before is_listed, unless_listed or
 * remove_listed_targets, which search by serial. Acceptance of a single target combines row flags,
 * the user's side, passive-121 marks and the notice test.
 */
#include "battle/ai/ai_operations.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "base/float_cast.h"
#include "battle/btSystem.h"
#include "battle/logic/range/range_reach.h"
#include "battle/logic/range/rule_callbacks.h"
#include "battle/logic/range/usability.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_cast.h"
#include "battle/logic/use/use_passive_steps.h"
#include "battle/logic/use_context.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/implement.h"
#include "battle/unit/hug.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "data/info_records.h"
#include "data/xorshift.h"

namespace ostrel::battle::logic {

namespace {

using stratum::point_t;
using stratum::rect_t;

// b meets a grown by m cells on every side; wide arithmetic, so a reach
// near the int range does not wrap.
bool meets_grown(const rect_t& a, const rect_t& b, std::int64_t m) {
  // Areas are half-open, so touching is not meeting. With a at x 5 to 6 and b at x 8 to 9, m = 2
  // fails (8 < 8) and m = 3 passes (8 < 9): two empty cells between them need a margin of 3.
  return std::int64_t{a.x0} - m < b.x1 && b.x0 < std::int64_t{a.x1} + m && std::int64_t{a.y0} - m < b.y1 &&
         b.y0 < std::int64_t{a.y1} + m;
}

// The end coordinates are outside: {3, 3, 5, 4} holds (3, 3) and (4, 3) but not (5, 3).
bool in_rect(const rect_t& r, point_t p) { return r.x0 <= p.x && p.x < r.x1 && r.y0 <= p.y && p.y < r.y1; }

std::int32_t dir_from(stratum::float_point_t from, stratum::float_point_t to) {
  return dir8_of_offset(to.x - from.x, to.y - from.y);
}

std::int32_t dir_of_cell(stratum::float_point_t from, point_t cell) {
  // A cell with an unset coordinate gets -1, which equals no facing from 0 to 7, so
  // remove_points_off_direction drops it for any such facing.
  if (cell.x == stratum::none || cell.y == stratum::none) return -1;
  return dir_from(from, {static_cast<float>(cell.x), static_cast<float>(cell.y)});
}

// The live units of the world's map, held for the walk: a visit may change
// the map.
std::vector<std::shared_ptr<unit::unit_t>> live_units(system_t& world) {
  std::vector<std::shared_ptr<unit::unit_t>> out;
  for (const unit_map_t::entry_t& listed : world.units.list()) {
    // The aliasing constructor shares ownership with the listed object while pointing at its unit,
    // so a unit taken off the map during the walk is not freed under the caller.
    auto u = listed.unit ? std::shared_ptr<unit::unit_t>(*listed.object, listed.unit) : nullptr;
    // Life below one whole point counts as fallen: 0.5 hp is left out.
    if (u && u->hp() >= 1.0) out.push_back(std::move(u));
  }
  return out;
}

bool serial_less(const std::shared_ptr<unit::unit_t>& a, const std::shared_ptr<unit::unit_t>& b) {
  // Null sorts before every unit and two nulls are equal, which keeps this a strict weak order;
  // the sort and the binary search in is_listed both depend on null coming first.
  if (!a || !b) return !a && b;
  return a->serial < b->serial;
}

// The words of a passive entry by byte offset (0x10 is the first argument).
std::int32_t word_at(const info::passiveinf_t& entry, std::size_t offset) {
  return row_field<std::int32_t>(&entry, offset);
}

// The passive-122 entry passes while the unit was not hit since its last AI
// turn: a party unit looks at the hostile byte of its attackers' flags,
// another unit at their party byte (only bit 0, the player, under the
// entry's sense word).
bool not_hit(const unit::unit_t& unit, const ai_t& ai, std::int32_t sense) {
  const std::uint32_t flags = ai.hit_flags;
  // With flags 0x0200 a party unit reads byte 1 as 2 and was hit, while another unit reads byte 0
  // as 0 and was not. With flags 0x02 a unit outside the party was hit under sense 0 but not under
  // any other sense, which tests bit 0 alone.
  if (party_byte(unit) != 0) return ((flags >> 8) & 0xFFu) == 0;
  if (sense != 0) return (flags & 0x01u) == 0;
  return (flags & 0xFFu) == 0;
}

void remove_slots(std::vector<info::slot_ref_t>& slots, const id_set_t& ids) {
  // References without a slot are kept, as they have no id to compare.
  std::erase_if(slots, [&ids](const info::slot_ref_t& s) { return s.slot && ids.count(s.slot->skill_id) != 0; });
}

}  // namespace

bool near_points(point_t p, point_t q) {
  // True for the same cell and its eight neighbours: (4, 4) is near (5, 3) but not (6, 4). The
  // 64-bit difference keeps extreme coordinates from overflowing.
  return std::llabs(std::int64_t{p.x} - q.x) <= 1 && std::llabs(std::int64_t{p.y} - q.y) <= 1;
}

std::int32_t room_of_unit(const unit::unit_t& unit) {
  const stratum::implement_t* floor = unit.system ? unit.system->stratum.model : nullptr;
  // Only the corner cell (x0, y0) decides, so a large unit that spans two rooms belongs to the
  // room of that corner. Without a floor the answer is -1, which notices treats as no room.
  return floor ? floor->room_of(stratum::to_grid_no({unit.area.x0, unit.area.y0})) : -1;
}

bool notices(const unit::unit_t& observer, const unit::unit_t& other, std::int32_t room, std::int32_t margin,
             bool blind) {
  // A shared room is enough at any distance. Blindness or an unknown room leaves only the reach
  // test.
  if (!blind && room != -1 && room_of_unit(other) == room) return true;
  // A negative margin is raised to 0, where the two areas must really overlap; neighbouring cells
  // do not count.
  return meets_grown(observer.area, other.area, std::max(margin, 0));
}

// Collects ids first and removes slots at the end, so the order of the passives does not matter to
// the removal. Ids in excluded always go; ids in restricted go at once for a unit that is no npc,
// but for an npc only when its AI also has them in watched.
void filter_skills_by_passives(unit::unit_t& unit, std::vector<info::slot_ref_t>& slots) {
  id_set_t excluded, restricted;
  // The share of life is read only by a unit that has passive 117.
  if (unit.has_passive(117)) {
    const double max = unit.max_hp();
    // The share runs on the capped life, 30 of 120 giving 0.25; a maximum of 0 gives 0.0 instead
    // of a division by zero.
    const double life = max > 0.0 ? unit.hp_capped() / max : 0.0;
    unit.for_each_passive(117, passive117_visitor_t{life, excluded});
  }
  unit.for_each_passive(87, passive87_visitor_t{unit, excluded, restricted});

  auto* npc = unit_cast<unit::npc_unit_t>(&unit);
  // Passive 122 is weighed only for an npc whose hostile byte has bit 0x02; any other unit goes on
  // with what passives 117 and 87 gathered.
  if (npc && (hostile_byte(unit) & 0x02u) != 0) {
    ai_t& ai = npc->get_ai();
    for (const auto& [entry, count] : unit.passive_entries(122)) {
      const std::int32_t skill = entry->args[0];
      bool passes = not_hit(unit, ai, entry->args[2]);
      if (!passes) {
        // A unit that was hit gets one draw per skill, and the result stays in the memo. Drawing
        // again on each call would change the answer between calls and move action_rng on, which
        // other choices of the AI draw from too. Several entries for one skill share the first
        // one's draw.
        auto memo = ai.chance_memo.find(skill);
        if (memo == ai.chance_memo.end()) {
          // A NaN chance counts as 0, so it never reaches the draw.
          const double p = std::isnan(entry->value) ? 0.0 : entry->value;
          const bool drawn = Xorshift::chance(ai.action_rng, p);
          memo = ai.chance_memo.emplace(skill, drawn).first;
        }
        passes = memo->second;
      }
      // The entry's second argument picks the set: nonzero removes the skill outright, zero only
      // restricts it.
      if (passes) (entry->args[1] != 0 ? excluded : restricted).insert(skill);
    }
  }

  if (!excluded.empty()) remove_slots(slots, excluded);
  if (npc) {
    ai_t& ai = npc->get_ai();
    // Set before the early return, so it is on even when no skill is restricted.
    ai.watching = true;
    if (restricted.empty()) return;
    std::erase_if(slots, [&](const info::slot_ref_t& s) {
      return s.slot && restricted.count(s.slot->skill_id) != 0 && ai.watched.count(s.slot->skill_id) != 0;
    });
  } else if (!restricted.empty()) {
    // Only an npc has a watched set to consult, so here restricted works like excluded.
    remove_slots(slots, restricted);
  }
}

void replace_skill_by_passive(system_t& world, const info::passiveinf_t& entry, std::vector<info::slot_ref_t>& slots,
                              std::uint8_t state, std::list<replacement_t>& replacements) {
  // The added 0.1 lifts a factor stored slightly under a whole number past it: 1.95 becomes 2.05
  // before the conversion.
  const std::int32_t mode = saturate_to_int32(static_cast<double>(entry.factor) + 0.1);
  const std::int32_t key = entry.args[0];
  bool applies = false;
  switch (mode) {
    case 0: applies = true; break;
    // Only the low byte of the key is compared, as the state is one byte: a key of 0x103 matches
    // state 3.
    case 1: applies = state == static_cast<std::uint8_t>(key & 0xFF); break;
    case 2:
    case 3: {
      // Mode 2 needs a unit with this data id still standing; mode 3 needs none on the map at all.
      // A fallen unit that is still listed satisfies neither.
      bool stands = false, exists = false;
      for (const unit_map_t::entry_t& listed : world.units.list()) {
        const auto* u = listed.unit;
        if (!u || u->data_id() != key) continue;
        exists = true;
        if (u->hp() >= 1.0) stands = true;
      }
      applies = mode == 2 ? stands : !exists;
      break;
    }
    default: break;
  }
  if (!applies) return;
  // Both 0 and stratum::none stand for no skill.
  auto is_set = [](std::int32_t id) { return id != 0 && id != stratum::none; };
  const std::int32_t a = entry.args[1];
  const std::int32_t b = entry.args[2];
  // The two ids give three cases. With a = 10 and b = 20, skill 10 leaves the slots and 20 is
  // recorded as a replacement; with a alone, 10 just leaves; with b alone, 20 leaves.
  if (is_set(a)) {
    bool flagged = false;
    std::erase_if(slots, [&](const info::slot_ref_t& s) {
      if (!s.slot || s.slot->skill_id != a) return false;
      if (s.flag != 0) flagged = true;
      return true;
    });
    if (is_set(b)) {
      // The replacement is recorded even if no slot held a, then with flag 0. It is not put into
      // slots here; that is left to the caller. A std::list does not move its elements as it
      // grows, so pointers to earlier replacements stay valid.
      replacement_t& r = replacements.emplace_back();
      r.slot.skill_id = b;
      // The word at 0x1C, right after the third argument, is read as two 16-bit levels.
      r.slot.first_level = row_field<std::int16_t>(&entry, 0x1C);
      r.slot.end_level = row_field<std::int16_t>(&entry, 0x1E);
      r.slot.value = entry.value;
      r.flag = flagged ? 1 : 0;
    }
  } else if (is_set(b)) {
    std::erase_if(slots, [b](const info::slot_ref_t& s) { return s.slot && s.slot->skill_id == b; });
  }
}

void unit_centres(system_t& world, std::vector<stratum::float_point_t>& points) {
  for (const auto& u : live_units(world)) points.push_back(u->position());
}

bool any_unit_near(system_t& world, const unit::unit_t& unit, std::int32_t margin) {
  // Nothing is visited, so the map is read in place.
  for (const unit_map_t::entry_t& listed : world.units.list()) {
    const auto* u = listed.unit;
    if (u && u->hp() >= 1.0 && meets_grown(unit.area, u->area, margin)) return true;
  }
  return false;
}

bool marked_by_passive_121(const unit::unit_t& user, std::int32_t skill, const unit::unit_t& target) {
  const std::int32_t id = target.data_id();
  for (const auto& [entry, count] : user.passive_entries(121)) {
    if (entry->args[0] != skill) continue;
    // Six ids may be marked by one entry, three stored as integers and three as floats, so a float
    // 1204.0 matches data id 1204.
    const std::int32_t words[6] = {word_at(*entry, 0x14),
                                   word_at(*entry, 0x18),
                                   word_at(*entry, 0x1C),
                                   saturate_to_int32(row_field<float>(entry, 0x20)),
                                   saturate_to_int32(row_field<float>(entry, 0x24)),
                                   saturate_to_int32(row_field<float>(entry, 0x28))};
    if (std::find(std::begin(words), std::end(words), id) != std::end(words)) return true;
  }
  return false;
}

// ---- filters and searches ----

void remove_points_off_direction(offset_list_t& cells, stratum::float_point_t point, std::int32_t direction) {
  std::erase_if(cells, [&](const point_t& c) { return dir_of_cell(point, c) != direction; });
}

void remove_units_off_direction(unit_list_t& units, stratum::float_point_t point, std::int32_t direction) {
  // Null entries are removed along with the units in other directions.
  std::erase_if(units, [&](const auto& u) { return !u || dir_from(point, u->position()) != direction; });
}

void remove_cells_in_rect(offset_list_t& cells, const rect_t& area) {
  std::erase_if(cells, [&](const point_t& c) { return in_rect(area, c); });
}

void remove_cells_outside_rect(offset_list_t& cells, const rect_t& area) {
  std::erase_if(cells, [&](const point_t& c) { return !in_rect(area, c); });
}

void remove_cells_in_set(offset_list_t& cells, const cell_set_t& set) {
  if (set.empty()) return;
  std::erase_if(cells, [&](const point_t& c) { return set.count({c.x, c.y}) != 0; });
}

void remove_units_with_id(unit_list_t& units, const unit::unit_t& unit) {
  const std::int32_t id = unit.data_id();
  std::erase_if(units, [id](const auto& u) { return !u || u->data_id() == id; });
}

void remove_units_with_other_id(unit_list_t& units, const unit::unit_t& unit) {
  const std::int32_t id = unit.data_id();
  std::erase_if(units, [id](const auto& u) { return !u || u->data_id() != id; });
}

// Returns the first match in list order as a bare pointer; it is good only while a shared_ptr,
// such as the one in the list, still holds the unit.
unit::unit_t* find_unit_with_other_id(const unit_list_t& units, const unit::unit_t& unit) {
  for (const auto& u : units)
    if (u && u->data_id() != unit.data_id()) return u.get();
  return nullptr;
}

unit::unit_t* find_unit_with_id(const unit_list_t& units, const unit::unit_t& unit) {
  for (const auto& u : units)
    if (u && u->data_id() == unit.data_id()) return u.get();
  return nullptr;
}

void collect_marked_target_cells(unit_list_t& units, const unit::unit_t& user, std::int32_t skill, cell_set_t& cells) {
  std::erase_if(units, [&](const auto& u) {
    if (!u || !marked_by_passive_121(user, skill, *u)) return false;
    for (std::int64_t y = u->area.y0; y <= u->area.y1; ++y)
      for (std::int64_t x = u->area.x0; x <= u->area.x1; ++x)
        cells.emplace(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    return true;
  });
}

unit::unit_t* find_free_unit(const unit_list_t& units) {
  // Both hug links have to be empty; one of them alone already makes the unit not free.
  for (const auto& u : units)
    if (u && !u->hug.hug && u->hug.hug_weak.expired()) return u.get();
  return nullptr;
}

void remove_targets_by_condition_passive(unit_list_t& units, offset_list_t& cells, const unit::unit_t& user,
                                         std::int32_t skill, std::int32_t passive, bool invert) {
  cell_set_t gone;
  std::erase_if(units, [&](const auto& u) {
    if (!u) return false;
    // With invert false the units for which the condition holds are removed; with invert true,
    // those for which it fails.
    if (condition_passive_holds(user, *u, skill, passive) == invert) return false;
    for (std::int64_t y = u->area.y0; y < u->area.y1; ++y)
      for (std::int64_t x = u->area.x0; x < u->area.x1; ++x)
        gone.emplace(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    return true;
  });
  // Cells under the removed units go in one pass at the end, even where a unit that stays covers
  // the same cell.
  remove_cells_in_set(cells, gone);
}

void keep_positive_weights(direction_candidates_t& candidates) {
  std::erase_if(candidates, [](const direction_candidate_t& c) { return c.effective <= 0; });
}

// The pointer leads into the caller's container and must not be used after candidates are removed
// or reordered.
const direction_candidate_t* find_candidate_without_targets(const direction_candidates_t& candidates) {
  for (const auto& c : candidates)
    if (c.targets.empty()) return &c;
  return nullptr;
}

void remove_candidates_without_targets(direction_candidates_t& candidates) {
  std::erase_if(candidates, [](const direction_candidate_t& c) { return c.targets.empty(); });
}

void remove_candidates_below_count(direction_candidates_t& candidates, std::size_t count) {
  std::erase_if(candidates, [count](const direction_candidate_t& c) { return c.targets.size() < count; });
}

void sort_candidates_by_target_count(direction_candidates_t& candidates) {
  // Most targets first; the stable sort leaves candidates with equal counts in their earlier
  // order, so a previous ranking still breaks ties.
  std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
    return a.targets.size() > b.targets.size();
  });
}

void sort_units(unit_list_t& units) {
  std::stable_sort(units.begin(), units.end(), serial_less);
  // Duplicates are judged by serial, not by pointer, and std::unique sees only neighbours, so the
  // sort must come first. Several nulls shrink to one at the front.
  units.erase(std::unique(units.begin(), units.end(),
                          [](const auto& a, const auto& b) { return !serial_less(a, b) && !serial_less(b, a); }),
              units.end());
}

bool is_listed(const unit_list_t& sorted, const unit::unit_t* unit) {
  if (!unit) return false;
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), unit->serial,
                                   [](const auto& u, std::uint32_t serial) { return !u || u->serial < serial; });
  // The search finds the first entry with this serial or a higher one; the pointer comparison then
  // rejects a different object, even one with the same serial.
  return it != sorted.end() && it->get() == unit;
}

std::shared_ptr<unit::unit_t> unless_listed(const unit_list_t& sorted, const std::shared_ptr<unit::unit_t>& unit) {
  return is_listed(sorted, unit.get()) ? nullptr : unit;
}

void remove_listed_targets(unit_list_t& targets, const unit_list_t& sorted) {
  if (sorted.empty()) return;
  std::erase_if(targets, [&sorted](const auto& u) { return is_listed(sorted, u.get()); });
}

bool find_unit(const unit_list_t& targets, const unit::unit_t* unit) {
  // A plain walk that needs no sorted list, unlike is_listed; a null unit matches a null entry.
  return std::any_of(targets.begin(), targets.end(), [unit](const auto& u) { return u.get() == unit; });
}

// ---- target acceptance ----

bool target_acceptance_t::accept(const unit::unit_t& target) const {
  if (row && (row->flags80 & 0x01u) != 0 && has_party_bit_1(target)) return false;
  // p26 lifts the checks of this block, but not the flag test above or the passive-121 marks
  // below.
  if (!p26 && user) {
    if (has_party_bit_1(*user)) {
      const bool friendly_filter = row && (row_field<std::uint8_t>(row, 81) & 0x40u) != 0;
      if (friendly_filter && is_player(target)) return false;
      // A user with party bit 1 may aim at a unit that cannot act unless the use is forced; any
      // other user is refused it either way.
      if (forced && cannot_act(target)) return false;
    } else if (cannot_act(target)) {
      return false;
    }
  }
  if (p121 && user && row && marked_by_passive_121(*user, row->id, target)) return false;
  return true;
}

bool target_acceptance_t::accept_noticed(const unit::unit_t& target) const {
  if (!accept(target)) return false;
  if (!user) return true;
  const auto [margin, limited] = user->pass_limit();
  // When the second value of pass_limit is set, the room and distance test is skipped and every
  // accepted target passes.
  if (limited) return true;
  return notices(*user, target, room_of_unit(*user), margin, false);
}

// ---- complete resistance ----

bool fully_resists(resistance_context_t& context, const unit::unit_t* target) {
  // Without a target, a cache or an entry for its data id, resistance cannot be shown, so the
  // answer is false.
  if (!target || !context.cache) return false;
  const unit::npc_unit_t::resist_set_t* entry = context.cache->get(target->data_id());
  if (!entry) return false;
  const auto k = static_cast<std::size_t>(side_index(target->type));
  // In both fields 0 means not worked out yet, -1 that nothing gets through and 1 that something
  // does. The result is kept in the context for each side index, so a context must not be carried
  // over to another row or record list.
  std::int32_t& conditions = context.conditions[k];
  if (conditions == 0) {
    conditions = -1;
    if (context.records) {
      for (const info::skillinf_t* r : *context.records) {
        // One record of effect type 4 whose word at 32 is missing from the side's kind3 set is
        // enough to break full resistance.
        if (r && r->effect_type == 4 && entry->kind3[k].count(row_field<std::int32_t>(r, 32)) == 0) {
          conditions = 1;
          break;
        }
      }
    }
  }
  if (conditions == 1) return false;
  std::int32_t& attributes = context.attributes[k];
  if (attributes == 0) {
    attributes = -1;
    std::int32_t a = context.row ? row_field<std::int32_t>(context.row, 68) : -1;
    // The unit's own attribute: units carry none of their own yet (the
    // damage formula reads it as -1 too).
    if (a == -2) a = -1;
    // The attribute counts only if some record has effect type 2. With attribute 3 and such a
    // record, a kind5 set without 3 gives 1 and the target is not fully resisting; with no such
    // record the field stays -1.
    const bool attacks = context.records && std::any_of(context.records->begin(), context.records->end(),
                                                        [](const auto* r) { return r && r->effect_type == 2; });
    if (attacks && entry->kind5[k].count(a) == 0) attributes = 1;
  }
  return attributes == -1;
}

void keep_fully_resisting_targets(resistance_context_t& context, unit_list_t& targets) {
  // Keeps the resisting targets and drops the rest; null entries go too, since fully_resists
  // answers false for them.
  std::erase_if(targets, [&context](const auto& u) { return !fully_resists(context, u.get()); });
}

}  // namespace ostrel::battle::logic
