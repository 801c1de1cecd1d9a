/*
 * Builds a floor from a filler that writes the map, either the generator or a plain single room.
 * After the fill, the model derives its data in a fixed order: room rectangles and exits,
 * corridors walked from those exits, the graph of exit distances, and the flat graph. Later steps
 * read what earlier ones stored, and cell numbers depend on the grid size being set first. Graph
 * edges point into the corridor table, so changing the table means deriving the graph again. The
 * free functions at the end choose the filler and hand a floor to the holder only once its build
 * has succeeded.
 */
#include "battle/stratum/implement.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "base/log_print.h"
#include "base/random.h"
#include "data/btConfig.h"
#include "platform/d3d/d3d_application.h"

namespace ostrel::stratum {

namespace {

// The largest single room grid accepted: far beyond any floor, small enough
// that a wild size from a table cannot exhaust memory.
constexpr std::int64_t max_single_room_tiles = 1 << 22;

bool open_link(std::int32_t link) {
  return link == ROGUE::CRogueMap::link_passage || link == ROGUE::CRogueMap::link_room ||
         link == ROGUE::CRogueMap::link_open;
}

// Row first, then column.
bool reads_before(point_t a, point_t b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }

// Steps between two cells ignoring walls: (4, 2) to (9, 5) gives 5 + 3 = 8.
std::int32_t manhattan(grid_no a, grid_no b) {
  const point_t pa = from_grid_no(a);
  const point_t pb = from_grid_no(b);
  return std::abs(pa.x - pb.x) + std::abs(pa.y - pb.y);
}

// Keeps one edge per ordered pair of exits. Between two corridors the shorter stays; a room edge
// (null cells) replaces a corridor even when longer, so a room edge of 9 displaces a corridor of
// 5.
void add_edge(exit_graph_t& graph, grid_no from, grid_no to, std::int32_t length, const std::vector<grid_no>* cells) {
  auto& edges = graph[from];
  auto [it, added] = edges.try_emplace(to, edge_t{length, cells});
  if (added) return;
  // A room's own edge between two exits always wins over a corridor's.
  if (length < it->second.length || (it->second.corridor && !cells)) it->second = {length, cells};
}

// Returned by reference from group_at, so it has to outlive the call.
const std::vector<grid_no> no_exits;

// The map is told true only for phase 1 with success; other combinations reach it as false.
void on_floor_device_reset(int phase, int success, void* user) {
  static_cast<ROGUE::CRogueMap*>(user)->on_device_reset(phase == 1 && success != 0);
}

}  // namespace

bool corridor_less::operator()(const corridor_t& a, const corridor_t& b) const {
  auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
  if (a.room_b != b.room_b) return u(a.room_b) < u(b.room_b);
  if (a.room_a != b.room_a) return u(a.room_a) < u(b.room_a);
  if (a.cell_b != b.cell_b) return u(a.cell_b) < u(b.cell_b);
  if (a.cell_a != b.cell_a) return u(a.cell_a) < u(b.cell_a);
  // Two corridors may join the same exits by different ways; comparing their cells keeps both in
  // the table.
  return std::lexicographical_compare(a.sorted.begin(), a.sorted.end(), b.sorted.begin(), b.sorted.end(),
                                      [&u](grid_no x, grid_no y) { return u(x) < u(y); });
}

implement_t::implement_t(advancer::container_t* advancers, draw::container_t* drawers)
    : advancers_(advancers), drawers_(drawers) {
  // Registers the address of a member, so the object must stay where it was constructed; copying
  // is deleted for the class. The destructor has to pass the same function and pointer to remove
  // it.
  D3DApplication::AddResetCallback(on_floor_device_reset, &map_);
  reset_registered_ = true;
}

implement_t::~implement_t() {
  if (reset_registered_) D3DApplication::RemoveResetCallback(on_floor_device_reset, &map_);
}

void implement_t::build(const map_filler_t& fill) {
  fill(map_);
  width_ = map_.tile_width;
  height_ = map_.tile_height;
  cell_count_ = static_cast<std::uint32_t>(width_) * static_cast<std::uint32_t>(height_);
  // Checked before the grid size is set, so a refused map leaves that size alone. The negative
  // tests are needed because two negative sizes could multiply to a plausible count.
  if (map_.tile_width < 0 || map_.tile_height < 0 || map_.tiles.size() != cell_count_)
    throw std::domain_error(ROGUE::rogue_map_error);
  // The conversions between points and cell numbers take no width of their own, so this has to
  // come before the derive steps.
  set_grid_size(static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_));
  room_count_ = static_cast<std::uint32_t>(map_.rooms.size());
  derive_rooms();
  derive_corridors();
  derive_exit_graph();
  derive_flat_graph();
  map_.create_minimap(0, true);
}

