#include "battle/stratum/rogue_map.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>

#include "base/log_print.h"

namespace ROGUE {

namespace {

using cell_t = CRogueMap::cell_t;
using tile_t = CRogueMap::tile_t;

// Bounds that keep a bad profile from looping for ever: far above anything
// a playable profile needs (the default profile restarts a few times at most).
constexpr int split_rect_restart_limit = 100000;
constexpr int split_rect_join_walk_limit = 1 << 20;
constexpr int set_tip_redraw_limit = 1 << 24;
// Every coarse cell becomes at least 8 by 8 tiles, and tiles are numbered
// by 32-bit cell numbers.
constexpr std::int64_t coarse_cell_limit = INT32_MAX / 64;

constexpr int rogue_side_dx[4] = {-1, 0, 1, 0};
constexpr int rogue_side_dy[4] = {0, -1, 0, 1};

int rogue_opposite(int side) { return (side + 2) % 4; }

// A raw draw: a value in [0, 2147483647] of the shared engine.
std::int32_t rogue_raw_draw() { return ostrel::random_range(ostrel::random_range_full); }

// A draw in [a, b] (bounds in either order); equal bounds draw nothing.
std::int32_t rogue_draw_closed(std::int32_t a, std::int32_t b) {
  if (a == b) return a;
  return ostrel::random_range({std::min(a, b), std::max(a, b)});
}

// A draw in [a, b) for a not above b; equal bounds draw nothing.
std::int32_t rogue_draw_half_open(std::int32_t a, std::int32_t b) {
  if (a == b) return a;
  return ostrel::random_range({a, b - 1});
}

// Into [lo, hi]; a bound pair in the wrong order gives lo.
std::int32_t rogue_clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) { return std::max(lo, std::min(v, hi)); }

bool link_decided(std::int32_t link) { return link == CRogueMap::link_closed || link == CRogueMap::link_open; }

// Room cells of the same room number: their side starts decided (3). Two
// room starts that found no space (both -1) count too, since nothing else
// ever decides the side between them.
bool rogue_same_room(const cell_t& a, const cell_t& b) {
  return a.kind == CRogueMap::kind_room && b.kind == CRogueMap::kind_room && a.room == b.room;
}

// The cells of one room: no corridor runs between them. Room starts without
// a room get points as passages do, so a corridor joins them.
bool rogue_inside_one_room(const cell_t& a, const cell_t& b) { return rogue_same_room(a, b) && a.room >= 1; }

class rogue_steps_t {
 public:
  explicit rogue_steps_t(CRogueMap& map) : m_(map) {}

  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_.width && y < m_.height; }
  int index(int x, int y) const { return x + y * m_.width; }
  // The cell across a side, or -1 at the border.
  int neighbour(int i, int side) const {
    const int x = i % m_.width + rogue_side_dx[side];
    const int y = i / m_.width + rogue_side_dy[side];
    return inside(x, y) ? index(x, y) : -1;
  }
  cell_t& cell(int i) { return m_.cells[static_cast<std::size_t>(i)]; }
  bool empty(int i) { return cell(i).kind == CRogueMap::kind_empty; }

  void init_links() {
    for (int i = 0; i < static_cast<int>(m_.cells.size()); ++i) {
      cell_t& c = cell(i);
      for (int side = 0; side < 4; ++side) {
        const int n = neighbour(i, side);
        if (c.kind == CRogueMap::kind_empty || n < 0 || empty(n)) {
          c.link[side] = CRogueMap::link_closed;
        } else {
          c.link[side] = rogue_same_room(c, cell(n)) ? CRogueMap::link_room : CRogueMap::link_undecided;
        }
      }
    }
  }

  bool cell_dead_end(const cell_t& c) const {
    int decided = 0;
    for (std::int32_t link : c.link) decided += link_decided(link) ? 1 : 0;
    return decided == 3;
  }

  bool room_dead_end(std::int32_t room) {
    if (room < 1 || room > static_cast<std::int32_t>(m_.rooms.size())) return false;
    const CRogueMap::rect_t& r = m_.rooms[static_cast<std::size_t>(room - 1)];
    int decided = 0;
    for (int y = r.y; y < r.y + r.h; ++y) {
      for (int x = r.x; x < r.x + r.w; ++x) {
        for (std::int32_t link : cell(index(x, y)).link) decided += link_decided(link) ? 1 : 0;
      }
    }
    return decided == 2 * (r.w + r.h) - 1;
  }

