/*
 * Checks how the range and secondary ids of a record become cells and areas on a map. A test
 * builds a floor, writes the offset patterns its ids refer to, puts a user and other units or
 * objects into world->units, and then collects. The result holds the primary cells in cells and
 * what the secondary id makes of them in areas, each with a rectangle, cells and units. Patterns,
 * units and passives are looked up at the time of the call, so a test can change one of them
 * between two collections and compare.
 */
#include "battle/logic/range/range_effect_cells.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/random.h"
#include "battle/btSystem.h"
#include "battle/logic/range/range_reach.h"
#include "battle/stratum/grid.h"
#include "battle/unit/object.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/battle/support/range_docs.h"

namespace {

namespace logic = ostrel::battle::logic;
using logic::effect_cells_t;
using logic::offset_list_t;
using ostrel::stratum::point_t;
using ostrel::stratum::rect_t;

constexpr std::uint32_t friendly_type = 0x0002;
constexpr std::uint32_t hostile_type = 0x0100;

// A record of the range and secondary ids taking units of any side.
ostrel::info::skillinf_t record(std::int32_t range, std::int32_t secondary) {
  ostrel::info::skillinf_t r{};
  // The two ids go in by byte offset, 12 for the range and 16 for the secondary, so this helper
  // has to follow any change to the layout of skillinf_t.
  std::memcpy(reinterpret_cast<unsigned char*>(&r) + 12, &range, 4);
  std::memcpy(reinterpret_cast<unsigned char*>(&r) + 16, &secondary, 4);
  r.flags84 = 0x30;
  return r;
}

class EffectCells : public battle_test::FloorTest {
 protected:
  // Units and floor objects share world->units, keyed by serial, and both draw on the same
  // counter. Entering the unit in the map is what lets the collection find it; erasing the entry
  // removes it even while a test still holds the pointer.
  std::shared_ptr<battle_test::test_unit_t> put(point_t cell, std::uint32_t type) {
    static const std::uint32_t table[4] = {1, 2, 3, 4};
    const auto args = ostrel::battle::unit::unit_args_new(world.get(), counter, &row, cell, 4, type, table);
    auto u = std::make_shared<battle_test::test_unit_t>(args);
    world->units[static_cast<std::int32_t>(u->serial)] = u;
    return u;
  }
  void put_object(point_t cell) {
    ostrel::battle::unit::object_args_t args;
    args.system = world.get();
    args.serial = static_cast<std::uint32_t>(counter++) | 0x20000000u;
    world->units[static_cast<std::int32_t>(args.serial)] = ostrel::battle::system_t::make_lower(args, cell);
  }
  // Needs user to be set, since it is dereferenced. Each call makes a new seeded id, so repeated
  // calls start from the same seed and no draw carries over from one to the next.
  effect_cells_t collect(std::int32_t range, std::int32_t secondary, std::int32_t direction, bool aimed = false,
                         std::uint64_t seed = logic::seeded_id_t::default_seed) {
    const auto r = record(range, secondary);
    logic::seeded_id_t seeded(secondary);
    seeded.seed = seed;
    effect_cells_t out;
    logic::effect_use_t use;
    use.aimed = aimed;
    return logic::collect_effect_cells(out, r, {}, use, *user, direction, seeded);
  }

