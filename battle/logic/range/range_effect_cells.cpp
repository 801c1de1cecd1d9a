/*
 * Works out which cells and units a skill use covers and groups them into areas.
 * collect_effect_cells builds a collector_t for one call: run fills the primary cells, table_cells
 * may also settle the aim, and secondary then spreads the result into out.areas by the secondary
 * id. The steps talk through the collector's fields, so primary, aim and one_cell must be settled
 * before secondary reads them. collect_units_on_cells turns cells into units along the way.
 */
#include "battle/logic/range/range_effect_cells.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "base/random.h"
#include "battle/btSystem.h"
#include "battle/logic/passive_visitors.h"
#include "battle/logic/range/range_reach.h"
#include "battle/logic/range/range_skill.h"
#include "battle/logic/unit_cast.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/implement.h"
#include "battle/unit/hug.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "data/dung2_record.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/unit_params.h"

namespace ostrel::battle::logic {

namespace {

using stratum::float_point_t;
using stratum::point_t;
using stratum::rect_t;
using units_t = std::vector<std::shared_ptr<unit::unit_t>>;

constexpr std::int32_t whole_floor = 0x220000F0;
constexpr std::int32_t around_units = 0x220000F1;
constexpr std::int32_t aimed_units = 0x220000F2;
constexpr std::int32_t floor_but_own = 0x220000F5;
constexpr std::int32_t random_cell = 0x220000F6;
constexpr std::int32_t random_unit_cell = 0x220000F7;
constexpr std::int32_t floor_objects = 0x220000F8;
constexpr std::int32_t blast_blocks = 0x220000F9;
constexpr std::int32_t player_and_objects = 0x220000FA;
constexpr std::int32_t stored_cells = 0x220000FB;
constexpr std::int32_t unit_cells = 0x220000FC;
constexpr std::int32_t own_strike = 0x22FFFFFF;

std::int32_t record_range(const info::skillinf_t& r) { return row_field<std::int32_t>(&r, 12); }
std::int32_t record_secondary(const info::skillinf_t& r) { return row_field<std::int32_t>(&r, 16); }
std::int32_t record_relation(const info::skillinf_t& r) { return static_cast<std::int32_t>((r.flags84 >> 4) & 3); }
std::uint32_t record_target_mask(const info::skillinf_t& r) { return row_field<std::uint32_t>(&r, 72); }

rect_t one_cell_rect(point_t c) { return {c.x, c.y, c.x + 1, c.y + 1}; }

bool contains(const rect_t& r, point_t p) { return r.x0 <= p.x && p.x < r.x1 && r.y0 <= p.y && p.y < r.y1; }

double squared_distance(point_t c, float_point_t p) {
  const double dx = static_cast<double>(c.x) - p.x;
  const double dy = static_cast<double>(c.y) - p.y;
  return dx * dx + dy * dy;
}

// The first cell at the largest squared distance from the point.
point_t farthest_cell(const offset_list_t& cells, float_point_t from) {
  // The list must not be empty, as its front is read at once. The start value of -1 lets even a
  // cell at distance 0 be chosen.
  point_t best = cells.front();
  double far = -1.0;
  for (const point_t& c : cells) {
    const double d = squared_distance(c, from);
    if (d > far) {
      far = d;
      best = c;
    }
  }
  return best;
}

// Nested floor-object walks: only the outermost one erases the entries that
// were emptied while it ran.
std::int32_t floor_object_walks = 0;

// stored_cells is not in this set, so facing_cells_first can still narrow a stored list to the
// faced cells.
bool is_whole_set_id(std::int32_t id) {
  return id == whole_floor || id == floor_but_own || id == floor_objects || id == blast_blocks ||
         id == player_and_objects || id == unit_cells;
}

offset_list_t placed_at(const offset_list_t& pattern, point_t at) {
  offset_list_t out;
  out.reserve(pattern.size());
  for (const point_t& o : pattern) {
    // The sum is made in unsigned numbers, where running over wraps round; in signed ones it would
    // be undefined.
    out.push_back({static_cast<std::int32_t>(static_cast<std::uint32_t>(at.x) + static_cast<std::uint32_t>(o.x)),
                   static_cast<std::int32_t>(static_cast<std::uint32_t>(at.y) + static_cast<std::uint32_t>(o.y))});
  }
  return out;
}

// The state of one call.
struct collector_t {
  collector_t(effect_cells_t& out, const info::skillinf_t& record, const effect_use_t& use, unit::unit_t& user,
              std::int32_t direction, const seeded_id_t& seeded)
      : out(out), record(record), use(use), user(user), direction(direction), seeded(seeded) {}

