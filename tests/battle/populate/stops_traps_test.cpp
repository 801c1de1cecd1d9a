/*
 * Checks what the placing functions put on a floor: stops and traps counted by ranges, stops
 * weighted by a Lua table, and single units put down by id. A test puts the tables, makes a floor
 * over them, calls the function and reads the result back from the world as enemies or floor
 * objects, according to the kind in the unit row. Tests that build a floor for each case reset the
 * world after it, because floor objects pile up there and would spoil the next count. Reading a
 * Lua table and placing its weights are separate steps, tested apart.
 */
#include "battle/populate/stops_traps.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <cstring>

#include "data/dropped.h"
#include "tests/battle/populate/populate_fixture.h"
#include "tests/support/bt_texts.h"
#include "tests/support/log_capture.h"

namespace {

using namespace populate_test;
using ostrel::battle::stop_context_t;
using ostrel::battle::stop_range_t;

// A stop's id is 0x26000000 with its kind number in the low bits: 1012 is 0x3F4, so this id is
// 0x260003F4.
constexpr std::int32_t kStop1012 = 0x26000000 | 1012;
constexpr std::int32_t kStop1014 = 0x26000000 | 1014;
constexpr std::int32_t kPlainStop = 0x26000001;
constexpr std::int32_t kStopUnit = 0x26000002;
constexpr std::int32_t kMarkedRace = 0x10000020;


// Two rooms joined by a long corridor.
constexpr const char* kCorridorFloor =
    "##############################\n"
    "##111######################222#\n"
    "##111......................222#\n"
    "##111######################222#\n"
    "##############################\n";

class StopsAndTraps : public PopulateTest {
 protected:
  void SetUp() override {
    PopulateTest::SetUp();
    ostrel::info::reset_dungeon_context();
  }
  // The floor's stage field: byte 38 enables the special stop kinds.
  static void put_field(std::uint8_t kinds) {
    // A blank record with this one byte set: 0x0F sets its four low bits, and 0x0D is the same
    // with bit 1 clear.
    fld_record_t field(40);
    field.u8(38, kinds);
    ASSERT_TRUE(test_support::put_fld_table("btField", 40, {field}));
  }
  // The floor objects made so far, in order.
  std::vector<std::string> placed() const {
    std::vector<std::string> out;
    for (const std::int32_t id : floor_object_ids()) out.push_back(lower(id));
    return out;
  }
  // Expected and placed ids both pass through here, so a comparison needs only that different ids
  // give different texts.
  static std::string lower(std::int32_t id) {
    char text[32];
    std::snprintf(text, sizeof text, "lower(%d", id);
    return text;
  }
};

TEST_F(StopsAndTraps, AnEmptyStopListLeavesOnlyTheFixedStopsOfTheCorridorPass) {
  put_field(0x0F);
  fld_record_t row = floor_row(1001, 0, 0);
  // Both byte pairs ask for two stops, so a list with anything to draw would give more than the
  // one object expected below.
  row.u8(80, 2).u8(81, 2).u8(82, 2).u8(83, 2);
  ASSERT_TRUE(test_support::put_fld_table("btFloor", 168, {row}));
  ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, {unit_record(kPlainStop, 3), unit_record(kStopUnit, 1)}));
  // Weight 0 keeps both stops out of the draw, and the true flag makes them fixed ones. Kind 3 in
  // the unit row puts kPlainStop among the floor objects; kind 1 makes kStopUnit an enemy.
  ASSERT_TRUE(test_support::put_fld_table("btDropped", 36, {drop(kPlainStop, 0, true), drop(kStopUnit, 0, true)}));
  make_ascii_floor(kCorridorFloor, 1001);
  world->current_floor.level = 6;
  EXPECT_TRUE(ostrel::battle::add_initial_stops_by_floor(*world));
  ASSERT_EQ(enemies().size(), 1u);
  const auto unit = enemies()[0];
  EXPECT_EQ(unit->data_id(), kStopUnit);
  EXPECT_EQ(unit->dir, 4);
  EXPECT_EQ(unit->level(), 6) << "no level given: the floor's";
  EXPECT_EQ(mutant_flags(), "0");
  EXPECT_TRUE(world->bosses.empty());
  EXPECT_TRUE(presented(unit->serial));
  EXPECT_EQ(placed(), std::vector<std::string>{lower(kPlainStop)});
  // Both on the corridor: the room pass had nothing to place.
  const auto& floor = *world->stratum.model;
  EXPECT_LT(floor.room_of(ostrel::stratum::to_grid_no(unit->cell())), 0);
  EXPECT_LT(floor.room_of(ostrel::stratum::to_grid_no(floor_objects().at(0)->cell())), 0);
}