  // A cell is judged as its room when it is a room cell (a room start that
  // found no space has room -1 and is never a dead end).
  bool dead_end(int i) {
    const cell_t& c = cell(i);
    return c.kind == CRogueMap::kind_room ? room_dead_end(c.room) : cell_dead_end(c);
  }
  bool dead_end_at(int x, int y) { return inside(x, y) && !empty(index(x, y)) && dead_end(index(x, y)); }

  bool room_undecided(std::int32_t room) {
    const CRogueMap::rect_t& r = m_.rooms[static_cast<std::size_t>(room - 1)];
    for (int y = r.y; y < r.y + r.h; ++y) {
      for (int x = r.x; x < r.x + r.w; ++x) {
        if (cell_undecided(cell(index(x, y)))) return true;
      }
    }
    return false;
  }
  static bool cell_undecided(const cell_t& c) {
    return std::find(std::begin(c.link), std::end(c.link), CRogueMap::link_undecided) != std::end(c.link);
  }

  // Floods from start through sides whose link (on the side of the cell left)
  // is not closed into non-empty cells, labelling each cell reached with the
  // smallest number of steps. Breadth first, so each cell is settled once:
  // the same labels as a relaxing depth-first flood.
  void flood_distances(int start) {
    for (cell_t& c : m_.cells) c.label = INT32_MAX;
    queue_.clear();
    cell(start).label = 0;
    queue_.push_back(start);
    for (std::size_t head = 0; head < queue_.size(); ++head) {
      const int i = queue_[head];
      const std::int32_t next = cell(i).label + 1;
      for (int side = 0; side < 4; ++side) {
        if (cell(i).link[side] == CRogueMap::link_closed) continue;
        const int n = neighbour(i, side);
        if (n < 0 || empty(n) || next >= cell(n).label) continue;
        cell(n).label = next;
        queue_.push_back(n);
      }
    }
  }
  std::int32_t distance(int from, int to) {
    flood_distances(from);
    return cell(to).label;
  }

  std::int32_t count_groups() {
    for (cell_t& c : m_.cells) c.label = 0;
    std::int32_t groups = 0;
    for (int start = 0; start < static_cast<int>(m_.cells.size()); ++start) {
      if (empty(start) || cell(start).label != 0) continue;
      ++groups;
      queue_.clear();
      cell(start).label = groups;
      queue_.push_back(start);
      for (std::size_t head = 0; head < queue_.size(); ++head) {
        const int i = queue_[head];
        for (int side = 0; side < 4; ++side) {
          if (cell(i).link[side] == CRogueMap::link_closed) continue;
          const int n = neighbour(i, side);
          if (n < 0 || empty(n) || cell(n).label != 0) continue;
          cell(n).label = groups;
          queue_.push_back(n);
        }
      }
    }
    return std::max(groups, 1);
  }

  // Paths of `length` empty cells leading away from a dead end. A strict
  // search keeps only paths whose end touches another dead end.
  void search_paths(int start, int length, bool lenient, std::vector<std::vector<int>>& found) {
    for (cell_t& c : m_.cells) c.label = 0;
    path_.clear();
    walk_paths(start, 0, length, lenient, found);
  }

  void join_dead_ends() {
    std::vector<std::vector<int>> found;
    for (;;) {
      init_links();
      found.clear();
      for (int i = 0; i < static_cast<int>(m_.cells.size()) && found.empty(); ++i) {
        if (empty(i) || !dead_end(i)) continue;
        search_paths(i, 1, false, found);
        if (found.empty()) search_paths(i, 2, false, found);
        if (found.empty()) search_paths(i, 1, true, found);
      }
      if (found.empty()) return;
      const std::int32_t r = rogue_raw_draw();
      for (int i : found[static_cast<std::size_t>(r) % found.size()]) cell(i).kind = CRogueMap::kind_passage;
    }
  }