  effect_cells_t& out;
  const info::skillinf_t& record;
  const effect_use_t& use;
  unit::unit_t& user;
  std::int32_t direction;
  const seeded_id_t& seeded;

  // These initialisers read user, so they must stay declared after it: members are initialised in
  // the order of their declaration.
  system_t* world = user.system;
  float_point_t centre = stratum::rect_centre(user.area);
  rect_t aim = user.area;
  // Set once aim is final. aim_choice then returns it as it stands, and normal_path spreads the
  // pattern from the cells of aim instead of from primary.
  bool one_cell = false;
  // Offsets from the user's top-left cell, not from the aimed cell; filled by extra_pattern alone.
  offset_list_t extra;
  std::int32_t pattern_mode = 0;
  std::int32_t primary_id = 0;
  std::int32_t secondary_id = 0;
  offset_list_t primary;

  units_t units_on(const offset_list_t& cells, bool any_relation) const {
    return collect_units_on_cells(user, record, cells, any_relation, use);
  }

  void add_area(const rect_t& r, offset_list_t cells, units_t units) {
    out.areas.push_back({r, std::move(cells), std::move(units)});
  }

  // Settles on one place to aim at: the fixed aim, the sole primary cell, or else the farthest
  // cell for ranges aimed by units or cut at a wall and the nearest cell for the others. With no
  // primary cells it falls back to the current aim.
  rect_t aim_choice() const {
    if (one_cell) return aim;
    if (primary.size() == 1) return one_cell_rect(primary.front());
    if (primary.empty()) return aim;
    const bool far = out.aimed_by_units || out.cut_at_wall;
    double best = far ? -1.0 : INFINITY;
    offset_list_t tied;
    for (const point_t& c : primary) {
      const double d = squared_distance(c, centre);
      if (far ? d > best : d < best) {
        best = d;
        // A better distance throws away the earlier ties, so the list holds only cells at the best
        // distance so far.
        tied.assign(1, c);
      } else if (d == best) {
        tied.push_back(c);
      }
    }
    if (tied.size() == 1) return one_cell_rect(tied.front());
    // Reached only with two or more tied cells. A clear winner leaves the shared generator
    // untouched, so later draws do not shift.
    const std::uint32_t draw = game_random.next();
    return one_cell_rect(tied[draw % tied.size()]);
  }

  void whole_floor_cells(bool without_own) {
    const stratum::implement_t* floor = world ? world->stratum.model : nullptr;
    if (floor) {
      // Rows outside and columns inside give the y-then-x order that collect_units_on_cells looks
      // for, so no sorting is needed.
      for (std::int32_t y = 0; y < floor->height(); ++y)
        for (std::int32_t x = 0; x < floor->width(); ++x)
          if (floor->cell_at({x, y}).floor != 0 && !(without_own && contains(user.area, {x, y})))
            primary.push_back({x, y});
    }
    out.whole_area = 1;
  }

  void object_cells() {
    for_each_floor_object(world, [this](unit::object_t& o) { primary.push_back(o.cell()); });
    sort_cells(primary);
    out.whole_area = 1;
  }

  // The cells the revealing uses recorded in the run's record, as grid
  // numbers of the current floor; numbers off the grid are left out.
  void stored_cell_list() {
    const stratum::implement_t* floor = world ? world->stratum.model : nullptr;
    if (floor && floor->width() > 0) {
      const std::int64_t width = floor->width();
      // The product is taken in 64 bits so that it cannot overflow before the range check uses it.
      const std::int64_t count = width * floor->height();
      for (const std::int32_t n : data::dung2_section().cell_list) {
        if (n < 0 || n >= count) continue;
        // With a width of 40, number 85 becomes column 5 of row 2.
        primary.push_back({static_cast<std::int32_t>(n % width), static_cast<std::int32_t>(n / width)});
      }
    }
    sort_cells(primary);
    out.whole_area = 1;
  }

