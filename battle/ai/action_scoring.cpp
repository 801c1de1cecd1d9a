// The scoring of one choice of the AI's action: the list of the unit's
// skills in its order, the usage draws and checks of each entry, the search
// of its candidates by facing and their targets, and the selection among
// them.
#include "battle/ai/action_chooser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <list>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>

#include "battle/ai/ai_operations.h"
#include "battle/ai/ai_targets.h"
#include "battle/ai/warpable.h"
#include "battle/ai/weighted_choice.h"
#include "battle/btSystem.h"
#include "battle/logic/action_helpers.h"
#include "battle/logic/range/range_effect_area.h"
#include "battle/logic/range/range_reach.h"
#include "battle/logic/range/range_skill.h"
#include "battle/logic/range/range_table.h"
#include "battle/logic/range/usability.h"
#include "battle/logic/seeded_id.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_cast.h"
#include "battle/logic/use/ai_check_usage.h"
#include "battle/logic/use_context.h"
#include "battle/unit/hug.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "data/effect_rows.h"
#include "data/info_records.h"
#include "data/xorshift.h"

namespace ostrel::battle::logic {

namespace {

using row_t = info::skillinf_t;

// Effect type codes the choice looks at.
constexpr std::int32_t attack_code = 2;
constexpr std::int32_t repair_code = 3;
constexpr std::int32_t condition_code = 4;
constexpr std::int32_t group_code = 40;

// Range ids of the areas aimed at units: the choice keeps the candidates
// with targets there, elsewhere the ones with the most targets.
constexpr std::int32_t whole_floor = 0x220000F0;
constexpr std::int32_t around_units = 0x220000F1;
constexpr std::int32_t aimed_units = 0x220000F2;

// The usage draw's two outcomes; use sorts before skip on equal weights.
constexpr std::uint8_t choice_skip = 0;
constexpr std::uint8_t choice_use = 1;

// A usage rate in percent; no number counts as never.
double rate_of(const info::slot_ref_t& entry) {
  const double v = entry.slot ? entry.slot->value : 0.0;
  return std::isnan(v) ? 0.0 : v;
}

double number_or_zero(double v) { return std::isnan(v) ? 0.0 : v; }

bool has_attack(const row_t& row) {
  const auto rows = effect_rows_of(row);
  return std::any_of(rows.begin(), rows.end(), [](const row_t* r) { return r && r->effect_type == attack_code; });
}

bool dungeon_kind_3(const system_t& world) {
  const info::floorinf_t* row = world.floor_record.row;
  return row && ((static_cast<std::uint32_t>(row->id) >> 16) & 0xFFu) == 3;
}

bool opposite_sides(const unit::unit_t& a, const unit::unit_t& b) {
  return (is_party(a) && is_hostile(b)) || (is_hostile(a) && is_party(b));
}

// Moves the entries that pass to the front by swapping from both ends, so
// the order inside each part follows from the list alone.
template <class Pass>
void partition_front(std::vector<info::slot_ref_t>& list, Pass pass) {
  std::size_t i = 0, j = list.size();
  while (true) {
    while (i < j && pass(list[i])) ++i;
    while (i < j && !pass(list[j - 1])) --j;
    if (i >= j) return;
    std::swap(list[i], list[j - 1]);
    ++i;
    --j;
  }
}

}  // namespace

void action_chooser_t::look_up_rows() {
  list_rows_.clear();
  list_rows_.reserve(list_.size());
  for (std::size_t i = 0; i < list_.size(); ++i) {
    const info::slot_ref_t& entry = list_[i];
    const row_t* found = nullptr;
    if (entry.slot) {
      const std::int32_t id = entry.slot->skill_id;
      std::size_t same = 0;
      while (same < i && !(list_[same].slot && list_[same].slot->skill_id == id)) ++same;
      found = same < i ? list_rows_[same] : row_of(id);
    }
    list_rows_.push_back(found);
  }
}

// ---- the list ----

bool action_chooser_t::build_list() {
  list_ = unit_.skill_list().entries;
  warp_.filter_skills(unit_, list_);

  const auto state = static_cast<std::uint8_t>(world_.state.flags[0] & 0xFFu);
  for (const auto& [entry, count] : unit_.passive_entries(123))
    replace_skill_by_passive(world_, *entry, list_, state, replacements_);
  for (const replacement_t& r : replacements_) list_.push_back({&r.slot, r.flag});

  if (world_.en_turn < 2) {
    for (const auto& [entry, count] : unit_.passive_entries(98)) {
      const std::int32_t id = entry->args[0];
      if (id == 0) continue;
      if (std::none_of(list_.begin(), list_.end(), [id](const auto& e) { return id_of(e) == id; })) continue;
      if (Xorshift::chance(spare_, number_or_zero(entry->value))) {
        forced_skill_ = id;
        break;
      }
    }
  }

  if (boss_) {
    std::set<std::int32_t> kept;
    for (const auto& [entry, count] : unit_.passive_entries(141)) kept.insert(entry->args[0]);
    if (unit_cast<unit::npc_unit_t>(&unit_)) {
      ai_.watching = true;
      std::erase_if(list_, [&](const auto& e) { return ai_.watched.count(id_of(e)) != 0 && kept.count(id_of(e)) == 0; });
    } else {
      std::erase_if(list_, [&](const auto& e) { return kept.count(id_of(e)) == 0; });
    }
  }

  filter_skills_by_passives(unit_, list_);

  if (has_party_bit_1(unit_)) {
    const auto* aimed = unit_cast<unit::npc_unit_t>(target_);
    if (aimed && aimed->resist) {
      std::erase_if(list_, [](const auto& e) {
        const row_t* row = row_of(e);
        return row && has_attack(*row);
      });
    }
  }
  return reach_gate();
}

bool action_chooser_t::reach_gate() {
  const std::int32_t reach = unit_.skill_list().range_info;
  if (no_reach_limit_ || reach >= INT32_MAX || forced_skill_ != 0) return true;
  auto meets = [reach](const stratum::rect_t& a, const stratum::rect_t& b) {
    const std::int64_t m = reach;
    return std::int64_t{a.x0} - m < b.x1 && b.x0 < std::int64_t{a.x1} + m && std::int64_t{a.y0} - m < b.y1 &&
           b.y0 < std::int64_t{a.y1} + m;
  };
  if (is_hostile(unit_)) {
    if (target_ && meets(unit_.area, target_->area)) return true;
    // The unit itself counts among the units near it: when it stands in the
    // world's map and meets its own grown area, the walk would find it.
    const auto self = world_.units.find(static_cast<std::int32_t>(unit_.serial));
    if (self != world_.units.end() && self->second.get() == static_cast<const unit::object_t*>(&unit_) &&
        unit_.hp() >= 1.0 && meets(unit_.area, unit_.area))
      return true;
    return any_unit_near(world_, unit_, reach);
  }
  if (warp_.warp_mode || !has_party_bit_1(unit_)) return true;
  for (const unit_map_t::entry_t& listed : world_.units.list()) {
    const auto* u = listed.unit;
    if (u && is_hostile(*u) && u->hp() >= 1.0 && !cannot_act(*u) && meets(unit_.area, u->area)) return true;
  }
  return false;
}

void action_chooser_t::spread_group_rows() {
  const std::size_t count = list_.size();
  for (std::size_t i = 0; i < count; ++i) {
    const info::slot_ref_t source = list_[i];
    const row_t* row = row_of(source);
    if (!row || row->effect_type != group_code) continue;
    for (int m = 0; m < 4; ++m) {
      const std::int32_t id = row_field<std::int32_t>(row, 32 + 4 * static_cast<std::size_t>(m));
      if (id == 0) continue;
      const float factor = row_field<float>(row, 52 + 4 * static_cast<std::size_t>(m));
      info::skill_slot_t& slot = members_.emplace_back();
      slot.skill_id = id;
      slot.first_level = source.slot->first_level;
      slot.end_level = source.slot->end_level;
      slot.value = std::isnan(factor) ? source.slot->value : source.slot->value * factor;
      list_.push_back({&slot, 1});
    }
  }
  std::erase_if(list_, [](const auto& e) { return row_of(e) == nullptr; });
  warp_.filter_skills(unit_, list_);
}

void action_chooser_t::order_list() {
  switch (act_.hi & 3u) {
    case 0: break;
    case 2: std::reverse(list_.begin(), list_.end()); break;
    default: shuffle_from_second(act_, std::span<info::slot_ref_t>(list_)); break;
  }
  if (boss_) {
    partition_front(list_, [](const info::slot_ref_t& e) { return rate_of(e) >= 100.0 && !always_allowed(row_of(e)); });
  }
  if (min_count_ != 2) {
    std::erase_if(list_, [](const auto& e) { return rate_of(e) <= 0.0 && !always_allowed(row_of(e)); });
  }
  if (static_cast<std::int64_t>(list_.size()) >= min_count_ && ai_.last_skill != 0) {
    const std::int32_t last = ai_.last_skill;
    std::erase_if(list_, [last](const auto& e) { return id_of(e) == last; });
    if (!boss_ && Xorshift::chance(act_, 0.2)) ai_.last_skill = 0;
  }
}

// The facings' order is drawn from the copy of the action engine, which
// nothing draws from between the list's order and the first search, and
// which is thrown away with the call; nor does anything the order reads (the
// facing, the warp, the side) change before the first use. So drawing it
// when a search or a use first needs it gives the same order and leaves every
// kept draw as it was, and most calls, whose skills all fail before a
// search, draw nothing for it.
const std::vector<std::int32_t>& action_chooser_t::directions() {
  if (!directions_chosen_) {
    choose_directions();
    directions_chosen_ = true;
  }
  return directions_;
}

void action_chooser_t::choose_directions() {
  if (warp_.warp_mode) {
    directions_ = {warp_.direction()};
  } else if (blind_) {
    directions_ = {unit_.dir};
  } else {
    directions_ = {0, 1, 2, 3, 4, 5, 6, 7};
    shuffle_from_second(act_, std::span<std::int32_t>(directions_));
    if (is_party(unit_)) {
      const auto it = std::find(directions_.begin(), directions_.end(), unit_.dir);
      if (it != directions_.end()) std::rotate(directions_.begin(), it, it + 1);
    }
  }
}

// ---- the walk ----

std::size_t action_chooser_t::first_tier() const {
  auto find = [this](auto pass) {
    for (std::size_t i = 0; i < list_.size(); ++i) {
      const row_t* r = list_rows_[i];
      if (r && !second_tier(r) && pass(r)) return i;
    }
    return none_index;
  };
  if (blind_) return find([](const row_t* r) { return ai_usable(r) && r->effect_type == attack_code; });
  const std::size_t i = find(preferred);
  return i != none_index ? i : find(ai_usable);
}

std::size_t action_chooser_t::second_tier_entry() const {
  for (std::size_t i = 0; i < list_.size(); ++i) {
    const row_t* r = list_rows_[i];
    if (r && ai_usable(r) && second_tier(r)) return i;
  }
  return none_index;
}

double action_chooser_t::usage_probability(const info::slot_ref_t& entry, const row_t* row) {
  const std::int32_t id = id_of(entry);
  double p = rate_of(entry) / 100.0;
  for (const auto& [e, count] : entries_of(entries_103))
    if (e->args[0] == id) p += static_cast<double>(static_cast<std::uint32_t>(count)) * number_or_zero(e->value);
  if (boss_ && world_.en_turn < 3 && unit_.passive_28_state() != 0 && unit_.rest_phase_now() != 0)
    p = std::min(p + 0.25, std::max(p, 0.75));
  if (unit_.hug.engaged() && doubled_in_hold(row)) p *= 2.0;

  bool kind_a = false, kind_b = false;
  // The flags gather over the row and its effect rows in any order, so the
  // rows are read in place instead of in the ordered list.
  const auto gather = [&kind_a, &kind_b](const row_t* r) {
    if (r->effect_type == attack_code) {
      ((row_field<std::uint32_t>(r, 32) & 0x02u) != 0 ? kind_b : kind_a) = true;
    } else if (r->effect_type == repair_code) {
      const std::int32_t k = row_field<std::int32_t>(r, 40);
      if (k == 4) kind_b = true;
      if (k == 2) kind_a = true;
    }
  };
  const auto [first_effect, last_effect] = fld_t<row_t>::instance().equal_range(row->id | 0x800000);
  for (const row_t* r = first_effect; r != last_effect; ++r) gather(r);
  gather(row);
  if (kind_a || kind_b) {
    std::optional<std::int64_t> n;
    for (const auto& [e, count] : entries_of(entries_93)) {
      if (e->args[0] != 0 && !unit_.find_condition(e->args[0])) continue;
      std::int64_t m = n.value_or(0);
      if (kind_a) m = std::max<std::int64_t>(m, e->args[1]);
      if (kind_b) m = std::max<std::int64_t>(m, e->args[2]);
      n = m;
    }
    if (n) p *= static_cast<double>(*n);
  }
  return number_or_zero(p);
}

bool action_chooser_t::usage_passes(const info::slot_ref_t& entry, const row_t* row) {
  if (forced_skill_ != 0 && id_of(entry) == forced_skill_) return true;
  const double p = usage_probability(entry, row);
  if (boss_ && p > 0.0 && p < 1.0) {
    if (!ai_.planner) ai_.planner = std::make_shared<choice_memory_t>();
    const std::vector<weighted_option_t> options{{p, choice_use}, {1.0 - p, choice_skip}};
    return weighted_choice(*ai_.planner, spare_, options, choice_skip) == choice_use;
  }
  return Xorshift::chance(spare_, p);
}

bool action_chooser_t::passes_checks(const row_t* row) const {
  if (no_reach_limit_) return true;
  if (!warp_.forced && (!ai_usable(row) || no_warp(row))) return false;
  if (!can_use_skill(unit_, *row)) return false;
  return !blind_ || row->effect_type == attack_code;
}

// ---- targets ----

void action_chooser_t::set_up(skill_t& s, const info::slot_ref_t& entry, const row_t* row) {
  s.entry = &entry;
  s.row = row;
  s.id = id_of(entry);
  s.p26 = has_passive_once(has_26_, 26);
  s.p116 = names_skill(entries_of(entries_116), s.id);
  s.p130 = names_skill(entries_of(entries_130), s.id);
  s.p121 = !s.p26 && !unit_.pass_limit().second && has_passive_once(has_121_, 121);
  s.reach = reach_check_t{row, &unit_, 0};
}

// The full search builds every facing's effect area and walks the world's
// units for each, the bulk of an AI turn. A skill whose area is a plain
// pattern around the user (no passive reshapes it, no floor-wide, aimed or
// wall-bound cells, nothing kept without targets) can only find a unit that
// stands within the pattern's reach; when none does, and the pattern never
// covers the user itself, the search would find nothing and draws nothing,
// so it is skipped. Any other skill is searched.
bool action_chooser_t::may_find_targets(skill_t& s) {
  constexpr std::uint32_t subset_flags =
      range_flag::needs_target | range_flag::connected | range_flag::farthest_cell | range_flag::last_cell;
  const row_t* row = s.row;
  if (s.p26 || keeps_all_cells(row) || second_tier(row)) return true;
  if (row_field<std::int32_t>(row, 16) != 0) return true;
  const std::int32_t range_id = row_field<std::int32_t>(row, 12);
  // The floor-wide, object, unit and own-strike ranges.
  if ((static_cast<std::uint32_t>(range_id) & 0xFFFFFF00u) == 0x22000000u || range_id == 0x22FFFFFF) return true;
  // What the unit alone decides is asked once per call (and afresh after
  // a use, which may have changed anything).
  if (own_search_ < 0) {
    bool any = hold_flag(unit_);
    for (const std::int32_t passive : {59, 86, 104, 106}) any = any || unit_.has_passive(passive);
    own_search_ = any ? 1 : 0;
  }
  if (own_search_ != 0) return true;
  if (passive_99_filter(row)) {
    if (has_99_ < 0) has_99_ = unit_.has_passive(99) ? 1 : 0;
    if (has_99_ != 0) return true;
  }
  const std::int32_t size = unit_.area.x1 - unit_.area.x0;
  range_key_t key;
  key.id = range_id;
  const rangeinf_t* entry = range_offsets_by_size(key, size);
  if (!entry) return false;
  if ((entry->flags & ~subset_flags) != 0) return true;
  std::int64_t reach = 0;
  // Any offset inside the unit's own square, and the largest one: the order
  // does not matter, so the cached union is read in place.
  static const offset_list_t no_offsets;
  const offset_list_t* offsets = all_direction_cache(entry, plain_strike_mode(row, unit_));
  for (const stratum::point_t& o : offsets ? *offsets : no_offsets) {
    if (0 <= o.x && o.x < size && 0 <= o.y && o.y < unit_.area.y1 - unit_.area.y0) return true;
    reach = std::max<std::int64_t>({reach, std::llabs(std::int64_t{o.x}), std::llabs(std::int64_t{o.y})});
  }
  // The relation the unit walk of the area search applies.
  const std::int32_t own_mode = static_cast<std::int32_t>((row->flags84 >> 4) & 3u);
  const std::int32_t mode = (entry->flags & range_flag::needs_target) != 0 && own_mode != 0 ? 3 : own_mode;
  s.plain_entry = entry;
  s.plain_offsets_mode = plain_strike_mode(row, unit_);
  s.plain_reach = reach;
  for (const reach_answer_t& known : reach_answers_)
    if (known.mode == mode && known.reach == reach) return known.found;
  // The distance test is cheap and turns most units away; the life and the
  // relation are asked only of the units near enough, once per unit and mode.
  // The map is read in place: nothing changes while the choice looks.
  // The unit's area grown by the reach, read once for the walk.
  const std::int64_t left = std::int64_t{unit_.area.x0} - reach;
  const std::int64_t right = std::int64_t{unit_.area.x1} + reach;
  const std::int64_t top = std::int64_t{unit_.area.y0} - reach;
  const std::int64_t bottom = std::int64_t{unit_.area.y1} + reach;
  bool found = false;
  for (const unit_map_t::entry_t& listed : world_.units.list()) {
    const auto* u = listed.unit;
    if (!u || u == &unit_) continue;
    const stratum::rect_t& b = u->area;
    if (!(left < b.x1 && b.x0 < right && top < b.y1 && b.y0 < bottom)) continue;
    auto known = std::find_if(near_.begin(), near_.end(), [u](const near_t& n) { return n.unit == u; });
    if (known == near_.end()) known = near_.insert(near_.end(), {u, {-1, -1, -1, -1}});
    std::int8_t& admitted = known->admitted[static_cast<std::size_t>(mode)];
    if (admitted < 0) admitted = u->hp() >= 1.0 && relation_test(unit_, *u, mode) ? 1 : 0;
    if (admitted != 0) {
      found = true;
      break;
    }
  }
  reach_answers_.push_back({mode, reach, found});
  return found;
}

// A plain pattern's area in one facing is its offsets for the facing placed
// at the unit's top-left cell, and the search keeps only the units of the
// row's own relation, alive, that stand on one of those cells (a connected,
// farthest or last cell only aims within them or cuts them); such an area
// draws nothing, and an area without units gives no candidate. So a facing
// whose cells' bounds meet none of the units that could qualify is passed
// over without building its area. Those units are read afresh for each
// skill: a use that changed nothing still ran.
void action_chooser_t::gather_plain_near(skill_t& s) {
  const std::int32_t own_mode = static_cast<std::int32_t>((s.row->flags84 >> 4) & 3u);
  // The unit's area grown by the reach holds every facing's cells; the unit
  // itself stands on none of them.
  const std::int64_t left = std::int64_t{unit_.area.x0} - s.plain_reach;
  const std::int64_t right = std::int64_t{unit_.area.x1} + s.plain_reach;
  const std::int64_t top = std::int64_t{unit_.area.y0} - s.plain_reach;
  const std::int64_t bottom = std::int64_t{unit_.area.y1} + s.plain_reach;
  s.plain_near.clear();
  for (const unit_map_t::entry_t& listed : world_.units.list()) {
    const auto* u = listed.unit;
    if (!u || u == &unit_) continue;
    const stratum::rect_t& b = u->area;
    if (!(left < b.x1 && b.x0 < right && top < b.y1 && b.y0 < bottom)) continue;
    if (u->hp() >= 1.0 && relation_test(unit_, *u, own_mode)) s.plain_near.push_back(u);
  }
}

bool action_chooser_t::direction_may_find(const skill_t& s, std::int32_t direction) {
  const rangeinf_t* entry = s.plain_entry;
  if (!entry) return true;
  offset_list_t& offsets = direction_offsets_;
  offsets.clear();
  directed_offsets(offsets, entry, s.plain_offsets_mode, direction);
  if (offsets.empty()) return true;
  // The cells as the placing computes them (wrapping, as it does).
  const auto place = [](std::int32_t p, std::int32_t o) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p) + static_cast<std::uint32_t>(o));
  };
  stratum::rect_t box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const stratum::point_t& o : offsets) {
    const std::int32_t x = place(unit_.area.x0, o.x);
    const std::int32_t y = place(unit_.area.y0, o.y);
    box.x0 = std::min(box.x0, x);
    box.y0 = std::min(box.y0, y);
    box.x1 = std::max(box.x1, x);
    box.y1 = std::max(box.y1, y);
  }
  return std::any_of(s.plain_near.begin(), s.plain_near.end(), [&box](const unit::unit_t* u) {
    const stratum::rect_t& a = u->area;
    return a.x0 <= box.x1 && box.x0 < a.x1 && a.y0 <= box.y1 && box.y0 < a.y1;
  });
}

