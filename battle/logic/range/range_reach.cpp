/*
 * Answers which cells a unit's strike covers and whether a given target may be struck there. A
 * range entry's offsets are placed at the unit's top-left cell, then thinned by floor, walls,
 * rooms and connection; a target passes when its relation to the user fits the mode, its area
 * holds a placed cell and, on request, the corridor line rule agrees. The cell lookups are binary
 * searches, so the lists given to them must be ordered by y, then x. Concealed targets also depend
 * on a process-wide stack of meddling records, which callers open by pushing and close by letting
 * go of the returned pointer.
 */
#include "battle/logic/range/range_reach.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "battle/btSystem.h"
#include "battle/logic/area_geometry.h"
#include "battle/logic/range/range_skill.h"
#include "battle/logic/unit_cast.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/implement.h"
#include "battle/unit/hug.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "data/info_records.h"

namespace ostrel::battle::logic {

namespace {

using stratum::point_t;
using stratum::rect_t;

// Indexed by the value dir8_of_offset returns: 0 is toward smaller y, then on by eighths through
// larger x, so 2 is {1, 0} and the odd entries are the diagonals.
constexpr point_t step_of_dir[8] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};

// Cells are added with 32-bit wrap-around: a none coordinate stays far
// outside the grid, where every read answers the outside record.
point_t cell_plus(point_t a, point_t b, std::int32_t times = 1) {
  // Unsigned arithmetic makes the wrap defined, where signed overflow would not be. Negative steps
  // still come out right: -1 times 2 wraps to 0xFFFFFFFE, which casts back to -2.
  const auto add = [times](std::int32_t p, std::int32_t q) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p) +
                                     static_cast<std::uint32_t>(q) * static_cast<std::uint32_t>(times));
  };
  return {add(a.x, b.x), add(a.y, b.y)};
}

// Row by row: {5, 1} comes before {0, 2}. rect_cells produces this same order, and every binary
// search and sorted insert here relies on it.
bool cell_less(const point_t& a, const point_t& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }

// Rectangles are half-open: a one-cell area at (4, 7) is {4, 7, 5, 8}, and a rectangle of zero
// width or height holds no cell.
bool in_rect(const rect_t& r, point_t p) { return r.x0 <= p.x && p.x < r.x1 && r.y0 <= p.y && p.y < r.y1; }

const stratum::implement_t* floor_of(const system_t* world) { return world ? world->stratum.model : nullptr; }

// Without a floor model every cell reads as the outside tile, so callers need no null check of
// their own.
const stratum::tile_t& tile_of(const stratum::implement_t* floor, point_t p) {
  return floor ? floor->cell_at(p) : stratum::outside_tile;
}

bool has_floor(const stratum::implement_t* floor, point_t p) { return tile_of(floor, p).floor != 0; }

// The low byte of the type is the friendly side and the next byte the hostile one. Any nonzero
// value counts as belonging, and a unit may carry both or neither.
std::uint8_t friendly_side(const unit::unit_t& u) { return static_cast<std::uint8_t>(u.type & 0xFF); }
std::uint8_t hostile_side(const unit::unit_t& u) { return static_cast<std::uint8_t>((u.type >> 8) & 0xFF); }
// The data's mark alone: the flag the relation modes other than 8 read.
// Mode 8 asks the unit's own query, which for an enemy also counts
// condition 0x24000019.
bool marked_meddling(const unit::unit_t& u) { return (row_field<std::uint8_t>(u.data, 70) & 0x02) != 0; }

bool is_concealed(const unit::unit_t& u) {
  const auto* npc = unit_cast<unit::npc_unit_t>(&u);
  return npc && npc->is_hidden();
}

std::shared_ptr<unit::unit_t> held_unit(const unit::unit_t& u) {
  return u.hug.hug ? unit::hug_t::lock_held(u.hug.hug) : nullptr;
}