  // Fills primary from the range table. Of the three flags handled below, the first one set in the
  // order tested decides the aim; with none set the aim stays on the user's area.
  void table_cells(const range_key_t& key) {
    const rangeinf_t* entry = range_offsets_by_size(key, user.area.x1 - user.area.x0);
    // Without an entry primary stays empty, and secondary has to work with no cells.
    if (!entry) return;
    out.whole_area = entry->offsets && !entry->offsets->directions;
    const std::int32_t mode = key.force_plain ? 0 : plain_strike_mode(&record, user);
    primary = place_offsets(sorted_direction_offsets(entry, mode, direction), entry, world, &user, user.area,
                            hold_flag(user), 1, 1);
    if (entry->flags & range_flag::connected) {
      out.aimed_by_units = 1;
      if (primary.empty()) return;
      if (use.aimed) one_cell = true;
      units_t units = units_on(primary, (entry->flags & range_flag::needs_target) != 0);
      if (units.empty()) {
        // With nobody on the cells the aim goes to the far end of the range.
        aim = one_cell_rect(farthest_cell(primary, centre));
      } else {
        sort_units_by_distance(units, centre);
        aim = units.front()->area;
        // The nearest unit may have been let in under a widened relation. If it is no proper
        // target, the aim is still fixed on it, so the pattern spreads from there.
        if ((entry->flags & range_flag::needs_target) && !use.force_targets &&
            !is_target_in_cells(user, *units.front(), record_relation(record), use.line_check, primary)) {
          one_cell = true;
        }
        if (row_field<std::int32_t>(user.data, 16) == 1) narrow_aim();
        if (seeded.id == aimed_units) one_cell = true;
      }
    } else if (entry->flags & range_flag::last_cell) {
      // Set before the list is cut, so it holds even when the first cell is a wall and nothing
      // remains.
      out.cut_at_wall = !primary.empty();
      const stratum::implement_t* floor = world ? world->stratum.model : nullptr;
      const auto wall = std::find_if(primary.begin(), primary.end(), [floor](const point_t& c) {
        return !floor || floor->cell_at(c).floor == 0;
      });
      // The list is read as a path, and what lies from the first wall onward is dropped. If the
      // third of four cells is a wall, the second is kept; without a wall nothing is erased and
      // the last cell is kept.
      primary.erase(wall, primary.end());
      if (!primary.empty()) {
        primary = {primary.back()};
        aim = one_cell_rect(primary.front());
        one_cell = true;
      }
    } else if (entry->flags & range_flag::farthest_cell) {
      if (!primary.empty()) {
        // Unlike the branch above, this leaves primary whole and fixes just the aim.
        aim = one_cell_rect(farthest_cell(primary, centre));
        one_cell = true;
      }
    }
  }

  // A one-cell user aims at one cell of the aimed area: the first step
  // toward it that lands inside, else the area's cell nearest to it.
  void narrow_aim() {
    const float_point_t target = stratum::rect_centre(aim);
    const std::int32_t d = dir8_of_offset(target.x - centre.x, target.y - centre.y);
    static constexpr point_t steps[8] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
    // A negative direction cannot index the step table and goes straight to the search for the
    // nearest cell.
    if (d >= 0) {
      point_t c{user.area.x0, user.area.y0};
      // Twenty steps bound a walk that passes the area by. Going east from (0, 0) toward an area
      // with x 3 to 4 and y 0 to 1, the third step lands on (3, 0).
      for (int i = 0; i < 20; ++i) {
        c = {c.x + steps[d].x, c.y + steps[d].y};
        if (contains(aim, c)) {
          aim = one_cell_rect(c);
          return;
        }
      }
    }
    const offset_list_t cells = rect_cells(aim);
    if (cells.empty()) return;
    point_t best = cells.front();
    double nearest = INFINITY;
    for (const point_t& c : cells) {
      const double dist = squared_distance(c, centre);
      if (dist < nearest) {
        nearest = dist;
        best = c;
      }
    }
    aim = one_cell_rect(best);
  }