TEST_F(StopsAndTraps, TheStageFieldAndTheFloorsRacesDecideKind1014) {
  struct case_t {
    const char* name;
    std::uint8_t kinds;
    bool marked_race;
    std::size_t drawn;
  };
  const case_t cases[] = {
      {"enabled: the range's count", 0x0F, false, 2},
      {"field bit 1 clear: none", 0x0D, false, 0},
      // f = sqrt(1 + 1 + 2) = 2 doubles the weight: ceil(2 * sqrt(2)) = 3.
      {"a marked race draws more", 0x0F, true, 3},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case puts other rows under the same table names, so the rows of the case before are
    // unloaded first.
    ostrel::info::unload_master_tables();
    put_field(c.kinds);
    fld_record_t row = floor_row(1001, 0, 0, {1.0f});
    row.u8(80, 2).u8(81, 2);
    ASSERT_TRUE(test_support::put_fld_table("btFloor", 168, {race_row({kMarkedRace}), row}));
    fld_record_t race = unit_record(kMarkedRace, 1);
    if (c.marked_race) race.u8(72, 0x80);
    ASSERT_TRUE(test_support::put_fld_table("btUnit", 76,
                                            {unit_record(kStop1012, 3), unit_record(kStop1014, 3), race}));
    // Kind 1012 is fixed but has weight 0, so the room pass can draw kind 1014 alone, and draws
    // nothing when the field turns that off.
    ASSERT_TRUE(test_support::put_fld_table("btDropped", 36, {drop(kStop1012, 0, true), drop(kStop1014, 50, true)}));
    make_ascii_floor(kCorridorFloor, 1001);
    stop_context_t context;
    // The room pass: it leaves fixed stops out, and context records whether it placed anything.
    ostrel::battle::add_initial_stops(*world, {2, 2}, false, true, false, context);
    const auto rooms = placed();
    EXPECT_EQ(rooms, std::vector<std::string>(c.drawn, lower(kStop1014)));
    EXPECT_EQ(context.placed, c.drawn > 0);
    // The corridor pass never has kind 1014, fixed or drawn; kind 1012 is always on.
    ostrel::battle::add_initial_stops(*world, {0, 0}, true, false, true, context);
    // Objects stay in the order they were made, so skipping the room pass's leaves what the
    // corridor pass added. Its range is {0, 0}, which means that the one stop found is the fixed
    // one.
    const auto all = placed();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(rooms.size()), all.end()),
              std::vector<std::string>{lower(kStop1012)});
    world.reset();
  }
}