 private:
  void walk_paths(int from, int steps, int length, bool lenient, std::vector<std::vector<int>>& found) {
    if (cell(from).label != 0) return;
    cell(from).label = 1;
    static constexpr int order[4] = {CRogueMap::west, CRogueMap::east, CRogueMap::north, CRogueMap::south};
    const int x = from % m_.width;
    const int y = from / m_.width;
    for (int side : order) {
      const int nx = x + rogue_side_dx[side];
      const int ny = y + rogue_side_dy[side];
      if (!inside(nx, ny) || !empty(index(nx, ny))) continue;
      path_.push_back(index(nx, ny));
      if (steps + 1 < length) {
        walk_paths(index(nx, ny), steps + 1, length, lenient, found);
      } else {
        // One further in the same direction, and the two cells beside the
        // new cell across that direction.
        const int px = rogue_side_dy[side] != 0 ? 1 : 0;
        const int py = rogue_side_dx[side] != 0 ? 1 : 0;
        if (lenient || dead_end_at(nx + rogue_side_dx[side], ny + rogue_side_dy[side]) ||
            dead_end_at(nx - px, ny - py) || dead_end_at(nx + px, ny + py)) {
          found.push_back(path_);
        }
      }
      path_.pop_back();
    }
  }

  CRogueMap& m_;
  std::vector<int> queue_;
  std::vector<int> path_;
};

[[noreturn]] void rogue_fail(const char* message) {
  print_log("%s", message);
  throw std::domain_error(rogue_map_error);
}

}  // namespace

std::int32_t CRogueMap::count_groups() { return rogue_steps_t(*this).count_groups(); }

void CRogueMap::fill_tiles(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, const tile_t& tile) {
  // A corridor may start at the unset door (-1, -1) of a room start that
  // found no space; nothing is written outside the grid.
  const std::int32_t left = std::max(std::min(x0, x1), 0);
  const std::int32_t right = std::min(std::max(x0, x1), tile_width - 1);
  const std::int32_t top = std::max(std::min(y0, y1), 0);
  const std::int32_t bottom = std::min(std::max(y0, y1), tile_height - 1);
  for (std::int32_t y = top; y <= bottom; ++y) {
    tile_t* row = tiles.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(tile_width);
    std::fill(row + left, row + right + 1, tile);
  }
}

bool CRogueMap::SplitRect(std::int32_t a, std::int32_t b, std::int32_t w, std::int32_t h, std::int32_t e,
                          std::int32_t f, std::int32_t g, std::int32_t room_max_height) {
  width = w;
  height = h;
  // Profiles that cannot give a map: no grid, no room size (the test below
  // would divide by zero), a room maximum below its minimum (a room would
  // leave the space it was given), a room count that can never be reached.
  if (w < 1 || h < 1 || e < 1 || f < 1 || g < e || room_max_height < f || a > b) return false;
  if (static_cast<std::int64_t>(w) * h > coarse_cell_limit) return false;
  if (static_cast<std::int64_t>(h / f) * (w / e) < a) return false;

  rogue_steps_t steps(*this);
  for (int restart = 0;; ++restart) {
    if (restart == split_rect_restart_limit) return false;
    cells.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), cell_t{});
    rooms.clear();
    for (std::int32_t y = 0; y < h; ++y) {
      for (std::int32_t x = 0; x < w; ++x) {
        cell_t& c = cells[static_cast<std::size_t>(x + y * w)];
        if (c.room != 0) continue;
        if (static_cast<std::int64_t>(rooms.size()) < b) {
          const std::int32_t r = rogue_raw_draw();
          c.room = -1;
          if (r % 3 == 0) {
            c.kind = kind_empty;
          } else if (r % 3 == 1) {
            c.kind = kind_passage;
          } else {
            c.kind = kind_room;
            std::int32_t run_x = 1;
            while (x + run_x < w && cells[static_cast<std::size_t>(x + run_x + y * w)].room == 0) ++run_x;
            if (run_x < e) continue;
            std::int32_t run_y = 1;
            while (y + run_y < h && cells[static_cast<std::size_t>(x + (y + run_y) * w)].room == 0) ++run_y;
            if (run_y < f) continue;
            const std::int32_t room_w = rogue_draw_closed(e, std::min(g, run_x));
            const std::int32_t room_h = rogue_draw_closed(f, std::min(room_max_height, run_y));
            rooms.push_back({x, y, room_w, room_h});
            const auto number = static_cast<std::int32_t>(rooms.size());
            for (std::int32_t ry = y; ry < y + room_h; ++ry) {
              for (std::int32_t rx = x; rx < x + room_w; ++rx) {
                cell_t& rc = cells[static_cast<std::size_t>(rx + ry * w)];
                rc.kind = kind_room;
                rc.room = number;
              }
            }
          }
        } else {
          const std::int32_t r = rogue_raw_draw();
          c.kind = r % 2 == 0 ? kind_passage : kind_empty;
          c.room = -1;
        }
      }
    }
    if (static_cast<std::int64_t>(rooms.size()) >= a) break;
  }

  // Joins the pieces: empty cells become passages until one group is left.
  for (int walk = 0; steps.count_groups() > 1; ++walk) {
    if (walk == split_rect_join_walk_limit) return false;
    for (cell_t& c : cells) {
      if (c.kind != kind_empty) continue;
      const std::int32_t r = rogue_raw_draw();
      if (r % 2 == 0) {
        c.kind = kind_passage;
        break;
      }
    }
  }
  return true;
}