  offset_list_t expansion(const offset_list_t& pattern, point_t c) const {
    offset_list_t cells = placed_at(pattern, c);
    // The extra pattern stays at the user's corner whatever c is, so each area built here takes in
    // the same extra cells.
    const offset_list_t more = placed_at(extra, {user.area.x0, user.area.y0});
    cells.insert(cells.end(), more.begin(), more.end());
    sort_cells(cells);
    // Done after the sort, so the list may end up out of order; collect_units_on_cells then sorts
    // a copy for itself.
    add_held_unit_cell(user, cells);
    return cells;
  }

  void per_unit_areas(units_t list) {
    if (list.empty()) {
      // An aimed use with nobody in range still gets an area, one without units.
      if (use.aimed) {
        const rect_t r = aim_choice();
        add_area(r, rect_cells(r), {});
      }
      return;
    }
    if (list.size() == 1) {
      rect_t r = list.front()->area;
      // If the aim touches the unit, the area is the aim itself, which can be a single cell of a
      // larger unit.
      if ((out.aimed_by_units || out.cut_at_wall) && area_overlaps(*list.front(), aim)) r = aim;
      add_area(r, rect_cells(r), list);
      return;
    }
    // Joins two units in a hug into one shared area before the rest get theirs. A pair is one unit
    // with hug.hug set and another with just a live hug_weak, whose area contains the first one's
    // corner.
    for (bool found = true; found;) {
      found = false;
      for (std::size_t i = 0; i < list.size() && !found; ++i) {
        const auto& u = list[i];
        if (!u->hug.hug) continue;
        const point_t corner{u->area.x0, u->area.y0};
        for (std::size_t j = 0; j < list.size(); ++j) {
          const auto& v = list[j];
          if (j == i || v->hug.hug || v->hug.hug_weak.expired() || !contains(v->area, corner)) continue;
          add_area(v->area, rect_cells(v->area), {u, v});
          // u and v refer to elements of the list that erase_if moves about, so the comparison
          // needs copies.
          const auto keep_u = u;
          const auto keep_v = v;
          std::erase_if(list, [&](const auto& w) { return w == keep_u || w == keep_v; });
          // The erase has shifted the indices, so the outer loop starts over from the front of the
          // shorter list.
          found = true;
          break;
        }
      }
    }
    for (const auto& w : list) add_area(w->area, rect_cells(w->area), {w});
  }

  void normal_path(std::int32_t id) {
    if (id == aimed_units) {
      // The units are collected over the whole range first; the filter below keeps those that the
      // aim touches.
      units_t units = units_on(primary, false);
      aim = aim_choice();
      one_cell = true;
      std::erase_if(units, [this](const auto& u) { return !area_overlaps(*u, aim); });
      per_unit_areas(std::move(units));
      return;
    }
    // These two ids need no pattern, and each unit gets its own area. With an extra pattern
    // present they go on below instead, where expansion can add it.
    if ((id == 0 || id == around_units) && extra.empty()) {
      per_unit_areas(units_on(primary, false));
      return;
    }
    const offset_list_t pattern = offsets_by_id(id == 0 ? around_units : id, pattern_mode, direction);
    if (pattern.empty()) {
      if (use.aimed) {
        const rect_t r = aim_choice();
        add_area(r, rect_cells(r), {});
      }
      return;
    }
    // A fixed aim can cover several cells, and each of them becomes a centre; otherwise each
    // primary cell does.
    const offset_list_t centres = one_cell ? rect_cells(aim) : primary;
    for (const point_t& c : centres) {
      offset_list_t cells = expansion(pattern, c);
      units_t units = units_on(cells, false);
      if (units.empty()) continue;
      const bool standing = std::any_of(units.begin(), units.end(), [c](const auto& u) { return contains(u->area, c); });
      // When the use is not aimed and the primary range is not around_units, a centre counts only
      // if one of the units found stands on it.
      if (use.aimed || primary_id == around_units || standing) add_area(one_cell_rect(c), std::move(cells), std::move(units));
    }
    // No centre reached a unit. An aimed use then gets one area without units, its cells being the
    // pattern laid over each cell of the chosen place plus the extra pattern.
    if (out.areas.empty() && use.aimed) {
      const rect_t r = aim_choice();
      offset_list_t cells;
      for (const point_t& c : rect_cells(r)) {
        const offset_list_t at = placed_at(pattern, c);
        cells.insert(cells.end(), at.begin(), at.end());
      }
      const offset_list_t more = placed_at(extra, {user.area.x0, user.area.y0});
      cells.insert(cells.end(), more.begin(), more.end());
      sort_cells(cells);
      add_area(r, std::move(cells), {});
    }
  }

