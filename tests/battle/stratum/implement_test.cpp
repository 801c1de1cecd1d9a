/*
 * Builds floors from golden seeds, small ASCII maps and single-room modes, and checks the data
 * that implement_t derives from their tiles: room rectangles, exits, corridors and the exit graph.
 * A build fills a holder_t, which owns the floor and also keeps plain pointers to it and its map.
 * The general rules sit in expect_derived_data_holds, while the ASCII floors pin exact cells and
 * lengths. A holder takes one build, so each floor gets a fresh one.
 */
#include "battle/stratum/implement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "data/btConfig.h"
#include "tests/battle/stratum/ascii_floor.h"
#include "tests/battle/stratum/floor_cases.h"
#include "tests/battle/stratum/stratum_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_roots.h"

namespace {

using namespace ostrel::stratum;
using stratum_test::cell;

class FloorModel : public stratum_test::floor_state_test {
 protected:
  // The config instance is shared between tests, so it is reset here, while roots_ still exists;
  // members are destroyed after TearDown.
  void TearDown() override {
    ostrel::data::config_t::instance().reset();
    floor_state_test::TearDown();
  }
  test_support::temp_roots_t roots_;  // no tables: the defaults
};

// Checks rules that hold for any floor, whatever its layout. It returns void because the ASSERT
// macros need that; a failed one leaves this helper but not the test that called it.
void expect_derived_data_holds(const implement_t& f) {
  for (std::uint32_t r = 0; r < f.room_count(); ++r) {
    SCOPED_TRACE(r);
    const std::vector<grid_no>& exits = f.group_at(static_cast<std::int32_t>(r));
    EXPECT_TRUE(std::is_sorted(exits.begin(), exits.end()));
    EXPECT_EQ(std::count(exits.begin(), exits.end(), no_cell), 0);
    const rect_t rect = f.room_rect(static_cast<std::int32_t>(r));
    for (std::int32_t y = 0; y < f.height(); ++y)
      for (std::int32_t x = 0; x < f.width(); ++x) {
        const bool inside = x >= rect.x0 && x < rect.x1 && y >= rect.y0 && y < rect.y1;
        // Tiles count rooms from 1 and the accessors from 0, hence r + 1. The check runs one way:
        // a room's tile must lie in its rectangle, but a tile in the rectangle may belong to
        // something else.
        if (f.cell_at({x, y}).room == static_cast<std::int32_t>(r + 1)) {
          EXPECT_TRUE(inside) << x << "," << y;
        }
      }
  }
  auto is_exit = [&f](std::int32_t room, grid_no c) {
    const auto& e = f.group_at(room);
    return std::find(e.begin(), e.end(), c) != e.end();
  };
  for (const corridor_t& c : f.corridors()) {
    ASSERT_FALSE(c.cells.empty());
    EXPECT_EQ(c.cells.front(), c.cell_a);
    EXPECT_EQ(c.cells.back(), c.cell_b);
    for (std::size_t i = 1; i < c.cells.size(); ++i) {
      const point_t a = from_grid_no(c.cells[i - 1]);
      const point_t b = from_grid_no(c.cells[i]);
      // A path moves one step along a single axis, so neighbouring cells have a Manhattan distance
      // of exactly 1; a diagonal step would give 2.
      EXPECT_EQ(std::abs(a.x - b.x) + std::abs(a.y - b.y), 1);
    }
    std::vector<grid_no> sorted = c.cells;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, c.sorted);
    EXPECT_TRUE(is_exit(c.room_a, c.cell_a));
    // room_b is -1 for a dead end, which has neither a second exit nor a place in the room order.
    // Otherwise the lower room comes first, so a corridor has one form whichever end it was found
    // from.
    if (c.room_b != -1) {
      EXPECT_LE(c.room_a, c.room_b);
      EXPECT_TRUE(is_exit(c.room_b, c.cell_b));
    }
  }
  // Edges are stored in both directions with equal lengths. The ASSERT checks come first because
  // back is dereferenced after them.
  for (const auto& [from, edges] : f.exit_graph())
    for (const auto& [to, edge] : edges) {
      const auto back = f.exit_graph().find(to);
      ASSERT_NE(back, f.exit_graph().end());
      ASSERT_TRUE(back->second.count(from));
      EXPECT_EQ(back->second.at(from).length, edge.length);
    }
}