TEST_F(StopsAndTraps, AtMostOneUniqueTrapPerCall) {
  constexpr std::int32_t kUnique = 0x01000001, kRegular = 0x01000002, kPit = 0x01000003;
  ASSERT_TRUE(test_support::put_fld_table("btFloor", 168, {floor_row(1001, 0, 0)}));
  ASSERT_TRUE(test_support::put_fld_table(
      "btUnit", 76,
      {unit_record(kUnique, 3).u8(71, 0x44), unit_record(kRegular, 3).u8(71, 0x04),
       unit_record(kPit, 4).i32(20, 3).u8(71, 0x04)}));
  // The unique trap holds 90 of the weight of 100, so without the limit about 11 of the 12 draws
  // would take it.
  ASSERT_TRUE(test_support::put_fld_table("btDropped", 36, {drop(kUnique, 90), drop(kRegular, 5), drop(kPit, 5)}));
  struct case_t {
    const char* name;
    bool strict;
    bool regular_only;
    std::int32_t uniques;
    bool pits_allowed;
  };
  const case_t cases[] = {{"plain", false, false, 1, true},
                          {"strict: no pits", true, false, 1, false},
                          {"regular only: no unique", false, true, 0, true}};
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    make_floor(6, 6, 1001);
    const std::int32_t n =
        ostrel::battle::add_initial_trap(*world, nullptr, 12, c.strict, false, c.regular_only, nullptr);
    EXPECT_EQ(n, 12);
    const auto list = placed();
    EXPECT_EQ(std::count(list.begin(), list.end(), lower(kUnique)), c.uniques);
    if (!c.pits_allowed) {
      EXPECT_EQ(std::count(list.begin(), list.end(), lower(kPit)), 0);
    }
    world.reset();
  }
}

TEST_F(StopsAndTraps, TheTrapCountComesFromTheFloorRow) {
  constexpr std::int32_t kTrap = 0x01000002;
  fld_record_t row = floor_row(1001, 0, 0);
  row.u8(78, 2).u8(79, 4);
  ASSERT_TRUE(test_support::put_fld_table("btFloor", 168, {row}));
  ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, {unit_record(kTrap, 3)}));
  ASSERT_TRUE(test_support::put_fld_table("btDropped", 36, {drop(kTrap, 10)}));
  make_floor(6, 6, 1001);
  EXPECT_TRUE(ostrel::battle::add_initial_traps_by_floor(*world, true, false));
  EXPECT_EQ(placed().size(), 4u) << "the maximum";
  // The btFloor table stays loaded; what goes is the world's pointer to its row and the cached
  // records.
  world->current_floor.row = nullptr;
  ostrel::battle::clear_floor_record_caches(*world);
  EXPECT_FALSE(ostrel::battle::add_initial_traps_by_floor(*world, true, false)) << "no floor row";
}

class StopsSp : public StopsAndTraps {
 protected:
  void SetUp() override {
    StopsAndTraps::SetUp();
    L = luaL_newstate();
    ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, {unit_record(3001, 3), unit_record(3002, 3)}));
  }
  void TearDown() override {
    lua_close(L);
    StopsAndTraps::TearDown();
  }
  // Leaves the value of the expression at stack index 1.
  void push(const char* expression) {
    lua_settop(L, 0);
    ASSERT_EQ(luaL_dostring(L, (std::string("return ") + expression).c_str()), 0);
  }
  lua_State* L = nullptr;
};

TEST_F(StopsSp, EntriesGiveWeightsByAscendingId) {
  test_support::log_capture_t log;
  struct case_t {
    const char* table;
    double percent;
    ostrel::battle::stop_weights_t weights;
    const char* logged;
  };
  // In the first case 3002 stands once as a bare number and once as {3002}; each counts 1.0, and
  // they add up to 2.0. An empty or unknown entry is logged and passed over, and reading goes on:
  // 3001 after 'x' still gets its 1.0. In the last case nil gives percent 0, and an id of 0 or a
  // weight that is not a number (0/0) leaves no entry.
  const case_t cases[] = {
      {"{50, 3002, {3001, 2.5}, {3002}}", 50, {{3001, 2.5}, {3002, 2.0}}, ""},
      {"{50, {}}", 50, {}, "battle\\btSystem(6485): error: BTL_AddInitialStopSp: empty x[2]\r\n"},
      {"{50, 'x', 3001}", 50, {{3001, 1.0}}, "battle\\btSystem(6491): error: BTL_AddInitialStopSp: unknown x[2]\r\n"},
      {"{nil, {0, 5}, {3001, 0/0}}", 0, {}, ""},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.table);
    log.clear();
    push(c.table);
    const auto [percent, weights] = ostrel::battle::read_stops_sp(L);
    EXPECT_EQ(percent, c.percent);
    EXPECT_EQ(weights, c.weights);
    EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
  }
}

