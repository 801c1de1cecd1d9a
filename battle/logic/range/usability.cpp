/*
 * Answers whether a unit may act, move, use a skill or stand on and step to a place. The skill
 * checks build on each other: the block reason feeds can_act, which feeds can_use_skill, and
 * affordability and the checks of the moment come on top. The movement checks rest on one
 * free-area test, which asks for floor first and then lets a mode decide which other units are in
 * the way. Most of this only reads the unit and its world, and a unit without a world has no other
 * units around it.
 */
#include "battle/logic/range/usability.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <set>

#include "battle/btSystem.h"
#include "battle/logic/passive_visitors.h"
#include "battle/logic/placement.h"
#include "battle/logic/range/range_reach.h"
#include "battle/logic/rules.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_cast.h"
#include "battle/rewards/hit_table.h"
#include "battle/stratum/grid.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "data/dungeon_record.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_tables.h"
#include "data/valet_record.h"

namespace ostrel::battle::logic {

// Named rather than anonymous: the unity build joins this file with others.
namespace usability_detail {

constexpr std::int32_t passive_restrictions = 25;
constexpr std::int32_t passive_block = 54;
constexpr std::int32_t passive_alternate = 40;

std::uint8_t record_byte(const info::skillinf_t& record, std::size_t offset) {
  return row_field<std::uint8_t>(&record, offset);
}

// The restriction words of the unit's passive-25 entries, one per entry.
template <class Visit>
void for_each_restriction(const unit::unit_t& unit, Visit visit) {
  unit.for_each_passive(passive_restrictions, [&visit](const info::passiveinf_t& row) {
    visit(static_cast<std::uint32_t>(row.args[0]));
    return false;
  });
}

// Whether anything of the variant's start masks survives the restriction
// entries (the second variant leaves bit 1 of the first byte alone).
bool restriction_mask_left(const unit::unit_t& unit, bool with_bit_1) {
  // The start values differ just in bit 1 (0x3A is 0x38 with 0x02 added). The visitor works on
  // this local array, and one bit left in either byte is enough for a true answer.
  std::uint8_t mask[2] = {static_cast<std::uint8_t>(with_bit_1 ? 0x3Au : 0x38u), 0x0Fu};
  unit.for_each_passive(passive_restrictions, restriction_mask_t{mask, with_bit_1});
  return (mask[0] | mask[1]) != 0;
}

system_t* world_of(const unit::unit_t& unit) { return unit.system; }

// Walks the world's units but the unit itself (floor objects and gone
// entries skipped); stops when the visitor answers true.
template <class Visit>
bool any_other_unit(const unit::unit_t& self, Visit visit) {
  system_t* world = world_of(self);
  if (!world) return false;
  for (const unit_map_t::entry_t& listed : world->units.list()) {
    const auto* other = listed.unit;
    if (!other || other == &self) continue;
    if (visit(*other)) return true;
  }
  return false;
}

// The acting order as a signed rank: the player -1, a listed party unit its
// number, everyone else the largest int; a held-back key comes after.
std::pair<bool, std::int32_t> order_pair(const system_t& world, const unit::unit_t& unit) {
  // Pairs compare their first member first, so a held-back unit ranks after each one that is not
  // held back, whatever the numbers. The cast to signed makes 0xFFFFFFFF into -1, which ranks
  // before 0.
  const act_key_t key = world.act_order_key(unit);
  return {key.held_back, static_cast<std::int32_t>(key.number)};
}

bool moved_this_turn(const unit::unit_t& unit) { return unit.log && unit.log->moved; }
bool acted_this_turn(const unit::unit_t& unit) { return unit.ai && unit.ai->acted; }

stratum::rect_t moved_by(const stratum::rect_t& r, stratum::point_t o) {
  return {r.x0 + o.x, r.y0 + o.y, r.x1 + o.x, r.y1 + o.y};
}

stratum::rect_t area_moved(const unit::unit_t& unit, std::int32_t direction) {
  return moved_by(unit.area, stratum::dir_offset(direction));
}

const stratum::implement_t* floor_of(const unit::unit_t& unit) {
  system_t* world = world_of(unit);
  return world ? world->stratum.model : nullptr;
}

// The angle of a direction or an input brought into [-pi, pi).
float normal_angle(float a) {
  constexpr float pi = std::numbers::pi_v<float>;
  constexpr float two_pi = 2.0f * pi;
  float r = std::fmod(a + pi, two_pi);
  if (r < 0.0f) r += two_pi;
  return r - pi;
}

// The neighbouring direction on the side the input points to, k eighths
// away, when the unit may stand there in mode 1; -1 when the input lies
// within a degree of the direction.
std::int32_t slide_turn(const unit::unit_t& unit, std::int32_t direction, float angle, std::int32_t k) {
  // A NaN angle stands for no usable input and never turns the unit.
  if (std::isnan(angle)) return -1;
  constexpr float eighth = 2.0f * std::numbers::pi_v<float> / 8.0f;
  const float own = direction > 7 ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(direction) * eighth;
  // The difference is brought into range a second time so that it takes the short way round:
  // direction 7 and an angle of 0 differ by plus one eighth, not by minus seven.
  const float difference = normal_angle(normal_angle(angle) - normal_angle(own));
  // The comparison is negated so that a NaN difference, which a direction above 7 produces, also
  // ends in -1.
  if (!(std::fabs(difference) > 0.017453292f)) return -1;
  const std::int32_t candidate = stratum::turn_dir(direction, difference < 0.0f ? -k : k);
  if (candidate < 0) return -1;
  return is_area_free(unit, 1, area_moved(unit, candidate)) ? candidate : -1;
}

bool open_cell(const unit::unit_t& unit, stratum::point_t cell) {
  system_t* world = world_of(unit);
  if (!world) return false;
  return is_open_cell(world->stratum.model, cell);
}

std::int32_t unit_size_value(const unit::unit_t& unit) { return row_field<std::int32_t>(unit.data, 0x10); }

}  // namespace usability_detail

using namespace usability_detail;

// Looks at both ends of a hold. Being held counts whenever a holder is found, while holding
// another unit counts only as long as that unit has at least 1 hp.
bool in_hold_relation(const unit::unit_t& unit) {
  if (unit::lock_holder(unit.hug)) return true;
  const auto held = unit::hug_t::lock_held(unit.hug.hug);
  return held && held->hp() >= 1.0;
}

// A stationary unit cannot act on either side, but the special condition stops hostile units
// alone.
bool cannot_act(const unit::unit_t& unit) {
  if (stationary(unit.data)) return true;
  return is_hostile(unit) && unit.find_condition(unit::unit_t::condition_special);
}

// The first reason that fits wins, and 0 means free to act. The two conditions matter just for a
// unit with the block passive: both give 5, the first alone 3, the second alone 4 and neither 2.
// Without that passive they do not block here.
std::int32_t block_reason(const unit::unit_t& unit) {
  if (cannot_act(unit)) return 1;
  if (is_hostile(unit) && unit.system && unit.system->frozen) return 6;
  if (!unit.has_passive(passive_block)) return 0;
  const bool bound = unit.find_condition(0x24000004);
  const bool sealed = unit.find_condition(0x24000002);
  if (bound && sealed) return 5;
  if (bound) return 3;
  if (sealed) return 4;
  return 2;
}

bool can_act(const unit::unit_t& unit) {
  if (block_reason(unit) != 0) return false;
  if (!unit.has_passive(passive_restrictions)) return true;
  return restriction_mask_left(unit, false);
}

// Uses the start mask with bit 1, where can_act uses the one without it. The answer 6 has two
// sources, a frozen world for hostile units and an exhausted mask, so the number alone does not
// tell them apart.
std::int32_t act_block_reason(const unit::unit_t& unit) {
  if (const std::int32_t reason = block_reason(unit); reason != 0) return reason;
  if (!unit.has_passive(passive_restrictions)) return 0;
  return restriction_mask_left(unit, true) ? 0 : 6;
}

bool can_move(const unit::unit_t& unit) {
  if (cannot_act(unit) || block_reason(unit) != 0) return false;
  bool locked = false;
  // The walk does not stop at a match, so the flag is accumulated; a plain assignment would let a
  // later entry undo an earlier lock.
  for_each_restriction(unit, [&locked](std::uint32_t word) { locked = locked || (word & 0x02u) != 0; });
  return !locked && !in_hold_relation(unit);
}

bool can_use_skill(const unit::unit_t& unit, const info::skillinf_t& record) {
  if (!can_act(unit)) return false;
  if (unit.has_passive(passive_restrictions)) {
    std::uint32_t r = 0;
    // The entries add up: words 0x08 and 0x10 give 0x18, and the unit is then under both
    // restrictions. Each bit below bars skills of one kind, mostly recognised by a bit of the
    // skill row.
    for_each_restriction(unit, [&r](std::uint32_t word) { r |= word; });
    if (r != 0) {
      const auto bit = [r](int n) { return (r >> n & 1u) != 0; };
      const std::uint8_t b54 = record_byte(record, 0x54), b55 = record_byte(record, 0x55);
      if (bit(3) && (b54 & 0x80u) != 0) return false;
      if (bit(4) && (b55 & 0x01u) != 0) return false;
      if (bit(5) && (b55 & 0x08u) != 0) return false;
      // The mask 0xE00 covers bits 9 to 11, the three that need a class from the unit row with the
      // skill's id. Testing it first spares the table search, and an id without such a row is not
      // barred here.
      if ((b55 & 0x04u) != 0 && (r & 0xE00u) != 0) {
        if (const info::unitinf_t* row = fld_t<info::unitinf_t>::instance().find(record.id)) {
          if ((bit(9) && info::is_item_class_60(*row)) || (bit(10) && info::is_item_class_61(*row)) ||
              (bit(11) && info::is_item_class_63(*row)))
            return false;
        }
      }
      if (bit(7) && info::condition_is_blocking(record)) return false;
      if (bit(8) && record.effect_type == 1) return false;
    }
  }
  const std::uint8_t b55 = record_byte(record, 0x55), b56 = record_byte(record, 0x56);
  // The passive swaps which of the two marks bars the skill: with it the bit in byte 0x56 counts,
  // without it the one in 0x55. A row with both marks is barred either way.
  if ((b55 & 0x80u) != 0 || (b56 & 0x01u) != 0) {
    if (unit.has_passive(passive_alternate) ? (b56 & 0x01u) != 0 : (b55 & 0x80u) != 0) return false;
  }
  if ((record_byte(record, 0x57) & 0x04u) != 0 && in_hold_relation(unit)) return false;
  if ((record_byte(record, 0x52) & 0x40u) != 0) {
    const double max = unit.max_hp();
    // Rows with this bit demand full hp; the comparison is exact, so the smallest loss refuses the
    // skill.
    if (unit.hp_within(max) != max) return false;
  }
  return true;
}

bool can_afford_skill(const unit::unit_t& unit, const info::skillinf_t& record) {
  if (!can_use_skill(unit, record)) return false;
  // This floor flag waives the mp cost, but it comes after can_use_skill, so restrictions still
  // hold.
  if (unit.system && (unit.system->floor_settings.flags & 0x02u) != 0) return true;
  const std::int32_t available = unit::player_status::mp_limit();
  const std::int32_t cost = row_field<std::int8_t>(&record, 4);
  // A cost of 127 is no amount but asks for at least 1 mp: with 0 available the test is 0 >= 1 and
  // fails, with 5 it is 5 >= 5 and passes.
  if (cost == 127) return available >= std::max(available, 1);
  return available >= cost;
}

// The skip flag leaves out the checks on the unit, its party and its companions, but the dp amount
// is still tested. A unit without a world can use nothing.
bool can_use_skill_now(const unit::unit_t& unit, const info::skillinf_t& record, bool skip_unit_checks) {
  system_t* world = world_of(unit);
  if (!world) return false;
  // One skill id can have several rows, so the effect types looked for below may sit in a
  // different row than the record passed in.
  const auto rows = fld_t<info::skillinf_t>::instance().equal_range(record.id);
  if (!skip_unit_checks) {
    if (!can_use_skill(unit, record)) return false;
    if (row_field<std::int32_t>(&record, 12) == 0x220000FC) {
      bool any = false;
      for (const unit_map_t::entry_t& listed : world->units.list()) {
        const auto* u = listed.unit;
        // The walk does not leave out the acting unit, so the unit itself can satisfy this when it
        // stands and lacks the passive.
        any = any || (u && !u->has_passive(131) && u->hp() >= 1.0);
      }
      if (!any) return false;
    } else {
      // A standing member of the party: a party unit that commands counts
      // with its companions, so a player without valets may still use a skill.
      bool standing = is_party(unit) && unit.hp() >= 1.0;
      world->each_acting_unit(
          [&standing](const std::shared_ptr<unit::unit_t>& u) { standing = standing || u->hp() >= 1.0; }, false);
      if (!standing) return false;
    }
    for (const info::skillinf_t* row = rows.first; row != rows.second; ++row) {
      if (row->effect_type != 75) continue;
      system_t::companion_flags_t flags;
      world->companion_use_query(flags, record);
      // Refuses when companions were found but not the named one; finding none at all does not
      // refuse. The break limits the question to the first row of this effect type.
      if (flags.found_any && !flags.found_named) return false;
      break;
    }
  }
  const std::int16_t dp_needed = row_field<std::int16_t>(&record, 6);
  // A skill without a dp cost is done here, so the companion condition and the count of absent
  // units below apply just to skills that cost dp.
  if (dp_needed == 0) return true;
  const float table_max = static_cast<float>(hit_table(*world).max_group);
  // The dp is capped at the table's highest group before it is compared. With a maximum of 5 and 7
  // dp held, a cost of 6 is still refused.
  if (std::min(table_max, unit::player_status::dp()) < static_cast<float>(dp_needed)) return false;
  if (skip_unit_checks) return true;
  if (world->companion_has_condition()) return false;
  for (const info::skillinf_t* row = rows.first; row != rows.second; ++row) {
    if (row->effect_type != 71) continue;
    std::int32_t away = 0;
    for (const auto& [id, entry] : data::unit_entry_map())
      if (entry.flag == 0 && !world->unit_exists(id, false)) ++away;
    // The word at byte 32 is how many unflagged entries must be absent from the world: with 2
    // needed and one absent, the skill is refused.
    if (away < row_field<std::int32_t>(row, 32)) return false;
  }
  return true;
}

bool no_use_lock(const unit::unit_t& unit) {
  if (!unit.has_passive(passive_restrictions)) return true;
  bool locked = false;
  for_each_restriction(unit, [&locked](std::uint32_t word) { locked = locked || (word & 0x100u) != 0; });
  return !locked;
}

namespace {

constexpr std::int32_t whole_party_parameter = 0x220000fb;

// The free test over the other units `any_other` walks; each question of it
// first asks whether the other unit meets the rectangle.
template <class AnyOther>
bool area_free(const unit::unit_t& unit, std::int32_t mode, const stratum::rect_t& rect, AnyOther any_other) {
  if (!rect_is_floor(floor_of(unit), rect)) return false;
  if (mode == 2) return true;
  if (mode == 1) {
    return !any_other([&](const unit::unit_t& other) {
      if (!overlaps(other.area, rect)) return false;
      return !(is_party(other) && !in_hold_relation(other));
    });
  }
  if (mode == 0 && is_party(unit)) {
    const system_t& world = *unit.system;
    const auto own = order_pair(world, unit);
    return !any_other([&](const unit::unit_t& other) {
      if (!overlaps(other.area, rect)) return false;
      const bool passes = is_party(other) && !in_hold_relation(other) && !moved_this_turn(other) &&
                          !acted_this_turn(other) && own < order_pair(world, other);
      return !passes;
    });
  }
  const bool passer = passes_stationary(unit.data);
  return !any_other([&](const unit::unit_t& other) {
    if (!overlaps(other.area, rect)) return false;
    return !(passer && stationary(other.data));
  });
}

}  // namespace

bool is_area_free(const unit::unit_t& unit, std::int32_t mode, const stratum::rect_t& rect) {
  return area_free(unit, mode, rect, [&unit](const auto& visit) { return any_other_unit(unit, visit); });
}

// Tests against a list the caller has gathered, which saves walking the whole world for each
// rectangle. The list is used as it is: it must hold no null and not the unit itself, and it must
// include the units that meet the rectangle. units_meeting called with an area that encloses the
// rectangles gives such a list.
bool is_area_free_among(const unit::unit_t& unit, std::int32_t mode, const stratum::rect_t& rect,
                        std::span<const unit::unit_t* const> near) {
  return area_free(unit, mode, rect, [near](const auto& visit) {
    for (const unit::unit_t* other : near)
      if (visit(*other)) return true;
    return false;
  });
}

std::vector<const unit::unit_t*> units_meeting(const unit::unit_t& unit, const stratum::rect_t& rect) {
  std::vector<const unit::unit_t*> out;
  any_other_unit(unit, [&](const unit::unit_t& other) {
    if (overlaps(other.area, rect)) out.push_back(&other);
    // Answering false keeps the walk going, so the list holds every unit that meets the rectangle
    // rather than the first.
    return false;
  });
  return out;
}

bool is_area_free_at(const unit::unit_t& unit, std::int32_t mode, stratum::point_t point) {
  // The far edges lie the unit's size past the point: size 2 at (4, 7) gives 4, 7, 6, 9.
  return is_area_free(unit, mode, {point.x, point.y, point.x + unit.size, point.y + unit.size});
}

bool can_step(const unit::unit_t& unit, const stratum::rect_t& target, std::int32_t direction, std::int32_t mode) {
  // As an unsigned number a negative direction is huge, so one comparison rejects both ends.
  if (static_cast<std::uint32_t>(direction) > 7u) return false;
  // Mode 3 is passed on; any other value is replaced by 1 for the player and 0 for everyone else.
  const std::int32_t area_mode = mode == 3 ? 3 : (is_player(unit) ? 1 : 0);
  if (!is_area_free(unit, area_mode, target)) return false;
  if (direction % 2 == 0) return true;
  const stratum::implement_t* floor = floor_of(unit);
  // A diagonal step also needs floor on the two straight steps beside it, so a unit cannot cut a
  // wall corner. Other units standing there do not matter, as this asks for floor alone.
  return rect_is_floor(floor, area_moved(unit, stratum::turn_dir(direction, -1))) &&
         rect_is_floor(floor, area_moved(unit, stratum::turn_dir(direction, 1)));
}

bool can_step_dir(const unit::unit_t& unit, std::int32_t direction, std::int32_t mode) {
  if (static_cast<std::uint32_t>(direction) > 7u) return false;
  return can_step(unit, area_moved(unit, direction), direction, mode);
}

// Returns the direction to go when the wished one is blocked: the same one if it works, a
// neighbouring one if the unit can slide along, or -1. A unit outside the party ahead rules out
// sliding, so the step does not slip past it.
std::int32_t slide_step(const unit::unit_t& unit, std::int32_t direction, float angle) {
  if (static_cast<std::uint32_t>(direction) > 7u) return -1;
  if (can_step_dir(unit, direction, 1)) return direction;
  const stratum::rect_t ahead = area_moved(unit, direction);
  if (any_other_unit(unit, [&](const unit::unit_t& other) { return !is_party(other) && overlaps(other.area, ahead); }))
    return -1;
  // A blocked straight direction turns by two eighths to the next straight one; a blocked diagonal
  // turns by one, onto one of its two sides.
  if (direction % 2 == 0) return slide_turn(unit, direction, angle, 2);
  const std::int32_t a = stratum::turn_dir(direction, 1);
  const std::int32_t b = stratum::turn_dir(direction, -1);
  const bool a_free = is_area_free(unit, 1, area_moved(unit, a));
  const bool b_free = is_area_free(unit, 1, area_moved(unit, b));
  if (a_free && b_free) {
    if (const std::int32_t turned = slide_turn(unit, direction, angle, 1); turned >= 0) return turned;
    if (unit_size_value(unit) > 1) return -1;
    const stratum::point_t own{unit.x, unit.y};
    const stratum::point_t oa = stratum::dir_offset(a), ob = stratum::dir_offset(b);
    const bool open_a = open_cell(unit, {own.x + oa.x, own.y + oa.y});
    const bool open_b = open_cell(unit, {own.x + ob.x, own.y + ob.y});
    // Without a hint from the input, a unit of size 1 takes the side whose openness differs from
    // its own cell. On an open cell with side a open and side b not, it takes b. When both sides
    // are alike there is nothing to choose by, and it stays.
    if (open_a == open_b) return -1;
    const bool open_own = open_cell(unit, own);
    if (open_own != open_a && can_step_dir(unit, a, 0)) return a;
    if (open_own == open_b) return -1;
    return can_step_dir(unit, b, 0) ? b : -1;
  }
  // The side was tested in mode 1, but the step itself applies the mode that fits the unit, which
  // can be stricter for one that is not the player; hence the second test.
  if (a_free) return can_step_dir(unit, a, 0) ? a : -1;
  if (b_free) return can_step_dir(unit, b, 0) ? b : -1;
  return -1;
}

bool whole_party_present() {
  const data::dungeon_record_t& record = data::dungeon_section().get();
  if (!record.extra) return false;
  const std::set<std::int32_t>& active = data::game_sections().avalet.get();
  const std::set<std::int32_t>& members = record.extra->members;
  if (members.size() != active.size()) return false;
  // Equal sizes and every active id among the members together mean equal sets. Sizes alone would
  // not do: {1, 2} and {2, 3} match in size, but 1 is no member.
  return std::all_of(active.begin(), active.end(), [&members](std::int32_t id) { return members.count(id) != 0; });
}

bool dungeon_set_check(system_t& world, const info::skillinf_t* skill) {
  const auto player = world.active_player();
  // The null tests stand first because can_afford_skill takes references. The skill is judged for
  // the active player, whoever asks.
  if (!skill || !player || !can_afford_skill(*player, *skill)) return false;
  if (skill->effect_type == 55 && skill->args[0] == whole_party_parameter) return whole_party_present();
  return true;
}

}  // namespace ostrel::battle::logic
