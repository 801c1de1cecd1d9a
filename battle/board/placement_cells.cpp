/*
 * Builds the list of cells for a placement as set operations on sorted cell lists: gather
 * candidates, subtract the excluded cells, subtract a block around the player, then shuffle. The
 * lists are put through sort_cells before each subtraction, which would give wrong results on
 * unsorted input. The world's engine is stepped ahead of the first possible return, so its later
 * draws do not depend on the floor or on the outcome here.
 */
#include "battle/board/placement_cells.h"

#include <algorithm>
#include <iterator>

#include "battle/btSystem.h"
#include "battle/stratum/grid.h"
#include "battle/unit/player_unit.h"

namespace ostrel::battle {

namespace {

using cells_t = std::vector<stratum::grid_no>;

// Sorted ascending by cell number, each cell once.
void sort_cells(cells_t& cells) {
  std::sort(cells.begin(), cells.end());
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

// The cells of a rectangle row by row; cells outside the grid are left out.
void add_rect_cells(cells_t& out, const stratum::rect_t& r) {
  for (std::int64_t y = r.y0; y < r.y1; ++y) {
    for (std::int64_t x = r.x0; x < r.x1; ++x) {
      const stratum::grid_no n =
          stratum::to_grid_no({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
      if (n != stratum::no_cell) out.push_back(n);
    }
  }
}

// Both lists must be sorted ascending: {1, 2, 3, 5} without {2, 5} gives {1, 3}.
cells_t without(const cells_t& a, const cells_t& b) {
  cells_t out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

// Widens a rectangle by k cells on each side, saturating at the int range.
stratum::rect_t widened(const stratum::rect_t& r, std::int32_t k) {
  const auto clamp = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
  };
  return {clamp(std::int64_t{r.x0} - k), clamp(std::int64_t{r.y0} - k), clamp(std::int64_t{r.x1} + k),
          clamp(std::int64_t{r.y1} + k)};
}

// Asks the world only when the cached weak pointer has expired. The result can be null, so the
// caller tests it before use.
std::shared_ptr<unit::unit_t> player_of(system_t& world) {
  std::shared_ptr<unit::unit_t> player = world.active_player_cache.lock();
  if (!player) player = world.active_player();
  return player;
}

constexpr std::size_t kMinimumCells = 10;

}  // namespace

std::vector<stratum::grid_no> placement_cells(system_t& world, std::int32_t radius, bool exclude_player_room,
                                              bool corridors_only, bool rooms_only,
                                              const stratum::rect_t* exclude_rect) {
  // The engine moves one step per call whatever the outcome; the shuffle
  // draws from the copy taken before that step.
  Xorshift::xorshift_t<64> shuffle = Xorshift::copy_then_step(world.locate_random);

  const stratum::implement_t* floor = world.stratum.model;
  if (!floor) return {};
  const std::shared_ptr<unit::unit_t> player = player_of(world);
  const std::span<const stratum::tile_t> tiles = floor->tiles();
  const std::int32_t last = stratum::to_grid_no({floor->width() - 1, floor->height() - 1});
  const auto room_count = static_cast<std::int32_t>(floor->room_count());

  cells_t candidates;
  // rooms_only takes precedence: when it is set, corridors_only is not looked at and the tiles are
  // not read.
  if (rooms_only) {
    for (std::int32_t r = 0; r < room_count; ++r) add_rect_cells(candidates, floor->room_rect(r));
  } else {
    // The bound is signed: a floor whose last cell lies outside the grid has
    // -1 here and gives no tile candidates at all.
    for (std::int32_t c = 0; c < last; ++c) {
      if (static_cast<std::size_t>(c) >= tiles.size()) break;
      const stratum::tile_t& t = tiles[static_cast<std::size_t>(c)];
      if (t.floor == 0) continue;
      if (corridors_only && (t.kind == ROGUE::CRogueMap::tile_wall || t.room > 0)) continue;
      candidates.push_back(static_cast<stratum::grid_no>(c));
    }
  }
  sort_cells(candidates);

  cells_t excluded;
  if (exclude_rect) add_rect_cells(excluded, *exclude_rect);
  // On a floor with a single room this rule would take away every room cell, so it applies from
  // two rooms on.
  if (exclude_player_room && room_count > 1) {
    std::int32_t room = 0;
    // A negative room index, like a missing player, falls back to room 0.
    if (player) room = std::max(floor->grid_index({player->area.x0, player->area.y0}).first, 0);
    add_rect_cells(excluded, floor->room_rect(room));
  }
  for (std::int32_t r = 0; r < room_count; ++r) {
    for (const stratum::grid_no exit : floor->group_at(r)) {
      const stratum::point_t p = stratum::from_grid_no(exit);
      if (p.x == stratum::none) continue;
      // The upper bounds are exclusive: an exit at (5, 8) removes x 4 to 6 and y 7 to 9.
      add_rect_cells(excluded, {p.x - 1, p.y - 1, p.x + 2, p.y + 2});
    }
  }
  sort_cells(excluded);
  cells_t cells = without(candidates, excluded);
  if (cells.size() < kMinimumCells) return {};

  if (radius > 0 && player) {
    bool found = false;
    // The widest block is tried first: radius 3 tries 3, 2, 1 and 0, where 0 removes just the
    // player's own area. Each try starts from the untouched cells, so a failed width leaves no
    // trace.
    for (std::int32_t k = radius; k >= 0; --k) {
      cells_t ring;
      add_rect_cells(ring, widened(player->area, k));
      sort_cells(ring);
      cells_t rest = without(cells, ring);
      if (rest.size() >= kMinimumCells) {
        cells = std::move(rest);
        found = true;
        break;
      }
    }
    if (!found) return {};
  }

  // A Fisher-Yates shuffle: entry i changes places with one of the entries 0 to i, possibly
  // itself. As the cells start out sorted, the same engine state and cells give the same order.
  for (std::size_t i = 1; i < cells.size(); ++i) {
    const std::uint32_t j = Xorshift::uniform_index64(shuffle, static_cast<std::uint32_t>(i + 1));
    std::swap(cells[i], cells[j]);
  }
  return cells;
}

}  // namespace ostrel::battle