bool action_chooser_t::find_targets(skill_t& s) {
  if (!may_find_targets(s)) return false;
  // The effect rows are read only from here on: most skills tried stop
  // above, and the rows are the same whenever they are read.
  s.records = effect_rows_of(*s.row);
  target_acceptance_t acceptance{s.row, s.p26, s.p121, &unit_, warp_.forced != 0};

  if (!s.p26 && second_tier(s.row)) {
    auto held = unit::hug_t::lock_held(unit_.hug.hug);
    if (held && acceptance.accept(*held) && opposite_sides(unit_, *held)) {
      std::int32_t dir = -1;
      if (held->area != unit_.area) {
        const auto from = unit_.position();
        const auto to = held->position();
        dir = dir8_of_offset(to.x - from.x, to.y - from.y);
      }
      if (dir < 0) dir = unit_.dir;
      if (!blind_ || dir == unit_.dir) {
        s.held = held;
        s.candidates.push_back({dir, 0, {held}});
      }
    }
  }
  if (!s.held) {
    if (s.plain_entry) gather_plain_near(s);
    for (const std::int32_t direction : directions())
      if (direction_may_find(s, direction)) search_direction(s, direction, acceptance);
  }

  if (warp_.warp_mode)
    std::erase_if(s.candidates, [this](const auto& c) { return c.direction != warp_.direction(); });
  if (blind_) std::erase_if(s.candidates, [this](const auto& c) { return c.direction != unit_.dir; });

  const bool usable = use_usable_over_directions(unit_, s.candidates, s.records, s.caches);
  s.usage = usage_test_t{usable, &unit_, &s.records, &s.caches};
  find_resisted(s);
  if (usable && !keeps_all_cells(s.row)) keep_positive_weights(s.candidates);
  return !s.candidates.empty();
}

