/*
 * Picks random free cells on the current floor and puts traps, plain objects and items on the map.
 * The cell search works on sorted lists of cell numbers: it gathers candidates, subtracts the
 * forbidden ones by set difference and shuffles what remains. Creation is a separate path that
 * takes a point the caller has chosen: it makes the unit with a fresh serial, enters it in the
 * cell index and then sets up its appearance, optionally behind the caller's command handle.
 */
#include "battle/world/placement_cells.h"

#include <algorithm>
#include <iterator>

#include "battle/btSystem.h"
#include "battle/stratum/grid.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/logic/placement.h"
#include "battle/unit/row_bytes.h"
#include "battle/world/appearance.h"
#include "data/dungeon_record.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"

namespace ostrel::battle {

namespace {

using cells_t = std::vector<stratum::grid_no>;

// Sorted ascending by cell number, each cell once.
void sort_cells(cells_t& cells) {
  // Sorting has to come first: unique removes only adjacent duplicates, and the set difference in
  // without() needs ascending input.
  std::sort(cells.begin(), cells.end());
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

// The cells of a rectangle row by row; cells outside the grid are left out.
void add_rect_cells(cells_t& out, const stratum::rect_t& r) {
  // The upper bounds are exclusive, so a rectangle with x0 4 and x1 7 covers columns 4, 5 and 6;
  // an empty or inverted one adds nothing.
  for (std::int64_t y = r.y0; y < r.y1; ++y) {
    for (std::int64_t x = r.x0; x < r.x1; ++x) {
      const stratum::grid_no n =
          stratum::to_grid_no({static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
      if (n != stratum::no_cell) out.push_back(n);
    }
  }
}

// Both lists must have been through sort_cells, since the difference is found in one parallel pass
// over the two.
cells_t without(const cells_t& a, const cells_t& b) {
  cells_t out;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

// Widens a rectangle by k cells on each side, saturating at the int range.
stratum::rect_t widened(const stratum::rect_t& r, std::int32_t k) {
  // The sums are made in 64 bits and clamped afterwards, because an int32 overflow would be
  // undefined. A one-cell area from 5 to 6 widened by 2 becomes 3 to 8, five cells across.
  const auto clamp = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
  };
  return {clamp(std::int64_t{r.x0} - k), clamp(std::int64_t{r.y0} - k), clamp(std::int64_t{r.x1} + k),
          clamp(std::int64_t{r.y1} + k)};
}

// The cached weak pointer is tried first and the world is asked only when it has expired. The
// result can still be null, so callers test it.
std::shared_ptr<unit::unit_t> player_of(system_t& world) {
  std::shared_ptr<unit::unit_t> player = world.active_player_cache.lock();
  if (!player) player = world.active_player();
  return player;
}

// This limit applies to the list after the fixed exclusions and again to each ring tried around
// the player.
constexpr std::size_t kMinimumCells = 10;

// Enters a new floor object in the cell index; the index's counter moves.
void index_object(system_t& world, const std::shared_ptr<unit::lower_t>& object) { world.cell_index.add(object); }

// The new object's appearance set-up; with the caller's handle, the
// commands that show its actor follow behind that handle, and the actor
// counts as busy while that chain runs.
void show_behind(system_t& world, std::uint32_t serial, const present_handle_t& handle) {
  // Without a handle there is no chain to follow, so the object keeps just the set-up that was
  // made before this call.
  if (!handle || !world.interface) return;
  Interface::interface_t& facade = *world.interface;
  present_handle_t h = facade.push_after(handle, facade.make_hide_callback(serial, handle, false, false, -1));
  facade.push_after(h, facade.attach_to_actor(serial, handle));
}

present_handle_t present_lower_object(system_t& world, const std::shared_ptr<unit::lower_t>& object,
                                      const present_handle_t& handle) {
  // The set-up happens with or without a handle. The returned handle is the one from
  // present_lower, not the end of the chain that show_behind adds.
  present_handle_t shown = present_lower(world, object, false);
  show_behind(world, object->serial, handle);
  return shown;
}

present_handle_t present_item_object(system_t& world, const std::shared_ptr<unit::litem_t>& object,
                                     const present_handle_t& handle) {
  present_handle_t shown = present_litem(world, object);
  show_behind(world, object->serial, handle);
  return shown;
}

}  // namespace

std::vector<stratum::grid_no> placement_cells(system_t& world, std::int32_t radius, bool exclude_player_room,
                                              bool corridors_only, bool rooms_only,
                                              const stratum::rect_t* exclude_rect) {
  // The engine moves one step per call whatever the outcome; the shuffle
  // draws from the copy taken before that step.
  Xorshift::xorshift_t<64> shuffle = Xorshift::copy_then_step(world.locate_random);

  const stratum::implement_t* floor = world.stratum.model;
  // The placement engine has already stepped here, so a world without a floor still uses up one
  // step.
  if (!floor) return {};
  const std::shared_ptr<unit::unit_t> player = player_of(world);
  const std::span<const stratum::tile_t> tiles = floor->tiles();
  const std::int32_t last = stratum::to_grid_no({floor->width() - 1, floor->height() - 1});
  const auto room_count = static_cast<std::int32_t>(floor->room_count());

  cells_t candidates;
  // rooms_only wins over corridors_only. It takes the room rectangles whole, without the floor
  // test that the tile scan below applies.
  if (rooms_only) {
    for (std::int32_t r = 0; r < room_count; ++r) add_rect_cells(candidates, floor->room_rect(r));
  } else {
    // The bound is signed: a floor whose last cell lies outside the grid has
    // -1 here and gives no tile candidates at all.
    for (std::int32_t c = 0; c < last; ++c) {
      if (static_cast<std::size_t>(c) >= tiles.size()) break;
      const stratum::tile_t& t = tiles[static_cast<std::size_t>(c)];
      if (t.floor == 0) continue;
      // For corridors a tile must be neither a wall nor carry a room number above 0; a room value
      // of 0 or less passes.
      if (corridors_only && (t.kind == ROGUE::CRogueMap::tile_wall || t.room > 0)) continue;
      candidates.push_back(static_cast<stratum::grid_no>(c));
    }
  }
  sort_cells(candidates);

  cells_t excluded;
  if (exclude_rect) add_rect_cells(excluded, *exclude_rect);
  // With a single room this exclusion is skipped, as it would remove every room cell there is.
  if (exclude_player_room && room_count > 1) {
    std::int32_t room = 0;
    // Room 0 is excluded when there is no player or when the lookup gives a negative index.
    if (player) room = std::max(floor->grid_index({player->area.x0, player->area.y0}).first, 0);
    add_rect_cells(excluded, floor->room_rect(room));
  }
  for (std::int32_t r = 0; r < room_count; ++r) {
    for (const stratum::grid_no exit : floor->group_at(r)) {
      const stratum::point_t p = stratum::from_grid_no(exit);
      // An exit that maps to no position is skipped before any arithmetic on its coordinates. An
      // exit at (5, 7) excludes x 4 to 6 and y 6 to 8.
      if (p.x == stratum::none) continue;
      add_rect_cells(excluded, {p.x - 1, p.y - 1, p.x + 2, p.y + 2});
    }
  }
  sort_cells(excluded);
  cells_t cells = without(candidates, excluded);
  // Checked before the radius, since taking a ring away can only shorten the list further.
  if (cells.size() < kMinimumCells) return {};

  if (radius > 0 && player) {
    bool found = false;
    // The widest ring is tried first, each time against the full list. For radius 3 and a one-cell
    // player the squares hold 49, 25, 9 and 1 cells: if 20 cells remain and 15 lie in the largest,
    // 5 are left and k drops to 2; if 8 lie in that one, 12 are left and it is used. k 0 removes
    // only the player's own area, and if even that leaves too few the result is empty.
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

  // A forward shuffle: each cell swaps with one at or before its own place, and staying put must
  // remain possible for the order to be even. The draws come from the copy, so the number of cells
  // has no effect on the world's engine.
  for (std::size_t i = 1; i < cells.size(); ++i) {
    const std::uint32_t j = Xorshift::uniform_index64(shuffle, static_cast<std::uint32_t>(i + 1));
    std::swap(cells[i], cells[j]);
  }
  return cells;
}

std::shared_ptr<unit::lower_t> put_lower(system_t& world, const info::unitinf_t* row, stratum::point_t point,
                                         std::int32_t number, std::int32_t ext_mode, const present_handle_t& handle) {
  if (!row) return nullptr;
  const std::int32_t kind = row->kind;
  // Refused before a serial is made or the index is touched, so a null result leaves the world as
  // it was.
  if (kind >= 6 && kind <= 11) return nullptr;
  unit::object_args_t args;
  args.system = &world;
  args.serial = unit::make_serial(world.stratum_cell);
  args.data = row;
  const bool exposable = (row_field<std::uint8_t>(row, 71) & 0x01u) != 0;
  std::shared_ptr<unit::lower_t> object;
  std::shared_ptr<unit::ltrap_t> trap;
  if (kind >= 3 && kind <= 5) {
    // A caller's number of 0 means "use the row's", so 0 itself cannot be asked for.
    const std::int32_t no = number != 0 ? number : row_field<std::int32_t>(row, 32);
    // Only rows with 5 in the field at offset 20 bring a count of their own; other traps get the
    // no_count marker.
    const std::int32_t rem =
        row_field<std::int32_t>(row, 20) == 5 ? row_field<std::int32_t>(row, 40) : unit::ltrap_t::no_count;
    trap = world.make_ltrap(args, point, no, exposable, rem);
    object = trap;
  } else {
    object = world.make_lower(args, point);
  }
  index_object(world, object);
  // Mode 0 keeps what make_ltrap set. A positive mode always hides the trap, a negative one
  // exposes it only if the row's bit is set. This is settled before the appearance set-up below.
  if (ext_mode != 0 && trap) trap->ext = exposable && ext_mode < 0;
  // The cached cells were worked out before this object existed, so they are dropped once it is in
  // the index.
  if (row->id == 1015) world.marked_cells_cache.reset();
  present_lower_object(world, object, handle);
  return object;
}

std::pair<std::shared_ptr<unit::litem_t>, present_handle_t> put_item(system_t& world, const info::unitinf_t* row,
                                                                    stratum::point_t point, const data::item_t& item,
                                                                    const present_handle_t& handle,
                                                                    bool use_dungeon_knowledge) {
  // Flags are decided on a copy; the caller's item stays unchanged.
  data::item_t copy = item;
  constexpr std::uint32_t decided = data::item_t::kUnidentified | data::item_t::kIdentified;
  // An item with id 0 or with either flag already set keeps its state. Otherwise exactly one flag
  // is set, and an id without a master row counts as unidentified.
  if (copy.id != 0 && (copy.flags & decided) == 0) {
    const info::unitinf_t* master = fld_t<info::unitinf_t>::instance().find(copy.id);
    const bool automatic = master && (master->flags68 & 0x01u) != 0;
    copy.flags |= automatic ? data::item_t::kIdentified : data::item_t::kUnidentified;
  }
  // This also reaches items that came in already marked unidentified, not just those decided
  // above.
  if ((copy.flags & data::item_t::kUnidentified) != 0 && !copy.single() && use_dungeon_knowledge) {
    const data::identification_map_t& known = data::dungeon_section().get().identification.get();
    const auto it = known.find(copy.id);
    // A recorded value below 2 is not enough. The one flag is cleared as the other is set, so both
    // never stand together.
    if (it != known.end() && it->second >= 2)
      copy.flags = (copy.flags & ~data::item_t::kUnidentified) | data::item_t::kIdentified;
  }
  unit::object_args_t args;
  args.system = &world;
  args.serial = unit::make_serial(world.stratum_cell);
  args.data = row;
  std::shared_ptr<unit::litem_t> object = world.make_litem(args, point, copy);
  index_object(world, object);
  present_handle_t shown = present_item_object(world, object, handle);
  return {object, shown};
}

// The request keeps a plain pointer to the world and must not outlive it.
logic::placement_t placement_of(system_t& world, const info::unitinf_t& row) {
  logic::placement_t request;
  request.kind = row.kind;
  request.size = row_field<std::int32_t>(&row, 16);
  request.id = row.id;
  request.battle = &world;
  return request;
}

}  // namespace ostrel::battle