  void random_cell_path(std::int32_t id) {
    // The order must be settled before the draw, because the seed picks an index, and the binary
    // search below relies on it too.
    sort_cells(primary);
    if (id == random_unit_cell && primary.size() > 1) {
      const units_t units = units_on(primary, false);
      offset_list_t added;
      const auto add_cells = [&](bool skip_meddling) {
        for (const auto& u : units) {
          // The bit is the one stationary() tests in placement.cpp. Such units are passed over at
          // first and are taken into account only when no other unit stands in the range.
          if (skip_meddling && (row_field<std::uint8_t>(u->data, 70) & 0x02)) continue;
          for (const point_t& c : rect_cells(u->area))
            if (std::binary_search(primary.begin(), primary.end(), c, [](const point_t& a, const point_t& b) {
                  return a.y != b.y ? a.y < b.y : a.x < b.x;
                }))
              added.push_back(c);
        }
      };
      add_cells(true);
      if (added.empty()) add_cells(false);
      if (!added.empty()) {
        // Sorting also removes repeats, so a cell shared by two units is not twice as likely to be
        // drawn.
        sort_cells(added);
        primary = std::move(added);
      }
    }
    if (primary.size() > 1) {
      // The engine starts from the seed of the id and not from game_random, so the same seed and
      // the same cells give the same choice.
      Xorshift::xorshift_t<64> engine;
      engine.set_state(seeded.seed);
      engine.discard(4);
      const auto n = static_cast<std::uint32_t>(primary.size());
      constexpr std::uint32_t m = 0xFFFFFFFFu;
      std::uint32_t r = 0;
      do {
        r = static_cast<std::uint32_t>(engine());
      } while (!(r / n < m / n || m % n == n - 1));
      primary = {primary[r % n]};
    }
    if (!primary.empty()) aim = one_cell_rect(primary.front());
    // One area is added even when no unit is on the cell or the range had no cells.
    add_area(aim, primary, units_on(primary, false));
  }

  // Passive 104 names another secondary range (and its mode) for the
  // record; the seed stays.
  void apply_passive_104() {
    secondary_id = seeded.id;
    bool plain = pattern_mode != 0;
    // The mode is rewritten only when for_each_passive answers true; otherwise it stays 0.
    if (user.for_each_passive(104, secondary_range(record.id, secondary_id, plain))) pattern_mode = plain ? 1 : 0;
  }

  // Passive 59 adds a pattern at the user's own cell while the user wears
  // the equipment an entry names.
  void extra_pattern(std::int32_t id) {
    // The cheap tests come before the worn equipment is gathered. aimed_units is left out because
    // neither normal_path nor facing_path reads extra for that id.
    if (!(user.type & 0x01) || !(record.flags84 & 0x80) || id == aimed_units || !user.has_passive(59)) return;
    const data::equipment_filter_t worn = data::equipped_ids(data::game_sections().items.get(), user.data_id());
    user.for_each_passive(59, [&](const info::passiveinf_t& p) {
      if (!data::signs_agree(worn, p.args)) return false;
      offset_list_t offsets = offsets_by_id(row_field<std::int32_t>(&p, 28), 0, direction);
      // An empty pattern is answered like an entry that does not match, so it does not overwrite
      // extra.
      if (offsets.empty()) return false;
      extra = std::move(offsets);
      return true;
    });
  }

