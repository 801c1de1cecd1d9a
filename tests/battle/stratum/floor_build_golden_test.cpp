// Three hundred default-profile floors from consecutive seeds, reduced to one
// hash per part of what a build and its queries give: the map, the shared
// engine's state after the generation (so every draw counts), the rooms and
// exits, the corridor table, the exit graph and the routes between every
// pair of exits; on every third floor also routes between exits, corridor
// cells and room cells with and without blocked cells, and corridor spans.
// Any change in behaviour, however small, shows up here; the files are written
// only when SOLMARCH_UPDATE_GOLDEN=1 is set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "battle/stratum/implement.h"
#include "tests/battle/stratum/stratum_fixture.h"
#include "tests/support/golden.h"

namespace {

using namespace ostrel::stratum;

// FNV-1a over 32-bit values.
class floor_hash_t {
 public:
  void add(std::int64_t v) {
    auto u = static_cast<std::uint64_t>(v);
    for (int i = 0; i < 8; ++i, u >>= 8) {
      h_ ^= u & 0xFF;
      h_ *= 0x100000001B3ull;
    }
  }
  template <class T>
  void add_all(const std::vector<T>& values) {
    add(static_cast<std::int64_t>(values.size()));
    for (T v : values) add(v);
  }
  std::uint64_t value() const { return h_; }