TEST_F(StopsSp, HalfTheCellsAlternateByWeight) {
  ASSERT_TRUE(test_support::put_fld_table("btFloor", 168, {floor_row(1001, 0, 0)}));
  make_floor(4, 5, 1001);
  // The floor has 4 x 5 = 20 cells, and 50 percent of them is 10. Weight 2.5 counts as two whole
  // entries, so the repeating list is 3001, 3002, 3002: places 0, 3, 6 and 9 take 3001.
  EXPECT_EQ(ostrel::battle::place_stops_sp(*world, 50, {{3001, 1.0}, {3002, 2.5}}), 10);
  const auto list = placed();
  ASSERT_EQ(list.size(), 10u);
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i], lower(i % 3 == 0 ? 3001 : 3002)) << i;
}

TEST_F(StopsSp, HugeWeightsPlaceTheSameAsTheirCappedLists) {
  ASSERT_TRUE(test_support::put_fld_table("btFloor", 168, {floor_row(1001, 0, 0)}));
  make_floor(4, 5, 1001);
  // All 20 cells are filled from the front of the list, and the capped run of 3001 is longer than
  // that, so 3002 never has its turn.
  EXPECT_EQ(ostrel::battle::place_stops_sp(*world, 100, {{3001, 1e300}, {3002, 1.0}}), 20);
  const auto list = placed();
  EXPECT_EQ(std::count(list.begin(), list.end(), lower(3001)), 20) << "3002 comes after 40 entries of 3001";
  // Taken after the first placement, to be compared after two calls that place nothing: one has
  // percent 0, the other has a weight of 0.5, which is below one whole entry, and an id without a
  // unit row.
  const auto engine = world->locate_random.state();
  EXPECT_EQ(ostrel::battle::place_stops_sp(*world, 0, {{3001, 1.0}}), 0);
  EXPECT_EQ(ostrel::battle::place_stops_sp(*world, 50, {{3001, 0.5}, {9999, 3.0}}), 0);
  EXPECT_EQ(placed().size(), 20u);
  EXPECT_EQ(world->locate_random.state(), engine) << "no row of weight 1 or more: no candidates are drawn";
}