bool CRogueMap::SetPass() {
  if (cells.empty() || width < 1 || height < 1) return false;
  rogue_steps_t steps(*this);
  steps.join_dead_ends();

  for (;;) {
    int chosen = -1;
    int candidate = -1;
    for (int i = 0; i < static_cast<int>(cells.size()) && chosen < 0; ++i) {
      const cell_t& c = cells[static_cast<std::size_t>(i)];
      if (c.kind == kind_room) {
        if (c.room < 1) continue;  // a room start without a room is never looked at
        const rect_t& r = rooms[static_cast<std::size_t>(c.room - 1)];
        if (i != steps.index(r.x, r.y) || !steps.room_undecided(c.room)) continue;
      } else if (!rogue_steps_t::cell_undecided(c)) {
        continue;
      }
      if (steps.dead_end(i)) {
        chosen = i;
      } else if (candidate < 0) {
        candidate = i;
      }
    }
    if (chosen < 0) chosen = candidate;
    if (chosen < 0) break;

    int work = chosen;
    if (cells[static_cast<std::size_t>(chosen)].kind == kind_room) {
      const rect_t& r = rooms[static_cast<std::size_t>(cells[static_cast<std::size_t>(chosen)].room - 1)];
      for (int y = r.y, found = 0; y < r.y + r.h && !found; ++y) {
        for (int x = r.x; x < r.x + r.w && !found; ++x) {
          if (rogue_steps_t::cell_undecided(cells[static_cast<std::size_t>(steps.index(x, y))])) {
            work = steps.index(x, y);
            found = 1;
          }
        }
      }
    }
    cell_t& wc = cells[static_cast<std::size_t>(work)];
    const int side =
        static_cast<int>(std::find(std::begin(wc.link), std::end(wc.link), link_undecided) - std::begin(wc.link));
    const int n = steps.neighbour(work, side);
    if (n < 0) return false;  // border sides are closed at the start; kept safe all the same
    cell_t& nc = cells[static_cast<std::size_t>(n)];
    const int back = rogue_opposite(side);

    if (steps.dead_end(chosen)) {
      wc.link[side] = nc.kind;
      nc.link[back] = link_open;
      continue;
    }
    wc.link[side] = link_closed;
    nc.link[back] = link_closed;
    bool reopen = false;
    if (steps.count_groups() >= 2) {
      reopen = true;
    } else {
      bool keep_deciding = true;
      if (steps.dead_end_at(work % width, work / width) || steps.dead_end_at(n % width, n / width)) {
        const std::int32_t r = rogue_raw_draw();
        if (r % (2 * static_cast<std::int64_t>(width) * height) != 0) {
          reopen = true;
          keep_deciding = false;
        }
      }
      if (keep_deciding) {
        const std::int32_t r = rogue_raw_draw();
        reopen = r % 2 != 0;
      }
    }
    if (reopen) {
      wc.link[side] = nc.kind;
      nc.link[back] = wc.kind;
    }
  }

  // Shortcuts between neighbours that lie far apart along the map.
  const std::int32_t far = std::max(width, height);
  for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
    const int x = i % width;
    const int y = i / width;
    const int towards[2][2] = {{east, x + 1 < width ? i + 1 : -1}, {south, y + 1 < height ? i + width : -1}};
    for (const auto& [side, n] : towards) {
      if (n < 0 || steps.empty(i) || steps.empty(n)) continue;
      if (steps.distance(i, n) > far) {
        cells[static_cast<std::size_t>(i)].link[side] = cells[static_cast<std::size_t>(n)].kind;
        cells[static_cast<std::size_t>(n)].link[rogue_opposite(side)] = cells[static_cast<std::size_t>(i)].kind;
      }
    }
  }

  if (steps.count_groups() != 1) return false;
  for (const cell_t& c : cells) {
    if (rogue_steps_t::cell_undecided(c)) return false;
  }
  return true;
}