// A negative margin counts as zero. The sums are made in 64 bits and clamped, so an edge near the
// 32-bit limit stays there instead of wrapping; {4, 7, 5, 8} grown by 2 is {2, 5, 7, 10}.
rect_t grown(const rect_t& r, std::int32_t by) {
  const std::int64_t g = std::max(by, 0);
  const auto clamp = [](std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
  return {clamp(r.x0 - g), clamp(r.y0 - g), clamp(r.x1 + g), clamp(r.y1 + g)};
}

// Areas that only share an edge do not overlap: {0, 0, 1, 1} and {1, 0, 2, 1} fail on 1 < 1.
bool rects_overlap(const rect_t& a, const rect_t& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

// Moves every cell of the list with a neighbour in the set (which starts as
// the area's cells) into the result, pass after pass, until a pass moves
// nothing; the result is sorted.
offset_list_t flood_from_area(offset_list_t list, const rect_t& area, bool first_inside_first) {
  // The area's cells seed the set but not the result, so they come out only if the list names them
  // and they get taken. The seed is already in cell_less order, and take keeps it so.
  offset_list_t set = rect_cells(area);
  offset_list_t result;
  const auto take = [&](std::size_t i) {
    const point_t c = list[i];
    result.push_back(c);
    set.insert(std::lower_bound(set.begin(), set.end(), c, cell_less), c);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
  };
  // A one-cell area has no neighbour in its own seed, so a list holding just that cell would come
  // out empty; taking it first keeps it.
  if (first_inside_first && !list.empty() && in_rect(area, list.front())) take(0);
  bool moved = true;
  while (moved) {
    moved = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const point_t c = list[i];
      const bool touches = std::any_of(std::begin(step_of_dir), std::end(step_of_dir), [&](point_t d) {
        return std::binary_search(set.begin(), set.end(), cell_plus(c, d), cell_less);
      });
      if (touches) {
        take(i);
        moved = true;
        // The erase has shifted the indexes and the new set cell may support cells already passed
        // over, so the scan starts again from the front. Each such pass shortens the list, which
        // ends the loop; cells never touched are dropped.
        break;
      }
    }
  }
  sort_cells(result);
  return result;
}

// The line-of-flight form: the list is cut at the first cell that nothing
// supports from the unit's area or from a cell before it.
void cut_unsupported(offset_list_t& cells, const stratum::implement_t* floor, const rect_t& area, bool connected,
                     std::int32_t a) {
  // The order of the list decides the result, since a cell after the cut is lost even if it has
  // support. The cell's own floor is not read, only that of the cells it leans on.
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const point_t c = cells[i];
    const bool supported = std::any_of(std::begin(step_of_dir), std::end(step_of_dir), [&](point_t d) {
      const point_t next = cell_plus(c, d);
      if (!has_floor(floor, next)) return false;
      if (in_rect(area, next)) return true;
      // A neighbour outside the area needs floor one step further on as well. For a unit at (4, 7)
      // and the cell (6, 7), the direction {-1, 0} asks for floor at (5, 7) and then at (4, 7).
      if (!has_floor(floor, cell_plus(c, d, 2))) return false;
      // With the connected flag the neighbour must also stand earlier in the list, so support can
      // only be handed on from cells already kept.
      return !connected || std::find(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(i), next) !=
                               cells.begin() + static_cast<std::ptrdiff_t>(i);
    });
    if (supported) continue;
    // The unit's own cell may have no supporting neighbour; when the caller asked to keep it by
    // `a`, it must not cut the whole list at its first entry.
    if (i == 0 && connected && a == 1 && in_rect(area, c)) continue;
    cells.resize(i);
    return;
  }
}

// Holds weak references only: a record counts as long as its pusher keeps the shared pointer, and
// dropping that ends the scope. The static flag's initialiser runs once, so the clearing callback
// is registered a single time, on first use.
std::vector<std::weak_ptr<meddling_record_t>>& meddling_stack() {
  static std::vector<std::weak_ptr<meddling_record_t>> stack;
  static const bool registered = (on_restore([] { stack.clear(); }), true);
  (void)registered;
  return stack;
}

// Only the top is cleared. An expired record beneath a live one stays until the live one goes,
// which does no harm because only the top is read.
void prune_meddling() {
  auto& stack = meddling_stack();
  while (!stack.empty() && stack.back().expired()) stack.pop_back();
}

