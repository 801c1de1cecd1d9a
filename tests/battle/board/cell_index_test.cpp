/*
 * Checks the index that finds floor objects by cell number: its sorting, range lookups, rectangle
 * visits and removal. On the fixture's 10 by 10 grid a cell's number is y * 10 + x, so (2, 1) is
 * 12. The index works from the positions it last read, so an object moved directly stays at its
 * old cell until bump is called.
 */
#include "battle/board/cell_index.h"

#include <gtest/gtest.h>

#include "battle/stratum/grid.h"
#include "battle/unit/object.h"
#include "data/info_records.h"

namespace {

using ostrel::battle::cell_index_t;
using ostrel::battle::unit::lower_t;
using ostrel::battle::unit::object_args_t;

class CellIndex : public ::testing::Test {
 protected:
  // The grid size is global state that cell numbers depend on, so TearDown puts it back to 0 by 0
  // for the next test.
  void SetUp() override { ostrel::stratum::set_grid_size(10, 10); }
  void TearDown() override { ostrel::stratum::set_grid_size(0, 0); }

  std::shared_ptr<lower_t> make(std::int32_t x, std::int32_t y) {
    object_args_t args;
    // Objects need distinct serials, or erase_serial would remove more than the one asked for.
    args.serial = ostrel::battle::unit::make_serial(counter_);
    args.data = &row_;
    return std::make_shared<lower_t>(args, ostrel::stratum::point_t{x, y});
  }

  ostrel::info::unitinf_t row_{};
  std::int32_t counter_ = 1;
};

TEST_F(CellIndex, EntriesSortByCellAndRangesFindTheirObjects) {
  cell_index_t index;
  const auto a = make(2, 1);  // 12
  const auto b = make(5, 0);  // 5
  const auto c = make(2, 1);  // 12
  ASSERT_TRUE(index.add(a) && index.add(b) && index.add(c));
  // entries() is read directly here, so the sort is asked for first; the lookups in the other
  // tests need no explicit refresh.
  index.refresh();
  ASSERT_EQ(index.entries().size(), 3u);
  EXPECT_EQ(index.entries()[0].cell, 5);
  EXPECT_EQ(index.entries()[1].cell, 12);
  EXPECT_EQ(index.entries()[2].cell, 12);
  EXPECT_EQ(index.equal_range(static_cast<ostrel::stratum::grid_no>(12)).size(), 2u);
  EXPECT_EQ(index.equal_range(static_cast<ostrel::stratum::grid_no>(5)).size(), 1u);
  EXPECT_TRUE(index.equal_range(static_cast<ostrel::stratum::grid_no>(6)).empty());
}

TEST_F(CellIndex, MovesAreSeenOnlyAfterABump) {
  cell_index_t index;
  const auto a = make(1, 1);
  index.add(a);
  auto at = [&](std::int32_t cell) {
    return index.any_at(static_cast<ostrel::stratum::grid_no>(cell), [](const auto&) { return true; });
  };
  EXPECT_TRUE(at(11));
  a->x = 3;
  EXPECT_TRUE(at(11)) << "the old cell answers until the index is told";
  EXPECT_FALSE(at(13));
  index.bump();
  EXPECT_FALSE(at(11));
  EXPECT_TRUE(at(13));
}

TEST_F(CellIndex, ObjectsOutsideTheGridAreFoundAtMinusOne) {
  cell_index_t index;
  // x = 10 is one past the last column. Plain arithmetic would give cell 10, which is really (0,
  // 1), so outside positions need a number of their own.
  index.add(make(10, 0));
  EXPECT_TRUE(index.any_at(ostrel::stratum::no_cell, [](const auto&) { return true; }));
  EXPECT_TRUE(index.any_in({-1, -1, 0, 0}, [](const auto&) { return true; })) << "any outside position is -1";
}

TEST_F(CellIndex, EraseBySerialKeepsOrderAndDoesNotBump) {
  cell_index_t index;
  const auto a = make(1, 0);
  const auto b = make(2, 0);
  const auto c = make(3, 0);
  index.add(a);
  index.add(b);
  index.add(c);
  index.refresh();
  const auto counter = index.change_counter();
  EXPECT_EQ(index.erase_serial(0x20FFFFFFu), 0u);
  EXPECT_EQ(index.erase_serial(b->serial), 1u);
  // Taking out an entry leaves the others in sorted order, so there is nothing to read again.
  EXPECT_EQ(index.change_counter(), counter);
  ASSERT_EQ(index.entries().size(), 2u);
  EXPECT_EQ(index.entries()[0].object, a);
  EXPECT_EQ(index.entries()[1].object, c);
}

TEST_F(CellIndex, VisitorsStopAtTheFirstHitAndSeeEachObjectOnce) {
  cell_index_t index;
  for (int i = 0; i < 4; ++i) index.add(make(i, 0));
  int seen = 0;
  // The visitor's second call returns true and ends the walk, so the objects in cells 2 and 3 are
  // not visited.
  EXPECT_TRUE(index.any_in({0, 0, 4, 1}, [&](const auto&) { return ++seen == 2; }));
  EXPECT_EQ(seen, 2);
  seen = 0;
  EXPECT_FALSE(index.any_in({0, 0, 4, 1}, [&](const auto&) {
    ++seen;
    return false;
  }));
  EXPECT_EQ(seen, 4);
  seen = 0;
  index.any_in_rect({0, 0, 4, 1}, [&](const auto&) {
    ++seen;
    return false;
  });
  EXPECT_EQ(seen, 4);
  // The upper bounds are exclusive and the lower ones inclusive: a rectangle from x = 3 holds the
  // last object at (3, 0), one from x = 4 holds none.
  EXPECT_TRUE(index.occupied({3, 0, 5, 5}));
  EXPECT_FALSE(index.occupied({4, 0, 9, 9}));
  const auto odd = index.select_in_rect({0, 0, 4, 1}, [](const auto& o) { return o->x % 2 == 1; });
  EXPECT_EQ(odd.size(), 2u);
  std::vector<cell_index_t::object_ptr> out;
  // The result follows the order of the cells asked for, 3 before 0, not the index's own order.
  index.collect_cells({static_cast<ostrel::stratum::grid_no>(3), static_cast<ostrel::stratum::grid_no>(0)}, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0]->x, 3);
  EXPECT_EQ(out[1]->x, 0);
}

TEST_F(CellIndex, AnEmptyPointerIsRefusedWithoutABump) {
  cell_index_t index;
  EXPECT_FALSE(index.add(nullptr));
  EXPECT_EQ(index.change_counter(), 0);
  EXPECT_FALSE(index.any_in({0, 0, 10, 10}, [](const auto&) { return true; }));
}

}  // namespace