void implement_t::derive_rooms() {
  room_rects_.assign(room_count_, rect_t{0, 0, 0, 0});
  room_exits_.assign(room_count_, {});
  std::vector<bool> seen(room_count_, false);
  for (std::int32_t y = 0; y < height_; ++y) {
    for (std::int32_t x = 0; x < width_; ++x) {
      // Tiles number their rooms from 1. A tile in no room has 0, which wraps to 0xFFFFFFFF here
      // and fails the range test below.
      const std::uint32_t index = static_cast<std::uint32_t>(map_.tile(x, y).room) - 1u;
      if (index >= room_count_) continue;
      rect_t& r = room_rects_[index];
      // The first tile sets the rectangle outright, since growing from (0, 0, 0, 0) would pin the
      // west and north edges to 0. Tiles (5, 3) and (9, 7) end as (5, 3, 10, 8); a room without
      // tiles stays empty.
      if (!seen[index]) {
        r = {x, y, x + 1, y + 1};
        seen[index] = true;
        continue;
      }
      r.x0 = std::min(r.x0, x);
      r.y0 = std::min(r.y0, y);
      r.x1 = std::max(r.x1, x + 1);
      r.y1 = std::max(r.y1, y + 1);
    }
  }
  // Looks up the map's coarse cells, not tiles; null outside the map or past the end of the cell
  // list.
  auto cell = [this](std::int32_t cx, std::int32_t cy) -> const ROGUE::CRogueMap::cell_t* {
    if (cx < 0 || cy < 0 || cx >= map_.width || cy >= map_.height) return nullptr;
    const auto i = static_cast<std::size_t>(cx) + static_cast<std::size_t>(cy) * map_.width;
    return i < map_.cells.size() ? &map_.cells[i] : nullptr;
  };
  for (std::uint32_t n = 0; n < room_count_; ++n) {
    const ROGUE::CRogueMap::rect_t& r = map_.rooms[n];
    std::vector<grid_no>& exits = room_exits_[n];
    // Collects the door tile of an open side. A room one cell wide and high is asked for its four
    // sides through the same cell.
    auto take = [&exits](const ROGUE::CRogueMap::cell_t* c, ROGUE::CRogueMap::side_t side) {
      if (c && open_link(c->link[side])) exits.push_back(to_grid_no({c->door[side].x, c->door[side].y}));
    };
    for (std::int32_t cx = r.x; cx < r.x + r.w; ++cx) {
      take(cell(cx, r.y), ROGUE::CRogueMap::north);
      take(cell(cx, r.y + r.h - 1), ROGUE::CRogueMap::south);
    }
    for (std::int32_t cy = r.y; cy < r.y + r.h; ++cy) {
      take(cell(r.x, cy), ROGUE::CRogueMap::west);
      take(cell(r.x + r.w - 1, cy), ROGUE::CRogueMap::east);
    }
    // Doors outside the grid became no_cell and are dropped. Duplicates stay: the corridor table
    // merges equal walks, and the exit graph skips pairs of equal cells.
    std::sort(exits.begin(), exits.end());
    exits.erase(std::remove(exits.begin(), exits.end(), no_cell), exits.end());
  }
}

