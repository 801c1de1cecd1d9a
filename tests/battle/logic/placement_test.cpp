/*
 * Checks the search for a cell to put something on, from the bare spiral arithmetic up to units
 * and items in a small room. spiral_offset numbers the cells around an origin ring by ring;
 * find_place_spiral takes the first of them that the placement request accepts, and
 * find_place_near can prefer the cell of a ring nearest to a target. find_place_for gets its
 * request from the object of a use, and nearest_free_cell moves a unit aside. The searches return
 * a cell and a flag, and the cell means a place found only when the flag is true.
 */
#include "battle/logic/placement.h"

#include "battle/logic/use_context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

namespace {

using namespace ostrel::battle::logic;
using ostrel::stratum::point_t;

TEST(Spiral, SouthOrderOfTheFirstTwoRings) {
  // Index 0 is the origin, 1 to 8 are ring 1 and 9 to 24 ring 2. Ring 1 takes its four straight
  // cells before the diagonals, while ring 2 runs once round its edge, clockwise with y pointing
  // down, from (0, 2) to (1, 2).
  const point_t expected[25] = {{0, 0},   {0, 1},   {-1, 0}, {1, 0},  {0, -1},  {-1, 1},  {1, -1},
                                {1, 1},   {-1, -1}, {0, 2},  {-1, 2}, {-2, 2},  {-2, 1},  {-2, 0},
                                {-2, -1}, {-2, -2}, {-1, -2}, {0, -2}, {1, -2},  {2, -2},  {2, -1},
                                {2, 0},   {2, 1},   {2, 2},  {1, 2}};
  for (std::uint32_t i = 0; i < 25; ++i) EXPECT_EQ(spiral_offset(i, 4), expected[i]) << i;
}

TEST(Spiral, RingOneStartsInTheDirectionAndOffsetsCoverTheRings) {
  for (std::uint32_t d = 0; d < 8; ++d) {
    EXPECT_EQ(spiral_offset(0, d), (point_t{0, 0}));
    const point_t first = spiral_offset(1, d);
    // Directions count clockwise in eighths from north, with y growing southward: 0 is north, 2
    // east, 4 south and 6 west.
    static constexpr point_t dirs[8] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
    EXPECT_EQ(first, dirs[d]) << d;
    std::set<std::pair<int, int>> seen;
    // Rings 0 to 6 form a square of 13 by 13, which is 169 cells. The set drops duplicates, so a
    // full count proves that no offset comes twice; index 199 then falls in ring 7, which holds
    // 169 to 224.
    for (std::uint32_t i = 0; i < 169; ++i) {
      const point_t p = spiral_offset(i, d);
      EXPECT_LE(std::max(std::abs(p.x), std::abs(p.y)), 6);
      seen.insert({p.x, p.y});
    }
    EXPECT_EQ(seen.size(), 169u) << "rings 0 to 6 complete";
    EXPECT_EQ(std::max(std::abs(spiral_offset(199, d).x), std::abs(spiral_offset(199, d).y)), 7);
  }
  // Directions run from 0 to 7. Index 1 still answers for 8 as for 0, but index 3 with 9 yields
  // none_point, so a caller has to bring the direction into range first.
  EXPECT_EQ(spiral_offset(1, 8), spiral_offset(1, 0));
  EXPECT_EQ(spiral_offset(3, 9), ostrel::stratum::none_point);
}

TEST(Spiral, WrapInto) {
  // The upper bound is exclusive and values below the range wrap upward, where a plain % would
  // leave -1. For 13 in 2 to 5 the width is 3: (13 - 2) % 3 is 2, and 2 + 2 gives 4.
  EXPECT_EQ(wrap_into(-1, 0, 8), 7);
  EXPECT_EQ(wrap_into(8, 0, 8), 0);
  EXPECT_EQ(wrap_into(13, 2, 5), 4);
}

TEST(Placement, NoFloorHasNoFloorCells) {
  // Right and bottom edges are exclusive, so {3, 3, 3, 3} holds no cell, while {3, 3, 4, 4} holds
  // exactly one.
  EXPECT_TRUE(rect_is_floor(nullptr, {3, 3, 3, 3})) << "an empty rectangle is floor";
  EXPECT_FALSE(rect_is_floor(nullptr, {3, 3, 4, 4}));
}

}  // namespace

#include "battle/btSystem.h"
#include "battle/stratum/implement.h"
#include "battle/unit/object.h"
#include "tests/battle/support/battle_fixture.h"