bool CRogueMap::SetTip(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d, std::int32_t e, std::int32_t f) {
  if (width < 1 || height < 1 || cells.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    return false;
  const std::int32_t column_min = std::max(a, 7);
  const std::int32_t row_min = std::max(b, 7);
  const std::int32_t column_max = std::max(c, column_min);
  const std::int32_t row_max = std::max(d, row_min);
  const std::int32_t room_min_w = std::min(std::max(e, 3), column_max - 4);
  const std::int32_t room_min_h = std::min(std::max(f, 3), row_max - 4);

  // Starts and widths of the coarse columns and rows in tiles; each is
  // followed by one separator tile.
  std::vector<std::int32_t> col_start(static_cast<std::size_t>(width)), col_w(static_cast<std::size_t>(width));
  std::vector<std::int32_t> row_start(static_cast<std::size_t>(height)), row_h(static_cast<std::size_t>(height));
  std::int64_t running = 0;
  for (std::int32_t x = 0; x < width; ++x) {
    col_start[static_cast<std::size_t>(x)] = static_cast<std::int32_t>(running);
    col_w[static_cast<std::size_t>(x)] = rogue_draw_closed(column_min, column_max);
    running += static_cast<std::int64_t>(col_w[static_cast<std::size_t>(x)]) + 1;
    if (running > INT32_MAX) return false;
  }
  const std::int64_t total_w = running;
  running = 0;
  for (std::int32_t y = 0; y < height; ++y) {
    row_start[static_cast<std::size_t>(y)] = static_cast<std::int32_t>(running);
    row_h[static_cast<std::size_t>(y)] = rogue_draw_closed(row_min, row_max);
    running += static_cast<std::int64_t>(row_h[static_cast<std::size_t>(y)]) + 1;
    if (running > INT32_MAX) return false;
  }
  // Cell numbers of the tile grid are 32-bit.
  if (total_w * running > INT32_MAX) return false;
  tile_width = static_cast<std::int32_t>(total_w);
  tile_height = static_cast<std::int32_t>(running);
  tiles.assign(static_cast<std::size_t>(tile_width) * static_cast<std::size_t>(tile_height), tile_t{});
  tile_rooms = rooms;

  auto room_first_cell = [&](const cell_t& cell, std::int32_t x, std::int32_t y) {
    if (cell.kind != kind_room || cell.room < 1) return false;
    const rect_t& r = rooms[static_cast<std::size_t>(cell.room - 1)];
    return r.x == x && r.y == y;
  };
  // Draws the two ends of a room's span until it is long enough; false when
  // the widths drawn cannot hold it at all (the loop would never end).
  auto draw_span = [](std::int32_t start0, std::int32_t w0, std::int32_t start1, std::int32_t w1, std::int32_t need,
                      std::int32_t& lo, std::int32_t& hi) {
    if ((start1 + w1 - 3) - (start0 + 2) + 1 < need) return false;
    for (int redraw = 0;; ++redraw) {
      if (redraw == set_tip_redraw_limit) return false;
      lo = start0 + rogue_draw_half_open(2, w0 - 2);
      hi = start1 + rogue_draw_half_open(2, w1 - 2);
      if (hi - lo + 1 >= need) return true;
    }
  };

  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      cell_t& cell = cells[static_cast<std::size_t>(x + y * width)];
      // A room start that found no space (room -1) gets a point as a passage
      // does: the corridors of its open sides would otherwise run from its
      // unset doors at (-1, -1), outside the grid, and never meet.
      if (cell.kind == kind_passage || (cell.kind == kind_room && cell.room < 1)) {
        const std::int32_t py = row_start[y] + rogue_draw_half_open(2, row_h[y] - 2);
        const std::int32_t px = col_start[x] + rogue_draw_half_open(2, col_w[x] - 2);
        for (door_t& door : cell.door) door = {px, py};
        continue;
      }
      if (!room_first_cell(cell, x, y)) continue;
      const rect_t& r = rooms[static_cast<std::size_t>(cell.room - 1)];
      const std::int32_t c0 = r.x, c1 = r.x + r.w - 1, r0 = r.y, r1 = r.y + r.h - 1;
      std::int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
      if (!draw_span(col_start[c0], col_w[c0], col_start[c1], col_w[c1], room_min_w, x0, x1)) return false;
      if (!draw_span(row_start[r0], row_h[r0], row_start[r1], row_h[r1], room_min_h, y0, y1)) return false;
      tile_rooms[static_cast<std::size_t>(cell.room - 1)] = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};

      auto door_at = [](std::int32_t start, std::int32_t size, std::int32_t lo, std::int32_t hi) {
        const std::int32_t p = start + rogue_draw_half_open(0, size);
        return rogue_clamp(rogue_clamp(p, lo, hi), start + 1, start + size - 1);
      };
      for (std::int32_t col = c0; col <= c1; ++col) {
        const std::int32_t p = door_at(col_start[col], col_w[col], x0 + 1, x1 - 1);
        cells[static_cast<std::size_t>(col + r0 * width)].door[north] = {p, y0 - 1};
      }
      for (std::int32_t col = c0; col <= c1; ++col) {
        const std::int32_t p = door_at(col_start[col], col_w[col], x0 + 1, x1 - 1);
        cells[static_cast<std::size_t>(col + r1 * width)].door[south] = {p, y1 + 1};
      }
      for (std::int32_t row = r0; row <= r1; ++row) {
        const std::int32_t p = door_at(row_start[row], row_h[row], y0 + 1, y1 - 1);
        cells[static_cast<std::size_t>(c0 + row * width)].door[west] = {x0 - 1, p};
      }
      for (std::int32_t row = r0; row <= r1; ++row) {
        const std::int32_t p = door_at(row_start[row], row_h[row], y0 + 1, y1 - 1);
        cells[static_cast<std::size_t>(c1 + row * width)].door[east] = {x1 + 1, p};
      }
    }
  }

  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const std::int32_t i = x + y * width;
      const cell_t& cell = cells[static_cast<std::size_t>(i)];
      if (room_first_cell(cell, x, y)) {
        const rect_t& r = tile_rooms[static_cast<std::size_t>(cell.room - 1)];
        fill_tiles(r.x, r.y, r.x + r.w - 1, r.y + r.h - 1, {i, tile_room, cell.room, 1, 0, 0, 0});
      }
      const tile_t own{i, tile_corridor, -1, 1, 0, 0, 0};
      if (cell.link[east] != link_closed && x + 1 < width &&
          !rogue_inside_one_room(cell, cells[static_cast<std::size_t>(i + 1)])) {
        const cell_t& next = cells[static_cast<std::size_t>(i + 1)];
        const std::int32_t s = col_start[x] + col_w[x];
        fill_tiles(cell.door[east].x, cell.door[east].y, s, cell.door[east].y, own);
        fill_tiles(next.door[west].x, next.door[west].y, s, next.door[west].y, {i + 1, tile_corridor, -1, 1, 0, 0, 0});
        fill_tiles(s, cell.door[east].y, s, next.door[west].y, own);
      }
      if (cell.link[south] != link_closed && y + 1 < height &&
          !rogue_inside_one_room(cell, cells[static_cast<std::size_t>(i + width)])) {
        const cell_t& below = cells[static_cast<std::size_t>(i + width)];
        const std::int32_t t = row_start[y] + row_h[y];
        fill_tiles(cell.door[south].x, cell.door[south].y, cell.door[south].x, t, own);
        fill_tiles(below.door[north].x, below.door[north].y, below.door[north].x, t,
                   {i + width, tile_corridor, -1, 1, 0, 0, 0});
        fill_tiles(cell.door[south].x, t, below.door[north].x, t, own);
      }
    }
  }
  return true;
}