  // The primary cells that lie in the user's facing, moved to the front by
  // a two-ended exchange (so the list order changes); all cells for the
  // whole-set ranges or when none faces that way. Returns their count.
  std::size_t facing_cells_first() {
    const auto faces = [this](const point_t& c) {
      return dir8_of_offset(static_cast<float>(c.x - centre.x), static_cast<float>(c.y - centre.y)) == user.dir;
    };
    std::size_t i = 0;
    std::size_t j = primary.size();
    while (true) {
      while (i < j && faces(primary[i])) ++i;
      while (i < j && !faces(primary[j - 1])) --j;
      if (i >= j) break;
      std::swap(primary[i], primary[j - 1]);
    }
    // If the second and fourth of four cells face the right way, the first and fourth are
    // exchanged and the count is 2. Callers read just that many cells from the front, while
    // primary keeps the others.
    if (i == 0 || is_whole_set_id(primary_id)) return primary.size();
    return i;
  }

  // Passive 26: an area at every cell in the user's facing, one per unit
  // standing there or one per cell around it by the secondary pattern.
  void facing_path(std::int32_t id) {
    const std::size_t count = facing_cells_first();
    if (id == 0 || id == around_units || id == aimed_units) {
      const units_t units = units_on(primary, false);
      for (std::size_t k = 0; k < count; ++k) {
        const point_t c = primary[k];
        const auto u = std::find_if(units.begin(), units.end(), [c](const auto& w) { return contains(w->area, c); });
        // A cell without a unit adds nothing here, whereas the pattern loop below adds an area for
        // each faced cell even if it holds nobody.
        if (u != units.end()) add_area((*u)->area, rect_cells((*u)->area), {*u});
      }
      return;
    }
    const offset_list_t pattern = offsets_by_id(id, pattern_mode, direction);
    if (pattern.empty()) return;
    for (std::size_t k = 0; k < count; ++k) {
      const point_t c = primary[k];
      offset_list_t cells = expansion(pattern, c);
      units_t units = units_on(cells, false);
      add_area(one_cell_rect(c), std::move(cells), std::move(units));
    }
  }

  void secondary() {
    // Has to run first, since it sets both secondary_id and pattern_mode for the branches below.
    apply_passive_104();
    const std::int32_t id = secondary_id;
    if (id == whole_floor) {
      if (use.include_objects && use.line_check) {
        const offset_list_t reach = facing_reach_cells(user, direction);
        // The cells are taken out of primary itself, so they are missing from out.cells as well as
        // from the area.
        std::erase_if(primary, [&](const point_t& c) {
          return !target_in_reach(user, one_cell_rect(c), use.line_check, reach);
        });
      }
      add_area(aim, primary, units_on(primary, false));
    } else if (id == blast_blocks) {
      offset_list_t objects;
      for_each_floor_object(world, [&objects](unit::object_t& o) { objects.push_back(o.cell()); });
      offset_list_t blocks;
      for (const point_t& c : primary) {
        if (std::find(objects.begin(), objects.end(), c) != objects.end()) continue;
        // Each cell without a floor object grows to a 3 by 3 block. Neighbours at (4, 4) and (5,
        // 4) give 18 entries, which the sort reduces to 12 cells.
        for (std::int32_t dy = -1; dy <= 1; ++dy)
          for (std::int32_t dx = -1; dx <= 1; ++dx) blocks.push_back({c.x + dx, c.y + dy});
      }
      sort_cells(blocks);
      primary = std::move(blocks);
      units_t units = units_on(primary, true);
      // The units were gathered under the widened relation, so with this mask bit those with type
      // bit 0 are taken out by hand.
      if (record_target_mask(record) & 0x2) std::erase_if(units, [](const auto& u) { return (u->type & 0x01) != 0; });
      add_area(aim, primary, std::move(units));
    } else if (id == random_cell || id == random_unit_cell) {
      random_cell_path(id);
    } else {
      extra_pattern(id);
      const bool gate = use.aimed && use.force_targets && user.has_passive(26);
      if (gate && !out.aimed_by_units && !out.cut_at_wall) {
        facing_path(id);
      } else {
        normal_path(id);
      }
    }
    // Catches the branches that found nothing, such as an empty pattern in facing_path, so an
    // aimed use ends with at least one area.
    if (out.areas.empty() && use.aimed) add_area(aim, rect_cells(aim), {});
  }