void action_chooser_t::search_direction(skill_t& s, std::int32_t direction, target_acceptance_t& acceptance) {
  const row_t* row = s.row;
  const bool keep_all = keeps_all_cells(row);
  const std::int32_t secondary = row_field<std::int32_t>(row, 16);
  const seeded_id_t seeded(secondary != 0 ? secondary : whole_floor);
  effect_cells_t area = effect_area_seeded(*row, seeded, unit_, direction, keep_all, s.p26);

  // The areas' cells and units move into the groups: the areas are not read
  // again.
  std::vector<ai_candidate_t> groups;
  groups.reserve(area.areas.size());
  for (effect_area_t& a : area.areas) groups.push_back({direction, a.rect, std::move(a.cells), std::move(a.units)});

  const stratum::float_point_t here = unit_.position();
  if (blind_) {
    for (ai_candidate_t& g : groups) {
      remove_points_off_direction(g.cells, here, direction);
      remove_units_off_direction(g.units, here, direction);
    }
  }
  if (friendly_filter(row) && has_party_bit_1(unit_) && target_) {
    for (ai_candidate_t& g : groups) {
      remove_cells_in_rect(g.cells, target_->area);
      remove_units_with_id(g.units, *target_);
    }
  }
  if (s.p121) {
    cell_set_t marked;
    for (ai_candidate_t& g : groups) collect_marked_target_cells(g.units, unit_, s.id, marked);
    for (ai_candidate_t& g : groups) remove_cells_in_set(g.cells, marked);
  }
  if (self_area_filter(row)) {
    const bool other = std::any_of(groups.begin(), groups.end(),
                                   [this](const auto& g) { return find_unit_with_other_id(g.units, unit_); });
    if (other) {
      for (ai_candidate_t& g : groups) {
        remove_cells_in_rect(g.cells, unit_.area);
        remove_units_with_id(g.units, unit_);
      }
    }
  } else if (passive_99_filter(row)) {
    std::optional<double> q;
    for (const auto& [entry, count] : unit_.passive_entries(99))
      if (entry->args[0] == s.id) q = std::min(q.value_or(entry->value), static_cast<double>(entry->value));
    if (q && Xorshift::chance(act_, number_or_zero(*q))) {
      const bool self = std::any_of(groups.begin(), groups.end(),
                                    [this](const auto& g) { return find_unit_with_id(g.units, unit_); });
      if (self) {
        for (ai_candidate_t& g : groups) {
          remove_cells_outside_rect(g.cells, unit_.area);
          remove_units_with_other_id(g.units, unit_);
        }
      }
    }
  }
  if (s.p116)
    for (ai_candidate_t& g : groups) remove_targets_by_condition_passive(g.units, g.cells, unit_, s.id, 116, false);
  if (s.p130)
    for (ai_candidate_t& g : groups) remove_targets_by_condition_passive(g.units, g.cells, unit_, s.id, 130, true);
  if (target_check(row)) {
    for (ai_candidate_t& g : groups) {
      if (find_free_unit(g.units)) continue;
      g.cells.clear();
      g.units.clear();
    }
  }
  if (!no_reach_limit_) {
    std::erase_if(groups, [&acceptance](const ai_candidate_t& g) {
      if (g.units.empty()) return false;
      if (g.units.size() == 1) return !(g.units.front() && acceptance.accept_noticed(*g.units.front()));
      bool failed = false, passed = false;
      for (const auto& u : g.units) {
        if (!u) continue;
        const bool on_cells = std::any_of(g.cells.begin(), g.cells.end(), [&u](const stratum::point_t& c) {
          return u->area.x0 <= c.x && c.x < u->area.x1 && u->area.y0 <= c.y && c.y < u->area.y1;
        });
        if (!on_cells) continue;
        (acceptance.accept_noticed(*u) ? passed : failed) = true;
      }
      return failed && !passed;
    });
  }

  if (groups.empty()) return;
  if (groups.size() == 1) {
    ai_candidate_t& g = groups.front();
    if (!g.units.empty() || keep_all) s.candidates.push_back({direction, 0, std::move(g.units)});
    return;
  }
  unit_list_t all;
  for (ai_candidate_t& g : groups)
    for (auto& u : g.units)
      if (u) all.push_back(std::move(u));
  sort_units(all);
  if (!all.empty() || keep_all) s.candidates.push_back({direction, 0, std::move(all)});
}