// A unit with both side bytes set can be same and opposite to another at once: type 0x0101 against
// 0x0001 passes both tests. A unit with neither byte passes none.
bool side_same(const unit::unit_t& a, const unit::unit_t& b) {
  return (friendly_side(a) && friendly_side(b)) || (hostile_side(a) && hostile_side(b));
}
bool side_opposite(const unit::unit_t& a, const unit::unit_t& b) {
  return (friendly_side(a) && hostile_side(b)) || (hostile_side(a) && friendly_side(b));
}

// Every cell of the diagonal from `from` n - 1 steps toward the direction
// has a floor byte.
bool diagonal_clear(const stratum::implement_t* floor, point_t from, std::int64_t n, std::int32_t dir) {
  // dir8_of_offset answers -1 for a zero offset, which must not index the table.
  if (dir < 0 || dir > 7) return false;
  // Neither end cell is read: with n = 3 the steps 1 and 2 are checked, and step 3 is the target's
  // corner.
  for (std::int64_t i = 1; i < n; ++i) {
    if (!has_floor(floor, cell_plus(from, step_of_dir[dir], static_cast<std::int32_t>(i)))) return false;
  }
  return true;
}

// One axis is enough: {9, 7, 10, 8} covers {4, 7, 5, 8} because their rows match, which is what
// puts two areas on a straight line.
bool covers(const rect_t& outer, const rect_t& inner) {
  return (outer.x0 <= inner.x0 && inner.x1 <= outer.x1) || (outer.y0 <= inner.y0 && inner.y1 <= outer.y1);
}

// The corridor line rule seen from the unit standing in the corridor.
bool line_from(const stratum::implement_t* floor, const rect_t& from, const rect_t& to) {
  // The far area must span the near one, not the other way round, so the order of arguments
  // matters when sizes differ. This path reads no floor between the two.
  if (covers(to, from) || is_adjacent_area(from, to)) return true;
  const std::int64_t dx = static_cast<std::int64_t>(to.x0) - from.x0;
  const std::int64_t dy = static_cast<std::int64_t>(to.y0) - from.y0;
  // Off the straight lines only an exact diagonal between the top-left corners passes. From (2, 2)
  // to (5, 5) both differences are 3, the direction is 3, and the floor at (3, 3) and (4, 4) is
  // read.
  if (std::llabs(dx) != std::llabs(dy)) return false;
  const std::int64_t n = std::llabs(dx);
  if (n <= 1) return true;
  const stratum::float_point_t a = stratum::rect_centre(from);
  const stratum::float_point_t b = stratum::rect_centre(to);
  return diagonal_clear(floor, {from.x0, from.y0}, n, dir8_of_offset(b.x - a.x, b.y - a.y));
}

}  // namespace

// True for a corridor cell: not of kind 1 and without a positive room number.
bool is_open_cell(const stratum::implement_t* floor, point_t cell) {
  const stratum::tile_t& t = tile_of(floor, cell);
  return t.kind != 1 && t.room <= 0;
}

std::int32_t dir8_of_offset(float x, float y) {
  if (x == 0.0f && y == 0.0f) return -1;
  // The quarter turn moves zero from the x axis to smaller y, to match step_of_dir. For (1, 0) the
  // angle is pi / 2, which makes 2 eighths and the step {1, 0}.
  const float angle = std::atan2(y, x) + std::numbers::pi_v<float> / 2.0f;
  const float eighths = angle * 8.0f / (2.0f * std::numbers::pi_v<float>);
  const auto d = static_cast<std::int32_t>(std::floor(eighths + 0.5f));
  // The remainder keeps the sign in C++, so negative eighths need the second step: (-1, -1) gives
  // -1, then 7, the step {-1, -1}.
  return ((d % 8) + 8) % 8;
}

bool area_overlaps(const unit::unit_t& unit, const rect_t& r) { return rects_overlap(unit.area, r); }

