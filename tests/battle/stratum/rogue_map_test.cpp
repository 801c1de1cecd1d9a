#include "battle/stratum/rogue_map.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "battle/stratum/rogue_map_text.h"
#include "tests/battle/stratum/stratum_fixture.h"
#include "tests/battle/stratum/two_rooms.h"
#include "tests/support/log_capture.h"

namespace {

using ostrel::stratum::room_params_t;
using ROGUE::CRogueMap;
using cell_t = CRogueMap::cell_t;

class RogueMap : public stratum_test::floor_state_test {};

struct seed_t {
  std::uint32_t w[4];
};

// Seeds of the traces: the first word varies, the others are fixed.
constexpr seed_t trace_seed(std::uint32_t k) { return {{k, 0x9E3779B9u, 0x7F4A7C15u, 0x01234567u}}; }

// Two 1 x 1 rooms side by side, columns and rows of 7 tiles: no draw of the
// tile sizes, and room spans of exactly 3 tiles.
room_params_t two_rooms_profile() {
  room_params_t p;
  p.columns = 2;
  p.rows = 1;
  p.room_min_width = p.room_min_height = p.room_max_width = p.room_max_height = 1;
  p.rooms_min = p.rooms_max = 2;
  p.column_min_width = p.row_min_height = p.column_max_width = p.row_max_height = 7;
  p.room_min_tile_width = p.room_min_tile_height = 3;
  return p;
}

void generate(CRogueMap& map, const room_params_t& profile, const seed_t& seed) {
  ostrel::xorshift128_t engine;
  std::memcpy(&engine, seed.w, sizeof engine);
  ROGUE::CreateRogueMap(map, profile, seed.w, engine);
}

void set_links(cell_t& c, std::int32_t w, std::int32_t n, std::int32_t e, std::int32_t s) {
  c.link[CRogueMap::west] = w;
  c.link[CRogueMap::north] = n;
  c.link[CRogueMap::east] = e;
  c.link[CRogueMap::south] = s;
}

std::vector<std::int32_t> links_of(const cell_t& c) { return {c.link[0], c.link[1], c.link[2], c.link[3]}; }

// The draws of a 1 x 1 room in a column and row of 7 tiles, which allow a
// span from 2 to 4 only: the span draws repeat until they give exactly that,
// then one draw per door, each clamped to the middle of the span.
void trace_small_room(stratum_test::reference_engine_t& ref) {
  for (int axis = 0; axis < 2; ++axis) {
    for (;;) {
      const std::int32_t lo = ref.range(2, 4);
      const std::int32_t hi = ref.range(2, 4);
      if (hi - lo + 1 >= 3) break;
    }
  }
  for (int door = 0; door < 4; ++door) ref.range(0, 6);
}

TEST_F(RogueMap, TwoRoomsTracedThroughEveryStep) {
  const seed_t seed = trace_seed(7);
  stratum_test::reference_engine_t ref(seed.w);
  ostrel::seed_game_random(seed.w);
  CRogueMap map;

  // SplitRect: each attempt draws once per cell; a draw of 2 modulo 3 starts a
  // room, whose size of 1 x 1 takes no draw. Fewer than two rooms: again.
  int attempts = 0;
  for (bool done = false; !done;) {
    ++attempts;
    const std::int32_t first = ref.raw();
    const std::int32_t second = ref.raw();
    done = first % 3 == 2 && second % 3 == 2;
  }
  ASSERT_TRUE(map.SplitRect(2, 2, 2, 1, 1, 1, 1, 1));
  EXPECT_TRUE(ref.same_state(ostrel::game_random)) << "attempts: " << attempts;
  ASSERT_EQ(map.rooms.size(), 2u);
  EXPECT_EQ(map.rooms[0], (CRogueMap::rect_t{0, 0, 1, 1}));
  EXPECT_EQ(map.rooms[1], (CRogueMap::rect_t{1, 0, 1, 1}));
  EXPECT_EQ(map.cells[0].kind, CRogueMap::kind_room);
  EXPECT_EQ(map.cells[1].room, 2);

  // SetPass: room 1 is a dead end (three closed sides), so its one open side
  // is opened: its link becomes the neighbour's kind, the far side 10. No draw.
  ASSERT_TRUE(map.SetPass());
  EXPECT_TRUE(ref.same_state(ostrel::game_random));
  EXPECT_EQ(links_of(map.cells[0]), (std::vector<std::int32_t>{9, 9, 3, 9}));
  EXPECT_EQ(links_of(map.cells[1]), (std::vector<std::int32_t>{10, 9, 9, 9}));

  // SetTip: each room's spans and doors.
  trace_small_room(ref);
  trace_small_room(ref);
  ASSERT_TRUE(map.SetTip(7, 7, 7, 7, 3, 3));
  EXPECT_TRUE(ref.same_state(ostrel::game_random));
  EXPECT_EQ(map.tile_rooms[0], (CRogueMap::rect_t{2, 2, 3, 3}));
  EXPECT_EQ(map.tile_rooms[1], (CRogueMap::rect_t{10, 2, 3, 3}));
  EXPECT_EQ(map.cells[0].door[CRogueMap::north], (CRogueMap::door_t{3, 1}));
  EXPECT_EQ(map.cells[0].door[CRogueMap::east], (CRogueMap::door_t{5, 3}));
  EXPECT_EQ(map.cells[1].door[CRogueMap::west], (CRogueMap::door_t{9, 3}));
  EXPECT_EQ(map.cells[1].door[CRogueMap::south], (CRogueMap::door_t{11, 5}));
  // The corridor runs from room 1's east door to the separator column 7 and
  // from room 2's west door back to it; the separator tile is filled last by
  // the cell on the left.
  EXPECT_EQ(ROGUE::tile_text(map), stratum_test::two_rooms_picture);
  EXPECT_EQ(map.tile(5, 3).cell, 0);
  EXPECT_EQ(map.tile(7, 3).cell, 0);
  EXPECT_EQ(map.tile(8, 3).cell, 1);
  EXPECT_EQ(map.tile(8, 3).room, -1);
  EXPECT_EQ(map.tile(3, 3), (CRogueMap::tile_t{0, CRogueMap::tile_room, 1, 1, 0, 0, 0}));

  // The driver runs the same steps from the same seed.
  CRogueMap again;
  generate(again, two_rooms_profile(), seed);
  EXPECT_EQ(again.cells, map.cells);
  EXPECT_EQ(again.tiles, map.tiles);
}

// Three rooms and a passage in a 2 x 2 grid: every side is undecided at the
// start, so each one is closed on trial and decided by the draws.
CRogueMap square_of_four() {
  CRogueMap map;
  map.width = map.height = 2;
  map.cells.resize(4);
  const std::int32_t rooms[4] = {1, 2, 3, -1};
  for (int i = 0; i < 4; ++i) {
    map.cells[i].kind = rooms[i] > 0 ? CRogueMap::kind_room : CRogueMap::kind_passage;
    map.cells[i].room = rooms[i];
  }
  map.rooms = {{0, 0, 1, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}};
  return map;
}

TEST_F(RogueMap, SidesClosedOnTrialReopenUnlessTheDrawsSayOtherwise) {
  // Seed 2: the four trial closings each make a dead end, and each draw is
  // not a multiple of 2 * 2 * 2, so every side is reopened: one draw each.
  {
    const seed_t seed = trace_seed(2);
    stratum_test::reference_engine_t ref(seed.w);
    ostrel::seed_game_random(seed.w);
    for (int i = 0; i < 4; ++i) {
      const std::int32_t r = ref.raw();
      ASSERT_NE(r % 8, 0);
    }
    CRogueMap map = square_of_four();
    ASSERT_TRUE(map.SetPass());
    EXPECT_TRUE(ref.same_state(ostrel::game_random));
    // Reopened sides carry the kind of the cell across.
    EXPECT_EQ(links_of(map.cells[0]), (std::vector<std::int32_t>{9, 9, 3, 3}));
    EXPECT_EQ(links_of(map.cells[1]), (std::vector<std::int32_t>{3, 9, 9, 2}));
    EXPECT_EQ(links_of(map.cells[2]), (std::vector<std::int32_t>{9, 3, 2, 9}));
    EXPECT_EQ(links_of(map.cells[3]), (std::vector<std::int32_t>{3, 3, 9, 9}));
  }
  // Seed 3: the first draw is a multiple of 8 and the second even, so room
  // 1's east side stays closed. Then rooms 1, 2 and 3 are dead ends in turn
  // and open their last side without a draw (the far side becomes 10). The
  // way from room 1 to room 2 is now 3 steps, more than the grid's larger
  // side (2), so a shortcut opens their side again.
  {
    const seed_t seed = trace_seed(3);
    stratum_test::reference_engine_t ref(seed.w);
    ostrel::seed_game_random(seed.w);
    ASSERT_EQ(ref.raw() % 8, 0);
    ASSERT_EQ(ref.raw() % 2, 0);
    CRogueMap map = square_of_four();
    ASSERT_TRUE(map.SetPass());
    EXPECT_TRUE(ref.same_state(ostrel::game_random));
    EXPECT_EQ(links_of(map.cells[0]), (std::vector<std::int32_t>{9, 9, 3, 3}));
    EXPECT_EQ(links_of(map.cells[1]), (std::vector<std::int32_t>{3, 9, 9, 2}));
    EXPECT_EQ(links_of(map.cells[2]), (std::vector<std::int32_t>{9, 10, 2, 9}));
    EXPECT_EQ(links_of(map.cells[3]), (std::vector<std::int32_t>{10, 10, 9, 9}));
  }
}

TEST_F(RogueMap, DeadEndJoinsAndPassagePoints) {
  // Room 1 and an empty cell above two passages. Room 1 (three closed sides)
  // and the passage under the empty cell are dead ends; the empty cell is
  // the one path of length 1 from room 1 that ends beside another dead end,
  // so one draw picks it and it becomes a passage. The four sides of the
  // square are then closed on trial and reopened (seed 2: no draw is a
  // multiple of 8), one draw each.
  const seed_t seed = trace_seed(2);
  stratum_test::reference_engine_t ref(seed.w);
  ostrel::seed_game_random(seed.w);
  CRogueMap map;
  map.width = map.height = 2;
  map.cells.resize(4);
  const std::int32_t kinds[4] = {CRogueMap::kind_room, CRogueMap::kind_empty, CRogueMap::kind_passage,
                                 CRogueMap::kind_passage};
  for (int i = 0; i < 4; ++i) {
    map.cells[i].kind = kinds[i];
    map.cells[i].room = i == 0 ? 1 : -1;
  }
  map.rooms = {{0, 0, 1, 1}};
  ref.raw();
  for (int i = 0; i < 4; ++i) ASSERT_NE(ref.raw() % 8, 0);
  ASSERT_TRUE(map.SetPass());
  EXPECT_TRUE(ref.same_state(ostrel::game_random));
  EXPECT_EQ(map.cells[1].kind, CRogueMap::kind_passage);
  EXPECT_EQ(links_of(map.cells[0]), (std::vector<std::int32_t>{9, 9, 2, 2}));
  EXPECT_EQ(links_of(map.cells[1]), (std::vector<std::int32_t>{3, 9, 9, 2}));
  EXPECT_EQ(links_of(map.cells[2]), (std::vector<std::int32_t>{9, 3, 2, 9}));
  EXPECT_EQ(links_of(map.cells[3]), (std::vector<std::int32_t>{2, 2, 9, 9}));

  // SetTip: the room's spans and doors first, then each passage's point in
  // cell order, drawn row first, two tiles inside its column and row; all
  // four doors of a passage are its point.
  trace_small_room(ref);
  CRogueMap::door_t points[4];
  for (int i = 1; i < 4; ++i) {
    points[i].y = (i / 2) * 8 + ref.range(2, 4);
    points[i].x = (i % 2) * 8 + ref.range(2, 4);
  }
  ASSERT_TRUE(map.SetTip(7, 7, 7, 7, 3, 3));
  EXPECT_TRUE(ref.same_state(ostrel::game_random));
  EXPECT_EQ(map.tile_width, 16);
  EXPECT_EQ(map.tile_height, 16);
  for (int i = 1; i < 4; ++i) {
    SCOPED_TRACE(i);
    for (const CRogueMap::door_t& d : map.cells[i].door) EXPECT_EQ(d, points[i]);
    EXPECT_EQ(map.tile(points[i].x, points[i].y).kind, CRogueMap::tile_corridor);
  }
  // The corridor between the two lower passages turns in the separator
  // column 7, filled last by the left cell.
  EXPECT_EQ(map.tile(7, points[2].y).cell, 2);
  EXPECT_EQ(map.tile(7, points[3].y).cell, 2);
  EXPECT_EQ(map.tile(8, points[3].y).cell, 3);
}

TEST_F(RogueMap, GroupsFillsAndTheDump) {
  CRogueMap map;
  EXPECT_EQ(map.count_groups(), 1);  // no non-empty cell
  map.width = 3;
  map.height = 1;
  map.cells.resize(3);
  map.cells[0].kind = map.cells[2].kind = CRogueMap::kind_passage;
  map.cells[1].kind = CRogueMap::kind_empty;
  EXPECT_EQ(map.count_groups(), 2);
  set_links(map.cells[0], 9, 9, 9, 9);
  map.cells[1].kind = CRogueMap::kind_passage;
  EXPECT_EQ(map.count_groups(), 2);  // the closed side parts them

  // Fills take their corners in either order and stay inside the grid.
  map.tile_width = 4;
  map.tile_height = 3;
  map.tiles.assign(12, CRogueMap::tile_t{});
  const CRogueMap::tile_t corridor{5, CRogueMap::tile_corridor, -1, 1, 0, 0, 0};
  map.fill_tiles(2, 1, -1, -1, corridor);
  map.fill_tiles(3, 2, 9, 2, corridor);
  map.fill_tiles(-5, -5, -1, -1, corridor);
  EXPECT_EQ(ROGUE::tile_text(map), "...#\n...#\n###.\n");

  CRogueMap two;
  const seed_t seed = trace_seed(7);
  generate(two, two_rooms_profile(), seed);
  test_support::log_capture_t log;
  two.dump();
  const std::string dashes(33, '-');
  EXPECT_EQ(log.text(),
            dashes + "\r\nroom: 2\r\nrink: 1\r\n\r\n001---002   \r\n            \r\n\r\n" + dashes + "\r\n");
}

// What every generated floor must hold, whatever the seed.
void check_floor(const CRogueMap& map, const room_params_t& p) {
  ASSERT_EQ(map.cells.size(), static_cast<std::size_t>(p.columns * p.rows));
  ASSERT_EQ(map.tiles.size(), static_cast<std::size_t>(map.tile_width * map.tile_height));
  for (const cell_t& c : map.cells) {
    for (std::int32_t link : c.link) ASSERT_NE(link, CRogueMap::link_undecided);
  }
  ASSERT_EQ(map.tile_rooms.size(), map.rooms.size());
  for (std::size_t n = 0; n < map.tile_rooms.size(); ++n) {
    const CRogueMap::rect_t& r = map.tile_rooms[n];
    ASSERT_GE(r.w, p.room_min_tile_width);
    ASSERT_GE(r.h, p.room_min_tile_height);
    ASSERT_GE(r.x, 1);
    ASSERT_GE(r.y, 1);
    ASSERT_LT(r.x + r.w, map.tile_width);
    ASSERT_LT(r.y + r.h, map.tile_height);
  }
  // Exits of open sides lie inside the grid, on walkable tiles.
  for (std::size_t i = 0; i < map.cells.size(); ++i) {
    const cell_t& c = map.cells[i];
    for (int side = 0; side < 4; ++side) {
      if (c.kind == CRogueMap::kind_empty || c.link[side] == CRogueMap::link_closed) continue;
      const int dx[4] = {-1, 0, 1, 0}, dy[4] = {0, -1, 0, 1};
      const std::int32_t nx = static_cast<std::int32_t>(i) % p.columns + dx[side];
      const std::int32_t ny = static_cast<std::int32_t>(i) / p.columns + dy[side];
      const cell_t& across = map.cells[static_cast<std::size_t>(nx + ny * p.columns)];
      if (c.room >= 1 && across.room == c.room) continue;  // inside one room: no exit
      const CRogueMap::door_t d = c.door[side];
      ASSERT_TRUE(d.x >= 0 && d.y >= 0 && d.x < map.tile_width && d.y < map.tile_height) << "cell " << i;
    }
  }
  // No corridor reaches the grid's edge; every walkable tile is reachable
  // from every other, so every room is.
  std::size_t walkable = 0;
  std::int32_t start = -1;
  for (std::int32_t y = 0; y < map.tile_height; ++y) {
    for (std::int32_t x = 0; x < map.tile_width; ++x) {
      const CRogueMap::tile_t& t = map.tile(x, y);
      const bool edge = x == 0 || y == 0 || x + 1 == map.tile_width || y + 1 == map.tile_height;
      if (edge) {
        ASSERT_EQ(t.kind, CRogueMap::tile_wall) << x << "," << y;
      }
      if (t.floor) {
        ++walkable;
        if (start < 0) start = x + y * map.tile_width;
        ASSERT_GE(t.cell, 0);
        ASSERT_LT(t.cell, static_cast<std::int32_t>(map.cells.size()));
      }
    }
  }
  std::vector<bool> seen(map.tiles.size());
  std::vector<bool> room_seen(map.rooms.size() + 1);
  std::deque<std::int32_t> queue{start};
  seen[static_cast<std::size_t>(start)] = true;
  std::size_t reached = 0;
  while (!queue.empty()) {
    const std::int32_t i = queue.front();
    queue.pop_front();
    ++reached;
    const CRogueMap::tile_t& t = map.tiles[static_cast<std::size_t>(i)];
    if (t.room >= 1) room_seen[static_cast<std::size_t>(t.room)] = true;
    const std::int32_t x = i % map.tile_width, y = i / map.tile_width;
    const std::int32_t next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    for (const auto& n : next) {
      const std::int32_t j = n[0] + n[1] * map.tile_width;
      if (!map.tiles[static_cast<std::size_t>(j)].floor || seen[static_cast<std::size_t>(j)]) continue;
      seen[static_cast<std::size_t>(j)] = true;
      queue.push_back(j);
    }
  }
  for (std::size_t n = 1; n < room_seen.size(); ++n) ASSERT_TRUE(room_seen[n]) << "room " << n;
  ASSERT_EQ(reached, walkable);
}

TEST_F(RogueMap, FiveHundredDefaultFloorsKeepTheInvariants) {
  const room_params_t defaults;
  for (std::uint32_t k = 0; k < 500; ++k) {
    SCOPED_TRACE(k);
    const seed_t seed{{k + 1, 0xA5A5A5A5u, k * 2654435761u, 0x3C3C3C3Cu}};
    CRogueMap map;
    generate(map, defaults, seed);
    ASSERT_EQ(map.rooms.size(), 9u);
    ASSERT_GE(map.tile_width, 55);
    ASSERT_LE(map.tile_width, 70);
    ASSERT_GE(map.tile_height, 55);
    ASSERT_LE(map.tile_height, 70);
    check_floor(map, defaults);
    // Rooms of at least 1 x 1 cell: every room start finds its space.
    for (const cell_t& c : map.cells) ASSERT_FALSE(c.kind == CRogueMap::kind_room && c.room < 1);
    if (k % 50 == 0) {
      CRogueMap again;
      generate(again, defaults, seed);
      ASSERT_EQ(again.cells, map.cells);
      ASSERT_EQ(again.tiles, map.tiles);
      ASSERT_EQ(again.tile_rooms, map.tile_rooms);
    }
  }
}

TEST_F(RogueMap, OtherProfilesKeepTheInvariantsToo) {
  room_params_t big;
  big.columns = 8;
  big.rows = 6;
  big.rooms_min = 6;
  big.rooms_max = 14;
  big.room_max_width = 3;
  big.room_max_height = 2;
  room_params_t narrow;
  narrow.columns = 1;
  narrow.rows = 7;
  narrow.rooms_min = 2;
  narrow.rooms_max = 4;
  // Rooms of at least 2 cells leave room starts without a room; they get a
  // point as passages do, so their corridors meet inside the grid.
  room_params_t wide;
  wide.room_min_width = 2;
  wide.room_max_width = 3;
  wide.rooms_min = 3;
  wide.rooms_max = 5;
  int roomless = 0;
  for (const room_params_t& p : {big, narrow, wide}) {
    for (std::uint32_t k = 0; k < 60; ++k) {
      SCOPED_TRACE(testing::Message() << p.columns << "x" << p.rows << " seed " << k);
      CRogueMap map;
      generate(map, p, trace_seed(k + 100));
      check_floor(map, p);
      for (const cell_t& c : map.cells) roomless += c.kind == CRogueMap::kind_room && c.room < 1 ? 1 : 0;
    }
  }
  EXPECT_GT(roomless, 0);
}

TEST_F(RogueMap, TileBoundsAreClampedAndTooFewRoomsFailWithoutADraw) {
  // Columns and rows below 7 tiles use 7, and a room minimum above the
  // column maximum minus 4 is lowered to it: the two-room trace again.
  const seed_t seed = trace_seed(7);
  CRogueMap map;
  generate(map, two_rooms_profile(), seed);
  room_params_t small = two_rooms_profile();
  small.column_min_width = small.row_min_height = 0;
  small.column_max_width = small.row_max_height = -3;
  small.room_min_tile_width = small.room_min_tile_height = 99;
  CRogueMap clamped;
  generate(clamped, small, seed);
  EXPECT_EQ(clamped.tiles, map.tiles);

  // (5 / 3) * (5 / 3) rooms of 3 x 3 cells fit, fewer than 2.
  ostrel::seed_game_random(seed.w);
  const ostrel::xorshift128_t before = ostrel::game_random;
  EXPECT_FALSE(map.SplitRect(2, 2, 5, 5, 3, 3, 3, 3));
  EXPECT_EQ(std::memcmp(&before, &ostrel::game_random, sizeof before), 0);
}

struct bad_profile_t {
  const char* name;
  room_params_t profile;
  const char* message;
};

room_params_t with(void (*change)(room_params_t&)) {
  room_params_t p;
  change(p);
  return p;
}

TEST_F(RogueMap, ProfilesThatCannotGiveAFloorFailWithTheStepsMessage) {
  const bad_profile_t rows[] = {
      {"room minimum width 0", with([](room_params_t& p) { p.room_min_width = 0; }), ROGUE::split_rect_error},
      {"room minimum height 0", with([](room_params_t& p) { p.room_min_height = 0; }), ROGUE::split_rect_error},
      {"no columns", with([](room_params_t& p) { p.columns = 0; }), ROGUE::split_rect_error},
      {"negative rows", with([](room_params_t& p) { p.rows = -3; }), ROGUE::split_rect_error},
      {"both negative", with([](room_params_t& p) {
         p.columns = p.rows = -5;
         p.rooms_min = p.rooms_max = 0;
       }),
       ROGUE::split_rect_error},
      {"room maximum below minimum", with([](room_params_t& p) { p.room_max_width = 0; }), ROGUE::split_rect_error},
      {"more rooms than cells", with([](room_params_t& p) { p.rooms_min = p.rooms_max = 30; }),
       ROGUE::split_rect_error},
      {"a room count never drawn", with([](room_params_t& p) {
         p.room_max_width = p.room_max_height = 1;
         p.rooms_min = p.rooms_max = 25;
       }),
       ROGUE::split_rect_error},
      {"a coarse grid too large to number", with([](room_params_t& p) { p.columns = p.rows = 100000; }),
       ROGUE::split_rect_error},
      {"a coarse grid past the bounds", with([](room_params_t& p) { p.columns = ROGUE::max_profile_cells + 1; }),
       ROGUE::split_rect_error},
      {"a coarse grid of a thousand cells a side", with([](room_params_t& p) { p.columns = p.rows = 1000; }),
       ROGUE::split_rect_error},
      {"a tile grid past the bounds", with([](room_params_t& p) {
         p.column_min_width = 7;
         p.column_max_width = ROGUE::max_profile_tiles;
       }),
       ROGUE::set_tip_error},
      {"room spans wider than the columns drawn", with([](room_params_t& p) {
         p.room_max_width = p.room_max_height = 1;
         p.column_min_width = 7;
         p.column_max_width = 40;
         p.room_min_tile_width = 30;
       }),
       ROGUE::set_tip_error},
      {"a tile grid too large to number",
       with([](room_params_t& p) { p.column_min_width = p.column_max_width = 1 << 30; }), ROGUE::set_tip_error},
  };
  for (const bad_profile_t& row : rows) {
    SCOPED_TRACE(row.name);
    test_support::log_capture_t log;
    CRogueMap map;
    const auto started = std::chrono::steady_clock::now();
    try {
      generate(map, row.profile, trace_seed(5));
      ADD_FAILURE() << "no failure";
    } catch (const std::domain_error& e) {
      EXPECT_STREQ(e.what(), "rouge map error.");
    }
    EXPECT_EQ(log.text(), std::string(row.message) + "\r\n");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  }
}

TEST_F(RogueMap, AnAllZeroSeedIsRefused) {
  test_support::log_capture_t log;
  CRogueMap map;
  const seed_t zero{};
  EXPECT_THROW(generate(map, room_params_t{}, zero), std::domain_error);
  EXPECT_EQ(log.text(), std::string(ROGUE::split_rect_error) + "\r\n");
}

TEST_F(RogueMap, TheRoomCountIsDrawnOnThePrivateEngine) {
  room_params_t p;
  p.rooms_min = 7;
  p.rooms_max = 4;  // either order
  const seed_t seed = trace_seed(9);
  stratum_test::reference_engine_t ref(seed.w);
  const std::int32_t count = ref.range(4, 7);
  CRogueMap map;
  generate(map, p, seed);
  EXPECT_EQ(static_cast<std::int32_t>(map.rooms.size()), count);
}

}  // namespace