void CRogueMap::dump() {
  if (cells.empty()) return;
  const std::string dashes(33, '-');
  print_log("%s", dashes.c_str());
  print_log("room: %d", static_cast<int>(rooms.size()));
  print_log("rink: %d", count_groups());
  print_log("%s", "");
  auto room_chars = [](std::string& out, std::int32_t room) {
    out += static_cast<char>('0' + room / 100);
    out += static_cast<char>('0' + room / 10);
    out += static_cast<char>('0' + room % 10);
  };
  auto cell_at = [&](std::int32_t x, std::int32_t y) -> const cell_t& {
    return cells[static_cast<std::size_t>(x + y * width)];
  };
  for (std::int32_t y = 0; y < height; ++y) {
    std::string first, second;
    for (std::int32_t x = 0; x < width; ++x) {
      const cell_t& c = cell_at(x, y);
      switch (c.kind) {
        case kind_empty:
          first += "   ";
          break;
        case kind_passage:
          first += "-+-";
          break;
        case kind_room:
          room_chars(first, c.room);
          break;
        default:
          first += "\\\\\\";
          break;
      }
      const bool room = c.kind == kind_room;
      if (x + 1 == width) {
        first += "   ";
      } else if (room && cell_at(x + 1, y).room == c.room) {
        room_chars(first, c.room);
      } else {
        const bool closed = c.link[east] == link_closed;
        const bool next_closed = cell_at(x + 1, y).link[west] == link_closed;
        first += closed ? ' ' : '-';
        first += closed || next_closed ? ' ' : '-';
        first += next_closed ? ' ' : '-';
      }
      if (y + 1 == height) {
        second += "   ";
      } else if (room && cell_at(x, y + 1).room == c.room) {
        room_chars(second, c.room);
      } else {
        const bool north_closed = cell_at(x, y + 1).link[north] == link_closed;
        const bool south_closed = c.link[south] == link_closed;
        second += ' ';
        second += north_closed && south_closed ? ' ' : north_closed ? '\'' : south_closed ? ',' : '|';
        second += ' ';
      }
      if (room && y + 1 < height && x + 1 < width && cell_at(x + 1, y + 1).room == c.room) {
        room_chars(second, c.room);
      } else {
        second += "   ";
      }
    }
    print_log("%s", first.c_str());
    print_log("%s", second.c_str());
  }
  print_log("%s", "");
  print_log("%s", dashes.c_str());
}