offset_list_t rect_cells(const rect_t& area) {
  offset_list_t out;
  for (std::int64_t y = area.y0; y < area.y1; ++y)
    for (std::int64_t x = area.x0; x < area.x1; ++x)
      out.push_back({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
  return out;
}

// Cells outside the grid have no number and are left out; the rest come back ascending by cell
// number and without repeats.
std::vector<stratum::grid_no> to_grid_nos(const offset_list_t& cells) {
  std::vector<stratum::grid_no> out;
  for (const point_t& c : cells) {
    const stratum::grid_no n = stratum::to_grid_no(c);
    if (n != stratum::no_cell) out.push_back(n);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// True only while `hug` is set and `hug_weak` has expired; this marks the unit that does the
// holding, and held_unit is asked only then.
bool hold_flag(const unit::unit_t& unit) { return unit.hug.hug != nullptr && unit.hug.hug_weak.expired(); }

void add_held_unit_cell(const unit::unit_t& unit, offset_list_t& cells) {
  if (!hold_flag(unit)) return;
  const auto held = held_unit(unit);
  if (!held) return;
  const point_t c{held->area.x0, held->area.y0};
  // Needs the cells in cell_less order and keeps them so. Only the held unit's top-left cell
  // joins, and not twice if the reach already has it.
  const auto at = std::lower_bound(cells.begin(), cells.end(), c, cell_less);
  if (at == cells.end() || !(*at == c)) cells.insert(at, c);
}

offset_list_t place_offsets(const offset_list_t& offsets, const rangeinf_t* entry, const system_t* world,
                            const unit::unit_t* unit, const rect_t& area, bool hold, std::int32_t a, std::int32_t b) {
  offset_list_t cells;
  cells.reserve(offsets.size() + 1);
  for (const point_t& o : offsets) cells.push_back(cell_plus({area.x0, area.y0}, o));
  // Joined before the filters below, so the held unit's cell can be dropped by them like any
  // other.
  if (hold && unit && b == 1) add_held_unit_cell(*unit, cells);
  // An entry with neither flag is returned as placed: own_room and connected have no effect
  // without one of these two.
  if (!entry || !(entry->flags & (range_flag::standable | range_flag::line_of_flight))) return cells;

  const stratum::implement_t* floor = floor_of(world);
  offset_list_t walls;
  // Collected before the floor filter, which may drop them, and put back afterwards. Only walls
  // touching the area count: for a unit at (4, 7) the wall at (5, 8) is at distance 1 and stays,
  // one at (6, 7) is at 2 and does not.
  if (entry->flags & range_flag::adjacent_walls) {
    const bool one_cell = area.x1 - area.x0 == 1 && area.y1 - area.y0 == 1;
    for (const point_t& c : cells) {
      const std::int64_t near = one_cell ? std::max(std::llabs(static_cast<std::int64_t>(c.x) - area.x0),
                                                    std::llabs(static_cast<std::int64_t>(c.y) - area.y0))
                                         : corner_distance(c.x, c.y, area);
      if (near < 2 && tile_of(floor, c).kind == 1) walls.push_back(c);
    }
  }
  const bool connected = (entry->flags & range_flag::connected) != 0;
  if (!(entry->flags & range_flag::line_of_flight)) {
    std::erase_if(cells, [floor](const point_t& c) { return !has_floor(floor, c); });
  } else {
    cut_unsupported(cells, floor, area, connected, a);
  }
  if (!walls.empty()) {
    cells.insert(cells.end(), walls.begin(), walls.end());
    sort_cells(cells);
  }
  if (entry->flags & range_flag::own_room) {
    // The room is the first positive one along the area's bottom row, from the left. Outside any
    // room the own-room rule turns into a flood, which keeps the cells linked to the area by a
    // chain of neighbours.
    std::int32_t room = 0;
    for (std::int64_t x = area.x0; x < area.x1 && room <= 0; ++x) {
      const std::int32_t r = tile_of(floor, {static_cast<std::int32_t>(x), area.y1 - 1}).room;
      if (r > 0) room = r;
    }
    if (room > 0) {
      std::erase_if(cells, [floor, room](const point_t& c) { return tile_of(floor, c).room != room; });
    } else {
      cells = flood_from_area(std::move(cells), area, false);
    }
  }
  if (connected) cells = flood_from_area(std::move(cells), area, a == 1);
  return cells;
}

namespace {
// The unit's range key with the plain strike's code as its id.
range_key_t range_key_with_id(const unit::unit_t& unit, std::int32_t id) {
  range_key_t key;
  key.id = id;
  key.modifiers = unit.passive_entries(86);
  return key;
}
}  // namespace

range_key_t range_key_of(const unit::unit_t& unit) { return range_key_with_id(unit, unit.variant_entries().first); }

std::int32_t strike_mode_of(const unit::unit_t& unit) { return plain_strike_mode(unit.level_variant().row, unit); }

offset_list_t reach_cells_for(const range_key_t& key, const unit::unit_t& unit, std::int32_t mode,
                              std::int32_t direction, std::int32_t a, std::int32_t b) {
  // The entry is chosen by the width of the unit's area alone; the height is not looked at.
  const rangeinf_t* entry = range_offsets_by_size(key, unit.area.x1 - unit.area.x0);
  return place_offsets(sorted_direction_offsets(entry, mode, direction), entry, unit.system, &unit, unit.area,
                       hold_flag(unit), a, b);
}

offset_list_t facing_reach_cells(const unit::unit_t& unit, std::int32_t direction) {
  return reach_cells_for(range_key_of(unit), unit, strike_mode_of(unit), direction, 0, 1);
}

offset_list_t reach_cells_of(const unit::unit_t& unit) {
  const rangeinf_t* entry = range_offsets_by_size(range_key_of(unit), unit.area.x1 - unit.area.x0);
  return place_offsets(all_direction_offsets(entry, strike_mode_of(unit)), entry, unit.system, &unit, unit.area,
                       hold_flag(unit), 0, 1);
}

// Gives either nothing or the whole placed reach, never just the part inside the box, so callers
// must still test the target's cells.
offset_list_t reach_cells_meeting(const unit::unit_t& unit, const unit::basic_attack_t& attack, const rect_t& box) {
  // The key range_key_of reads: with a row, the attack profile's code is the
  // row's code the attack already holds.
  const range_key_t key = attack.row ? range_key_with_id(unit, attack.code) : range_key_of(unit);
  const rangeinf_t* entry = range_offsets_by_size(key, unit.area.x1 - unit.area.x0);
  const std::int32_t mode = plain_strike_mode(attack.row, unit);
  const bool hold = hold_flag(unit);
  // The placed cells are the offsets from the top-left cell, some of them
  // dropped, and the held unit's cell: without a hold, offsets whose bounds
  // miss the box place no cell inside it.
  if (!hold) {
    rect_t bounds;
    if (!all_direction_bounds(entry, mode, bounds)) return {};
    const std::int64_t x0 = std::int64_t{unit.area.x0} + bounds.x0;
    const std::int64_t y0 = std::int64_t{unit.area.y0} + bounds.y0;
    const std::int64_t x1 = std::int64_t{unit.area.x0} + bounds.x1;
    const std::int64_t y1 = std::int64_t{unit.area.y0} + bounds.y1;
    // The bounds include their last cell while the box excludes its own. With the unit at x = 10
    // and bounds of -2 to 2 the reach spans 8 to 12: a box starting at 12 meets it, one ending at
    // 8 does not.
    if (x1 < box.x0 || box.x1 <= x0 || y1 < box.y0 || box.y1 <= y0) return {};
  }
  return place_offsets(all_direction_offsets(entry, mode), entry, unit.system, &unit, unit.area, hold, 0, 1);
}

// The caller must hold the result for as long as the scope should last. A live NORMAL record on
// top is shared instead of stacked again, so the scope ends when its last holder lets go.
std::shared_ptr<meddling_record_t> push_meddling_normal() {
  prune_meddling();
  auto& stack = meddling_stack();
  if (!stack.empty()) {
    if (auto top = stack.back().lock(); top && top->treatment == IS_MEDDLING_UNIT::NORMAL) return top;
  }
  auto record = std::make_shared<meddling_record_t>();
  record->treatment = IS_MEDDLING_UNIT::NORMAL;
  stack.push_back(record);
  return record;
}

std::shared_ptr<meddling_record_t> push_meddling_cells(const std::vector<stratum::grid_no>& cells) {
  prune_meddling();
  auto record = std::make_shared<meddling_record_t>();
  record->treatment = IS_MEDDLING_UNIT::LISTED_CELLS;
  record->cells = cells;
  meddling_stack().push_back(record);
  return record;
}

// Never null: after the pruning the top record is alive, and an empty stack answers with one
// shared default record. relation_test reads the result without checking.
std::shared_ptr<const meddling_record_t> current_meddling() {
  static const auto none = std::make_shared<const meddling_record_t>();
  prune_meddling();
  const auto& stack = meddling_stack();
  if (stack.empty()) return none;
  return stack.back().lock();
}

// The mark `m` can override the side: a marked unit of the user's own side is refused by mode 1
// but accepted by 2 and 4. Mode 8 ignores `m`, and a mode outside 1 to 8 refuses everyone.
bool relation_allows(const unit::unit_t& user, const unit::unit_t& target, std::int32_t mode, bool m) {
  switch (mode) {
    case 1: return side_same(user, target) && !m;
    case 2: return side_opposite(user, target) || m;
    case 3: return true;
    case 4: return side_same(user, target) || m;
    case 5: return side_opposite(user, target) && !m;
    case 6: return !m;
    case 7: return m;
    case 8: return side_opposite(user, target) && !target.is_meddling();
    default: return false;
  }
}

bool relation_test(const unit::unit_t& user, const unit::unit_t& target, std::int32_t mode) {
  if (!is_concealed(target)) return relation_allows(user, target, mode, marked_meddling(target));
  const auto scope = current_meddling();
  // A concealed target can be chosen only under a record that treats it in some way; the relation
  // is judged next, and the listed cells narrow it last.
  if (scope->treatment == IS_MEDDLING_UNIT::NONE) return false;
  const bool m = marked_meddling(target) || scope->treatment == IS_MEDDLING_UNIT::ALL_MEDDLING;
  if (!relation_allows(user, target, mode, m)) return false;
  if (scope->treatment != IS_MEDDLING_UNIT::LISTED_CELLS) return true;
  // One listed cell inside the target's area is enough, and an empty list refuses the target.
  return std::any_of(scope->cells.begin(), scope->cells.end(), [&target](stratum::grid_no n) {
    return n != stratum::no_cell && in_rect(target.area, stratum::from_grid_no(n));
  });
}

relation_to_t::relation_to_t(const unit::unit_t& target)
    : target_(target), concealed_(is_concealed(target)), meddling_(marked_meddling(target)) {}

// Only an unconcealed target is answered from the mark stored at construction. A concealed one
// takes the full test, because its answer depends on the meddling record current at the call.
bool relation_to_t::allows(const unit::unit_t& user, std::int32_t mode) const {
  if (!concealed_) return relation_allows(user, target_, mode, meddling_);
  return relation_test(user, target_, mode);
}

// The cells must be in cell_less order or the search can miss one that is there. A single cell of
// the target's area within reach is enough.
bool target_in_reach(const unit::unit_t& user, const rect_t& target_area, bool line_check,
                     const offset_list_t& sorted_cells) {
  bool hit = false;
  for (std::int64_t y = target_area.y0; y < target_area.y1 && !hit; ++y)
    for (std::int64_t x = target_area.x0; x < target_area.x1 && !hit; ++x)
      hit = std::binary_search(sorted_cells.begin(), sorted_cells.end(),
                               point_t{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)}, cell_less);
  if (!hit) return false;
  if (!line_check) return true;
  const stratum::implement_t* floor = floor_of(user.system);
  // Only the top-left cells decide who stands in a corridor. The line is drawn from the user if it
  // does, otherwise from the target, and with both elsewhere no line is asked for.
  const bool u = is_open_cell(floor, {user.area.x0, user.area.y0});
  const bool t = is_open_cell(floor, {target_area.x0, target_area.y0});
  if (u) return line_from(floor, user.area, target_area);
  if (!t) return true;
  return line_from(floor, target_area, user.area);
}

bool is_target_in_cells(const unit::unit_t& user, const unit::unit_t& target, std::int32_t mode, bool line_check,
                        const offset_list_t& cells) {
  return relation_test(user, target, mode) && target_in_reach(user, target.area, line_check, cells);
}

bool is_target_in_range(const unit::unit_t& user, const unit::unit_t& target, std::int32_t mode, bool line_check,
                        std::int32_t offsets_mode, const rangeinf_t* entry) {
  // Placed for the direction the user faces now, then sorted again below for the binary search.
  const offset_list_t cells = place_offsets(sorted_direction_offsets(entry, offsets_mode, user.dir), entry,
                                            user.system, &user, user.area, hold_flag(user), 0, 1);
  offset_list_t sorted = cells;
  sort_cells(sorted);
  return is_target_in_cells(user, target, mode, line_check, sorted);
}

// A target counts only by a reach cell inside its area: the cells are placed
// only when the reach's bounds can meet that area (the chases ask this of far
// targets on every step).
bool can_reach_target(const unit::unit_t& user, const info::skillinf_t& row, const unit::unit_t& target) {
  // The row supplies just the relation and the line rule; the cells are those of the user's plain
  // strike.
  return is_target_in_cells(user, target, relation_mode_of(row), (row.flags84 & 0x40) != 0,
                            reach_cells_meeting(user, user.level_variant(), target.area));
}

bool can_reach_target_facing(const unit::unit_t& user, const info::skillinf_t& row, const unit::unit_t& target,
                             std::int32_t direction) {
  offset_list_t cells = facing_reach_cells(user, direction);
  sort_cells(cells);
  return is_target_in_cells(user, target, relation_mode_of(row), (row.flags84 & 0x40) != 0,
                            cells);
}

bool can_strike_target(const unit::unit_t& user, const unit::unit_t& target) {
  // Mode 2 also accepts a marked unit of the user's own side, which find_strike_target's mode 5
  // leaves out.
  return is_target_in_cells(user, target, 2, true, reach_cells_meeting(user, user.level_variant(), target.area));
}

bool unit_near_area(const unit::unit_t& unit, const unit::unit_t& target, std::int32_t r, bool hold) {
  rect_t area = target.area;
  if (hold) {
    // A held target is measured by its holder's area when there is a live holder.
    if (const auto holder = unit::lock_holder(target.hug)) area = holder->area;
  }
  return rects_overlap(area, grown(unit.area, r));
}

bool object_near_area(const unit::unit_t& unit, std::int32_t r, const unit::object_t& object) {
  const rect_t near = grown(unit.area, r);
  if (const auto* other = dynamic_cast<const unit::unit_t*>(&object)) return rects_overlap(other->area, near);
  // Objects that are not units have no area here and count by their single cell.
  return in_rect(near, object.cell());
}

bool unit_in_room_or_near(const unit::unit_t& unit, const unit::unit_t& target, std::int32_t room,
                          const near_rule_t& rule) {
  // Sharing the room passes at any distance, judged by the target's top-left cell. A forced rule
  // or room -1 leaves only the radius.
  if (!rule.force && room != -1) {
    const stratum::implement_t* floor = floor_of(target.system);
    if (floor && floor->room_of(stratum::to_grid_no({target.area.x0, target.area.y0})) == room) return true;
  }
  return unit_near_area(unit, target, rule.radius, true);
}

bool any_unit_with_passive(const system_t& world, bool friendly_only) {
  for (const unit_map_t::entry_t& listed : world.units.list()) {
    const auto* u = listed.unit;
    // The friendly filter wants bit 0x02 of the low byte, so another friendly bit alone does not
    // pass.
    if (u && u->has_passive(0x83) && (!friendly_only || (friendly_side(*u) & 0x02))) return true;
  }
  return false;
}

double vector_length(float x, float y) {
  const double dx = x;
  const double dy = y;
  return std::sqrt(dx * dx + dy * dy);
}

// Radians from the x axis, without the quarter turn of dir8_of_offset; the zero vector gives angle
// 0 and length 0.
std::pair<double, double> polar_of(float x, float y) { return {std::atan2(y, x), vector_length(x, y)}; }

// Bits 4 and 5 of the flags: 0x60 gives mode 2, with the line rule's bit 0x40 also set. Mode 0
// matches no target.
std::int32_t relation_mode_of(const info::skillinf_t& row) { return static_cast<std::int32_t>((row.flags84 >> 4) & 3); }

std::int32_t random_between(Xorshift::xorshift_t<64>& engine, std::int32_t a, std::int32_t b) {
  // Equal bounds return without drawing, so the engine's sequence does not advance; otherwise the
  // bounds may come in either order.
  if (a == b) return a;
  return Xorshift::uniform_int({std::min(a, b), std::max(a, b)}, engine);
}

// A fraction below one counts as dead: 0.5 hp is not alive.
bool is_alive(const unit::unit_t& unit) { return unit.hp() >= 1.0; }

std::shared_ptr<unit::unit_t> find_first_target(const unit::unit_t& user, std::int32_t mode, bool line_check,
                                                const offset_list_t& cells, std::optional<std::int32_t> radius,
                                                bool hold) {
  if (!user.system) return nullptr;
  // The answer is the first match in the unit map's order, not the nearest. The user is not
  // skipped, so a mode that accepts its own side can return it when its own area holds a reach
  // cell.
  for (const unit_map_t::entry_t& listed : user.system->units.list()) {
    // Shares the ownership of the map's object while pointing at the unit, so the result keeps
    // that object alive for the caller.
    auto u = listed.unit ? std::shared_ptr<unit::unit_t>(*listed.object, listed.unit) : nullptr;
    if (!u || u->hp() < 1.0) continue;
    if (!relation_test(user, *u, mode) || !target_in_reach(user, u->area, line_check, cells)) continue;
    if (radius && !unit_near_area(user, *u, *radius, hold)) continue;
    return u;
  }
  return nullptr;
}

std::shared_ptr<unit::unit_t> find_first_target_in_reach(const unit::unit_t& user, std::int32_t mode,
                                                         bool line_check, std::optional<std::int32_t> radius,
                                                         bool hold) {
  return find_first_target(user, mode, line_check, reach_cells_of(user), radius, hold);
}

std::shared_ptr<unit::unit_t> find_first_target_facing(const unit::unit_t& user, std::int32_t mode,
                                                       std::int32_t direction, std::optional<std::int32_t> radius) {
  return find_first_target(user, mode, true, facing_reach_cells(user, direction), radius, hold_flag(user));
}

std::shared_ptr<unit::unit_t> find_strike_target(const unit::unit_t& user) {
  // Without a radius the hold argument has no effect; it matters only to the distance test.
  return find_first_target(user, 5, true, reach_cells_of(user), std::nullopt, hold_flag(user));
}

std::shared_ptr<unit::unit_t> find_unit_at_cell(const unit::unit_t& user, point_t cell, std::int32_t mode,
                                                bool line_check, const offset_list_t& cells,
                                                std::optional<std::int32_t> radius, std::int32_t hold_mode) {
  if (!user.system) return nullptr;
  for (const unit_map_t::entry_t& listed : user.system->units.list()) {
    // Unlike find_first_target, hp is not read here, so a unit without any can be returned.
    auto u = listed.unit ? std::shared_ptr<unit::unit_t>(*listed.object, listed.unit) : nullptr;
    if (!u) continue;
    rect_t where = u->area;
    // Mode 1 lets a holder be picked by the box around both units: with the holder at (4, 7) and
    // the held unit at (6, 7), the cell (5, 7) also finds it. Reach and radius still use the
    // holder's own area.
    if (hold_mode == 1 && hold_flag(*u)) {
      if (const auto held = held_unit(*u)) {
        where = {std::min(where.x0, held->area.x0), std::min(where.y0, held->area.y0),
                 std::max(where.x1, held->area.x1), std::max(where.y1, held->area.y1)};
      }
    }
    if (!in_rect(where, cell)) continue;
    if (!relation_test(user, *u, mode) || !target_in_reach(user, u->area, line_check, cells)) continue;
    if (radius && !rects_overlap(u->area, grown(user.area, *radius))) continue;
    return u;
  }
  return nullptr;
}

}  // namespace ostrel::battle::logic
