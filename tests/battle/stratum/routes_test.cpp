#include <gtest/gtest.h>

#include "battle/stratum/implement.h"
#include "tests/battle/stratum/floor_cases.h"
#include "tests/battle/stratum/stratum_fixture.h"

namespace {

using namespace ostrel::stratum;
using stratum_test::cell;

class FloorRoutes : public stratum_test::floor_state_test {};

TEST_F(FloorRoutes, RoutesListWaypointsOverExitsAndCorridorEnds) {
  holder_t holder;
  ASSERT_TRUE(stratum_test::build_ascii(holder, stratum_test::junction));
  struct route_case_t {
    const char* name;
    grid_no start, goal;
    std::vector<grid_no> blocked;
    std::vector<grid_no> expected;
  };
  const route_case_t cases[] = {
      {"room to room", cell(1, 1), cell(7, 1), {}, {cell(1, 1), cell(2, 1), cell(6, 1), cell(7, 1)}},
      {"blocked only corridor", cell(1, 1), cell(7, 1), {cell(4, 1)}, {}},
      {"block off the corridor", cell(1, 1), cell(7, 1), {cell(4, 3)}, {cell(1, 1), cell(2, 1), cell(6, 1), cell(7, 1)}},
      {"start in a corridor", cell(4, 3), cell(7, 1), {}, {cell(4, 3), cell(6, 1), cell(7, 1)}},
      {"goal nothing reaches", cell(1, 1), cell(0, 0), {}, {}},
  };
  for (const route_case_t& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find_route(holder, c.start, c.goal, c.blocked), c.expected);
  }
}

TEST_F(FloorRoutes, SameRoomIsTheTwoCellsWhateverIsBlocked) {
  holder_t holder;
  ASSERT_TRUE(stratum_test::build_ascii(holder, stratum_test::straight_corridor));
  const std::vector<grid_no> route = holder.floor->find_route(cell(1, 1), cell(2, 3), {cell(1, 2), cell(4, 2)});
  EXPECT_EQ(route, (std::vector<grid_no>{cell(1, 1), cell(2, 3)}));
  EXPECT_TRUE(find_route(holder_t{}, cell(1, 1), cell(2, 3), {}).empty());
}

TEST_F(FloorRoutes, CorridorBetweenTwoCellsOfOneCorridor) {
  holder_t holder;
  ASSERT_TRUE(stratum_test::build_ascii(holder, stratum_test::straight_corridor));
  const implement_t& f = *holder.floor;
  const std::vector<grid_no>& walk = f.corridors().begin()->cells;  // (3,2) .. (7,2)
  struct span_case_t {
    const char* name;
    grid_no a, b;
    std::vector<grid_no> blocked;
    bool found, reversed;
    std::ptrdiff_t lower, upper;  // positions in the walk, -1 for an empty span
  };
  const span_case_t cases[] = {
      {"itself", cell(3, 2), cell(3, 2), {}, false, false, -1, -1},
      {"room cell", cell(3, 2), cell(2, 2), {}, false, false, -1, -1},
      {"two apart", cell(3, 2), cell(5, 2), {}, true, false, -1, -1},
      {"forward", cell(3, 2), cell(7, 2), {}, true, false, 1, 3},
      {"backward", cell(7, 2), cell(3, 2), {}, true, true, 1, 3},
      {"blocked between", cell(3, 2), cell(7, 2), {cell(5, 2)}, false, false, -1, -1},
      {"blocked end only", cell(3, 2), cell(7, 2), {cell(6, 2)}, true, false, 1, 3},
  };
  for (const span_case_t& c : cases) {
    SCOPED_TRACE(c.name);
    const corridor_span_t s = f.corridor_between(c.a, c.b, c.blocked);
    EXPECT_EQ(s.found, c.found);
    EXPECT_EQ(s.reversed, c.reversed);
    if (c.lower >= 0) {
      EXPECT_EQ(s.lower - walk.begin(), c.lower);
      EXPECT_EQ(s.upper - walk.begin(), c.upper);
    } else {
      EXPECT_EQ(s.lower, s.upper);
    }
  }
}

TEST_F(FloorRoutes, GoldenFloorsRouteBetweenEveryPairOfExits) {
  for (const auto& seed : stratum_test::golden_seeds) {
    holder_t holder;
    ASSERT_TRUE(build(holder, seed, nullptr, nullptr, [&seed](ROGUE::CRogueMap& m) { ROGUE::CreateRogueMap(m, 1u, seed); }));
    const implement_t& f = *holder.floor;
    // The generator joins every room, so every exit reaches every other one.
    for (const auto& from : f.exit_graph())
      for (const auto& to : f.exit_graph()) {
        const std::vector<grid_no> r = f.find_route(from.first, to.first, {});
        ASSERT_FALSE(r.empty());
        EXPECT_EQ(r.front(), from.first);
        EXPECT_EQ(r.back(), to.first);
      }
  }
}

}  // namespace