namespace {

class PlacementOnFloor : public battle_test::FloorTest {
 protected:
  void SetUp() override {
    FloorTest::SetUp();
    build_room(5, 4);  // cells (2, 2) to (6, 5)
  }
  void put_unit(const ostrel::info::unitinf_t* row, point_t cell) { place(row, cell); }
};

TEST_F(PlacementOnFloor, UnitsObjectsAndStationaryUnits) {
  using namespace ostrel::battle::logic;
  EXPECT_TRUE(rect_is_floor(world->stratum.model, {2, 2, 7, 6}));
  EXPECT_FALSE(rect_is_floor(world->stratum.model, {1, 2, 3, 3}));
  EXPECT_FALSE(can_place_at(*world, {1, 2}, 0, 1, 1, false)) << "a wall";
  // The fourth argument is the side length in cells and the fifth the kind to be placed. A side of
  // 2 at (2, 2) reaches (3, 3), which is why the unit put there later blocks this same call.
  EXPECT_TRUE(can_place_at(*world, {2, 2}, 0, 2, 1, false));
  EXPECT_FALSE(can_place_at(*world, {6, 2}, 0, 2, 1, false)) << "half outside the room";

  auto plain = battle_test::unit_row(1);
  put_unit(&plain, {3, 3});
  EXPECT_FALSE(can_place_at(*world, {2, 2}, 0, 2, 1, false)) << "overlaps a unit";
  EXPECT_TRUE(can_place_at(*world, {3, 3}, 0, 1, 5, false)) << "floor objects only mind stationary units";
  EXPECT_TRUE(can_place_at(*world, {3, 3}, 0, 1, 0, false)) << "other kinds only need floor";

  auto post = battle_test::unit_row(2);
  post.pad70[0] = 0;
  // Written by raw offset, so it depends on the layout of unitinf_t. With this bit the unit counts
  // as stationary and keeps floor objects off its cell, which the plain unit does not.
  reinterpret_cast<unsigned char*>(&post)[0x46] = 0x02;
  put_unit(&post, {5, 4});
  EXPECT_FALSE(can_place_at(*world, {5, 4}, 0, 1, 4, false)) << "no object under a stationary unit";
  EXPECT_FALSE(can_place_at(*world, {5, 4}, 0x7777, 1, 1, false));

  ostrel::info::unitinf_t item_row{};
  item_row.kind = 6;
  ostrel::battle::unit::object_args_t args;
  args.data = &item_row;
  args.serial = ostrel::battle::unit::make_serial(world->stratum_cell);
  world->cell_index.add(std::make_shared<ostrel::battle::unit::lower_t>(args, point_t{2, 5}));
  EXPECT_FALSE(can_place_at(*world, {2, 5}, 0, 1, 6, false));
  EXPECT_TRUE(can_place_at(*world, {2, 5}, 0, 1, 6, false, [](const auto&) { return false; }))
      << "the predicate decides which objects count";
  EXPECT_TRUE(can_place_at(*world, {2, 5}, 0, 1, 1, false)) << "units may stand on objects";
  // The predicate returns true for an object that blocks. This one returns false only for an item
  // of the given serial: serial + 1 blocks again, and so does the trap below, which shares the
  // serial but has kind 4.
  const ostrel::battle::logic::exempt_item_t exempt{args.serial};
  EXPECT_TRUE(can_place_at(*world, {2, 5}, 0, 1, 6, false, exempt)) << "the exempt item itself never blocks";
  EXPECT_FALSE(can_place_at(*world, {2, 5}, 0, 1, 6, false, ostrel::battle::logic::exempt_item_t{args.serial + 1}));
  ostrel::info::unitinf_t trap_row{};
  trap_row.kind = 4;
  args.data = &trap_row;
  const ostrel::battle::unit::lower_t trap(args, point_t{3, 5});
  EXPECT_TRUE(exempt(trap)) << "a trap of the exempt serial still blocks";

  placement_t request{false, 1, 1, 0, world.get()};
  // The unit on (3, 3) rules out index 0, so index 1, the cell to the south, is taken.
  const auto [cell, found] = find_place_spiral({3, 3}, 4, request);
  EXPECT_TRUE(found);
  EXPECT_EQ(cell, (point_t{3, 4})) << "the first placeable spiral position, south first";
  const point_t target{6, 2};
  const auto near = find_place_near({3, 3}, 4, request, 0, &target);
  EXPECT_EQ(near.first, (point_t{4, 2})) << "of ring 1, the placeable cell nearest to the target";
  // Position 9 is the first of ring 2, offset (0, 2) facing south, hence (3, 5).
  const auto far = find_place_near({3, 3}, 4, request, 9, &target);
  EXPECT_EQ(far.first, (point_t{3, 5})) << "a start above 8 skips the nearest pass";
  placement_t huge{false, 1, 9, 0, world.get()};
  // A side of 9 fits nowhere in a room of 5 by 4. The failed search hands back the origin, which
  // looks like a valid cell unless the flag is read.
  const auto none = find_place_spiral({3, 3}, 4, huge);
  EXPECT_FALSE(none.second);
  EXPECT_EQ(none.first, (point_t{3, 3}));
}

// A place off the grid (a script's reward at 2^31 - 1) is refused before
// the spiral walks from it: no position of the spiral leaves the integers.
TEST_F(PlacementOnFloor, APlaceOffTheGridIsRefusedBeforeTheSpiral) {
  constexpr std::int32_t kMax = 2147483647, kMin = -kMax - 1;
  const placement_t request{false, 1, 1, 0, world.get()};
  const point_t target{3, 3};
  for (const point_t origin : {point_t{kMax, kMax}, point_t{kMin, kMin}, point_t{kMax, 3}, point_t{3, kMin + 1},
                               point_t{-1, 3}, point_t{3, 100}, ostrel::stratum::none_point}) {
    SCOPED_TRACE(std::to_string(origin.x) + "," + std::to_string(origin.y));
    EXPECT_EQ(find_place_spiral(origin, 4, request), (place_result_t{origin, false}));
    EXPECT_EQ(find_place_near(origin, 4, request, 0, &target), (place_result_t{origin, false}));
  }
  EXPECT_TRUE(find_place_spiral({2, 2}, 4, request).second) << "a corner of the grid still spirals";
}

}  // namespace

