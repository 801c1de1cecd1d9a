/*
 * Checks what a floor remembers of the player's exploration and how that memory is saved and
 * restored. Touching cells, entering rooms and revealing the map set flag bits on the tiles;
 * map_block writes the map into bytes and clears the changed flag, and restore_map reads such a
 * block back. The tests share a fixture floor of 10 by 5 tiles, built anew for each test.
 */
#include <gtest/gtest.h>

#include "battle/stratum/implement.h"
#include "tests/battle/stratum/floor_cases.h"
#include "tests/battle/stratum/stratum_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using namespace ostrel::stratum;
using ROGUE::CRogueMap;
using stratum_test::cell;

class MapMemory : public stratum_test::floor_state_test {
 protected:
  void SetUp() override {
    floor_state_test::SetUp();
    ASSERT_TRUE(stratum_test::build_ascii(holder_, stratum_test::straight_corridor));
  }
  implement_t& floor() { return *holder_.floor; }
  std::uint32_t flags(std::int32_t x, std::int32_t y) { return floor().map().tile(x, y).flags; }
  holder_t holder_;
};

TEST_F(MapMemory, TouchVisitsTheTileAndSeesItsSquare) {
  floor().touch({4, 2}, 1);
  for (std::int32_t y = 0; y < floor().height(); ++y)
    for (std::int32_t x = 0; x < floor().width(); ++x) {
      const bool near = x >= 3 && x <= 5 && y >= 1 && y <= 3;
      // The comparison is exact: the touched tile carries both bits, its eight neighbours only the
      // seen bit, and the rest of the floor nothing.
      const std::uint32_t expected = (near ? CRogueMap::flag_seen : 0u) | (x == 4 && y == 2 ? CRogueMap::flag_visited : 0u);
      EXPECT_EQ(flags(x, y), expected) << x << "," << y;
    }
  floor().touch({-1, 2}, 1);  // outside: nothing
  floor().touch_grid_no(no_cell, 3);
  // (0, 2) lies within one tile of (-1, 2), so this shows that an outside centre drops the whole
  // call instead of marking the part of the square that is on the floor.
  EXPECT_EQ(flags(0, 2), 0u);
}

TEST_F(MapMemory, EnteringARoomMarksItOncePerChange) {
  (void)floor().map_block();  // clears the changed flag
  EXPECT_FALSE(floor().map_changed());
  floor().enter_room(-1);
  EXPECT_EQ(floor().current_room(), -1);
  floor().enter_room(0);
  EXPECT_TRUE(floor().map_changed());
  EXPECT_EQ(flags(1, 1), CRogueMap::flag_seen);
  // The room's rectangle ends before x = 3, so the wall beside it stays unseen.
  EXPECT_EQ(flags(3, 1), 0u);
  (void)floor().map_block();
  floor().enter_room(0);  // the same room again: no change
  EXPECT_FALSE(floor().map_changed());
  // Forgetting also resets the current room to -1, so entering room 0 again would count as a new
  // entry.
  floor().forget_map();
  EXPECT_EQ(flags(1, 1), 0u);
  EXPECT_EQ(floor().current_room(), -1);
  EXPECT_TRUE(floor().map_changed());
}

TEST_F(MapMemory, RevealSetsTheRevealedBitWithoutCountingAsAChange) {
  (void)floor().map_block();
  floor().reveal_all();
  // Revealed is a separate bit: the tile does not become seen or visited.
  EXPECT_EQ(flags(0, 0), CRogueMap::flag_revealed);
  EXPECT_FALSE(floor().map_changed());
}

TEST_F(MapMemory, RadarBlockRoundTripsTheFlagsAndZeroesTheSpareWords) {
  floor().touch_cells({cell(3, 2), cell(4, 2)});
  floor().map().tiles[5].extra1 = 77;
  floor().map().tiles[6].extra2 = -1;
  const std::vector<std::uint8_t> block = floor().map_block();
  const std::size_t tiles = floor().cell_count();
  // The terms follow the block's layout in order, with 60 bytes per map cell and 25 per tile. A
  // changed field size shows up here first.
  EXPECT_EQ(block.size(), 4u + 8u + 4u + 60u * floor().map().cells.size() + 4u + 16u * 2u + 8u + 4u + 25u * tiles +
                              4u + 16u * 2u);
  // A full copy, because forget_map is about to clear the flags it is compared with.
  const CRogueMap before = floor().map();
  floor().forget_map();
  ASSERT_TRUE(floor().restore_map(block));
  for (std::size_t i = 0; i < tiles; ++i) {
    CRogueMap::tile_t expected = before.tiles[i];
    expected.extra1 = 0;
    expected.extra2 = 0;
    EXPECT_EQ(floor().map().tiles[i], expected) << i;
  }
  EXPECT_EQ(floor().map().cells, before.cells);
  EXPECT_EQ(floor().map().tile_rooms, before.tile_rooms);
}

TEST_F(MapMemory, DamagedOrForeignBlocksAreRefusedAndLogged) {
  floor().touch({4, 2}, 0);
  const std::vector<std::uint8_t> good = floor().map_block();
  holder_t other;
  ASSERT_TRUE(stratum_test::build_ascii(other, stratum_test::loop_corridor));
  const std::vector<std::uint8_t> foreign = other.floor->map_block();
  // Building the other floor changed the global grid size, so it is set back to this floor's.
  ostrel::stratum::set_grid_size(10, 5);
  // Overwrites four bytes of a good block, lowest byte first, so that a single count is wrong and
  // the rest stays valid.
  auto with_count = [&good](std::size_t at, std::uint32_t v) {
    std::vector<std::uint8_t> b = good;
    for (int i = 0; i < 4; ++i) b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
    return b;
  };
  struct bad_case_t {
    const char* name;
    std::vector<std::uint8_t> block;
  };
  // The count follows the first 4 + 8 bytes. At the other end, 4 + 16 * 2 = 36 bytes come after
  // the tiles, so cutting 40 removes the last 4 bytes of the final tile.
  const std::size_t cell_count_at = 12;
  const bad_case_t cases[] = {
      {"empty", {}},
      {"cut in the header", {good.begin(), good.begin() + 7}},
      {"cut in the tiles", {good.begin(), good.end() - 40}},
      {"one byte short", {good.begin(), good.end() - 1}},
      {"one byte long", [&good] {
         auto b = good;
         b.push_back(0);
         return b;
       }()},
      {"huge cell count", with_count(cell_count_at, 0x7FFFFFFFu)},
      {"negative cell count", with_count(cell_count_at, 0xFFFFFFFFu)},
      {"another floor", foreign},
  };
  const std::vector<CRogueMap::tile_t> kept = floor().map().tiles;
  for (const bad_case_t& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::log_capture_t log;
    EXPECT_FALSE(floor().restore_map(c.block));
    EXPECT_NE(log.text().find("restore_map"), std::string::npos);
    // A refused block must change no tile, even when the damage lies near its end.
    EXPECT_EQ(floor().map().tiles, kept);
  }
}

}  // namespace
