/*
 * Checks how units come onto a floor: the choice of cell and facing, the form, level, type word
 * and seed of a new enemy, its presentation, the valet beside the player, and the conditions on
 * entry. The fixture fills the unit and passive tables first; a test then builds its floor and
 * only afterwards places units or calls the code. Random choices are checked against copies of the
 * engines kept in the world. Presentation goes to a facade double, whose journal shows what has
 * been played so far and what waits for run().
 */
#include "battle/logic/roster/spawn.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "battle/stratum/grid.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/valet_unit.h"
#include "data/btConfig.h"
#include "data/game_sections.h"
#include "tests/battle/stratum/ascii_floor.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/data/items_fixture.h"
#include "tests/support/facade_double.h"
#include "tests/support/fld_tables.h"
#include "tests/support/rules_double.h"

namespace {

using ostrel::stratum::grid_no;
using ostrel::stratum::point_t;
using test_support::fld_record_t;

// Three rooms of 4 x 3 side by side, joined by short corridors.
const std::string three_rooms =
    "###################\n"
    "#111..222...333####\n"
    "#111##222###333####\n"
    "#111##222###333####\n"
    "###################\n";

// A btUnit row with its area size (16) and the flag bytes 70 and 73.
fld_record_t unit_record(std::int32_t id, std::int32_t kind, std::uint8_t byte70 = 0, std::uint8_t byte73 = 0,
                         std::int32_t size = 1) {
  fld_record_t r(76);
  r.i32(0, id).i32(8, 0x21FFFFFF).i32(12, kind).i32(16, size).u8(70, byte70).u8(73, byte73);
  return r;
}

// A row by which one unit row points to another. Creating a mutant follows these links to find the
// form it takes.
fld_record_t passive_link(std::int32_t owner, std::int32_t target) {
  fld_record_t r(48);
  r.i32(0, owner).i32(12, 49).i32(16, target);
  return r;
}

// The links built from these ids are kRace to kMutant, and kLoopA and kLoopB to each other.
// kMutant has none, so it ends a chain.
constexpr std::int32_t kRace = 0x01000100, kMutant = 0x01000101, kLoopA = 0x01000102, kLoopB = 0x01000103,
                       kBoss = 0x01000104, kSideways = 0x01000105, kPlayer = 0x01000001, kValet = 0x01000200;

class Spawn : public battle_test::FacadeFloorTest {
 protected:
  void SetUp() override {
    FacadeFloorTest::SetUp();
    // The three rows that own a link carry bit 0x02 in byte 73, and kSideways carries 0x01 there.
    // kBoss alone has bit 0x02 in byte 70 and an area size of 2.
    ASSERT_TRUE(test_support::put_fld_table(
        "btUnit", 76,
        {unit_record(kPlayer, 1), unit_record(kRace, 1, 0, 0x02), unit_record(kMutant, 1),
         unit_record(kLoopA, 1, 0, 0x02), unit_record(kLoopB, 1, 0, 0x02), unit_record(kBoss, 1, 0x02, 0, 2),
         unit_record(kSideways, 1, 0, 0x01), unit_record(kValet, 1)}));
    ASSERT_TRUE(test_support::put_fld_table(
        "btPassive", 48, {passive_link(kRace, kMutant), passive_link(kLoopA, kLoopB), passive_link(kLoopB, kLoopA)}));
  }
  // The lookup is dereferenced unchecked, so the id must be one that SetUp has put into the table.
  static const ostrel::info::unitinf_t& row(std::int32_t id) {
    return *ostrel::fld_t<ostrel::info::unitinf_t>::instance().find(id);
  }
  static grid_no at(std::int32_t x, std::int32_t y) { return ostrel::stratum::to_grid_no({x, y}); }
  // Registers the player by hand, in the unit map and as the active player, because create_valet
  // makes nothing while the floor has no player.
  std::shared_ptr<ostrel::battle::unit::player_unit_t> add_player(point_t cell, std::int32_t dir) {
    const auto args = ostrel::battle::unit::unit_args_new(world.get(), world->stratum_cell, &row(kPlayer), cell, dir,
                                                          0x01, world->floor_seed);
    auto player = world->make_player_unit(args);
    world->units[static_cast<std::int32_t>(player->serial)] = player;
    world->active_player_cache = player;
    return player;
  }
};

TEST_F(Spawn, AGivenCellKeepsItsPlaceButAnOpenDirectionIsDrawn) {
  build_picture(three_rooms);
  // A copy taken before the call. Making the expected draw on it and then comparing both states
  // proves that the call drew once for the direction and not at all for the cell.
  auto engine = world->locate_random;
  point_t cell{4, 1};
  // 9 leaves the direction open, and the draw replaces it with a value from 0 to 7. The other
  // tests of choose_item_cell pass 4.
  std::int32_t dir = 9;
  EXPECT_TRUE(ostrel::battle::choose_item_cell(*world, row(kRace), cell, dir, {}, 1.0));
  EXPECT_EQ(cell, (point_t{4, 1}));
  EXPECT_EQ(dir, static_cast<std::int32_t>(ostrel::Xorshift::uniform_index64(engine, 8)));
  EXPECT_EQ(world->locate_random.state(), engine.state());
}

TEST_F(Spawn, TheBalanceFavoursTheLeastFilledRooms) {
  build_picture(three_rooms);
  // These two units fill room 1, and they also make {1, 1} an occupied cell for the refusal at the
  // end of the test.
  place(&row(kRace), {1, 1});
  place(&row(kRace), {2, 2});  // room 1 holds 2, rooms 2 and 3 none
  const grid_no r1 = at(3, 2), r2 = at(7, 2), r3 = at(13, 2), corridor = at(4, 1), wall = at(0, 0);
  struct {
    const char* what;
    std::vector<grid_no> candidates;
    double balance;
    point_t expected;
  } cases[] = {
      {"the last of the least filled", {r1, r2, r3}, 1.0, {13, 2}},
      {"a corridor counts as no room", {r1, r2, corridor}, 1.0, {7, 2}},
      {"room 1 is skipped while others are emptier", {r2, r1}, 1.0, {7, 2}},
      {"no balance: the last placeable", {r2, r1}, 0.0, {3, 2}},
      {"walls are never placeable", {r2, wall}, 0.0, {7, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    point_t cell = ostrel::stratum::none_point;
    std::int32_t dir = 4;
    EXPECT_TRUE(ostrel::battle::choose_item_cell(*world, row(kRace), cell, dir, c.candidates, c.balance));
    EXPECT_EQ(cell, c.expected);
  }
  point_t cell = ostrel::stratum::none_point;
  std::int32_t dir = 4;
  // One candidate is a wall and the other is occupied, so nothing can be placed. The call returns
  // false and leaves the cell as it was.
  EXPECT_FALSE(ostrel::battle::choose_item_cell(*world, row(kRace), cell, dir, {wall, at(1, 1)}, 0.0));
  EXPECT_EQ(cell, ostrel::stratum::none_point);
}

TEST_F(Spawn, TwoRoomsNeverTryTheBalance) {
  build_picture("##########\n#111..222#\n#111##222#\n##########\n");
  // A balance of 0.5 would have to be decided by a draw. The unchanged state of this engine shows
  // that with two rooms the question is not even asked, and the last candidate is taken.
  const auto relocate = world->relocate_random.state();
  point_t cell = ostrel::stratum::none_point;
  std::int32_t dir = 4;
  EXPECT_TRUE(ostrel::battle::choose_item_cell(*world, row(kRace), cell, dir, {at(7, 1), at(1, 1)}, 0.5));
  EXPECT_EQ(cell, (point_t{1, 1}));
  EXPECT_EQ(world->relocate_random.state(), relocate);
}

TEST_F(Spawn, SidewaysRowsFaceThreeOrFive) {
  build_room(6, 5);
  std::set<std::int32_t> sideways, any;
  // Repeated draws let both sideways directions turn up, and an ordinary row must show more than
  // two over the same number of tries.
  for (int i = 0; i < 40; ++i) {
    point_t cell{3, 3};
    std::int32_t dir = 8;
    ASSERT_TRUE(ostrel::battle::choose_cell(*world, row(kSideways), cell, dir, 0, false, 0.0));
    sideways.insert(dir);
    // The call above wrote its result into dir, so the open value has to be restored before the
    // next one.
    dir = 8;
    ASSERT_TRUE(ostrel::battle::choose_cell(*world, row(kRace), cell, dir, 0, false, 0.0));
    any.insert(dir);
  }
  EXPECT_EQ(sideways, (std::set<std::int32_t>{3, 5}));
  EXPECT_GT(any.size(), 2u);
  // With no cell given, choose_cell has to find one itself and write it back.
  point_t cell = ostrel::stratum::none_point;
  std::int32_t dir = 0;
  EXPECT_TRUE(ostrel::battle::choose_cell(*world, row(kRace), cell, dir, 0, false, 0.0));
  EXPECT_NE(cell, ostrel::stratum::none_point) << "a room cell of the placement list";
}

TEST_F(Spawn, EnemiesTakeTheirFormLevelAndTypeWord) {
  // Entry 109 is what a mutant gains in levels: a given level of 4 becomes 4 + 3 = 7.
  items_test::put_config({{109, 3}});
  battle_test::set_floor_vars(1, 1001, 6);
  build_room(6, 5);
  // The first case passes level_none and must receive this value, while the others bring their own
  // level.
  world->current_floor.level = 6;
  struct {
    const char* what;
    std::int32_t race;
    bool boss, mutant;
    std::int32_t level;
    std::int32_t data_id;
    std::uint32_t type;
    std::int32_t expected_level;
  } cases[] = {
      {"the floor's level", kRace, false, false, ostrel::battle::level_none, kRace, 0x0100, 6},
      {"a given level", kMutant, false, false, 2, kMutant, 0x0100, 2},
      {"a mutant takes its linked form", kRace, false, true, 4, kMutant, 0x0D00, 7},
      {"a mutant without a link stays itself", kMutant, false, true, 4, kMutant, 0x0D00, 7},
      {"a looping link stops at the repeated row", kLoopA, false, true, 4, kLoopB, 0x0D00, 7},
      {"a boss", kBoss, true, false, 1, kBoss, 0x0200, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled again for each case, so that a dropped cache can be told from one that was kept. Only
    // creating the boss may drop it.
    world->boss_cells_cache = std::make_unique<std::vector<grid_no>>();
    const std::size_t bosses = world->bosses.size();
    // Each case uses the same cell and adds another unit there: the creation takes the cell as
    // given and does not look for a free one.
    const auto made = ostrel::battle::create_enemy_unit(*world, row(c.race), {3, 3}, 2, 0, c.level, c.boss, c.mutant,
                                                        true, nullptr, false, nullptr);
    ASSERT_NE(made.unit, nullptr);
    EXPECT_EQ(made.handle, nullptr) << "no presentation asked";
    EXPECT_EQ(made.unit->data_id(), c.data_id);
    EXPECT_EQ(made.unit->type, c.type);
    EXPECT_EQ(made.unit->level(), c.expected_level);
    EXPECT_EQ(made.unit->dir, 2);
    EXPECT_EQ(world->units.at(static_cast<std::int32_t>(made.unit->serial)), made.unit);
    EXPECT_EQ(world->bosses.size(), bosses + (c.boss ? 1 : 0));
    EXPECT_EQ(world->boss_cells_cache == nullptr, c.race == kBoss);
  }
}

TEST_F(Spawn, TheEnemySeedRotatesTheFloorSeedByItsCell) {
  build_room(6, 5);
  // The second cell has a negative x and lies off the floor, to test how the rotation counts wrap.
  for (const point_t cell : {point_t{3, 3}, point_t{-3, 5}}) {
    SCOPED_TRACE(std::to_string(cell.x) + "," + std::to_string(cell.y));
    const auto made = ostrel::battle::create_enemy_unit(*world, row(kMutant), cell, 4, 0, 1, false, false, true,
                                                        nullptr, false, nullptr);
    ASSERT_NE(made.unit, nullptr);
    // Converted to unsigned before the remainder, so a count cannot be negative. For {-3, 5} the
    // four counts are 24, 29, 5 and 2; for {3, 3} they are 0, 3, 3 and 6.
    const auto x = static_cast<std::uint32_t>(cell.x), y = static_cast<std::uint32_t>(cell.y);
    const std::uint32_t table[4] = {std::rotl(world->floor_seed[0], static_cast<int>((x ^ y) % 32)),
                                    std::rotl(world->floor_seed[1], static_cast<int>(x % 32)),
                                    std::rotl(world->floor_seed[2], static_cast<int>(y % 32)),
                                    std::rotl(world->floor_seed[3], static_cast<int>((x + y) % 32))};
    const auto words = ostrel::battle::unit::unit_seed_words(made.unit->serial, table);
    // A new enemy's engine drifts 0 to 12 steps from its seed.
    ostrel::Xorshift::xorshift_t<64> engine;
    engine.lo = words.first;
    engine.hi = words.second;
    bool found = false;
    // The state is compared before each step, so the undrifted seed counts as well: 13 states in
    // all, from 0 to 12 steps.
    for (int step = 0; step <= 12 && !found; ++step, engine.step()) found = engine.state() == made.unit->seeds.state();
    EXPECT_TRUE(found);
  }
}

TEST_F(Spawn, APresentedEnemyIsFiledBehindTheCallersChain) {
  build_room(6, 5);
  world->init_token.reset();
  // Without a caller's chain the enemy is shown in a chain of its own, on
  // the next frame.
  const auto alone = ostrel::battle::create_enemy_unit(*world, row(kMutant), {2, 3}, 4, 0, 1, false, false, false,
                                                       nullptr, true, nullptr);
  ASSERT_NE(alone.handle, nullptr);
  EXPECT_TRUE(facade->journal.empty());
  facade->run();
  EXPECT_EQ(ops(), (std::vector<std::string>{"add_actor", "footer_hp", "actor_condition"}));
  // The footer shows the new unit's figures from the start.
  char figures[64];
  // Built from the unit's own serial and hit points, so the expected text does not depend on the
  // numbers in the tables.
  std::snprintf(figures, sizeof figures, "footer_hp(0x%08x,%g,%g,0)", alone.unit->serial, alone.unit->hp(),
                alone.unit->max_hp());
  EXPECT_EQ(facade->journal[1], figures);

  facade->journal.clear();
  // Any handle will do as the caller's chain. With one, the actor appears before run() is called,
  // and the full run adds a hide callback and its attachment.
  const auto caller = facade->wait(0.0);
  const auto made = ostrel::battle::create_enemy_unit(*world, row(kMutant), {3, 3}, 4, 0, 1, false, false, false,
                                                      caller, true, nullptr);
  ASSERT_NE(made.unit, nullptr);
  ASSERT_NE(made.handle, nullptr);
  EXPECT_FALSE(facade->journal.empty()) << "a caller's chain puts the enemy in front, at once";
  facade->run();
  EXPECT_EQ(ops(), (std::vector<std::string>{"add_actor", "footer_hp", "actor_condition", "make_hide_callback",
                                              "attach_to_actor"}));

  facade->journal.clear();
  const auto quiet = ostrel::battle::create_enemy_unit(*world, row(kMutant), {4, 3}, 4, 0, 1, false, false, true,
                                                       caller, true, nullptr);
  ASSERT_NE(quiet.unit, nullptr);
  // The flag for making the unit quietly wins over the caller's chain and the request to present:
  // the unit exists, but there is no handle and nothing is played.
  EXPECT_EQ(quiet.handle, nullptr);
  facade->run();
  EXPECT_TRUE(facade->journal.empty()) << "made without a presentation";
}

TEST_F(Spawn, ValetsGoBesideThePlayerOnce) {
  build_room(8, 6);
  // Valets find the free cell nearest the anchor.
  EXPECT_EQ(ostrel::battle::create_valet(*world, kValet, false, nullptr, nullptr, false, 0, nullptr, nullptr).unit,
            nullptr)
      << "no player";
  // The direction 7 is what the valet must copy from the player.
  auto player = add_player({3, 3}, 7);
  EXPECT_TRUE(ostrel::battle::has_id_target(*world, kValet));
  EXPECT_FALSE(ostrel::battle::has_id_target(*world, 0x01009999)) << "no row";
  const auto made = ostrel::battle::create_valet(*world, kValet, false, nullptr, nullptr, false, 5, nullptr, nullptr);
  ASSERT_NE(made.unit, nullptr);
  EXPECT_EQ(made.unit->dir, 7);
  const point_t at = made.unit->cell();
  // Together with the next check, this limits the valet to the eight cells around the player.
  EXPECT_NE(at, player->cell());
  EXPECT_LE(std::max(std::abs(at.x - 3), std::abs(at.y - 3)), 1) << "beside the player";
  EXPECT_EQ(made.unit->type, 0x02u);
  EXPECT_EQ(world->acting_units.size(), 1u);
  // At 0 hit points the valet stays registered under its id, and that alone makes has_id_target
  // refuse a second one.
  made.unit->set_hp(0.0, false);
  EXPECT_FALSE(ostrel::battle::has_id_target(*world, kValet)) << "registered, even while fallen";

  // Emptying the registry makes the id available again, so the same valet can be made once more on
  // this floor.
  world->valets_by_id.clear();
  player->dir = 9;
  const point_t given{6, 6};
  const auto placed = ostrel::battle::create_valet(*world, kValet, true, nullptr, &given, false, 0, nullptr, nullptr);
  ASSERT_NE(placed.unit, nullptr);
  EXPECT_EQ(placed.unit->cell(), given) << "a given cell needs no search";
  world->valets_by_id.clear();
  ostrel::battle::create_valet(*world, kValet, false, nullptr, nullptr, false, 0, nullptr, nullptr);
  world->valets_by_id.clear();
  // A valid facing again, for a valet that is asked for with no cell given and must find its own.
  player->dir = 6;
  EXPECT_NE(ostrel::battle::create_valet(*world, kValet, true, nullptr, nullptr, false, 0, nullptr, nullptr).unit,
            nullptr);
}

TEST_F(Spawn, EnteringAFloorClearsConditionsAndTakesThePendingMonsterPhase) {
  build_room(6, 5);
  auto u = place(&row(kRace), {3, 3});
  u->condition_table.emplace(0x24000001, ostrel::data::condition_entry_t{});
  // Marks a phase as pending. The first refresh must leave the 1 in place, and the one made for
  // the floor phase sets it to -1.
  ostrel::data::set_ivalue(22, 1);
  ostrel::battle::present_handle_t handle;
  ostrel::battle::refresh_entry_conditions(*world, *u, handle, false);
  EXPECT_EQ(ostrel::data::ivalue(22), 1) << "only the floor phase takes it";
  ASSERT_NE(handle, nullptr);
  facade->run();
  ASSERT_FALSE(facade->journal.empty());
  // Searching backwards from position 0 tests for a prefix: a journal line carries its arguments
  // after the name.
  EXPECT_EQ(facade->journal.back().rfind("actor_condition", 0), 0u);

  // Cleared so that the check below sees only the second refresh. The condition is already gone by
  // then, so no new presentation may be created.
  handle = nullptr;
  ostrel::battle::refresh_entry_conditions(*world, *u, handle, true);
  EXPECT_EQ(ostrel::data::ivalue(22), -1);
  EXPECT_EQ(handle, nullptr) << "nothing changed";
}

}  // namespace
