/*
 * Checks which cells a range pattern reaches and which units count as targets there. The fixture
 * builds small floors and puts units straight into the world's unit map; the tests then go from
 * placing pattern offsets on terrain, through the relation modes and the pushed scopes that alter
 * them, to whole target searches. Range patterns and floors must be set up before the queries that
 * read them. Scopes last only as long as the handle returned by the push, so the tests hold them
 * in named variables inside blocks. The last tests cover small helpers for directions, distances
 * and random picks.
 */
#include "battle/logic/range/range_reach.h"

#include <gtest/gtest.h>

#include <cmath>

#include "battle/btSystem.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/object.h"
#include "battle/unit/unit_memory.h"
#include "data/info_records.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/battle/support/range_docs.h"
#include "tests/support/fld_tables.h"

namespace {

namespace logic = ostrel::battle::logic;
using logic::offset_list_t;
using ostrel::stratum::point_t;
using ostrel::stratum::rect_t;

// Type bits for the two sides. 0x0002 is also the bit that any_unit_with_passive asks for when it
// is limited to the friendly side.
constexpr std::uint32_t friendly = 0x0002;
constexpr std::uint32_t hostile = 0x0100;

class Reach : public battle_test::FloorTest {
 protected:
  void SetUp() override {
    FloorTest::SetUp();
    meddling_row = battle_test::unit_row(2);
    // The data's own meddling mark, read by the relation modes. It is separate from meddling that
    // a condition brings, which a later test adds to a unit with the plain row.
    meddling_row.pad70[0] = 0x02;
  }
  // A unit of the world's unit map.
  template <class U = battle_test::test_unit_t>
  std::shared_ptr<U> put(point_t cell, std::uint32_t type, const ostrel::info::unitinf_t* r = nullptr) {
    // Static, so a pointer to it stays good after the call has returned.
    static const std::uint32_t table[4] = {1, 2, 3, 4};
    const auto args =
        ostrel::battle::unit::unit_args_new(world.get(), counter, r ? r : &row, cell, 4, type, table);
    auto u = std::make_shared<U>(args);
    // Keyed by serial. Searches return the first match in the map, so where several units qualify,
    // the order of the put calls decides which one a test gets.
    world->units[static_cast<std::int32_t>(u->serial)] = u;
    return u;
  }
  const logic::rangeinf_t* entry(std::int32_t id) {
    // Only ids that the test has already registered through range_doc_t can be looked up here.
    logic::range_key_t key;
    key.id = id;
    return logic::range_offsets_by_size(key, 1);
  }

