// The passive look-ups of a unit over its passive table and its condition
// table, the condition changes, and the values derived from passives: the
// parameter bonus, the tri-states of passives 27 and 28, the id lists, the
// rate of passive 119, the basic attack and the skill list.
#include <algorithm>
#include <cfloat>
#include <cstring>
#include <limits>

#include "battle/btSystem.h"
#include "battle/logic/range/range_skill.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "data/info_records.h"

namespace ostrel::battle::unit {

namespace {

std::int32_t skill_word(const info::skillinf_t* row, std::size_t offset) { return row_field<std::int32_t>(row, offset); }
std::uint8_t skill_flag84(const info::skillinf_t* row) { return row_field<std::uint8_t>(row, 84); }

const info::skillinf_t* skill_row(std::int32_t id) { return fld_t<info::skillinf_t>::instance().find(id); }

// One shared empty table, made on the first call; it stands in where passives() gives null, so the
// look-ups can take a reference without a special case.
const data::passive_map_t& empty_map() {
  static const data::passive_map_t map;
  return map;
}

// The list is sorted by kind and may hold a kind several times; jumping to upper_bound lists each
// kind once, in ascending order. Keys 3, 3, 7 give {3, 7}.
std::vector<std::int32_t> kinds_of(const data::condition_list_t& list) {
  std::vector<std::int32_t> kinds;
  for (auto it = list.begin(); it != list.end(); it = list.upper_bound(it->first)) kinds.push_back(it->first);
  return kinds;
}

// Removes the entries the predicate names; the change result of the table.
template <class Pred>
table_change_t remove_where(data::condition_list_t& list, Pred pred) {
  table_change_t result;
  // Gathered before the first erase, since the result must name the kinds held before the change.
  // When nothing matches, the result stays unchanged with no kinds.
  const std::vector<std::int32_t> before = kinds_of(list);
  for (auto it = list.begin(); it != list.end();) {
    // The predicate runs exactly once per entry and gets it mutable; tick_conditions counts
    // entries down inside it, so a second call here would age them twice.
    if (pred(it->second)) {
      if (!result.changed) {
        result.changed = true;
        result.kinds = before;
      }
      it = list.erase(it);
    } else {
      ++it;
    }
  }
  return result;
}

}  // namespace

// ---- look-ups ----

// Asked thousands of times in a turn the AI fills, mostly for kinds the unit
// lacks: the tables are searched in place, without the general predicate.
// A table entry counts when it has a row and a count, a condition when it
// has a row; with no condition list of the unit's own the general look-up
// decides which conditions count.
bool unit_t::holds_no_passive() const {
  // True needs both tables at hand and empty. A missing table gives false, which means "not known"
  // rather than "holds one", so callers then go on to the full look-up.
  const data::passive_map_t* kept = kept_passives();
  if (!kept || !kept->empty()) return false;
  const data::condition_list_t* list = conditions();
  return list && list->empty();
}

bool unit_t::has_passive(std::int32_t kind) const {
  if (holds_no_passive()) return false;
  // Declared outside the branch so that the table behind the raw pointer stays owned until the
  // search is over.
  data::passive_map_ptr held;
  const data::passive_map_t* map = kept_passives();
  if (!map) {
    held = passives();
    map = held.get();
  }
  const data::condition_list_t* list = conditions();
  if (!list) return data::any_passive(kind, map ? *map : empty_map(), nullptr, [](const info::passiveinf_t&) { return true; });
  if (map) {
    // An entry without a row or with count 0 does not end the search; a later entry of the same
    // kind, or a condition below, can still answer yes.
    for (auto it = map->lower_bound(kind); it != map->end() && it->first == kind; ++it)
      if (it->second.first.row && it->second.second != 0) return true;
  }
  for (auto it = list->lower_bound(kind); it != list->end() && it->first == kind; ++it)
    if (it->second.row) return true;
  return false;
}

// The result is keyed by row pointer, so walking it follows row addresses, not the order in which
// the passives were gained. level_variant takes its first usable row in this order.
std::map<const info::passiveinf_t*, std::int32_t> unit_t::passive_entries(std::int32_t kind) const {
  if (holds_no_passive()) return {};
  if (const data::passive_map_t* kept = kept_passives()) return data::passives_of(kind, *kept, conditions());
  const data::passive_map_ptr map = passives();
  return data::passives_of(kind, map ? *map : empty_map(), conditions());
}

// The function acts as a test: tri_state reads the result as "some row matched", while callers
// that gather values return false so that the walk goes on through the rows.
bool unit_t::for_each_passive(std::int32_t kind, const data::passive_predicate_t& function) const {
  if (holds_no_passive()) return false;
  const data::passive_map_ptr map = passives();
  return data::any_passive(kind, map ? *map : empty_map(), conditions(), function);
}

// The list is keyed by passive kind, not by condition id, so this has to scan the entries. Without
// a list the answer is false.
bool unit_t::find_condition(std::int32_t condition_id) const {
  const data::condition_list_t* list = conditions();
  if (!list) return false;
  return std::any_of(list->begin(), list->end(), [&](const auto& e) { return e.second.id == condition_id; });
}

namespace {
// Lacks the first passive: 0; the other present with a value <= 0: 0; a row
// of the first with value <= 0: low; else high.
std::int32_t tri_state(const unit_t& u, std::int32_t first, std::int32_t other, std::int32_t low, std::int32_t high) {
  if (!u.has_passive(first)) return 0;
  if (u.for_each_passive(other, [](const info::passiveinf_t& r) { return r.args[0] <= 0; })) return 0;
  if (u.for_each_passive(first, [](const info::passiveinf_t& r) { return r.args[0] <= 0; })) return low;
  return high;
}
}  // namespace

// The two states mirror each other. With a 27 row of value 5 and a 28 row of value 0, passive 27
// is cancelled and gives 0, while passive 28 gives -1. If both values are positive, they give -1
// and 1.
std::int32_t unit_t::passive_27_state() const { return tri_state(*this, 27, 28, 1, -1); }
std::int32_t unit_t::passive_28_state() const { return tri_state(*this, 28, 27, -1, 1); }

// Appends to what the caller already has in the vector and keeps duplicates; an argument of 0
// means no id. sorted_keys does the sorting and removes repeats.
void unit_t::passive_32_ids(std::vector<std::int32_t>& out) const {
  if (!has_passive(32)) return;
  for_each_passive(32, [&](const info::passiveinf_t& r) {
    if (r.args[0] != 0) out.push_back(r.args[0]);
    if (r.args[1] != 0) out.push_back(r.args[1]);
    return false;
  });
}

std::vector<std::int32_t> unit_t::sorted_keys() const {
  std::vector<std::int32_t> ids;
  passive_32_ids(ids);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

float unit_t::passive_rate_119() const {
  if (!has_passive(119)) return 1.0f;
  // Starts at 0, not at the neutral 1, so that a lone row of 0.5 yields 0.5. The largest row wins,
  // and rows that are all negative yield 0.
  float rate = 0.0f;
  for_each_passive(119, [&](const info::passiveinf_t& r) {
    rate = std::max(rate, r.value);
    return false;
  });
  return rate;
}

std::vector<std::pair<std::int32_t, float>> unit_t::passive_95_list() const {
  std::vector<std::pair<std::int32_t, float>> list;
  if (!has_passive(95)) return list;
  for_each_passive(95, [&](const info::passiveinf_t& r) {
    // The rate comes from passive 119, not from this row, so all ids in the list carry the same
    // rate.
    if (r.args[0] != 0) list.emplace_back(r.args[0], passive_rate_119());
    return false;
  });
  return list;
}

void unit_t::passive_bonus(data::param_block_t& out, const data::param_block_t& base) const {
  // Cleared before the early return, so a unit without passive 1 gets zeros. The output must not
  // be the same block as the base, which is still read below.
  out = {0.0, 0.0, 0.0, 0.0};
  if (!has_passive(1)) return;
  for_each_passive(1, [&](const info::passiveinf_t& r) {
    const std::int32_t i = r.args[0];
    // An index outside the four parameters raises nothing.
    if (i >= 0 && i < 4)
      out[i] = out[i] + base[i] * static_cast<double>(r.factor) + static_cast<double>(r.value);
    return false;
  });
}

// ---- the basic attack ----

const basic_attack_t& unit_t::level_variant() const {
  // Striker walks ask this of every unit on each step they weigh, and most
  // units hold no passive at all: those answer without the look-up.
  const std::int32_t f = has_passive(94) ? 1 : 0;
  // The cached attack belongs to one answer about passive 94; when that answer flips, it is
  // dropped and chosen anew. This also ends the life of references returned earlier.
  if (f != attack_override_flag_) {
    basic_attack_.reset();
    attack_override_flag_ = f;
  }
  if (basic_attack_) return *basic_attack_;
  std::int32_t id = 0;
  bool found = false;
  if (f) {
    for (const auto& [row, count] : passive_entries(94)) {
      if (row->args[0] != 0) {
        id = row->args[0];
        found = true;
        break;
      }
    }
  }
  // Reached as well when passive 94 is held but its rows name no id; the unit then falls back to
  // its master's slots.
  if (!found) {
    const std::int32_t level = highest_level();
    const info::masterinf_t* master = fld_t<info::masterinf_t>::instance().find(data_id());
    if (master && master->slots[0].skill_id != 0) {
      for (const info::skill_slot_t& slot : master->slots) {
        // The level range is half open: with slots 1 to 10 and 10 to 20, level 10 takes the
        // second.
        if (slot.skill_id != 0 && slot.first_level <= level && level < slot.end_level) {
          id = slot.skill_id;
          break;
        }
      }
    }
  }
  const info::skillinf_t* row = id != 0 ? skill_row(id) : nullptr;
  // An id without a row is kept, with a null row and the default code; attack_profile tests the
  // row, not the id.
  basic_attack_ = std::make_unique<basic_attack_t>(basic_attack_t{id, row, row ? skill_word(row, 12) : 0x22000001});
  return *basic_attack_;
}

void unit_t::attack_profile(attack_profile_t& out, std::int32_t& second) const {
  passive_rows_t rows;
  for (const auto& [row, count] : passive_entries(86)) rows.insert(row);
  const basic_attack_t& attack = level_variant();
  if (attack.row) {
    out = {static_cast<std::uint8_t>((skill_flag84(attack.row) & 0x40) ? 1 : 0), skill_word(attack.row, 12),
           std::move(rows), 0, 1};
    second = skill_word(attack.row, 16);
  } else {
    // Without a row the profile uses its own code, not the default code stored in the basic
    // attack.
    out = {1, 0x220000F1, std::move(rows), 0, 1};
    second = 0;
  }
}

attack_profile_t unit_t::attack_profile_main() const {
  attack_profile_t profile;
  std::int32_t second = 0;
  attack_profile(profile, second);
  return profile;
}

std::pair<std::int32_t, passive_rows_t> unit_t::variant_entries() const {
  attack_profile_t profile = attack_profile_main();
  return {profile.code, std::move(profile.rows86)};
}

// ---- the skill list ----

const info::skill_slot_t* unit_t::add_entry(std::int32_t skill_id) const {
  // The unit owns this single slot and callers borrow it; another call replaces it and ends the
  // life of the pointer given before.
  extra_skill_ = std::make_unique<info::skill_slot_t>(info::skill_slot_t{skill_id, 0, 0x7FFF, 100.0f});
  return extra_skill_.get();
}

const skill_list_t& unit_t::skill_list() const {
  const bool outer = cache_b_.nesting == 0;
  ++cache_b_.nesting;
  // The destructor lowers the count on every way out, exceptions included, and only after the
  // build in the return statement has finished, so a call made during the build sees itself as
  // nested.
  struct leave_t {
    skill_cache_t& b;
    ~leave_t() { --b.nesting; }
  } leave{cache_b_};
  if (outer) return build_skill_list(cache_b_, has_passive(94) ? 1 : 0);
  // A nested call gets its own cache, so it does not touch the block being built, and flag 0 skips
  // the attack replacement and its call to level_variant.
  return build_skill_list(cache_a_, 0);
}

const skill_list_t& unit_t::build_skill_list(skill_cache_t& block, std::int32_t flag) const {
  if (block.flag != flag) {
    block.list.reset();
    block.flag = flag;
  }
  if (block.list) return *block.list;
  auto list = std::make_unique<skill_list_t>();
  list->entries = data::valet_master_skills(data_id(), level_for_skills(), valet_extra());
  if (block.flag == 1) {
    for (auto& entry : list->entries) {
      const info::skillinf_t* row = skill_row(entry.slot->skill_id);
      if (entry.slot->skill_id == 0x10000001 || (skill_flag84(row) & 0x80) != 0) {
        // The slot is copied into the block and the copy gets the new id, leaving the slot the
        // entry came with unaltered. The entry then points into the block, so the list depends on
        // the block staying in place. Just the first match is replaced.
        block.attack_copy = *entry.slot;
        block.attack_copy.skill_id = level_variant().id;
        entry.slot = &block.attack_copy;
        break;
      }
    }
  }
  // A skill goes while the list holds one of its removers; the walk goes on
  // with the entry that moves into its place.
  auto& removers = fld_t<info::removerinf_t>::instance();
  // Looks at the list as it stands now, so order matters. If C removes B and B removes A, the list
  // A, B, C loses both A and B, but B, A, C loses B first and then keeps A.
  auto holds = [&](std::int32_t id) {
    return std::any_of(list->entries.begin(), list->entries.end(),
                       [id](const info::slot_ref_t& e) { return e.slot->skill_id == id; });
  };
  for (std::size_t i = 0; i < list->entries.size();) {
    const auto [first, last] = removers.equal_range(list->entries[i].slot->skill_id);
    bool removed = false;
    for (const info::removerinf_t* r = first; r != last; ++r) {
      if (holds(r->value)) {
        removed = true;
        break;
      }
    }
    if (removed)
      list->entries.erase(list->entries.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
  if ((type & 0x0200u) != 0 && system) {
    const std::int32_t rank = system->stage_rank();
    const std::int32_t extra = rank == 2 ? 0x100801B2 : rank == 3 ? 0x100801B3 : 0;
    // Added after the removal pass, so no remover can drop it, yet before the range information is
    // computed, so it is counted there.
    if (extra != 0) list->entries.push_back({add_entry(extra), 1});
  }
  list->range_info = logic::skill_range_info(list->entries, *this);
  // Stored only once complete; if a step above throws, the block holds no list and the next call
  // builds it again.
  block.list = std::move(list);
  return *block.list;
}

// ---- condition changes ----

table_change_t unit_t::insert_modifier(const info::conditioninf_t& condition, std::int32_t strength) {
  table_change_t result;
  const auto [first, last] = fld_t<info::passiveinf_t>::instance().equal_range(condition.id);
  // A condition that has no passive rows leaves the list untouched and reports no change.
  if (first == last) return result;
  data::condition_list_t& list = conditions_for_update();
  result.changed = true;
  result.kinds = kinds_of(list);
  const double s = static_cast<double>(strength);
  for (const info::passiveinf_t* row = first; row != last; ++row) {
    const std::int32_t kind = row->kind;
    list.emplace(kind, data::condition_entry_t{row->owner_id, row->variant, row, &condition, s});
    if (list.count(kind) <= 1) continue;
    // One entry per (kind, source): the strongest one ever given.
    const auto [kf, kl] = list.equal_range(kind);
    double best = -DBL_MAX;
    data::condition_entry_t strongest{};
    for (auto it = kf; it != kl; ++it) {
      // If 3 is held and the same condition now gives 2, both are in the list here and 3 wins. On
      // a tie the earlier entry stays. The winner is copied because the originals are erased next;
      // entries of other conditions are left alone.
      if (it->second.condition == &condition && it->second.remaining > best) {
        best = it->second.remaining;
        strongest = it->second;
      }
    }
    for (auto it = list.lower_bound(kind); it != list.end() && it->first == kind;) {
      if (it->second.condition == &condition)
        it = list.erase(it);
      else
        ++it;
    }
    list.emplace(kind, strongest);
  }
  return result;
}

table_change_t unit_t::clear_conditions() {
  return remove_where(conditions_for_update(), [](const data::condition_entry_t&) { return true; });
}

table_change_t unit_t::drop_marked_conditions() {
  // Entries without a row go too, along with those whose row has the lowest flag bit set.
  return remove_where(conditions_for_update(),
                      [](const data::condition_entry_t& e) { return !e.row || (e.row->flags & 0x01) != 0; });
}

table_change_t unit_t::remove_condition(std::int32_t condition_id) {
  return remove_where(conditions_for_update(),
                      [condition_id](const data::condition_entry_t& e) { return e.id == condition_id; });
}

table_change_t unit_t::tick_conditions() {
  return remove_where(conditions_for_update(), [](data::condition_entry_t& e) {
    if (!e.row) return true;
    if (e.id != condition_fading) return false;
    e.remaining -= 1.0;
    // An entry at 1 drops to 0 and stays, then drops to -1 and goes on the next tick. A countdown
    // that removes nothing is not reported as a change.
    return e.remaining < -0.1;
  });
}

// ---- the turn advance ----

std::unique_ptr<advance_conditions_result_t> unit_t::advance_conditions() {
  auto result = std::make_unique<advance_conditions_result_t>();
  advance_unit_conditions(*result);
  return result;
}

void unit_t::advance_unit_conditions(advance_conditions_result_t& result) {
  const data::condition_list_t* list = conditions();
  if (list && !list->empty()) {
    // Both speed inputs are taken before the tick, because it may remove the very conditions they
    // come from.
    const bool half_speed = find_condition(0x24000009);
    const auto speed_rows = passive_entries(56);
    data::condition_change_t change = data::tick_conditions(conditions_for_update(), speed_rows, half_speed);
    result.changed = change.removed;
    result.previous = std::move(change.ids_before);
  }
  // A resting turn is followed by one that is not.
  const std::int32_t state = passive_28_state();
  logic::log_t& memory = get_log();
  // With a steady state of 1 the phase runs 0, 1, 0, 1 over the turns; state 0 sets it back to 0
  // at once.
  memory.rest_phase = (state == 0 || memory.rest_phase != 0) ? 0 : state;
}

}  // namespace ostrel::battle::unit