namespace {

TEST_F(PlacementOnFloor, TheObjectOfAUseLandsOnTheNearestCellThatTakesIt) {
  using namespace ostrel::battle::unit;
  using namespace ostrel::battle::logic;
  ostrel::info::unitinf_t item_row = battle_test::unit_row(0x300, 6);
  object_args_t args;
  args.system = world.get();
  args.data = &item_row;
  args.serial = make_serial(world->stratum_cell);
  world->cell_index.add(std::make_shared<lower_t>(args, point_t{3, 3}));
  // A second serial keeps the thrown item distinct from the one lying on (3, 3).
  args.serial = make_serial(world->stratum_cell);
  std::shared_ptr<object_t> thrown = std::make_shared<litem_t>(args, point_t{0, 0}, battle_test::test_item(0x300, true));
  const use_context_t use(thrown, nullptr, 0);
  EXPECT_EQ(find_place_for({3, 3}, 4, use), (place_result_t{{3, 4}, true})) << "south of the lying item";
  EXPECT_EQ(find_place_for({3, 3}, 2, use), (place_result_t{{4, 3}, true})) << "the spiral follows the facing";
  EXPECT_EQ(find_place_for({4, 4}, 4, use), (place_result_t{{4, 4}, true}));
  // The use does not own its object: dropping this last reference leaves find_place_for without
  // anything to place, and it answers with the origin and false.
  thrown.reset();
  EXPECT_EQ(find_place_for({3, 3}, 4, use), (place_result_t{{3, 3}, false})) << "the object is gone";
}

}  // namespace

namespace {

using ostrel::battle::logic::nearest_free_cell;

class FreeCell : public battle_test::FloorTest {
 protected:
  void SetUp() override {
    FloorTest::SetUp();
    build_room(5, 5);  // cells (2, 2) to (6, 6)
    request = {false, 1, 1, 0, world.get()};
  }
  std::shared_ptr<battle_test::test_unit_t> place(point_t p) { return FloorTest::place(&row, p); }

  ostrel::info::unitinf_t row = battle_test::unit_row(1);
  ostrel::battle::logic::placement_t request;
};

TEST_F(FreeCell, AFreeWantedCellIsTakenAndOtherwiseTheNearestRingCell) {
  auto u = place({4, 4});
  EXPECT_EQ(nearest_free_cell(request, *u, {5, 4}), std::make_pair(point_t{5, 4}, true));
  place({5, 4});
  // (5, 3) and (5, 5) lie evenly on both sides of the line from (4, 4) to (5, 4). The small
  // clockwise turn, with y pointing down, tips the choice to (5, 5).
  const auto [cell, found] = nearest_free_cell(request, *u, {5, 4});
  EXPECT_TRUE(found);
  EXPECT_EQ(cell, (point_t{5, 5})) << "pushed past the wanted cell and turned clockwise by a degree";
}

TEST_F(FreeCell, EqualDistancesGoInRowOrder) {
  auto u = place({4, 4});
  // Takes the upper straight cell, which would come first in row order. Of (3, 4), (5, 4) and (4,
  // 5), all equally near, (3, 4) is then the first.
  place({4, 3});
  // The aim point is the unit's own centre: the eight ring cells are at two
  // distances; the upper row's diagonal cells come first, the left one first.
  const auto [cell, found] = nearest_free_cell(request, *u, {4, 4});
  EXPECT_TRUE(found);
  EXPECT_EQ(cell, (point_t{3, 4})) << "the orthogonal cells are nearer; of those, row order";
}

TEST_F(FreeCell, NoFreeCellKeepsTheUnitWhereItIs) {
  auto u = place({4, 4});
  for (std::int32_t y = 2; y <= 6; ++y)
    for (std::int32_t x = 2; x <= 6; ++x)
      if (x != 4 || y != 4) place({x, y});
  // The other 24 cells of the room are taken, so the answer is the unit's own cell, not the wanted
  // one, with false.
  EXPECT_EQ(nearest_free_cell(request, *u, {5, 5}), std::make_pair(point_t{4, 4}, false));
}

}  // namespace