// Depth-first walk from an exit: path holds the cells from that exit to p, and each call adds p
// and takes it off again before returning. A corridor is stored whenever p touches a room tile, or
// when p is a dead end. The walk does not stop at the first room, so a branching corridor yields
// several entries.
void implement_t::walk_corridor(std::int32_t room, point_t p, point_t from, std::vector<point_t>& path,
                                corridor_steps_t& steps) {
  static constexpr point_t offsets[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  path.push_back(p);
  const std::size_t steps_before = steps.log.size();
  bool continued = false;
  auto cells_of = [](const std::vector<point_t>& points) {
    std::vector<grid_no> out;
    out.reserve(points.size());
    for (point_t q : points) out.push_back(to_grid_no(q));
    return out;
  };
  auto store = [this](corridor_t entry) {
    entry.sorted = entry.cells;
    std::sort(entry.sorted.begin(), entry.sorted.end());
    corridors_.insert(std::move(entry));
  };
  for (std::uint8_t direction = 0; direction < 4; ++direction) {
    const point_t n{p.x + offsets[direction].x, p.y + offsets[direction].y};
    // Bars turning straight back. The first call passes none_point, which equals no neighbour of a
    // real cell.
    if (n == from) continue;
    const tile_t& t = cell_at(n);
    if (t.kind == ROGUE::CRogueMap::tile_wall) continue;
    // Set before the tests below, so a cell whose onward step is skipped there does not count as a
    // dead end.
    continued = true;
    if (t.room >= 1) {
      // An exit lies beside its own room; without this the walk would record a corridor from the
      // exit to itself.
      if (p == path.front()) continue;
      const std::int32_t reached = t.room - 1;
      const point_t f = path.front();
      corridor_t entry;
      entry.cells = cells_of(path);
      // Gives both walking directions the same form. Walking from room 2 to room 0 stores room a
      // 0, cell a as the cell just reached, and the cells reversed, exactly as the walk from room
      // 0 does, so the table keeps one. A loop back to the same room is ordered by its end cells
      // instead.
      if (room < reached || (room == reached && reads_before(f, p))) {
        entry.room_a = room;
        entry.room_b = reached;
        entry.cell_a = to_grid_no(f);
        entry.cell_b = to_grid_no(p);
      } else {
        entry.room_a = reached;
        entry.room_b = room;
        entry.cell_a = to_grid_no(p);
        entry.cell_b = to_grid_no(f);
        std::reverse(entry.cells.begin(), entry.cells.end());
      }
      store(std::move(entry));
      continue;
    }
    // The step into n from p: n is a floor tile, so inside the grid.
    const auto tile = static_cast<std::uint32_t>(to_grid_no(n));
    // North is 1, east 2, south 4, west 8. A path may cross a tile again from another side, but
    // not enter it twice in the same direction, which ends loops and bounds the recursion.
    const auto bit = static_cast<std::uint8_t>(1u << direction);
    if (steps.entered[tile] & bit) continue;
    steps.entered[tile] |= bit;
    steps.log.emplace_back(tile, bit);
    walk_corridor(room, n, p, path, steps);
  }
  if (!continued) {
    corridor_t entry;
    entry.room_a = room;
    entry.room_b = -1;
    entry.cell_a = to_grid_no(path.front());
    entry.cell_b = to_grid_no(p);
    entry.cells = cells_of(path);
    store(std::move(entry));
  }
  // Deeper calls have already undone their steps, so what remains above the mark belongs to this
  // call. Left set, these bits would block other branches from the same tiles.
  while (steps.log.size() > steps_before) {
    steps.entered[steps.log.back().first] &= static_cast<std::uint8_t>(~steps.log.back().second);
    steps.log.pop_back();
  }
  path.pop_back();
}

void implement_t::derive_corridors() {
  corridors_.clear();
  std::vector<point_t> path;
  corridor_steps_t steps;
  // One table serves all the walks, because each walk clears its own bits before it returns.
  steps.entered.assign(cell_count_, 0);
  for (std::uint32_t r = 0; r < room_count_; ++r) {
    for (grid_no e : room_exits_[r]) {
      path.clear();
      walk_corridor(static_cast<std::int32_t>(r), from_grid_no(e), none_point, path, steps);
    }
  }
}

void implement_t::derive_exit_graph() {
  exit_graph_.clear();
  for (const corridor_t& c : corridors_) {
    // A dead end leads to no second exit, so it adds no edge.
    if (c.room_a == -1 || c.room_b == -1) continue;
    // Counts cells including both ends, so a straight corridor of 6 cells costs 6 although it
    // takes 5 steps.
    const auto length = static_cast<std::int32_t>(c.cells.size());
    // Elements of a set do not move, so these pointers hold until the corridor table is cleared.
    add_edge(exit_graph_, c.cell_a, c.cell_b, length, &c.sorted);
    add_edge(exit_graph_, c.cell_b, c.cell_a, length, &c.sorted);
  }
  // Must follow the corridors: add_edge lets a room edge replace a corridor, but a shorter
  // corridor added afterwards would replace the room edge.
  for (const std::vector<grid_no>& exits : room_exits_) {
    for (std::size_t i = 0; i < exits.size(); ++i) {
      for (std::size_t j = 0; j < exits.size(); ++j) {
        if (i == j || exits[i] == exits[j]) continue;
        const std::int32_t length = manhattan(exits[i], exits[j]);
        add_edge(exit_graph_, exits[i], exits[j], length, nullptr);
        add_edge(exit_graph_, exits[j], exits[i], length, nullptr);
      }
    }
  }
}

const std::vector<grid_no>& implement_t::group_at(std::int32_t room) const {
  // The unsigned cast turns a negative room into a huge index, so one comparison covers both ends.
  if (static_cast<std::uint32_t>(room) >= room_count_) return no_exits;
  return room_exits_[static_cast<std::size_t>(room)];
}

std::int32_t implement_t::walkable_count() const {
  std::int32_t n = 0;
  for (const tile_t& tile : tiles()) n += tile.floor != 0 ? 1 : 0;
  return n;
}

rect_t implement_t::room_rect(std::int32_t room) const {
  if (static_cast<std::uint32_t>(room) >= room_count_) return {0, 0, 0, 0};
  return room_rects_[static_cast<std::size_t>(room)];
}

void single_room_layout(ROGUE::CRogueMap& map, std::int32_t w, std::int32_t h) {
  using ROGUE::CRogueMap;
  // Two wall columns on either side, two wall rows above and three below: a 21 x 15 room gives 25
  // x 20, or 500 tiles. The 64-bit sums keep extreme sizes from overflowing before the limit is
  // tested.
  const std::int64_t width = static_cast<std::int64_t>(w) + 4;
  const std::int64_t height = static_cast<std::int64_t>(h) + 5;
  if (w < 1 || h < 1 || width * height > max_single_room_tiles) {
    print_log("single_room_layout: refused room size %d x %d", w, h);
    throw std::domain_error(ROGUE::rogue_map_error);
  }
  const CRogueMap::tile_t wall{};
  const CRogueMap::tile_t room{1, CRogueMap::tile_room, 1, 1, 0, 0, 0};
  map.tiles.clear();
  map.tiles.reserve(static_cast<std::size_t>(width * height));
  map.tiles.insert(map.tiles.end(), static_cast<std::size_t>(width * 2), wall);
  for (std::int32_t y = 0; y < h; ++y) {
    map.tiles.insert(map.tiles.end(), 2, wall);
    map.tiles.insert(map.tiles.end(), static_cast<std::size_t>(w), room);
    map.tiles.insert(map.tiles.end(), 2, wall);
  }
  map.tiles.insert(map.tiles.end(), static_cast<std::size_t>(width * 3), wall);
  if (static_cast<std::int64_t>(map.tiles.size()) != width * height) throw std::domain_error(ROGUE::rogue_map_error);
  map.width = 1;
  map.height = 1;
  CRogueMap::cell_t cell;
  cell.kind = CRogueMap::kind_room;
  cell.room = 1;
  map.cells.assign(1, cell);
  map.rooms.assign(1, CRogueMap::rect_t{0, 0, 1, 1});
  map.tile_width = static_cast<std::int32_t>(width);
  map.tile_height = static_cast<std::int32_t>(height);
  // Spans the whole grid with its walls, unlike the rectangle derive_rooms takes from the room's
  // tiles.
  map.tile_rooms.assign(1, CRogueMap::rect_t{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)});
}