  void run(const range_key_t& key_in) {
    range_key_t key = key_in;
    // An id of 0 asks for the record's own range. A caller's nonzero key is used as given, without
    // the replacement by passive 106 or the modifiers of passive 86.
    if (key.id == 0) {
      if (record_range(record) == own_strike) {
        key = range_key_of(user);
      } else {
        key = {};
        key.id = record_range(record);
        // Passive 106 replaces the record's range, and may force every offset.
        bool force_plain = key.force_plain != 0;
        user.for_each_passive(106, replaced_range(record_range(record), key.id, force_plain));
        key.force_plain = force_plain ? 1 : 0;
        key.modifiers = user.passive_entries(86);
      }
    }
    // normal_path and facing_cells_first read this later, so it must be set before secondary runs.
    primary_id = key.id;
    switch (static_cast<std::uint32_t>(key.id)) {
      case whole_floor: whole_floor_cells(false); break;
      case floor_but_own: whole_floor_cells(true); break;
      case floor_objects: object_cells(); break;
      case player_and_objects:
        if (world) {
          // Pushed ahead of object_cells, which appends to primary and then sorts the whole list,
          // so the player's cell ends up in order.
          if (const auto player = world->active_player()) primary.push_back(player->cell());
        }
        object_cells();
        break;
      case stored_cells: stored_cell_list(); break;
      case unit_cells:
        if (world) {
          for (const auto& [k, object] : world->units)
            if (const auto u = unit_cast<unit::unit_t>(object)) primary.push_back(u->cell());
        }
        sort_cells(primary);
        out.whole_area = 1;
        break;
      default: table_cells(key); break;
    }
    secondary();
    // Copied after secondary, because that step may have filtered, widened or reduced primary.
    out.cells = primary;
  }
};

}  // namespace

effect_cells_t& collect_effect_cells(effect_cells_t& out, const info::skillinf_t& record, const range_key_t& key,
                                     const effect_use_t& use, unit::unit_t& user, std::int32_t direction,
                                     const seeded_id_t& seeded) {
  // Cleared first, so an object used before brings over no areas or flags.
  out = {};
  // The collector holds references to the arguments and lives for this statement only, so they
  // need not outlast the call.
  collector_t(out, record, use, user, direction, seeded).run(key);
  return out;
}

units_t collect_units_on_cells(const unit::unit_t& user, const info::skillinf_t& record, const offset_list_t& cells,
                               bool any_relation, const effect_use_t& use) {
  units_t out;
  if (!user.system) return out;
  const std::int32_t own_mode = record_relation(record);
  // Asking for any relation widens the record's mode to 3, except that mode 0 stays as it is.
  const std::int32_t mode = (any_relation || use.force_targets) && own_mode != 0 ? 3 : own_mode;
  // The reach test searches a sorted list; pattern-ordered cells are sorted
  // here rather than trusted. Cells already in order without repeats are
  // what sorting them would give, and are searched where they are.
  const bool in_order = std::adjacent_find(cells.begin(), cells.end(), [](const point_t& a, const point_t& b) {
                          return !(a.y != b.y ? a.y < b.y : a.x < b.x);
                        }) == cells.end();
  offset_list_t own;
  if (!in_order) {
    own = cells;
    sort_cells(own);
  }
  const offset_list_t& sorted = in_order ? cells : own;
  if (sorted.empty()) return out;
  // A unit whose area misses the cells' bounding box stands on none of them:
  // it is turned away before its life and relation are asked.
  rect_t box{sorted.front().x, sorted.front().y, sorted.front().x, sorted.front().y};
  for (const point_t& c : sorted) {
    box.x0 = std::min(box.x0, c.x);
    box.y0 = std::min(box.y0, c.y);
    box.x1 = std::max(box.x1, c.x);
    box.y1 = std::max(box.y1, c.y);
  }
  for (const unit_map_t::entry_t& listed : user.system->units.list()) {
    const auto* u = listed.unit;
    if (!u) continue;
    const rect_t& a = u->area;
    // The box includes its last cell while a unit's area excludes its upper bound, hence the mix
    // of <= and <. For cells with x 3 to 5, an area from 5 to 6 passes (5 <= 5) and one from 6 to
    // 7 does not.
    if (!(a.x0 <= box.x1 && box.x0 < a.x1 && a.y0 <= box.y1 && box.y0 < a.y1)) continue;
    if (u->hp() < 1.0) continue;
    // The mode has been widened to 3 here, so for a record of mode 2 the user is kept out
    // separately.
    if (use.force_targets && own_mode == 2 && u == &user) continue;
    // The pointer added shares ownership with the map's object while pointing at the unit, so no
    // cast is needed.
    if (relation_test(user, *u, mode) && target_in_reach(user, u->area, use.line_check, sorted))
      out.push_back(std::shared_ptr<unit::unit_t>(*listed.object, listed.unit));
  }
  return out;
}

void for_each_floor_object(system_t* world, const std::function<void(unit::object_t&)>& visit) {
  if (!world) return;
  auto& objects = world->units;
  ++floor_object_walks;
  // The destructor lowers the count even when a visitor throws. An inner walk erases nothing,
  // because an outer one may still be going through the same map.
  struct leave_t {
    unit_map_t& objects;
    ~leave_t() {
      if (--floor_object_walks == 0) objects.erase_if([](const auto& entry) { return !entry.second; });
    }
  } leave{objects};
  // Stepping by key keeps the walk valid when a visitor adds or removes
  // entries; each object is held for its visit.
  for (auto it = objects.begin(); it != objects.end();) {
    // Copied before the visit, since the visitor may erase the entry the iterator points to.
    const std::int32_t key = it->first;
    const std::shared_ptr<unit::object_t> object = it->second;
    if (object && !unit_cast<unit::unit_t>(object)) visit(*object);
    // Finds the next larger key even if the current entry is gone. An object added under a larger
    // key during the walk is still visited, one under a smaller key is not.
    it = objects.upper_bound(key);
  }
}

void sort_units_by_distance(units_t& units, float_point_t point) {
  const auto distance = [point](const std::shared_ptr<unit::unit_t>& u) {
    const float_point_t c = stratum::rect_centre(u->area);
    const double dx = static_cast<double>(c.x) - point.x;
    const double dy = static_cast<double>(c.y) - point.y;
    return dx * dx + dy * dy;
  };
  // Units at equal distance keep their incoming order, which decides the front unit that
  // table_cells aims at.
  std::stable_sort(units.begin(), units.end(), [&](const auto& a, const auto& b) { return distance(a) < distance(b); });
}

std::int32_t secondary_range_of(const info::skillinf_t& record) {
  const std::int32_t id = record_secondary(record);
  // The two ids that would need a seeded draw read as the whole floor, so the result depends on no
  // seed.
  return id == random_cell || id == random_unit_cell ? whole_floor : id;
}

offset_list_t range_cells(std::int32_t range_id, const rect_t& area, std::int32_t direction,
                          const std::map<const info::passiveinf_t*, std::int32_t>& modifiers) {
  range_key_t key;
  key.id = range_id;
  key.modifiers = modifiers;
  const rangeinf_t* entry = range_offsets_by_size(key, area.x1 - area.x0);
  if (!entry) return {};
  // Only the area's corner is added to the offsets. Nothing is checked against the floor, so the
  // cells may lie in walls or off the grid.
  return placed_at(sorted_direction_offsets(entry, 0, direction), {area.x0, area.y0});
}

// Cuts a result that covers a whole set down to the one area containing the user's cell. True
// means the areas were reduced; on false they are unchanged, and groups.cells is left alone either
// way.
bool choose_use_cells(const unit::unit_t& user, logic::effect_cells_t& groups) {
  if (!groups.whole_area || groups.areas.size() < 2) return false;
  const stratum::point_t here = user.cell();
  const auto own = std::find_if(groups.areas.begin(), groups.areas.end(), [&here](const effect_area_t& g) {
    return std::find(g.cells.begin(), g.cells.end(), here) != g.cells.end();
  });
  if (own == groups.areas.end()) return false;
  // own points into the vector, so the area must be moved out before the clear.
  effect_area_t kept = std::move(*own);
  groups.areas.clear();
  groups.areas.push_back(std::move(kept));
  return true;
}

}  // namespace ostrel::battle::logic
