/*
 * Runs the enemy and summon spawners on small floors and checks the cell, the direction and the
 * presentation of what they make. Each test puts the tables, builds a floor, then calls a spawner
 * one or more times with the same shared_cells_t. That list starts without a value, gets one when
 * a spawn has to choose from more than a neighbourhood, and loses a cell for each enemy placed
 * from it, so later calls depend on earlier ones. Chosen cells are checked through list sizes and
 * distances, not exact positions.
 */
#include "battle/populate/spawners.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/battle/populate/populate_fixture.h"

namespace {

using namespace populate_test;
using ostrel::battle::shared_cells_t;
using ostrel::battle::spawned_t;
using ostrel::stratum::point_t;

constexpr std::int32_t kRace = 0x10000020;

class Spawners : public PopulateTest {
 protected:
  // With a single race on the race row, the draw of a race has one possible result, so the tests
  // can vary the cells alone.
  void put_tables() {
    ASSERT_TRUE(test_support::put_fld_table("btFloor", 168, {race_row({kRace}), floor_row(1001, 1, 1, {1.0f})}));
    ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, {unit_record(kRace)}));
  }
  spawned_t spawn(point_t cell, shared_cells_t& cells) {
    spawned_t out;
    ostrel::battle::spawn_enemy(*world, out, cell, nullptr, nullptr, cells, 0.0);
    return out;
  }
};

TEST_F(Spawners, EnemiesFromTheListTakeDistinctCellsAndFaceSouth) {
  put_tables();
  make_floor(4, 4, 1001);
  shared_cells_t cells;
  const spawned_t a = spawn(ostrel::stratum::none_point, cells);
  ASSERT_TRUE(cells.has_value());
  const std::size_t after_first = cells->size();
  const spawned_t b = spawn(ostrel::stratum::none_point, cells);
  ASSERT_TRUE(a.unit && b.unit);
  EXPECT_EQ(after_first, 15u) << "the room's 16 cells less the one used";
  EXPECT_EQ(cells->size(), 14u) << "each used cell leaves the batch's list";
  EXPECT_NE(cell_text(a.unit->cell()), cell_text(b.unit->cell()));
  EXPECT_EQ(a.unit->dir, 4);
  EXPECT_TRUE(a.handle) << "the initial enemies are presented";
  EXPECT_TRUE(presented(a.unit->serial));
}

TEST_F(Spawners, AnEnemyBesideAGivenCellFacesIt) {
  put_tables();
  make_floor(5, 5, 1001);
  shared_cells_t cells;
  const spawned_t out = spawn({4, 4}, cells);
  ASSERT_TRUE(out.unit);
  const point_t at = out.unit->cell();
  EXPECT_LE(std::max(std::abs(at.x - 4), std::abs(at.y - 4)), 1) << cell_text(at);
  // The chosen cell can vary, so the expected direction is worked out from where the enemy landed:
  // at (3, 4) the offset to (4, 4) is (1, 0).
  EXPECT_EQ(out.unit->dir, ostrel::stratum::angle_dir(ostrel::stratum::offset_angle(4 - at.x, 4 - at.y)));
  EXPECT_FALSE(cells.has_value()) << "no list is made while the neighbourhood has room";
}

TEST_F(Spawners, AFullNeighbourhoodFallsBackToTheWholeFloorOnce) {
  put_tables();
  make_floor(5, 5, 1001);
  // Nothing around a cell far off the floor can take the enemy.
  shared_cells_t cells;
  const spawned_t first = spawn({200, 200}, cells);
  ASSERT_TRUE(first.unit);
  EXPECT_EQ(first.unit->dir, 4);
  ASSERT_TRUE(cells.has_value());
  // The list of every walkable cell, kept for the batch (a rooms-only list
  // made afresh would hold all 25 cells again).
  EXPECT_TRUE(spawn(ostrel::stratum::none_point, cells).unit);
  EXPECT_EQ(cells->size(), 23u) << "25 cells, less the two used";
}

TEST_F(Spawners, SummonsTakeTheGatesRaceAndNoPresentation) {
  put_tables();
  make_floor(4, 4, 1001);
  shared_cells_t cells;
  spawned_t out;
  // A race of 0 from the gate makes no unit; the same out and cells then go on to the call that
  // succeeds.
  ostrel::battle::spawn_summon(*world, out, ostrel::stratum::none_point, 0,
                               [](ostrel::battle::distributer_t<void>&) { return 0; }, nullptr, cells, 0.75);
  EXPECT_FALSE(out.unit) << "the gate refused";
  ostrel::battle::spawn_summon(*world, out, ostrel::stratum::none_point, 0,
                               [](ostrel::battle::distributer_t<void>&) { return kRace; }, [] { return true; },
                               cells, 0.75);
  ASSERT_TRUE(out.unit);
  EXPECT_FALSE(out.handle);
  EXPECT_FALSE(presented(out.unit->serial));
  EXPECT_EQ(mutant_flags(), "1");
}

}  // namespace