  ostrel::info::unitinf_t row = battle_test::unit_row(1);
  ostrel::info::unitinf_t meddling_row;
};

TEST_F(Reach, PlacementFiltersByTerrain) {
  // Floor bytes at (5, 3), the corridor (5, 5)-(6, 5) and the little room at
  // the east.
  build_picture(
      "##########\n"
      "##########\n"
      "##########\n"
      "#####.####\n"
      "##########\n"
      "#####..#11\n"
      "########11\n"
      "##########\n");
  // Each inner list is a flat run of dx, dy pairs: {0, -1, 0, -2} means one and then two cells
  // north. From the user at (5, 5) that is the wall (5, 4) and the open cell (5, 3) behind it.
  battle_test::range_doc_t()
      .pattern(1, 1, 0x200, {{0, -1, 0, -2}})
      .pattern(2, 1, 0x800, {{0, -1, 0, -2}})
      .pattern(3, 1, 0x8200, {{0, -1, 0, -2}})
      .pattern(4, 1, 0, {{0, -1, 0, -2}})
      .pattern(5, 1, 0x600, {{1, 0, 3, 0}})
      .pattern(6, 1, 0x300, {{0, 0, 0, -2, 1, 0}})
      .put();
  const auto u = put({5, 5}, friendly);
  struct case_t {
    const char* name;
    std::int32_t id;
    offset_list_t expected;
  };
  // The lists compare in order, so sequence is part of each expectation. Flight keeps the wall (5,
  // 4) where the line ends and drops (5, 3) behind it. With 0x8200 the wall comes after the
  // standable cell. In the fifth case (8, 5) is floor, but lies in a room away from the user; in
  // the sixth (5, 3) is floor, but no open cell links it to the corridor.
  const case_t cases[] = {
      {"standable cells only", 1, {{5, 3}}},
      {"line of flight: cut where nothing supports", 2, {{5, 4}}},
      {"an adjacent wall stays", 3, {{5, 3}, {5, 4}}},
      {"no terrain flag: pattern order", 4, {{5, 4}, {5, 3}}},
      {"outside rooms: only cells touching the area", 5, {{6, 5}}},
      {"connected: the detached cell goes", 6, {{5, 5}, {6, 5}}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    const logic::rangeinf_t* e = entry(c.id);
    offset_list_t pattern_order;
    // Produces offsets relative to the user; place_offsets then turns them into floor cells and
    // applies the terrain flags of the same entry.
    logic::directed_offsets(pattern_order, e, 0, 0);
    EXPECT_EQ(logic::place_offsets(pattern_order, e, world.get(), u.get(), u->area, false, 0, 1), c.expected);
  }
  const offset_list_t far{{ostrel::stratum::none, 0}};
  EXPECT_TRUE(logic::place_offsets(far, entry(1), world.get(), u.get(), u->area, false, 0, 1).empty())
      << "a none offset wraps far outside the grid and reads no floor";
}

TEST_F(Reach, RelationModesOverSidesAndMeddling) {
  build_room(6, 6);
  const auto user = put({2, 2}, friendly);
  const auto ally = put({3, 2}, friendly);
  const auto enemy = put({4, 2}, hostile);
  const auto meddler = put({5, 2}, hostile, &meddling_row);
  // Columns: ally, enemy, meddling enemy.
  const bool expected[10][3] = {
      {false, false, false},  // 0
      {true, false, false},   // 1 same side, not meddling
      {false, true, true},    // 2 opposite or meddling
      {true, true, true},     // 3
      {true, false, true},    // 4 same side or meddling
      {false, true, false},   // 5 opposite, not meddling
      {true, true, false},    // 6 not meddling
      {false, false, true},   // 7 meddling
      {false, true, false},   // 8 opposite, target not meddling
      {false, false, false},  // 9
  };
  // Runs over every row, including 0 and 9, which accept nobody. Modes 5 and 8 agree in this table
  // because the meddler is marked by its data; they part once a condition is the cause.
  for (std::int32_t mode = 0; mode < 10; ++mode) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(logic::relation_test(*user, *ally, mode), expected[mode][0]);
    EXPECT_EQ(logic::relation_test(*user, *enemy, mode), expected[mode][1]);
    EXPECT_EQ(logic::relation_test(*user, *meddler, mode), expected[mode][2]);
  }
}

// Mode 8 asks the target's meddling query: for an enemy that is also
// condition 0x24000019, inside or outside the scopes a world-wide effect
// (normal) or an item's cells push. The other modes read the data's mark.
TEST_F(Reach, Mode8RefusesAnEnemyUnderTheMeddlingCondition) {
  build_room(6, 6);
  constexpr std::int32_t meddling = ostrel::battle::unit::unit_t::condition_special;
  // The condition's record has to be in the table before a unit receives the condition further
  // down.
  ASSERT_TRUE(test_support::put_fld_table("btPassive", 48,
                                          {test_support::fld_record_t(48).i32(0, meddling).i32(12, 50)}));
  const auto user = put({2, 2}, friendly);
  // Builds real enemy units through the system, where put would give plain test units. Both use
  // the unmarked row, so the condition is the only difference between calm and held.
  const auto enemy_at = [&](point_t cell) {
    static const std::uint32_t table[4] = {1, 2, 3, 4};
    ostrel::battle::unit::enemy_args_t args;
    static_cast<ostrel::battle::unit::unit_args_t&>(args) =
        ostrel::battle::unit::unit_args_new(world.get(), counter, &row, cell, 4, hostile, table);
    auto e = ostrel::battle::system_t::make_enemy_unit(args);
    world->units[static_cast<std::int32_t>(e->serial)] = e;
    return e;
  };
  const auto calm = enemy_at({4, 2});
  const auto held = enemy_at({4, 4});
  ostrel::info::conditioninf_t condition{};
  condition.id = meddling;
  // These asserts guard the setup: if the condition did not take hold, the refusals below would
  // prove nothing about mode 8.
  ASSERT_TRUE(held->insert_modifier(condition, 1).changed);
  ASSERT_TRUE(held->is_meddling());
  ASSERT_FALSE(calm->is_meddling());
  const auto check = [&](const char* scope) {
    SCOPED_TRACE(scope);
    EXPECT_TRUE(logic::relation_test(*user, *calm, 8));
    EXPECT_FALSE(logic::relation_test(*user, *held, 8));
    EXPECT_TRUE(logic::relation_test(*user, *held, 5)) << "mode 5 reads the data's mark alone";
  };
  check("no scope");
  {
    // The variable looks unused, but its lifetime is the scope. Dropped at once, the push would
    // have ended before check ran.
    const auto world_wide = logic::push_meddling_normal();
    check("a world-wide effect's scope");
  }
  {
    // Lists the cells of both enemies, so neither answer can come from a unit standing outside the
    // effect.
    const auto item = logic::push_meddling_cells(
        {ostrel::stratum::to_grid_no({4, 2}), ostrel::stratum::to_grid_no({4, 4})});
    check("an item effect's cells");
  }
}

TEST_F(Reach, ConcealedUnitsAreTargetsOnlyInsideAScope) {
  build_room(6, 6);
  const auto user = put({2, 2}, friendly);
  const auto hidden = put<battle_test::test_npc_t>({4, 3}, hostile);
  // Both flags are set before is_hidden is asserted: one says that the unit can hide, the other
  // that it does.
  hidden->hidable = true;
  hidden->get_ai().hidden = true;
  ASSERT_TRUE(hidden->is_hidden());
  EXPECT_FALSE(logic::relation_test(*user, *hidden, 5)) << "outside any scope";
  {
    const auto scope = logic::push_meddling_cells({ostrel::stratum::to_grid_no({3, 3})});
    EXPECT_FALSE(logic::relation_test(*user, *hidden, 5)) << "no listed cell in its area";
  }
  {
    // Now the list holds the unit's own cell. With (3, 3) it stayed concealed, so being next to a
    // listed cell is not enough.
    const auto scope = logic::push_meddling_cells({ostrel::stratum::to_grid_no({4, 3})});
    EXPECT_TRUE(logic::relation_test(*user, *hidden, 5));
    // Lies on top of the cell scope, which is still held. It names no cells and still lets the
    // concealed unit be a target.
    const auto normal = logic::push_meddling_normal();
    EXPECT_EQ(logic::push_meddling_normal(), normal) << "a normal scope on top is reused";
    EXPECT_TRUE(logic::relation_test(*user, *hidden, 5));
    // A scope lifts concealment only. Mode 1 wants the user's side, and this unit is hostile.
    EXPECT_FALSE(logic::relation_test(*user, *hidden, 1));
  }
  EXPECT_EQ(logic::current_meddling()->treatment, logic::IS_MEDDLING_UNIT::NONE) << "expired scopes are pruned";
}

TEST_F(Reach, TheLineCheckFollowsTheCorridorDiagonal) {
  build_picture(
      "#########\n"
      "#.#######\n"
      "##.######\n"
      "###.#####\n"
      "#11111###\n"
      "#11111###\n"
      "#########\n");
  const auto user = put({1, 1}, friendly);
  // All 63 cells of the 9 by 7 floor, so the reach list can refuse nothing and a false result must
  // come from the line check.
  const offset_list_t everywhere = logic::rect_cells({0, 0, 9, 7});
  struct case_t {
    const char* name;
    rect_t target;
    bool reached;
  };
  // Target areas are half open: {3, 3, 4, 4} is the single cell (3, 3). The column case passes
  // although (1, 2) and (1, 3) are walls, so sharing a column is accepted without asking the
  // terrain between. (3, 4) is 2 across and 3 down from the user, hence on no diagonal.
  const case_t cases[] = {
      {"two cells down the open diagonal", {3, 3, 4, 4}, true},
      {"in the same column band", {1, 4, 2, 5}, true},
      {"adjacent", {2, 2, 3, 3}, true},
      {"off any diagonal", {3, 4, 4, 5}, false},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(logic::target_in_reach(*user, c.target, true, everywhere), c.reached);
    EXPECT_TRUE(logic::target_in_reach(*user, c.target, false, everywhere));
  }
  // Tiles are stored row by row, x + y * width, so this closes (2, 2), the one cell between the
  // user and (3, 3).
  world->stratum.map->tiles[2 + 2 * 9].floor = 0;
  EXPECT_FALSE(logic::target_in_reach(*user, {3, 3, 4, 4}, true, everywhere)) << "a wall between";
  EXPECT_FALSE(logic::target_in_reach(*user, {3, 3, 4, 4}, false, {})) << "no cell reached";
}

TEST_F(Reach, FirstTargetWalksTheUnitMapInOrder) {
  build_room(8, 6);
  // One list for straight and one for diagonal facings; quarter turns give the rest. From (4, 4)
  // facing 0 reaches (4, 3) and facing 2 reaches (5, 4), and all facings together cover the eight
  // neighbours.
  battle_test::range_doc_t().pattern(0x220000F1, 1, 0, {{0, -1}, {1, -1}}).put();
  const auto user = put({4, 4}, friendly);
  const auto dead = put({4, 3}, hostile);
  // Above zero, yet the unit counts as dead. It was put before north on the same cell, so a search
  // that ignored health would return it.
  dead->hp_value = 0.5;
  const auto north = put({4, 3}, hostile);
  const auto east = put({5, 4}, hostile);
  EXPECT_EQ(logic::find_first_target_facing(*user, 5, 0, std::nullopt), north) << "the dead unit is passed";
  EXPECT_EQ(logic::find_first_target_facing(*user, 5, 2, std::nullopt), east);
  EXPECT_EQ(logic::find_first_target_facing(*user, 5, 4, std::nullopt), nullptr);
  EXPECT_EQ(logic::find_first_target_facing(*user, 1, 0, std::nullopt), nullptr) << "no ally there";
  // North and east are both within reach; north wins as the earlier entry in the map.
  EXPECT_EQ(logic::find_strike_target(*user), north);
  EXPECT_EQ(logic::find_unit_at_cell(*user, {5, 4}, 5, true, logic::reach_cells_of(*user), std::nullopt, 1), east);
  EXPECT_EQ(logic::find_unit_at_cell(*user, {6, 4}, 5, true, logic::reach_cells_of(*user), std::nullopt, 1),
            nullptr);
  EXPECT_TRUE(logic::can_strike_target(*user, *east));
  const auto far = put({1, 1}, hostile);
  EXPECT_FALSE(logic::can_strike_target(*user, *far)) << "beyond the reach";
  // The reach is tested against the unit's current area, so moving the area alone changes the
  // answer. (3, 3) is the diagonal neighbour of (4, 4).
  far->area = {3, 3, 4, 4};
  EXPECT_TRUE(logic::can_strike_target(*user, *far)) << "moved within the reach";
}

TEST_F(Reach, CellsMeetingABoxAreTheReachCellsOrNone) {
  build_room(8, 6);
  battle_test::range_doc_t().pattern(0x220000F1, 1, 0, {{0, -1}, {1, -1}}).put();
  const auto user = put({4, 4}, friendly);
  const auto& attack = user->level_variant();
  EXPECT_EQ(logic::reach_cells_meeting(*user, attack, {0, 0, 8, 6}), logic::reach_cells_of(*user));
  // The box holds only (4, 3), one of the reach cells, yet the whole list comes back: the box
  // decides between all and nothing and does not clip.
  EXPECT_EQ(logic::reach_cells_meeting(*user, attack, {4, 3, 5, 4}), logic::reach_cells_of(*user));
  EXPECT_TRUE(logic::reach_cells_meeting(*user, attack, {0, 0, 2, 2}).empty()) << "the box lies beyond the reach";
}

TEST_F(Reach, SmallCellAndDirectionTests) {
  struct dir_case_t {
    float x, y;
    std::int32_t dir;
  };
  // Directions run clockwise from 0 at north, with y growing downwards, and a zero offset has
  // none, hence -1. (2, -5) lies about 21.8 degrees off north, inside the 22.5 degree half sector,
  // so it still rounds to 0. Only the first element names its type, which fixes the type of the
  // whole list.
  for (const dir_case_t c : {dir_case_t{0, -1, 0}, {1, -1, 1}, {1, 0, 2}, {3, 3, 3}, {0, 1, 4}, {-1, 1, 5},
                             {-2, 0, 6}, {-1, -1, 7}, {0, 0, -1}, {2, -5, 0}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(logic::dir8_of_offset(c.x, c.y), c.dir);
  }
  build_picture(
      "#####\n"
      "#.11#\n"
      "#####\n");
  const auto* floor = world->stratum.model;
  EXPECT_TRUE(logic::is_open_cell(floor, {1, 1}));
  EXPECT_FALSE(logic::is_open_cell(floor, {2, 1})) << "a room cell";
  EXPECT_FALSE(logic::is_open_cell(floor, {0, 0})) << "a wall";
  EXPECT_FALSE(logic::is_open_cell(floor, {-1, 7})) << "outside the grid";
  EXPECT_FALSE(logic::is_open_cell(nullptr, {1, 1})) << "no floor";
  // The right and bottom edges are exclusive: x runs over 1 and 2, y over 1 alone.
  EXPECT_EQ(logic::rect_cells({1, 1, 3, 2}), (offset_list_t{{1, 1}, {2, 1}}));
  // The result is sorted, the repeated (1, 1) appears once, and (9, 9), outside this 5 by 3
  // picture, is left out.
  EXPECT_EQ(logic::to_grid_nos({{2, 1}, {1, 1}, {9, 9}, {1, 1}}),
            (std::vector<ostrel::stratum::grid_no>{ostrel::stratum::to_grid_no({1, 1}),
                                                    ostrel::stratum::to_grid_no({2, 1})}));
}

TEST_F(Reach, NearTestsGrowTheUnitsArea) {
  build_picture(
      "##########\n"
      "#11111...#\n"
      "#11111...#\n"
      "##########\n");
  const auto u = put({1, 1}, friendly);
  const auto near = put({3, 2}, hostile);
  const auto far = put({7, 1}, hostile);
  ostrel::battle::unit::object_args_t args;
  args.system = world.get();
  args.serial = 0x20000001u;
  const auto object = ostrel::battle::system_t::make_lower(args, {4, 1});
  // Taken from the floor model, so the test does not depend on how rooms are numbered. Further
  // down, -1 stands for no room.
  const std::int32_t room = world->stratum.model->room_of(ostrel::stratum::to_grid_no({1, 1}));
  struct case_t {
    const char* name;
    bool result;
    bool expected;
  };
  // The area is grown by the radius on every side. From column 1, radius 2 reaches column 3, where
  // near stands, and radius 3 reaches column 4, where the object lies. In the braces of the room
  // test the first value is the radius and the second makes it decide even inside the room, so {0,
  // true} refuses a unit that {0, false} accepts.
  const case_t cases[] = {
      {"a unit two cells off, radius 2", logic::object_near_area(*u, 2, *near), true},
      {"a unit two cells off, radius 1", logic::object_near_area(*u, 1, *near), false},
      {"an object by its cell, radius 3", logic::object_near_area(*u, 3, *object), true},
      {"an object by its cell, radius 2", logic::object_near_area(*u, 2, *object), false},
      {"a negative radius counts as 0", logic::object_near_area(*u, -5, *u), true},
      {"in the room", logic::unit_in_room_or_near(*u, *near, room, {0, false}), true},
      {"forced: the radius decides", logic::unit_in_room_or_near(*u, *near, room, {0, true}), false},
      {"no room: the radius decides", logic::unit_in_room_or_near(*u, *near, -1, {2, false}), true},
      {"outside the room, out of reach", logic::unit_in_room_or_near(*u, *far, room, {2, false}), false},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result, c.expected);
  }
}

TEST_F(Reach, AnyUnitWithPassive131) {
  build_room(6, 6);
  const auto u = put({2, 2}, 0x01);
  EXPECT_FALSE(logic::any_unit_with_passive(*world, false));
  ostrel::info::passiveinf_t p{};
  p.kind = 0x83;
  // The table is keyed by the passive's kind, 0x83, which is 131. The unit has type 0x01 at this
  // point, so it counts for the whole world but not yet for the friendly side.
  u->passive_table->emplace(0x83, std::make_pair(ostrel::data::passive_t{0, 0, &p}, 1u));
  EXPECT_TRUE(logic::any_unit_with_passive(*world, false));
  EXPECT_FALSE(logic::any_unit_with_passive(*world, true)) << "bit 0x2 of the friendly side is clear";
  u->type |= 0x02;
  EXPECT_TRUE(logic::any_unit_with_passive(*world, true));
}

TEST_F(Reach, SmallPicksAndVectors) {
  ostrel::Xorshift::xorshift_t<64> engine;
  engine.set_state(5);
  // A copy of the state, to prove that no draw was made and to replay the same sequence later.
  const auto before = engine;
  EXPECT_EQ(logic::random_between(engine, 7, 7), 7);
  EXPECT_EQ(engine.state(), before.state()) << "equal bounds draw nothing";
  // The bounds come in reversed order on purpose: the pick accepts them either way and includes
  // both ends, giving twelve possible values from -2 to 9.
  for (int i = 0; i < 20; ++i) {
    const std::int32_t v = logic::random_between(engine, 9, -2);
    EXPECT_GE(v, -2);
    EXPECT_LE(v, 9);
  }
  // Two engines in the same state, so the pick and the bare draw see the same number. The span
  // from INT32_MIN to INT32_MAX has 2^32 values, a count that wraps to 0 in 32 bits, so it can't
  // serve as a divisor; the draw is added to the lower bound with unsigned wrap-around instead.
  auto full = before;
  auto raw = before;
  EXPECT_EQ(logic::random_between(full, INT32_MAX, INT32_MIN),
            static_cast<std::int32_t>(0x80000000u + static_cast<std::uint32_t>(raw())))
      << "the full span takes one raw draw";
  EXPECT_EQ(logic::vector_length(3.0f, -4.0f), 5.0);
  const auto [angle, length] = logic::polar_of(0.0f, 2.0f);
  EXPECT_EQ(angle, std::atan2(2.0f, 0.0f)) << "the angle in single precision";
  EXPECT_EQ(length, 2.0);
  ostrel::info::skillinf_t skill{};
  skill.flags84 = 0x70;
  EXPECT_EQ(logic::relation_mode_of(skill), 3);
}

}  // namespace