TEST_F(StopsAndTraps, AnyUnitAtAGivenCellOrSearchedWithAShrinkingRadius) {
  constexpr std::int32_t kTrap = 0x01000005;
  ASSERT_TRUE(test_support::put_fld_table("btFloor", 168, {floor_row(1001, 0, 0)}));
  constexpr std::int32_t kHugeTrap = 0x01000006;
  // The 9 at offset 16 is what sets kHugeTrap apart from kTrap; with it, no cell of the 4 x 4
  // floor will do.
  ASSERT_TRUE(test_support::put_fld_table(
      "btUnit", 76, {unit_record(kStopUnit, 1), unit_record(kTrap, 3).i32(20, 1), unit_record(0x26000009, 2),
                     unit_record(kHugeTrap, 3).i32(20, 1).i32(16, 9)}));
  make_floor(4, 4, 1001);
  // Script positions are grid positions minus 2.
  const std::uint32_t serial = ostrel::battle::add_any_unit(*world, kStopUnit, 1, 0, 2, 7, 3);
  ASSERT_NE(serial, 0u);
  ASSERT_EQ(enemies().size(), 1u);
  const auto unit = enemies()[0];
  EXPECT_EQ(unit->serial, serial);
  // Script (1, 0) is grid (3, 2); by the same sum (-2, -2) further down is (0, 0), a wall.
  EXPECT_EQ(unit->cell(), (ostrel::stratum::point_t{3, 2}));
  EXPECT_EQ(unit->dir, 2);
  EXPECT_EQ(unit->level(), 7);
  EXPECT_EQ(mutant_flags(), "1") << "flag 2";
  EXPECT_EQ(world->bosses.size(), 1u) << "flag 1";
  EXPECT_TRUE(presented(serial));
  // A given cell that is taken, or a wall, makes nothing.
  EXPECT_EQ(ostrel::battle::add_any_unit(*world, kStopUnit, 1, 0, 2, 7, 3), 0u) << "the unit's own cell";
  EXPECT_EQ(ostrel::battle::add_any_unit(*world, kStopUnit, -2, -2, 2, 7, 3), 0u) << "the grid's corner";
  EXPECT_EQ(enemies().size(), 1u);
  // A trap that no cell can take: every radius down to 0 is searched, then
  // nothing is made.
  const std::int32_t none = ostrel::stratum::none;
  const std::size_t objects = floor_objects().size();
  EXPECT_EQ(ostrel::battle::add_any_unit(*world, kHugeTrap, none, none, 9, 0, 0), 0u);
  EXPECT_EQ(floor_objects().size(), objects);
  // For a trap the last two arguments have another meaning than for an enemy: 5 is its number, not
  // a level, and -1 an ext mode, not the flags.
  const std::uint32_t trap = ostrel::battle::add_any_unit(*world, kTrap, none, none, 9, 5, -1);
  ASSERT_NE(trap, 0u);
  const auto object = std::dynamic_pointer_cast<ostrel::battle::unit::ltrap_t>(floor_objects().back());
  ASSERT_TRUE(object);
  EXPECT_EQ(object->serial, trap);
  EXPECT_EQ(object->no, 5) << "the level as the number";
  EXPECT_FALSE(object->ext) << "ext mode -1 on a row that may not be exposed";
  EXPECT_EQ(ostrel::battle::add_any_unit(*world, 0x26000009, 0, 0, 0, 0, 0), 0u) << "kind 2 makes nothing";
  EXPECT_EQ(ostrel::battle::add_any_unit(*world, 0x7777, 0, 0, 0, 0, 0), 0u) << "no row";
}

// An enemy a script puts down takes its race's start-asleep chance like the
// floor's own enemies, and the program's log says so; a race without passive
// 84 stays awake.
TEST_F(StopsAndTraps, AnEnemyPutDownByNameMayStartAsleep) {
  constexpr std::int32_t kSleeper = 0x26000003;
  ASSERT_TRUE(test_support::put_fld_table("btFloor", 168, {floor_row(1001, 0, 0)}));
  ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, {unit_record(kStopUnit, 1), unit_record(kSleeper, 1)}));
  // Chance 1.0 makes sleep certain for kSleeper, and kStopUnit has no passive row, so neither
  // result depends on a draw.
  ASSERT_TRUE(test_support::put_fld_table("btPassive", 48, {fld_record_t(48).i32(0, kSleeper).i32(12, 84).f32(32, 1.0f),
                                                            fld_record_t(48).i32(0, 0x24000019).i32(12, 50)}));
  ASSERT_TRUE(test_support::put_fld_table("btCondition", 54, {fld_record_t(54).i32(0, 0x24000019)}));
  test_support::put_texts({{1, kSleeper, {"Mole"}}});
  make_floor(4, 4, 1001);
  test_support::log_capture_t log;
  ASSERT_NE(ostrel::battle::add_any_unit(*world, kSleeper, 0, 0, 2, 1, 0), 0u);
  ASSERT_NE(ostrel::battle::add_any_unit(*world, kStopUnit, 1, 1, 2, 1, 0), 0u);
  ASSERT_EQ(enemies().size(), 2u);
  for (const auto& e : enemies()) EXPECT_EQ(e->find_condition(0x24000019), e->data_id() == kSleeper) << e->data_id();
  EXPECT_NE(log.text().find("battle: Mole starts asleep"), std::string::npos) << log.text();
}

}  // namespace
