/*
 * Builds floors from small text pictures and from generated maps, then asks them for routes and
 * corridor spans. The picture floors have their waypoints and span bounds written out, while the
 * golden floors are first checked for a route between every pair of exits. A plain second
 * implementation then answers the same queries, and both routes have to agree cell for cell.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_map>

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
  // A block at (4,1) empties the route, while one at (4,3) misses the corridor in use and changes
  // nothing. Waypoints need not be adjacent: from (4,3) the next one is already (6,1).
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
  // Held by reference because the spans returned are iterators into this same vector; measuring
  // them from the begin of a copy would be undefined.
  const std::vector<grid_no>& walk = f.corridors().begin()->cells;  // (3,2) .. (7,2)
  struct span_case_t {
    const char* name;
    grid_no a, b;
    std::vector<grid_no> blocked;
    bool found, reversed;
    std::ptrdiff_t lower, upper;  // positions in the walk, -1 for an empty span
  };
  // Positions run from 0 at (3,2) to 4 at (7,2). For those ends the bounds are 1 and 3, in walk
  // order whichever end comes first. A block at position 2 fails the search, one at position 3,
  // the upper bound, does not. Cells two apart are found with an empty span.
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

namespace {

using namespace ostrel::stratum;

// The route rule written plainly, on a full copy of the exit graph per query,
// to hold the floor's faster query to the same answers.
std::vector<grid_no> reference_route(const implement_t& f, grid_no start, grid_no goal,
                                     const std::vector<grid_no>& blocked) {
  // Without the test for -1, two corridor cells would count as sharing a room and skip the search.
  if (f.room_of(start) != -1 && f.room_of(start) == f.room_of(goal)) return {start, goal};
  exit_graph_t graph = f.exit_graph();
  // A blocked cell removes each edge whose corridor contains it, then each node left without
  // edges. This runs before start and goal are linked, so their own links are not tested against
  // the blocked cells.
  for (grid_no x : blocked)
    for (auto it = graph.begin(); it != graph.end();) {
      for (auto e = it->second.begin(); e != it->second.end();) {
        const auto* cells = e->second.corridor;
        e = cells && std::binary_search(cells->begin(), cells->end(), x) ? it->second.erase(e) : std::next(e);
      }
      it = it->second.empty() ? graph.erase(it) : std::next(it);
    }
  auto connect = [&graph](grid_no a, grid_no b) {
    const point_t pa = from_grid_no(a), pb = from_grid_no(b);
    // From (4,3) to (6,1) this is 2 + 2 = 4; a cell linked to itself still costs 1.
    const std::int32_t length = std::max(1, std::abs(pa.x - pb.x) + std::abs(pa.y - pb.y));
    for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
      auto [it, added] = graph[from].try_emplace(to, edge_t{length, nullptr});
      // A direct link replaces a corridor edge whatever its length, but another direct link only
      // if it is shorter.
      if (!added && (length < it->second.length || it->second.corridor)) it->second = {length, nullptr};
    }
  };
  // A node that still has edges is left as it is. Otherwise a corridor cell is linked to both ends
  // of each corridor holding it, and a room cell to its room's end of each corridor that joins two
  // different rooms.
  auto add = [&](grid_no n) {
    if (auto it = graph.find(n); it != graph.end() && !it->second.empty()) return;
    const std::int32_t room = f.room_of(n);
    for (const corridor_t& c : f.corridors()) {
      if (room == -1) {
        if (std::binary_search(c.sorted.begin(), c.sorted.end(), n)) connect(n, c.cell_a), connect(n, c.cell_b);
      } else if (c.room_a != c.room_b) {
        if (c.room_a == room) connect(n, c.cell_a);
        else if (c.room_b == room) connect(n, c.cell_b);
      }
    }
  };
  // Start goes first: its links can bring back a node dropped by a block, and if that node is the
  // goal, add(goal) finds edges and adds none.
  add(start);
  add(goal);
  struct node_t {
    grid_no cell, next;
    std::int32_t distance;
  };
  // Its entries stay where they are while others are added.
  std::unordered_map<grid_no, node_t> table;
  auto entry = [&table](grid_no c) -> node_t& { return table.try_emplace(c, node_t{no_cell, no_cell, 0xFFFFFF}).first->second; };
  for (const auto& e : graph) table.emplace(e.first, node_t{e.first, no_cell, 0xFFFFFF});
  table.try_emplace(start, node_t{start, no_cell, 0xFFFFFF});
  table.try_emplace(goal, node_t{goal, no_cell, 0xFFFFFF}).first->second.distance = 0;
  // Spreads depth first from the goal, the one cell at distance 0, and goes through a cell again
  // whenever its distance drops. After edges of 4 and 2 a cell stands at 6; a later way of 5
  // replaces that and is passed on. The strict comparison keeps the first of two equal ways.
  std::function<void(grid_no)> relax = [&](grid_no a) {
    const auto it = graph.find(a);
    if (it == graph.end()) return;
    node_t& at_a = entry(a);
    for (const auto& [b, edge] : it->second) {
      const std::int32_t through = at_a.distance + edge.length;
      node_t& at_b = entry(b);
      if (through < at_b.distance) {
        at_b.distance = through;
        at_b.next = a;
        relax(b);
      }
    }
  };
  relax(goal);
  std::vector<grid_no> route;
  for (grid_no at = start; route.size() <= table.size();) {
    const node_t& n = entry(at);
    if (n.cell == no_cell) break;
    route.push_back(n.cell);
    if (n.next == no_cell) break;
    at = n.next;
  }
  // A start that was not reached has no next cell, so the walk holds that start alone and becomes
  // an empty route, unless start is also the goal.
  if (route.empty() || route.back() != goal) return {};
  return route;
}

TEST_F(FloorRoutes, AnswersMatchAFullCopyOfTheGraphOnGoldenFloors) {
  for (const auto& seed : stratum_test::golden_seeds) {
    holder_t holder;
    ASSERT_TRUE(build(holder, seed, nullptr, nullptr, [&seed](ROGUE::CRogueMap& m) { ROGUE::CreateRogueMap(m, 1u, seed); }));
    const implement_t& f = *holder.floor;
    // Starts and goals: every exit, a cell of each corridor, a room cell of each room.
    std::vector<grid_no> places;
    for (const auto& e : f.exit_graph()) places.push_back(e.first);
    std::vector<grid_no> corridor_cells;
    for (const corridor_t& c : f.corridors()) corridor_cells.push_back(c.cells[c.cells.size() / 2]);
    places.insert(places.end(), corridor_cells.begin(), corridor_cells.end());
    for (std::uint32_t r = 0; r < f.room_count(); ++r) {
      const rect_t rr = f.room_rect(static_cast<std::int32_t>(r));
      places.push_back(to_grid_no({rr.x0, rr.y0}));
    }
    // The blocked cells are also among the places, so blocked starts and goals are compared too.
    // Index 1 needs a floor with at least two corridors.
    const std::vector<std::vector<grid_no>> blocked_sets = {
        {}, {corridor_cells[0]}, {corridor_cells[1], corridor_cells[corridor_cells.size() / 2]}};
    for (const auto& blocked : blocked_sets)
      for (grid_no a : places)
        for (grid_no b : places) ASSERT_EQ(f.find_route(a, b, blocked), reference_route(f, a, b, blocked)) << a << " " << b;
  }
}

}  // namespace