  ostrel::info::unitinf_t row = battle_test::unit_row(1);
  std::shared_ptr<battle_test::test_unit_t> user;
};

// A corridor of ten cells, the user at its west end.
constexpr const char* corridor =
    "############\n"
    "#..........#\n"
    "############\n";

TEST_F(EffectCells, PrimaryCellsAndTheirAim) {
  build_picture(corridor);
  // The offsets are flat x, y pairs: pattern 1 reads (3, 0), (1, 0), (0, 3), (2, 0). From the user
  // at (1, 1) these are (4, 1), (2, 1), (1, 4) and (3, 1).
  battle_test::range_doc_t()
      .pattern(1, 1, 0x2200, {{3, 0, 1, 0, 0, 3, 2, 0}})
      .pattern(2, 1, 0x4000, {{1, 0, 2, 0, 3, 0, 4, 0}})
      .pattern(3, 1, 0x2000, {{0, 3, 3, 0}})
      .put();
  user = put({1, 1}, friendly_type);
  const effect_cells_t all_but_own = collect(0x220000F5, 0x220000F0, 2);
  // The corridor has ten floor cells, and the user's own is left out.
  EXPECT_EQ(all_but_own.cells.size(), 9u);
  EXPECT_TRUE(all_but_own.whole_area);

  const effect_cells_t farthest = collect(1, 0, 2, true);
  EXPECT_EQ(farthest.cells.size(), 3u) << "the wall cell (1, 4) is dropped, the rest stay";
  ASSERT_EQ(farthest.areas.size(), 1u);
  // (4, 1) is three cells away, against one and two for the others.
  EXPECT_EQ(farthest.areas[0].rect, (rect_t{4, 1, 5, 2}));

  const effect_cells_t tie = collect(3, 0, 2, true);
  ASSERT_EQ(tie.areas.size(), 1u);
  EXPECT_EQ(tie.areas[0].rect, (rect_t{4, 1, 5, 2})) << "of equal distances the first in list order";

  // Tiles are stored row by row, 12 to a row, so this is column 4 of row 1. Pattern 2 runs over
  // (2, 1) and (3, 1) and meets the wall at (4, 1); only the last open cell before it, (3, 1),
  // remains.
  world->stratum.map->tiles[4 + 12].floor = 0;  // a wall two cells ahead of (2, 1)
  const effect_cells_t cut = collect(2, 0, 2);
  EXPECT_TRUE(cut.cut_at_wall);
  EXPECT_EQ(cut.cells, (offset_list_t{{3, 1}}));
}

TEST_F(EffectCells, TheNearerUnitIsTheAimOfAUnitRange) {
  build_picture(corridor);
  battle_test::range_doc_t().pattern(4, 1, 0x100, {{1, 0, 2, 0, 3, 0, 4, 0, 5, 0}}).put();
  user = put({1, 1}, friendly_type);
  // The farther unit is put first, so picking by order of creation would give the wrong one.
  put({5, 1}, hostile_type);
  const auto near = put({3, 1}, hostile_type);
  EXPECT_EQ(collect(4, 0, 2).areas.size(), 2u) << "each unit of the cells gets its area";
  const effect_cells_t out = collect(4, 0x220000F2, 2);
  EXPECT_TRUE(out.aimed_by_units);
  ASSERT_EQ(out.areas.size(), 1u) << "only the aimed unit";
  EXPECT_EQ(out.areas[0].units.front(), near);
  EXPECT_EQ(out.areas[0].rect, near->area);
}

TEST_F(EffectCells, SecondaryAreas) {
  build_room(6, 6);
  battle_test::range_doc_t()
      .pattern(5, 1, 0, {{2, 0}})
      .pattern(6, 1, 0, {{1, 0, 2, 0, 3, 0}})
      .pattern(0x220000F1, 1, 0, {{0, 0}})
      .put();
  user = put({2, 2}, friendly_type);
  const effect_cells_t blast = collect(5, 0x220000F9, 2);
  ASSERT_EQ(blast.areas.size(), 1u);
  EXPECT_EQ(blast.areas[0].cells.size(), 9u);
  // The block of 3 by 3 around (4, 2) starts at its upper left. The room begins at (2, 2), so (3,
  // 1) is wall: the cells of this area are not filtered by floor.
  EXPECT_EQ(blast.areas[0].cells.front(), (point_t{3, 1}));

  const auto unit = put({4, 2}, hostile_type);
  // Pattern 6 covers (3, 2), (4, 2) and (5, 2), and the secondary pattern is the single offset (0,
  // 0), so only the middle cell meets the unit.
  const effect_cells_t around = collect(6, 0x220000F1, 2);
  ASSERT_EQ(around.areas.size(), 1u) << "only the cell with a unit gives an area";
  EXPECT_EQ(around.areas[0].rect, (rect_t{4, 2, 5, 3}));
  EXPECT_EQ(around.areas[0].units, (std::vector<std::shared_ptr<ostrel::battle::unit::unit_t>>{unit}));

  world->units.erase(static_cast<std::int32_t>(unit->serial));
  // Without a unit an aimed collection still gives one area, so an empty units list, not an empty
  // areas list, is the sign that nothing was hit.
  const effect_cells_t none = collect(6, 0x220000F1, 2, true);
  ASSERT_EQ(none.areas.size(), 1u) << "aimed, with no unit anywhere";
  EXPECT_TRUE(none.areas[0].units.empty());

  put_object({4, 2});
  // The object empties the area's cells but does not remove the area.
  const effect_cells_t blocked = collect(5, 0x220000F9, 2);
  ASSERT_EQ(blocked.areas.size(), 1u);
  EXPECT_TRUE(blocked.areas[0].cells.empty()) << "a floor object on the cell";
}

TEST_F(EffectCells, APassiveNamesTheSecondaryPatternAndItsMode) {
  build_room(6, 6);
  battle_test::range_doc_t().pattern(6, 1, 0, {{1, 0, 2, 0, 3, 0}}).pattern(20, 1, 0, {{1, 1, 1, 2}}).put();
  user = put({2, 2}, friendly_type);
  const auto unit = put({4, 4}, hostile_type);
  ostrel::info::passiveinf_t p{};
  p.kind = 104;
  p.args[1] = 20;
  // The table keeps a pointer to p, so p must stay alive during the collections, and the change to
  // args[2] in the loop below takes effect without a new entry.
  user->passive_table->emplace(104, std::make_pair(ostrel::data::passive_t{0, 0, &p}, 1u));
  struct case_t {
    const char* name;
    std::int32_t third;
    bool hit;
  };
  for (const case_t c : {case_t{"straight rays only", 0, false}, case_t{"every offset", 1, true}}) {
    SCOPED_TRACE(c.name);
    p.args[2] = c.third;
    // The aim at (3, 2) reaches the unit on (4, 4) by the offset (1, 2). That offset lies on none
    // of the eight straight or diagonal rays, so the mode 0 ignores it and 1 accepts it.
    const effect_cells_t out = collect(6, 0x220000F1, 2, true);
    ASSERT_EQ(out.areas.size(), 1u);
    EXPECT_EQ(out.areas[0].units.size(), c.hit ? 1u : 0u);
    if (c.hit) {
      EXPECT_EQ(out.areas[0].rect, (rect_t{3, 2, 4, 3}));
    }
  }
}

TEST_F(EffectCells, RandomCellsFollowTheSeed) {
  build_room(8, 6);
  battle_test::range_doc_t().pattern(7, 1, 0, {{1, 0, 2, 0, 3, 0, 4, 0, 5, 0}}).put();
  user = put({2, 2}, friendly_type);
  // The draw: the seed moved four steps, the low word of the next step
  // below five.
  ostrel::Xorshift::xorshift_t<64> engine;
  // Repeats the draw of the code under test step by step; a change to the number of skipped steps
  // or to the reduction there has to be made here too.
  engine.set_state(logic::seeded_id_t::default_seed);
  engine.discard(4);
  const auto pick = static_cast<std::int32_t>(static_cast<std::uint32_t>(engine()) % 5u);
  const effect_cells_t first = collect(7, 0x220000F6, 2);
  // The five offsets give x from 3 to 7 on row 2, so a pick of 0 means (3, 2).
  EXPECT_EQ(first.cells, (offset_list_t{{3 + pick, 2}}));
  EXPECT_EQ(collect(7, 0x220000F6, 2).cells, first.cells) << "the same seed, the same cell";

  put({4, 2}, hostile_type);
  put({6, 2}, hostile_type);
  // The draw differs from seed to seed, so the check allows either occupied cell. The three empty
  // cells of the pattern must not come up.
  for (std::uint64_t seed : {1ull, 2ull, 3ull, 99ull}) {
    const offset_list_t cells = collect(7, 0x220000F7, 2, false, seed).cells;
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_TRUE(cells[0] == (point_t{4, 2}) || cells[0] == (point_t{6, 2})) << "only cells with units";
  }
}

TEST_F(EffectCells, TheAimTieBreakDrawsTheSharedEngine) {
  build_room(6, 6);
  battle_test::range_doc_t().pattern(8, 1, 0, {{0, -1, -1, 0}}).put();
  user = put({3, 3}, friendly_type);
  // This engine is global, so its state is set right before the call. From x = 1 and w = 4: 1 ^ (1
  // << 11) is 2049, 2049 ^ (2049 >> 8) is 2057, and 2057 ^ 4 is 2061.
  ostrel::game_random = {1, 2, 3, 4};
  // Both cells lie equally near the user's centre; the first step from
  // (1, 2, 3, 4) gives 2061, odd, so the second cell in list order.
  const effect_cells_t out = collect(8, 0x220000F2, 0, true);
  ASSERT_EQ(out.areas.size(), 1u);
  EXPECT_EQ(out.areas[0].rect, (rect_t{2, 3, 3, 4}));
  // Holds only if the tie took exactly one step; a further draw anywhere in the collection would
  // move w on.
  EXPECT_EQ(ostrel::game_random.w, 2061u);
}

TEST_F(EffectCells, Passive26GivesAnAreaAtEveryCellInTheFacing) {
  build_room(8, 6);
  battle_test::range_doc_t()
      .pattern(6, 1, 0, {{1, 0, 2, 0, 0, 1, 3, 0}})
      .pattern(20, 1, 0, {{0, 0}})
      .put();
  user = put({2, 2}, friendly_type);
  user->dir = 2;
  const auto ahead = put({4, 2}, hostile_type);
  put({2, 3}, hostile_type);
  // A separate helper because collect() has no way to set force_targets.
  const auto collect_forced = [&](std::int32_t secondary) {
    const auto r = record(6, secondary);
    effect_cells_t out;
    logic::effect_use_t use;
    use.aimed = true;
    use.force_targets = true;
    return logic::collect_effect_cells(out, r, {}, use, *user, 2, logic::seeded_id_t(secondary));
  };
  EXPECT_EQ(collect_forced(0x220000F1).areas.size(), 2u) << "without the passive, every unit of the cells";

  // From here on the same calls run with the passive in place. p is read through the pointer kept
  // in the table.
  ostrel::info::passiveinf_t p{};
  p.kind = 26;
  user->passive_table->emplace(26, std::make_pair(ostrel::data::passive_t{0, 0, &p}, 1u));
  const effect_cells_t units = collect_forced(0x220000F1);
  ASSERT_EQ(units.areas.size(), 1u) << "only the unit east of the user";
  EXPECT_EQ(units.areas[0].units.front(), ahead);

  const effect_cells_t cells = collect_forced(20);
  // Pattern 6 gives (3, 2), (4, 2), (2, 3) and (5, 2). Facing east, (2, 3) drops out and three
  // areas remain, of which only the middle one holds a unit.
  ASSERT_EQ(cells.areas.size(), 3u) << "one area per cell in the facing, also without units";
  const rect_t rects[] = {{3, 2, 4, 3}, {4, 2, 5, 3}, {5, 2, 6, 3}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(cells.areas[i].rect, rects[i]);
    EXPECT_EQ(cells.areas[i].units.size(), i == 1 ? 1u : 0u);
  }
  EXPECT_EQ(cells.cells.back(), (point_t{2, 3})) << "the facing cells were moved to the front";
}

TEST_F(EffectCells, Passive59AddsAPatternWhileTheEquipmentAgrees) {
  build_room(8, 6);
  battle_test::range_doc_t()
      .pattern(6, 1, 0, {{1, 0}})
      .pattern(21, 1, 0, {{0, 2}})
      .pattern(0x220000F1, 1, 0, {{0, 0}})
      .put();
  user = put({2, 2}, 0x0001);
  put({2, 4}, hostile_type);
  ostrel::info::passiveinf_t p{};
  p.kind = 59;
  const std::int32_t extra_range = 21;
  // The id of the extra pattern sits at byte 28 of the passive row, so this write depends on the
  // layout of passiveinf_t.
  std::memcpy(reinterpret_cast<unsigned char*>(&p) + 28, &extra_range, 4);
  user->passive_table->emplace(59, std::make_pair(ostrel::data::passive_t{0, 0, &p}, 1u));
  struct case_t {
    const char* name;
    std::int32_t weapon;
    std::uint8_t gate;
    std::size_t units;
  };
  for (const case_t c : {case_t{"the entry asks for any equipment", 0, 0x80, 1},
                         case_t{"the entry asks for a weapon not worn", 5, 0x80, 0},
                         case_t{"the record's byte lacks bit 7", 0, 0x00, 0}}) {
    SCOPED_TRACE(c.name);
    p.args[0] = c.weapon;
    auto r = record(6, 0x220000F1);
    // Added to the 0x30 that record() sets, which must stay for units to be taken: with the gate
    // the byte becomes 0xB0.
    r.flags84 |= c.gate;
    effect_cells_t out;
    logic::effect_use_t use;
    use.aimed = true;
    logic::collect_effect_cells(out, r, {}, use, *user, 2, logic::seeded_id_t(0x220000F1));
    ASSERT_EQ(out.areas.size(), 1u);
    // The unit on (2, 4) is reached by the extra offset (0, 2) counted from the user at (2, 2).
    // Pattern 6 alone covers just (3, 2), so a passive that does not apply leaves an area without
    // units.
    EXPECT_EQ(out.areas[0].units.size(), c.units);
  }
}

TEST_F(EffectCells, TheStoredCellsAreTheRecordsGridNumbers) {
  build_room(6, 6);
  user = put({2, 2}, friendly_type);
  auto& stored = ostrel::data::dung2_section().cell_list;
  // One cell twice, two numbers off the grid, and (1, 1), which is wall in this room and is kept
  // all the same: the stored list is not filtered by floor.
  stored = {static_cast<std::int32_t>(ostrel::stratum::to_grid_no({3, 2})),
            static_cast<std::int32_t>(ostrel::stratum::to_grid_no({1, 1})), -1, 1 << 30,
            static_cast<std::int32_t>(ostrel::stratum::to_grid_no({3, 2}))};
  const effect_cells_t out = collect(0x220000FB, 0x220000F0, 2);
  // The section is global, so it is emptied at once to keep these cells out of later tests.
  stored.clear();
  EXPECT_EQ(out.cells, (offset_list_t{{1, 1}, {3, 2}})) << "sorted, once each, off-grid numbers left out";
  EXPECT_TRUE(out.whole_area);
}

TEST_F(EffectCells, OnlyTheOutermostObjectWalkErasesEmptiedEntries) {
  build_room(6, 6);
  put_object({1, 1});
  put_object({2, 1});
  const std::int32_t first = world->units.begin()->first;
  int outer = 0;
  int inner = 0;
  logic::for_each_floor_object(world.get(), [&](ostrel::battle::unit::object_t&) {
    // Only the first visit does the nested work; the second just counts.
    if (outer++ > 0) return;
    logic::for_each_floor_object(world.get(), [&](ostrel::battle::unit::object_t&) { ++inner; });
    // An object is dropped by emptying its entry, not by erasing it, because the outer walk still
    // stands on that entry.
    world->units[first] = nullptr;
    logic::for_each_floor_object(world.get(), [&](ostrel::battle::unit::object_t&) { ++inner; });
    EXPECT_TRUE(world->units.contains(first)) << "a nested walk leaves the entry";
  });
  EXPECT_EQ(outer, 2);
  // The first nested walk sees both objects and the second only the one left: 2 + 1.
  EXPECT_EQ(inner, 3) << "the emptied entry is skipped";
  EXPECT_FALSE(world->units.contains(first));
}

TEST_F(EffectCells, RangeCellsAreThePatternAtTheCorner) {
  battle_test::range_doc_t()
      .pattern(9, 1, 0x200, {{0, -1}, {1, -1}})
      .pattern(9, 2, 0, {{0, -1}, {1, -1}})
      .pattern(10, 1, 0x1000, {{0, -1}})
      .pattern(11, 1, 0, {{0, -2}})
      .put();
  ostrel::info::passiveinf_t step{};
  step.args[0] = 1;
  struct case_t {
    const char* name;
    std::int32_t id;
    rect_t area;
    std::int32_t direction;
    // Passive rows with a count each. One step with args[0] = 1 moves the id from 10 to 11, whose
    // offset (0, -2) leads from (5, 5) to (5, 3).
    std::map<const ostrel::info::passiveinf_t*, std::int32_t> modifiers;
    offset_list_t expected;
  };
  // For direction 2 the offset (0, -1) is turned to (1, 0), so (5, 5) gives (6, 5). The area of 2
  // by 2 uses the pattern stored for side 2 and starts beyond its right column, at (7, 5). An id
  // without a pattern gives an empty list.
  const case_t cases[] = {
      {"no terrain filter", 9, {5, 5, 6, 6}, 2, {}, {{6, 5}}},
      {"a 2x2 area", 9, {5, 5, 7, 7}, 2, {}, {{7, 5}}},
      {"grown by a modifier", 10, {5, 5, 6, 6}, 0, {{&step, 1}}, {{5, 3}}},
      {"no entry", 12, {5, 5, 6, 6}, 0, {}, {}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(logic::range_cells(c.id, c.area, c.direction, c.modifiers), c.expected);
  }
}

}  // namespace