TEST_F(FloorModel, GoldenFloorsKeepTheirDerivedDataConsistent) {
  for (const auto& seed : stratum_test::golden_seeds) {
    holder_t holder;
    ASSERT_TRUE(build(holder, seed, nullptr, nullptr,
                      [&seed](ROGUE::CRogueMap& m) { ROGUE::CreateRogueMap(m, 1u, seed); }));
    const implement_t& f = *holder.floor;
    // The build also sets the global grid size, which turns cells into numbers, so it must match
    // this floor.
    EXPECT_EQ(grid_width, static_cast<std::uint32_t>(f.width()));
    EXPECT_EQ(f.cell_count(), f.tiles().size());
    EXPECT_EQ(holder.model, holder.floor.get());
    EXPECT_EQ(holder.map, &holder.floor->map());
    EXPECT_FALSE(f.corridors().empty());
    expect_derived_data_holds(f);
    // Every room of a generated floor is joined to another one.
    for (std::uint32_t r = 0; r < f.room_count(); ++r) EXPECT_FALSE(f.group_at(static_cast<std::int32_t>(r)).empty());
    // A room index outside the floor is answered with an empty list or a zero rectangle, so
    // callers may pass -1 or room_count().
    EXPECT_TRUE(f.group_at(static_cast<std::int32_t>(f.room_count())).empty());
    EXPECT_EQ(f.room_rect(-1), (rect_t{0, 0, 0, 0}));
  }
}

TEST_F(FloorModel, CorridorFoundFromBothRoomsIsStoredOnce) {
  holder_t holder;
  ASSERT_TRUE(stratum_test::build_ascii(holder, stratum_test::straight_corridor));
  const implement_t& f = *holder.floor;
  ASSERT_EQ(f.corridors().size(), 1u);
  const corridor_t& c = *f.corridors().begin();
  EXPECT_EQ(c.room_a, 0);
  EXPECT_EQ(c.room_b, 1);
  EXPECT_EQ(c.cell_a, cell(3, 2));
  EXPECT_EQ(c.cell_b, cell(7, 2));
  EXPECT_EQ(c.cells.size(), 5u);
  // The right and bottom edges are exclusive: the room covers x 1 to 2 and y 1 to 3, and the
  // corridor starts at x = 3, just outside.
  EXPECT_EQ(f.room_rect(0), (rect_t{1, 1, 3, 4}));
  EXPECT_EQ(f.group_at(0), std::vector<grid_no>{cell(3, 2)});
  const edge_t& e = f.exit_graph().at(cell(3, 2)).at(cell(7, 2));
  // The length of a corridor edge counts its cells, both ends included: x 3 to 7 gives 5.
  EXPECT_EQ(e.length, 5);
  // The edge borrows the address of the stored corridor's sorted list, so the corridor must stay
  // in place for as long as the graph is used.
  EXPECT_EQ(e.corridor, &c.sorted);
  expect_derived_data_holds(f);
}

TEST_F(FloorModel, LoopIntoTheSameRoomGivesWayToTheRoomsOwnEdge) {
  holder_t holder;
  ASSERT_TRUE(stratum_test::build_ascii(holder, stratum_test::loop_corridor));
  const implement_t& f = *holder.floor;
  ASSERT_EQ(f.corridors().size(), 1u);
  const corridor_t& c = *f.corridors().begin();
  EXPECT_EQ(c.room_a, 0);
  EXPECT_EQ(c.room_b, 0);
  EXPECT_EQ(c.cell_a, cell(1, 3));
  EXPECT_EQ(c.cell_b, cell(5, 3));
  EXPECT_EQ(c.cells.size(), 9u);
  const edge_t& e = f.exit_graph().at(cell(1, 3)).at(cell(5, 3));
  // Both exits belong to room 0. The corridor between them has 9 cells, but crossing the room
  // costs |5 - 1| + |3 - 3| = 4, so that edge is kept and its corridor pointer is null.
  EXPECT_EQ(e.length, 4);
  EXPECT_EQ(e.corridor, nullptr);
}