void action_chooser_t::find_resisted(skill_t& s) {
  auto* npc = unit_cast<unit::npc_unit_t>(&unit_);
  if (!npc || blind_ || s.p26 || always_allowed(s.row)) return;
  const bool applies = !s.records.empty() && std::all_of(s.records.begin(), s.records.end(), [](const row_t* r) {
    if (!r || !ai_usable(r)) return false;
    return (r->effect_type == attack_code && row_field<std::int32_t>(r, 68) != -1) ||
           r->effect_type == condition_code;
  });
  if (!applies) return;
  auto* cache = npc->complete_resists();
  if (!cache) return;
  for (const auto& c : s.candidates) s.resisted.insert(s.resisted.end(), c.targets.begin(), c.targets.end());
  sort_units(s.resisted);
  resistance_context_t context{cache, s.row, &s.records, &unit_, {}, {}};
  keep_fully_resisting_targets(context, s.resisted);
}

// ---- selection ----

direction_candidates_t action_chooser_t::run_selector(skill_t& s, selector_t selector) {
  if (selector == selector_t::all) return s.candidates;
  pick_context_t pick{s.p26, &unit_, &s.reach, &s.usage};
  const auto player = world_.active_player();
  const auto held = unit::hug_t::lock_held(unit_.hug.hug);
  const auto holder = unit::lock_holder(unit_.hug);
  if (selector == selector_t::player && !player) return {};
  if (selector == selector_t::friendly_bit_1 && !world_.any_unit_left(true)) return {};

  auto qualifies = [&](unit::unit_t& t, const unit::unit_t* aim) {
    if (selector != selector_t::player && is_listed(s.resisted, &t)) return false;
    switch (selector) {
      case selector_t::player: return &t == static_cast<unit::unit_t*>(player.get()) && use_usable_on_target(s.usage, t);
      case selector_t::held_target: return &t == aim && use_usable_on_target(s.usage, t);
      case selector_t::hostile_bit_1: return (hostile_byte(t) & 0x02u) != 0 && use_usable_on_target(s.usage, t);
      case selector_t::friendly_bit_1: return has_party_bit_1(t) && use_usable_on_target(s.usage, t);
      case selector_t::usage_check: return is_hostile(t) && !cannot_act(t) && use_usable_on_target(s.usage, t);
      case selector_t::second_usage_check: return &t != &unit_ && use_usable_on_target(s.usage, t);
      default: return false;
    }
  };
  auto focus_of = [&](const unit_list_t& qualified) -> std::shared_ptr<unit::unit_t> {
    switch (selector) {
      case selector_t::usage_check:
      case selector_t::second_usage_check: return pick_target(pick, qualified);
      case selector_t::friendly_bit_1: {
        // Among those as near to the unit as the first one.
        const std::int32_t d = area_distance(unit_.area, qualified.front()->area);
        unit_list_t same;
        for (const auto& t : qualified)
          if (area_distance(unit_.area, t->area) == d) same.push_back(t);
        return pick_target(pick, same);
      }
      default: return qualified.front();
    }
  };
  auto run = [&](const unit::unit_t* aim) {
    direction_candidates_t out;
    std::map<std::int32_t, std::weak_ptr<unit::unit_t>> focus;
    for (const direction_candidate_t& c : s.candidates) {
      unit_list_t qualified;
      for (const auto& t : c.targets)
        if (t && qualifies(*t, aim)) qualified.push_back(t);
      if (qualified.empty()) continue;
      focus[c.direction] = focus_of(qualified);
      out.push_back(c);
    }
    if (!out.empty()) s.focus = std::move(focus);
    return out;
  };
  if (selector != selector_t::held_target) return run(nullptr);
  // The unit the acting unit holds, else the one that holds it.
  direction_candidates_t out = held ? run(held.get()) : direction_candidates_t{};
  if (out.empty() && holder) out = run(holder.get());
  return out;
}

