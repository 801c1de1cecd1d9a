/*
 * Furnishes a floor with stops and traps, and places what scripts ask for. The floor's own stops
 * and traps follow one path: counts come from bytes of the trap floor row, candidates from the
 * level and difficulty tables, draws from the world's trap_random, and cells from one candidate
 * list per pass. The script entry points take their ids from the caller instead, and shift named
 * positions to grid positions before they check them. Units are made by create_enemy_unit and
 * floor objects by put_lower, and only a successful result counts as placed.
 */
#include "battle/populate/stops_traps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include <lua.hpp>

#include "base/float_cast.h"
#include "base/log_print.h"
#include "battle/btSystem.h"
#include "battle/logic/placement.h"
#include "battle/populate/enemies.h"
#include "battle/populate/services.h"
#include "battle/unit/object.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "data/dropped.h"
#include "data/fld.h"
#include "data/info_records.h"
#include "data/item.h"
#include "script/ScriptBinding.h"

namespace ostrel::battle {

namespace {

// Id of the floor row whose columns from offset 100 hold race ids; the current floor's row has its
// own values for those races at the same offsets.
constexpr std::int32_t kStopRaceRow = static_cast<std::int32_t>(0x80000000u);

using stop_entries_t = std::vector<Xorshift::weighted_entry_t<std::int32_t>>;

const info::unitinf_t* stop_row(std::int32_t id) { return fld_t<info::unitinf_t>::instance().find(id); }

// Only the low 24 bits decide, so 0x010003F3 is kind 1011 as well. Ids outside 1011 to 1015 give
// 0, which `allows` lets through.
std::int32_t stop_kind_of(std::int32_t id) {
  const std::int32_t low = id & 0xFFFFFF;
  return low >= 1011 && low <= 1015 ? low : 0;
}

std::int32_t stop_difficulty_word(const system_t& world) { return row_field<std::int32_t>(world.difficulty, 0); }
std::int32_t stop_floor_level(const system_t& world) { return static_cast<std::int32_t>(world.current_floor.level); }

// Which of the five special kinds may appear: the stage field record's bits
// (all without a floor row), kind 1014 also not under condition bit 9, and
// only kind 1011 and 1012 outside the rooms.
struct stop_kinds_t {
  // Indexed by kind minus 1011, so index 3 is kind 1014.
  bool enabled[5] = {true, true, true, true, true};
  bool allows(std::int32_t id) const {
    const std::int32_t kind = stop_kind_of(id);
    return kind == 0 || enabled[kind - 1011];
  }
};

stop_kinds_t enabled_stop_kinds(const system_t& world, bool in_rooms) {
  stop_kinds_t kinds;
  if (const info::floorinf_t* row = world.current_floor.row) {
    const terrain_t terrain = floor_terrain(*row);
    // The bits do not follow the order of the kinds: 0x02 is kind 1014 and 0x08 is kind 1013. Kind
    // 1012 has no bit here and stays enabled.
    const std::uint8_t bits = reinterpret_cast<const std::uint8_t*>(&terrain.field)[38];
    kinds.enabled[0] = (bits & 0x01) != 0;
    kinds.enabled[3] = (bits & 0x02) != 0;
    kinds.enabled[4] = (bits & 0x04) != 0;
    kinds.enabled[2] = (bits & 0x08) != 0;
  }
  if ((world.floor_condition & 0x0200u) != 0) kinds.enabled[3] = false;
  if (!in_rooms) kinds.enabled[2] = kinds.enabled[3] = kinds.enabled[4] = false;
  return kinds;
}

// How much more often kind 1014 comes: one step for every race of the floor
// whose row marks it, kept for the battle world's life.
double kind_1014_factor(system_t& world) {
  // NaN marks a factor not yet worked out. Once stored, the value is returned even if the current
  // floor row changes.
  if (!std::isnan(world.stop_chance)) return world.stop_chance;
  double f = 1.0;
  const info::floorinf_t* races = fld_t<info::floorinf_t>::instance().find(kStopRaceRow);
  const info::floorinf_t* row = world.current_floor.row;
  if (races) {
    for (std::size_t column = 0; column < 16; ++column) {
      const std::size_t offset = 100 + 4 * column;
      // The race id is stored as a float, so it is truncated to an integer, with saturation for
      // values out of range.
      const std::int32_t race = saturate_to_int32(std::trunc(static_cast<double>(row_field<float>(races, offset))));
      if (race == 0 || !(row_field<float>(row, offset) > 0.0f)) continue;
      const info::unitinf_t* unit_row = stop_row(race);
      // Read as a signed byte, so below zero means that bit 0x80 is set.
      if (unit_row && row_field<std::int8_t>(unit_row, 72) < 0) f += 1.0;
    }
  }
  // Dampens the growth: one marked race gives f = 2 and sqrt(4) = 2, six give f = 7 and sqrt(9) =
  // 3. With no marked race the factor stays 1 and the weights are left alone.
  if (f > 1.0) f = std::sqrt(f + 2.0);
  world.stop_chance = f;
  return f;
}

std::int32_t unit_row_kind(const info::unitinf_t* row) { return row ? row->kind : 0; }

// Kind 1 goes to the units and kinds 3 to 11 to the objects. Other kinds are dropped silently, and
// so is a null row, which counts as kind 0.
void sort_stop_row(const info::unitinf_t* row, std::vector<const info::unitinf_t*>& units,
                   std::vector<const info::unitinf_t*>& objects) {
  const std::int32_t kind = unit_row_kind(row);
  if (kind == 1) units.push_back(row);
  else if (kind >= 3 && kind <= 11) objects.push_back(row);
}

double stop_total(const stop_entries_t& entries) {
  double total = 0.0;
  for (const auto& e : entries) total += e.weight;
  return total;
}

// Raises the number of draws with the square root of the growth in total weight, rounded up: n = 4
// with a total going from 10 to 22.5 gives 4 * 1.5 = 6. The count stays n if the total did not
// grow or was not positive before.
std::int32_t stop_draw_count(std::int32_t n, double old_total, double new_total) {
  if (!(new_total > old_total) || !(old_total > 0.0)) return n;
  return saturate_to_int32(std::ceil(static_cast<double>(n) * std::sqrt(new_total / old_total)));
}

// The scripts' positions are grid positions minus 2; none stays none.
std::int32_t script_coordinate(std::int32_t v) {
  if (v == stratum::none) return v;
  // Script position 0 is grid position 2. The sum is done unsigned because signed overflow would
  // be undefined for a huge script value.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + 2u);
}

}  // namespace

// Runs a rooms pass without fixed stops, then a corridor pass with them, each with its own pair of
// count bytes. Both share one context, so `placed` tells whether either of them put something
// down.
bool add_initial_stops_by_floor(system_t& world) {
  const info::floorinf_t* row = populate::trap_floor_record(world);
  if (!row) return false;
  const info::dungeon_context_t& dungeon = info::dungeon_context();
  stop_context_t context{dungeon.dungeon_level > 0 ? dungeon.dungeon_value : 0, false};
  const stop_range_t first{row_field<std::int8_t>(row, 80), row_field<std::int8_t>(row, 81)};
  const stop_range_t second{row_field<std::int8_t>(row, 82), row_field<std::int8_t>(row, 83)};
  add_initial_stops(world, first, false, true, false, context);
  add_initial_stops(world, second, true, false, true, context);
  return context.placed;
}

// Collects the rows first, fixed ones and then drawn ones, and places them afterwards, units
// before objects. A row that finds no cell is skipped and not drawn again.
void add_initial_stops(system_t& world, stop_range_t range, bool corridors, bool in_rooms, bool with_fixed,
                       stop_context_t& context) {
  std::int32_t n = range.min;
  // Equal or reversed bounds give `min` without drawing, so the trap random state does not
  // advance.
  if (range.min < range.max) n = Xorshift::uniform_int({range.min, range.max}, world.trap_random);
  // Fixed stops do not depend on the count, so a pass that has them goes on even with n at 0.
  if (!with_fixed && n < 1) return;

  const stop_kinds_t kinds = enabled_stop_kinds(world, in_rooms);
  const std::int32_t level = stop_floor_level(world);
  const std::int32_t difficulty = stop_difficulty_word(world);
  std::vector<const info::unitinf_t*> units;
  std::vector<const info::unitinf_t*> objects;

  if (with_fixed) {
    for (const std::int32_t id : info::fixed_references(level, difficulty, context.value)) {
      if (!kinds.allows(id)) continue;
      sort_stop_row(stop_row(id), units, objects);
    }
  }

  stop_entries_t entries;
  // Refused kinds leave the list before any total is taken, so they neither take a share of the
  // draws nor affect the growth of the count.
  for (const auto& e : info::reference_candidates(level, difficulty, context.value).entries)
    if (kinds.allows(e.value)) entries.push_back(e);
  if (!entries.empty()) {
    std::int32_t count = n;
    // Under this condition bit enabled_stop_kinds has already removed kind 1014, so there is
    // nothing to scale.
    if ((world.floor_condition & 0x0200u) == 0) {
      const double f = kind_1014_factor(world);
      const double before = stop_total(entries);
      bool changed = false;
      if (f != 1.0) {
        for (auto& e : entries) {
          if (stop_kind_of(e.value) != 1014) continue;
          e.weight *= f;
          changed = true;
        }
      }
      // The heavier kind 1014 would otherwise crowd out the rest. With weights 2 for it and 8 for
      // others, a factor of 2 lifts the total from 10 to 12, and n = 10 becomes ceil(10 *
      // sqrt(1.2)) = 11.
      if (changed) count = stop_draw_count(n, before, stop_total(entries));
    }
    // Summed again after the scaling, since the draw needs the total of the weights as they now
    // stand. Entries stay in the list, so one id can be drawn several times.
    const double total = stop_total(entries);
    for (std::int32_t i = 0; i < count; ++i) {
      const std::int32_t* id = Xorshift::pick_weighted<std::int32_t>(world.trap_random, entries, total);
      if (id) sort_stop_row(stop_row(*id), units, objects);
    }
  }

  const cell_list_t cells = populate::placement_cells(world, 1, false, corridors, in_rooms);
  for (const info::unitinf_t* row : units) {
    stratum::point_t cell = stratum::none_point;
    std::int32_t dir = 4;
    if (!populate::choose_item_cell(world, row, cell, dir, cells, 0.0)) continue;
    // Stops that are units are created with direction 4, not with the direction the cell choice
    // returned.
    const spawned_t made = populate::create_enemy_unit(world, row, cell, 4, 0, stratum::none, false, false, false,
                                                       nullptr, false, nullptr);
    if (made.unit) context.placed = true;
  }
  for (const info::unitinf_t* row : objects) {
    stratum::point_t cell = stratum::none_point;
    std::int32_t dir = 4;
    if (!populate::choose_item_cell(world, row, cell, dir, cells, 0.0)) continue;
    if (populate::put_lower(world, row, cell, 0, 0, nullptr)) context.placed = true;
  }
}

// The count comes from row bytes 78 and 79: the larger one with `use_maximum`, otherwise a draw
// when low is below high, otherwise low. The result is true if at least one trap was placed, fixed
// ones included.
bool add_initial_traps_by_floor(system_t& world, bool use_maximum, bool strict) {
  const info::floorinf_t* row = populate::trap_floor_record(world);
  if (!row) return false;
  const std::int8_t low = row_field<std::int8_t>(row, 78);
  const std::int8_t high = row_field<std::int8_t>(row, 79);
  std::int32_t n = low;
  if (use_maximum) n = std::max(low, high);
  else if (low < high) n = Xorshift::uniform_int({low, high}, world.trap_random);
  return add_initial_trap(world, row, n, strict, true, false, nullptr) != 0;
}

// Places the fixed traps if asked, then makes up to `count` weighted draws from the filtered
// candidates. Fixed traps add to the result but do not use up `count`, and the candidate filters
// do not apply to them.
std::int32_t add_initial_trap(system_t& world, const info::floorinf_t* row, std::int32_t count, bool strict,
                              bool with_fixed, bool regular_only, const present_handle_t& handle) {
  if (!row) row = populate::trap_floor_record(world);
  if (!row) return 0;
  const cell_list_t cells = populate::placement_cells(world, 1, false, false, true);
  const std::int32_t level = stop_floor_level(world);
  const std::int32_t difficulty = stop_difficulty_word(world);

  struct trap_entry_t {
    double weight;
    const info::unitinf_t* row;
  };
  std::vector<trap_entry_t> list;
  // Ids without a row are left out here, so the filters and the draws below can use `row` without
  // testing it.
  for (const auto& e : info::trap_candidates(level, difficulty).entries)
    if (const info::unitinf_t* r = stop_row(e.value)) list.push_back({e.weight, r});

  // The floor type is bits 16 to 23 of the floor word: 0x00020000 gives type 2.
  const std::uint32_t floor_type = (world.current_floor.floor_word >> 16) & 0xFFu;
  if (strict || floor_type != 0) {
    std::erase_if(list, [](const trap_entry_t& e) {
      const std::int32_t subtype = row_field<std::int32_t>(e.row, 20);
      return e.row->kind == 4 && (subtype == 3 || subtype == 4);
    });
  }
  auto flags71 = [](const info::unitinf_t* r) { return row_field<std::uint8_t>(r, 71); };
  bool unique_open = true;
  if (regular_only) {
    // Keeps only traps with bit 0x04 set and the unique bit 0x40 clear. No unique trap is left to
    // close off afterwards, hence `unique_open` goes false.
    std::erase_if(list, [&](const trap_entry_t& e) { return (flags71(e.row) & 0x04) == 0 || (flags71(e.row) & 0x40); });
    unique_open = false;
  }

  std::int32_t placed = 0;
  // Counts a trap only when both the cell and the object were obtained. A unique trap that failed
  // therefore does not close the list to other unique ones.
  auto place = [&](const info::unitinf_t* r) {
    stratum::point_t cell = stratum::none_point;
    std::int32_t dir = 4;
    if (!populate::choose_item_cell(world, r, cell, dir, cells, 0.0)) return;
    if (!populate::put_lower(world, r, cell, 0, 0, handle)) return;
    ++placed;
    // At most one unique trap per call.
    if ((flags71(r) & 0x40) != 0 && unique_open) {
      // A fixed unique trap gets here too, so it rules out drawn ones even though it never came
      // from the list.
      std::erase_if(list, [&](const trap_entry_t& e) { return (flags71(e.row) & 0x40) != 0; });
      unique_open = false;
    }
  };

  if (with_fixed) {
    for (const std::int32_t id : info::fixed_traps(level, difficulty))
      if (const info::unitinf_t* r = stop_row(id)) place(r);
  }
  // Each round uses up a try even when the trap finds no place, so the loop ends on a full floor
  // and may place fewer than `count`.
  for (std::int32_t i = 0; i < count && !list.empty(); ++i) {
    stop_entries_t weights;
    weights.reserve(list.size());
    // The drawn value is a position in `list`, not an id. The weights are rebuilt each round
    // because `place` may have erased entries and shifted the positions.
    for (std::size_t k = 0; k < list.size(); ++k) weights.push_back({list[k].weight, static_cast<std::int32_t>(k)});
    const std::int32_t* index = Xorshift::pick_weighted<std::int32_t>(world.trap_random, weights, stop_total(weights));
    // The row pointer is passed by value, so it stays good while `place` erases elements of the
    // list it came from.
    place(list[static_cast<std::size_t>(*index)].row);
  }
  return placed;
}

// The first element is the percentage, the rest are ids or {id, weight} pairs. {30, 7, {9, 2.5},
// 7} gives 30 with weight 2 for id 7 and 2.5 for id 9. An argument that is no table gives 0, for
// which place_stops_sp places nothing.
std::pair<double, stop_weights_t> read_stops_sp(lua_State* L) {
  std::pair<double, stop_weights_t> result{0.0, {}};
  if (!lua_istable(L, 1)) return result;
  lua_rawgeti(L, 1, 1);
  result.first = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0;
  lua_pop(L, 1);
  // The map adds up the weights of repeated ids and gives the ascending order that the placement
  // walk relies on.
  std::map<std::int32_t, double> weights;
  auto add = [&weights](std::int32_t id, double weight) {
    // A weight that is no number at all would poison the sum.
    if (id == 0 || !std::isfinite(weight)) return;
    weights[id] += weight;
  };
  const int length = static_cast<int>(lua_objlen(L, 1));
  for (int i = 2; i <= length; ++i) {
    lua_rawgeti(L, 1, i);
    if (lua_istable(L, -1)) {
      const int n = static_cast<int>(lua_objlen(L, -1));
      if (n == 0) {
        ostrel::logstream::instance() << "battle\\btSystem" << "(" << 6485 << "): error: "
                                      << "BTL_AddInitialStopSp: empty x[" << i << "]" << ostrel::logstream::endl_crlf;
      } else {
        lua_rawgeti(L, -1, 1);
        // An id that is not a number becomes 0, which `add` drops without a log line.
        const std::int32_t id = lua_isnumber(L, -1) ? script::bind::to_int32(lua_tonumber(L, -1)) : 0;
        lua_pop(L, 1);
        // A missing or non-numeric weight counts as 1.
        double weight = 1.0;
        if (n >= 2) {
          lua_rawgeti(L, -1, 2);
          if (lua_isnumber(L, -1)) weight = lua_tonumber(L, -1);
          lua_pop(L, 1);
        }
        add(id, weight);
      }
    } else if (lua_type(L, -1) == LUA_TNUMBER) {
      // The type test is stricter than lua_isnumber: a numeric string passes inside a pair but is
      // logged as unknown when it stands alone.
      add(script::bind::to_int32(lua_tonumber(L, -1)), 1.0);
    } else {
      ostrel::logstream::instance() << "battle\\btSystem" << "(" << 6491 << "): error: "
                                    << "BTL_AddInitialStopSp: unknown x[" << i << "]" << ostrel::logstream::endl_crlf;
    }
    // Balances the rawgeti at the top of the loop in all three branches; the inner reads pop their
    // own values, so the entry is on top again here.
    lua_pop(L, 1);
  }
  result.second.assign(weights.begin(), weights.end());
  return result;
}

// Works out how many cells to fill, spreads the weights into a repeating list of rows, and walks
// it until enough objects stand or the tries run out. No random number is drawn in this function
// itself.
std::int32_t place_stops_sp(system_t& world, double percent, const stop_weights_t& weights) {
  // Written as a negated comparison so that a NaN percentage is refused too.
  if (!(percent > 0.0)) return 0;
  bool any = false;
  for (const auto& [id, weight] : weights) any = any || (weight >= 1.0 && stop_row(id));
  if (!any) return 0;

  cell_list_t cells = populate::placement_cells(world, 1, false, false, true);
  // Cells under a unit first: the placement step takes candidates from the
  // end, so the free cells are tried first.
  auto covered = [&world](stratum::grid_no n) {
    const stratum::point_t p = stratum::from_grid_no(n);
    for (const auto& [serial, object] : world.units) {
      const auto* u = dynamic_cast<const unit::unit_t*>(object.get());
      if (u && p.x >= u->area.x0 && p.x < u->area.x1 && p.y >= u->area.y0 && p.y < u->area.y1) return true;
    }
    return false;
  };
  // Covered cells move to the front and both groups keep their inner order, which leaves the free
  // cells at the end.
  std::stable_partition(cells.begin(), cells.end(), covered);

  const double wanted = std::trunc(static_cast<double>(cells.size()) * percent / 100.0);
  // Capped at the number of cells before the cast, so a huge percentage cannot overflow the
  // integer. 25 percent of 82 cells is 20.5, truncated to 20.
  std::int64_t k = std::min<double>(wanted, static_cast<double>(cells.size())) > 0.0
                       ? static_cast<std::int64_t>(std::min<double>(wanted, static_cast<double>(cells.size())))
                       : 0;
  if (k < 1 || cells.empty()) return 0;
  // Twice as many tries as objects wanted, to make up for failed placements: k = 20 allows 40.
  const std::int64_t rounds = 2 * k;

  // Each row repeated trunc(weight) times; the walk below visits at most
  // `rounds` entries, so a longer list would give the same objects.
  std::vector<const info::unitinf_t*> list;
  for (const auto& [id, weight] : weights) {
    const info::unitinf_t* row = weight >= 1.0 ? stop_row(id) : nullptr;
    if (!row) continue;
    // Weights are whole repeats here: 2.9 gives two entries and anything below 1 gives none. The
    // cap also keeps a huge weight within the range of the cast.
    const double repeats = std::min(std::trunc(weight), static_cast<double>(rounds));
    for (std::int64_t r = 0; r < static_cast<std::int64_t>(repeats) &&
                             static_cast<std::int64_t>(list.size()) < rounds;
         ++r)
      list.push_back(row);
  }
  if (list.empty()) return 0;

  std::int32_t placed = 0;
  for (std::int64_t j = 0; j < rounds; ++j) {
    // The list is walked round and round, so weights of 1 for id 7 and 2 for id 9 place 7, 9, 9, 7
    // and so on.
    const info::unitinf_t* row = list[static_cast<std::size_t>(j % static_cast<std::int64_t>(list.size()))];
    stratum::point_t cell = stratum::none_point;
    std::int32_t dir = 4;
    if (!populate::choose_item_cell(world, row, cell, dir, cells, 0.0)) continue;
    if (!populate::put_lower(world, row, cell, 0, 0, nullptr)) continue;
    ++placed;
    const stratum::grid_no used = stratum::to_grid_no(cell);
    const auto it = std::find(cells.rbegin(), cells.rend(), used);
    // The list was built before the loop, so a filled cell has to be taken out by hand or later
    // rounds would try it again.
    if (it != cells.rend()) cells.erase(std::next(it).base());
    // Only a success lowers k; a failed try costs a round.
    if (--k < 1 || cells.empty()) break;
  }
  return placed;
}

// Hands no value back to Lua, whether or not something was placed.
int add_initial_stops_sp(lua_State* L) {
  if (system_t* world = running_system()) {
    const auto [percent, weights] = read_stops_sp(L);
    place_stops_sp(*world, percent, weights);
  }
  lua_settop(L, 0);
  return 0;
}

// Checks a named cell, lets choose_cell settle the cell and direction, then branches on the row's
// kind. For kind 1, `flags` bit 0 makes a boss and bit 1 a mutant; for floor objects `level` and
// `flags` become the number and ext mode of put_lower.
std::uint32_t add_any_unit(system_t& world, std::int32_t id, std::int32_t x, std::int32_t z, std::int32_t dir,
                           std::int32_t level, std::int32_t flags) {
  const info::unitinf_t* row = stop_row(id);
  if (!row) return 0;
  stratum::point_t point{script_coordinate(x), script_coordinate(z)};
  const std::int32_t kind = row->kind;
  std::int32_t radius = 0;
  bool exclude = false;
  if (kind >= 3 && kind <= 5) {
    const std::int32_t subtype = row_field<std::int32_t>(row, 20);
    if (subtype >= 2 && subtype <= 4) {
      exclude = true;
      const std::uint32_t floor_type = (world.current_floor.floor_word >> 16) & 0xFFu;
      // Subtypes 2 to 4 of these kinds stay out of the player's room and keep the wide radius only
      // on floor type 1. The other subtypes use radius 6 wherever they are.
      radius = floor_type == 1 ? 6 : 0;
    } else {
      radius = 6;
    }
  }
  // A cell the script names is taken as it stands, so it must be one the
  // unit or object can stand on: never a wall, never another unit's cell.
  if (point.x != stratum::none && point.y != stratum::none &&
      !logic::can_place_at(world, point, row->id, row_field<std::int32_t>(row, 16), kind, false))
    return 0;
  while (!populate::choose_cell(world, row, point, dir, radius, exclude, 0.0)) {
    // The demand is relaxed step by step: a start at 6 allows seven tries, 6 down to 0, and a
    // start at 0 allows one.
    if (--radius < 0) return 0;
  }
  if (kind == 1) {
    const spawned_t made = populate::create_enemy_unit(world, row, point, dir, 0, level, (flags & 1) != 0,
                                                       (flags & 2) != 0, false, nullptr, false, nullptr);
    if (!made.unit) return 0;
    // An enemy put down by name may start asleep like the floor's own.
    apply_sleep_rule(world, made);
    return made.unit->serial;
  }
  // These kinds have nothing to create, so they report 0 even though a cell was found.
  if (kind == 0 || kind == 2) return 0;
  const auto object = populate::put_lower(world, row, point, level, flags, nullptr);
  return object ? object->serial : 0;
}

// Unlike add_any_unit it makes a single try at radius 0, and a named cell has to be floor but is
// not tested with can_place_at.
bool add_floor_item(system_t& world, const data::item_t& item, std::int32_t x, std::int32_t z) {
  const info::unitinf_t* row = stop_row(item.id);
  if (!row) return false;
  stratum::point_t point{script_coordinate(x), script_coordinate(z)};
  // A named cell is taken as it stands; an item in a wall or off the grid
  // could never be picked up again.
  if (point.x != stratum::none && point.y != stratum::none &&
      !logic::rect_is_floor(world.stratum.model, {point.x, point.y, point.x + 1, point.y + 1})) {
    print_log("_BTL_AddSelectItem: (%d, %d) is no floor cell", x, z);
    return false;
  }
  std::int32_t dir = 4;
  if (!populate::choose_cell(world, row, point, dir, 0, false, 0.0)) return false;
  return populate::put_item(world, row, point, item, nullptr, true).first != nullptr;
}

}  // namespace ostrel::battle