TEST_F(FloorModel, DeadEndBranchesGiveEntriesButNoEdges) {
  holder_t holder;
  ASSERT_TRUE(stratum_test::build_ascii(holder, stratum_test::junction));
  const implement_t& f = *holder.floor;
  std::vector<std::tuple<int, int, grid_no, grid_no>> got;
  for (const corridor_t& c : f.corridors()) got.emplace_back(c.room_a, c.room_b, c.cell_a, c.cell_b);
  const std::vector<std::tuple<int, int, grid_no, grid_no>> expected = {
      {0, 1, cell(2, 1), cell(6, 1)}, {0, -1, cell(2, 1), cell(4, 3)}, {1, -1, cell(6, 1), cell(4, 3)}};
  // The order counts too: the corridor joining both rooms comes before the dead ends, which have
  // -1 as their second room.
  EXPECT_EQ(got, expected);
  // The dead end at (4, 3) is no node of the graph; the two room exits are.
  EXPECT_EQ(f.exit_graph().size(), 2u);
  expect_derived_data_holds(f);
}

TEST_F(FloorModel, SecondBuildIntoTheSameHolderFails) {
  holder_t holder;
  ASSERT_TRUE(stratum_test::build_ascii(holder, stratum_test::straight_corridor));
  implement_t* first = holder.floor.get();
  EXPECT_FALSE(stratum_test::build_ascii(holder, stratum_test::junction));
  // A refused build must leave the earlier floor untouched, since other code may hold pointers to
  // it.
  EXPECT_EQ(holder.floor.get(), first);
}

TEST_F(FloorModel, SingleRoomModesTakeTheirSizes) {
  const unsigned char seed[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  {
    holder_t holder;
    // Starting from -1 shows that the build writes the size even when the result is 0, as in mode
    // 0 below.
    std::pair<std::int32_t, std::int32_t> size{-1, -1};
    ASSERT_TRUE(build_floor(holder, seed, nullptr, nullptr, 1, 1, size));
    EXPECT_EQ(size, (std::pair<std::int32_t, std::int32_t>{21, 15}));
    // The room starts at (2, 2) with 2 columns of margin on its right and 3 rows below: 2 + 21 + 2
    // = 25 and 2 + 15 + 3 = 20.
    EXPECT_EQ(holder.floor->width(), 25);
    EXPECT_EQ(holder.floor->height(), 20);
    EXPECT_EQ(holder.floor->room_rect(0), (rect_t{2, 2, 23, 17}));
    EXPECT_TRUE(holder.floor->group_at(0).empty());
  }
  {
    holder_t holder;
    std::pair<std::int32_t, std::int32_t> size{-1, -1};
    ASSERT_TRUE(build_floor(holder, seed, nullptr, nullptr, 0, 1, size));
    EXPECT_EQ(size, (std::pair<std::int32_t, std::int32_t>{0, 0}));
  }
}

TEST_F(FloorModel, ModeTwoDrawsBothSidesBetweenTenAndTwenty) {
  // A room record for floor 1 so mode 2 draws; btConfig is absent, so the
  // constants take their defaults.
  ASSERT_TRUE(stratum_test::put_room_record(1));
  // The sizes depend on the seed, so twenty seeds are tried; both limits are allowed results.
  for (unsigned char k = 0; k < 20; ++k) {
    const unsigned char seed[16] = {k, 7, 3, 9, 1, 1, 2, 2, 5, 6, 7, 8, 9, 10, k, 12};
    holder_t holder;
    std::pair<std::int32_t, std::int32_t> size;
    ASSERT_TRUE(build_floor(holder, seed, nullptr, nullptr, 2, 1, size));
    EXPECT_GE(size.first, 10);
    EXPECT_LE(size.first, 20);
    EXPECT_GE(size.second, 10);
    EXPECT_LE(size.second, 20);
    EXPECT_EQ(holder.floor->width(), size.first + 4);
  }
}

TEST_F(FloorModel, SingleRoomBelowOneTileIsRefused) {
  // Besides sides below 1, the last pair asks for 2^40 tiles, more than a 32-bit count can hold.
  const std::pair<int, int> sizes[] = {{0, 15}, {21, 0}, {-3, 5}, {1 << 20, 1 << 20}};
  for (const auto& size : sizes) {
    const int w = size.first, h = size.second;
    SCOPED_TRACE(w);
    test_support::log_capture_t log;
    holder_t holder;
    EXPECT_FALSE(build(holder, nullptr, nullptr, nullptr, [w, h](ROGUE::CRogueMap& m) { single_room_layout(m, w, h); }));
    EXPECT_FALSE(holder.floor);
    // The message is matched letter for letter, so rewording the log line breaks this check.
    EXPECT_NE(log.text().find("rouge map error."), std::string::npos);
  }
}

}  // namespace