 private:
  std::uint64_t h_ = 0xCBF29CE484222325ull;
};

struct floor_hashes_t {
  floor_hash_t map, draws, rooms, corridors, graph, routes, blocked_routes, spans;
};

void hash_map(const ROGUE::CRogueMap& m, floor_hash_t& h) {
  h.add(m.width);
  h.add(m.height);
  for (const ROGUE::CRogueMap::cell_t& c : m.cells) {
    h.add(c.kind);
    h.add(c.room);
    for (std::int32_t link : c.link) h.add(link);
    for (const ROGUE::CRogueMap::door_t& d : c.door) {
      h.add(d.x);
      h.add(d.y);
    }
  }
  for (const auto* list : {&m.rooms, &m.tile_rooms})
    for (const ROGUE::CRogueMap::rect_t& r : *list) {
      h.add(r.x);
      h.add(r.y);
      h.add(r.w);
      h.add(r.h);
    }
  h.add(m.tile_width);
  h.add(m.tile_height);
  for (const ROGUE::CRogueMap::tile_t& t : m.tiles) {
    h.add(t.cell);
    h.add(t.kind);
    h.add(t.room);
    h.add(t.floor);
  }
}

// Places to route between: every exit, the middle cell of every corridor
// and a corner of every room.
std::vector<grid_no> route_places(const implement_t& f) {
  std::vector<grid_no> places;
  for (const auto& e : f.exit_graph()) places.push_back(e.first);
  for (const corridor_t& c : f.corridors()) places.push_back(c.cells[c.cells.size() / 2]);
  for (std::uint32_t r = 0; r < f.room_count(); ++r) {
    const rect_t rr = f.room_rect(static_cast<std::int32_t>(r));
    places.push_back(to_grid_no({rr.x1 - 1, rr.y0}));
  }
  return places;
}

void hash_floor(const implement_t& f, std::size_t index, floor_hashes_t& h) {
  for (std::uint32_t r = 0; r < f.room_count(); ++r) {
    const rect_t rr = f.room_rect(static_cast<std::int32_t>(r));
    h.rooms.add(rr.x0);
    h.rooms.add(rr.y0);
    h.rooms.add(rr.x1);
    h.rooms.add(rr.y1);
    h.rooms.add_all(f.group_at(static_cast<std::int32_t>(r)));
  }
  std::vector<const std::vector<grid_no>*> lists;
  for (const corridor_t& c : f.corridors()) {
    h.corridors.add(c.room_a);
    h.corridors.add(c.room_b);
    h.corridors.add(c.cell_a);
    h.corridors.add(c.cell_b);
    h.corridors.add_all(c.cells);
    h.corridors.add_all(c.sorted);
    lists.push_back(&c.sorted);
  }
  for (const auto& [from, edges] : f.exit_graph()) {
    h.graph.add(from);
    for (const auto& [to, edge] : edges) {
      h.graph.add(to);
      h.graph.add(edge.length);
      h.graph.add(std::find(lists.begin(), lists.end(), edge.corridor) - lists.begin());
    }
  }
  for (const auto& from : f.exit_graph())
    for (const auto& to : f.exit_graph()) h.routes.add_all(f.find_route(from.first, to.first, {}));

  if (index % 3 != 0) return;  // blocked routes and spans on every third floor
  const std::vector<grid_no> places = route_places(f);
  std::vector<grid_no> middles;
  for (const corridor_t& c : f.corridors()) middles.push_back(c.cells[c.cells.size() / 2]);
  ASSERT_FALSE(middles.empty());
  auto middle = [&middles](std::size_t k) { return middles[k % middles.size()]; };
  const std::vector<std::vector<grid_no>> blocked_sets = {{}, {middle(index)}, {middle(index + 1), middle(index + 5)}};
  for (const auto& blocked : blocked_sets)
    for (grid_no a : places)
      for (grid_no b : places) h.blocked_routes.add_all(f.find_route(a, b, blocked));

  const std::vector<grid_no> no_cells;
  for (const corridor_t& c : f.corridors()) {
    const auto n = static_cast<std::ptrdiff_t>(c.cells.size());
    const std::ptrdiff_t pairs[3][2] = {{0, n / 2}, {n - 1, 1}, {1, n - 2}};
    for (const auto& pair : pairs) {
      if (pair[0] < 0 || pair[1] < 0 || pair[0] >= n || pair[1] >= n) continue;
      const std::vector<grid_no> one_blocked{c.sorted[c.sorted.size() / 2]};
      for (const std::vector<grid_no>* blocked : {&no_cells, &one_blocked}) {
        const corridor_span_t s = f.corridor_between(c.cells[pair[0]], c.cells[pair[1]], *blocked);
        h.spans.add(s.found);
        h.spans.add(s.reversed);
        // The span may lie in an earlier corridor that holds both cells.
        h.spans.add(s.upper - s.lower);
        h.spans.add(s.lower == s.upper ? -1 : *s.lower);
        h.spans.add(s.lower == s.upper ? -1 : *s.upper);
      }
    }
  }
}

// The three hundred floors in ranges of twenty, one test and one golden file
// each, so the ranges run side by side and no one test runs long.
constexpr std::uint32_t kFloors = 300;
constexpr std::uint32_t kFloorsPerRange = 20;

class FloorBuildGolden : public stratum_test::floor_state_test, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(FloorBuildGolden, BuiltFloorsRoutesAndDrawsStayAsReviewed) {
  const ostrel::stratum::room_params_t profile;
  const std::uint32_t first = GetParam() * kFloorsPerRange, last = first + kFloorsPerRange;
  floor_hashes_t h;
  for (std::uint32_t i = first; i < last; ++i) {
    const std::uint32_t seed[4] = {i + 1u, 0x6A09E667u, 0xBB67AE85u, 0x3C6EF372u};
    holder_t holder;
    ASSERT_TRUE(build(holder, seed, nullptr, nullptr, [&](ROGUE::CRogueMap& map) {
      ROGUE::CreateRogueMap(map, profile, seed, ostrel::xorshift128_t{seed[0], seed[1], seed[2], seed[3]});
    })) << i;
    hash_map(holder.floor->map(), h.map);
    h.draws.add(ostrel::game_random.x);
    h.draws.add(ostrel::game_random.y);
    h.draws.add(ostrel::game_random.z);
    h.draws.add(ostrel::game_random.w);
    hash_floor(*holder.floor, i, h);
  }
  char range[96];
  std::snprintf(range, sizeof range, "floors: %u to %u of %u", first + 1, last, kFloors);
  std::string text = std::string(range) + ", default profile, seeds (n, 6a09e667, bb67ae85, 3c6ef372)\n";
  const std::pair<const char*, const floor_hash_t*> parts[] = {
      {"map", &h.map},       {"draws", &h.draws},   {"rooms", &h.rooms},
      {"corridors", &h.corridors}, {"graph", &h.graph}, {"routes", &h.routes},
      {"blocked routes", &h.blocked_routes}, {"spans", &h.spans}};
  for (const auto& [name, hash] : parts) {
    char line[80];
    std::snprintf(line, sizeof line, "%s: %016" PRIx64 "\n", name, hash->value());
    text += line;
  }
  char file[96];
  std::snprintf(file, sizeof file, "tests/battle/stratum/golden/floor_build/floors_%03u_%03u.txt", first + 1, last);
  test_support::expect_golden(file, text);
}

INSTANTIATE_TEST_SUITE_P(Floors, FloorBuildGolden, ::testing::Range(0u, kFloors / kFloorsPerRange),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                           const std::uint32_t first = info.param * kFloorsPerRange;
                           return "floors_" + std::to_string(first + 1) + "_" + std::to_string(first + kFloorsPerRange);
                         });

}  // namespace