namespace {

// The two halves of the profile's bounds: the coarse grid and the tile grid.
bool coarse_grid_in_bounds(const ostrel::stratum::room_params_t& p) {
  return p.columns <= max_profile_cells && p.rows <= max_profile_cells;
}

bool tile_grid_in_bounds(const ostrel::stratum::room_params_t& p) {
  // The widest a column or row can be drawn, whichever order its bounds are in.
  const auto extent = [](std::int32_t count, std::int32_t a, std::int32_t b) {
    return static_cast<std::int64_t>(count) * (static_cast<std::int64_t>(std::max(a, b)) + 1);
  };
  return extent(p.columns, p.column_min_width, p.column_max_width) <= max_profile_tiles &&
         extent(p.rows, p.row_min_height, p.row_max_height) <= max_profile_tiles;
}

}  // namespace

bool profile_in_bounds(const ostrel::stratum::room_params_t& p) {
  return coarse_grid_in_bounds(p) && tile_grid_in_bounds(p);
}

void CreateRogueMap(CRogueMap& map, const ostrel::stratum::room_params_t& p, const void* seed16,
                    ostrel::xorshift128_t engine) {
  std::int32_t rooms_min = p.rooms_min;
  std::int32_t rooms_max = p.rooms_max;
  if (rooms_min != rooms_max) {
    const std::int32_t count =
        ostrel::random_range(engine, {std::min(rooms_min, rooms_max), std::max(rooms_min, rooms_max)});
    rooms_min = count;
    rooms_max = count;
  }
  ostrel::seed_game_random(seed16);
  if (!coarse_grid_in_bounds(p)) rogue_fail(split_rect_error);
  if (!tile_grid_in_bounds(p)) rogue_fail(set_tip_error);
  // An all-zero state never moves: every draw would be 0 and no room could
  // ever be placed.
  static constexpr unsigned char zero_seed[16] = {};
  if (std::memcmp(seed16, zero_seed, sizeof zero_seed) == 0) rogue_fail(split_rect_error);
  if (!map.SplitRect(rooms_min, rooms_max, p.columns, p.rows, p.room_min_width, p.room_min_height, p.room_max_width,
                     p.room_max_height))
    rogue_fail(split_rect_error);
  if (!map.SetPass()) rogue_fail(set_pass_error);
  if (!map.SetTip(p.column_min_width, p.row_min_height, p.column_max_width, p.row_max_height, p.room_min_tile_width,
                  p.room_min_tile_height))
    rogue_fail(set_tip_error);
}

void CreateRogueMap(CRogueMap& map, std::uint32_t floor_number, const void* seed16) {
  ostrel::xorshift128_t engine;
  std::memcpy(&engine, seed16, sizeof engine);
  const ostrel::stratum::roominf_t* record = ostrel::stratum::find_roominf(floor_number, engine);
  const ostrel::stratum::room_params_t profile = record ? record->params : ostrel::stratum::default_room_params;
  CreateRogueMap(map, profile, seed16, engine);
}

}  // namespace ROGUE