bool build(holder_t& holder, const void* seed16, advancer::container_t* advancers, draw::container_t* drawers,
           const map_filler_t& fill) {
  (void)seed16;  // the filler carries the seed; the model itself needs none
  if (holder.floor) {
    print_log("ostrel::stratum::build: the battle already holds a floor");
    return false;
  }
  // The floor is built in a local pointer and moved in last, so a failed build leaves the holder
  // as it was.
  try {
    auto floor = std::make_unique<implement_t>(advancers, drawers);
    floor->build(fill);
    holder.floor = std::move(floor);
  } catch (const std::exception& e) {
    print_log("ostrel::stratum::build: %s", e.what());
    return false;
  }
  // Plain pointers into the owned floor, valid only as long as holder.floor keeps it.
  holder.model = holder.floor.get();
  holder.map = &holder.floor->map();
  holder.model_again = holder.floor.get();
  return true;
}

bool build_floor(holder_t& holder, const void* seed16, advancer::container_t* advancers, draw::container_t* drawers,
                 std::int32_t mode, std::uint32_t floor_number, std::pair<std::int32_t, std::int32_t>& size) {
  if (mode == 0) {
    size = {0, 0};
    // The lambda holds the seed's address, not its bytes; that is enough because the filler runs
    // before build returns.
    return build(holder, seed16, advancers, drawers,
                 [floor_number, seed16](ROGUE::CRogueMap& map) { ROGUE::CreateRogueMap(map, floor_number, seed16); });
  }
  xorshift128_t engine;
  // Reads a full engine state from seed16, so the pointer must not be null here.
  std::memcpy(&engine, seed16, sizeof engine);
  std::int32_t w = 21;
  std::int32_t h = 15;
  // Without a record the room stays 21 x 15, even in mode 2; modes other than 1 and 2 keep that
  // size too.
  if (const roominf_t* record = find_roominf(floor_number, engine)) {
    if (mode == 1) {
      w = record->params.single_room_width;
      h = record->params.single_room_height;
    } else if (mode == 2) {
      data::config_t& config = data::config_t::instance();
      const std::int32_t h_min = config.get_int(81, 10);
      const std::int32_t h_max = config.get_int(83, 20);
      const std::int32_t w_min = config.get_int(80, 10);
      const std::int32_t w_max = config.get_int(82, 20);
      // Height is drawn before width from the same engine; swapping the two would change the room
      // a seed gives.
      h = random_range(engine, {h_min, h_max});
      w = random_range(engine, {w_min, w_max});
    }
  }
  // The size without walls, written before the build, so the caller gets it even when the build
  // fails.
  size = {w, h};
  return build(holder, seed16, advancers, drawers,
               [w, h](ROGUE::CRogueMap& map) { single_room_layout(map, w, h); });
}

std::vector<grid_no> find_route(const holder_t& holder, grid_no start, grid_no goal,
                                const std::vector<grid_no>& blocked) {
  if (!holder.floor) return {};
  return holder.floor->find_route(start, goal, blocked);
}

}  // namespace ostrel::stratum