bool action_chooser_t::select(skill_t& s) {
  const row_t* row = s.row;
  std::vector<selector_t> order;
  // What is left when no selector finds anything: false keeps the
  // candidates as they are.
  bool none_left = false;
  if (has_party_bit_1(unit_) && ai_usable(row)) {
    if (dungeon_kind_3(world_)) order.push_back(selector_t::hostile_bit_1);
    order.push_back(selector_t::usage_check);
    if (warp_.warp_mode && always_allowed(row)) order.push_back(selector_t::all);
    if (preferred(row)) {
      order.push_back(selector_t::player);
      if (!one_target(row)) order.push_back(selector_t::friendly_bit_1);
    }
    none_left = true;
  } else if (has_party_bit_1(unit_)) {
    order.push_back(selector_t::held_target);
    if (!friendly_filter(row)) order.push_back(selector_t::player);
    if (!one_target(row)) order.push_back(selector_t::friendly_bit_1);
    order.push_back(selector_t::usage_check);
  } else if (ai_usable(row)) {
    order = {selector_t::held_target, selector_t::player};
    if (!one_target(row)) order.push_back(selector_t::friendly_bit_1);
    order.push_back(selector_t::usage_check);
    none_left = !no_reach_limit_;
  } else {
    order.push_back(selector_t::second_usage_check);
  }
  bool found = false;
  for (const selector_t selector : order) {
    direction_candidates_t out = run_selector(s, selector);
    if (out.empty()) continue;
    s.candidates = std::move(out);
    found = true;
    break;
  }
  if (!found && none_left) s.candidates.clear();

  if (s.candidates.size() > 1) {
    const std::int32_t secondary = row_field<std::int32_t>(row, 16);
    if (secondary == 0 || secondary == around_units || secondary == aimed_units) {
      if (find_candidate_without_targets(s.candidates) &&
          std::any_of(s.candidates.begin(), s.candidates.end(), [](const auto& c) { return !c.targets.empty(); }))
        remove_candidates_without_targets(s.candidates);
    } else {
      sort_candidates_by_target_count(s.candidates);
      remove_candidates_below_count(s.candidates, s.candidates.front().targets.size());
    }
  }
  return !s.candidates.empty();
}

std::shared_ptr<unit::unit_t> action_chooser_t::choose_focus(skill_t& s, direction_candidate_t& chosen) {
  std::shared_ptr<unit::unit_t> recorded;
  if (const auto it = s.focus.find(chosen.direction); it != s.focus.end()) recorded = it->second.lock();
  if (s.p26 || one_target(s.row) || chosen.targets.size() <= 1) return recorded;
  if (is_hostile(unit_) && target_ && find_unit(chosen.targets, target_) && s.reach.holds())
    return std::static_pointer_cast<unit::unit_t>(target_->weak_from_this().lock());
  if (find_unit(chosen.targets, recorded.get())) return recorded;
  remove_listed_targets(chosen.targets, s.resisted);
  pick_context_t pick{s.p26, &unit_, &s.reach, &s.usage};
  return pick_target(pick, chosen.targets);
}

}  // namespace ostrel::battle::logic
