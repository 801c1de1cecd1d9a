#include "battle/populate/enemies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "battle/populate/spawners.h"
#include "data/game_sections.h"
#include "interface/describe.h"
#include "tests/battle/populate/populate_fixture.h"

namespace {

using namespace populate_test;
using ostrel::battle::add_initial_enemies;
using ostrel::battle::floor_decides_count;

// Race ids travel through floats: these are exact.
constexpr std::int32_t kRaceA = 0x10000020;
constexpr std::int32_t kRaceB = 0x10000040;

class InitialEnemies : public PopulateTest {
 protected:
  // Floor 1001: three enemies exactly, both races; floor 1002: 1 to 4, race A.
  void put_tables() {
    ASSERT_TRUE(test_support::put_fld_table(
        "btFloor", 168,
        {race_row({kRaceA, 0, kRaceB}), floor_row(1001, 3, 3, {2.0f, 5.0f, 1.0f}), floor_row(1002, 1, 4, {1.0f})}));
    ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, {unit_record(kRaceA), unit_record(kRaceB)}));
  }
};

TEST_F(InitialEnemies, TheEnemyTableTakesTheWeightedColumnsOfTheFloor) {
  put_tables();
  make_floor(6, 6, 1001);
  auto& table = ostrel::battle::race_distributer(*world);
  // The column of race 0 has weight 5 but no race: it is entered as 0 and
  // only the draw's fallback tells them apart; columns of weight 0 are left out.
  ASSERT_EQ(table.entries.size(), 3u);
  EXPECT_DOUBLE_EQ(table.entries.back().weight, 5.0) << "the heaviest entry goes last";
  double total = 0.0;
  for (const auto& e : table.entries) total += e.weight;
  EXPECT_DOUBLE_EQ(total, 8.0);
  // A filled table is not filled again.
  EXPECT_EQ(&ostrel::battle::race_distributer(*world), &table);
  EXPECT_EQ(table.entries.size(), 3u);
}

TEST_F(InitialEnemies, TheFloorDecidesTheCountWithinItsAttempts) {
  put_tables();
  make_floor(6, 6, 1001);
  ASSERT_TRUE(test_support::put_fld_table("btFloor", 168, {race_row({kRaceA}), floor_row(1001, 3, 3, {1.0f})}));
  ostrel::fld_t<ostrel::info::floorinf_t>::instance().unload();
  world->current_floor.row = ostrel::fld_t<ostrel::info::floorinf_t>::instance().find(1001);
  EXPECT_TRUE(add_initial_enemies(*world, 0, floor_decides_count));
  ASSERT_EQ(enemies().size(), 3u);
  std::set<std::string> cells;
  for (const auto& e : enemies()) {
    cells.insert(cell_text(e->cell()));
    EXPECT_EQ(world->stratum.model->room_of(ostrel::stratum::to_grid_no(e->cell())), 0);
  }
  EXPECT_EQ(cells.size(), 3u) << "one list of the room, less each used cell";
}

// The number of draws (of a number in [0, 1)) from one engine state to
// another (-1: more than the limit).
int draws_between(ostrel::Xorshift::xorshift_t<64> from, const ostrel::Xorshift::xorshift_t<64>& to, int limit = 64) {
  for (int n = 0; n <= limit; ++n, from.canonical())
    if (from.state() == to.state()) return n;
  return -1;
}

TEST_F(InitialEnemies, OnlyAnEnemyAfterTheFirstMayPreferTheLeastFilledRoom) {
  // Three rooms: the balance sqrt(placed / count) is 0 for the first enemy,
  // which draws no room preference; the other two draw one each.
  ASSERT_TRUE(test_support::put_fld_table("btFloor", 168, {race_row({kRaceA}), floor_row(1001, 3, 3, {1.0f})}));
  ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, {unit_record(kRaceA)}));
  make_ascii_floor("###################\n"
                   "#111..222...333####\n"
                   "#111##222###333####\n"
                   "#111##222###333####\n"
                   "###################\n",
                   1001);
  const auto before = world->relocate_random;
  EXPECT_TRUE(add_initial_enemies(*world, 0, floor_decides_count));
  EXPECT_EQ(enemies().size(), 3u);
  EXPECT_EQ(draws_between(before, world->relocate_random), 2);
}

TEST_F(InitialEnemies, FailedSpawnsOnlyUseAttempts) {
  ASSERT_TRUE(test_support::put_fld_table("btFloor", 168, {race_row({kRaceA}), floor_row(1001, 3, 3, {1.0f})}));
  ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, {unit_record(kRaceA)}));
  // A race too big for the room: no attempt finds a cell.
  ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, {unit_record(kRaceA).i32(16, 9)}));
  make_floor(6, 6, 1001);
  const auto before = ostrel::battle::race_distributer(*world).random;
  EXPECT_FALSE(add_initial_enemies(*world, 0, floor_decides_count));
  EXPECT_TRUE(enemies().empty());
  EXPECT_EQ(draws_between(before, ostrel::battle::race_distributer(*world).random), 9)
      << "5 + trunc(1.5 * 3) attempts, one race drawn each";
  EXPECT_EQ(ostrel::battle::spawn_attempts(2147483647), 5 + 3221225470LL) << "no overflow for huge counts";
}

TEST_F(InitialEnemies, AHugeCountStopsWhenNoCellIsLeft) {
  ASSERT_TRUE(test_support::put_fld_table("btFloor", 168, {race_row({kRaceA}), floor_row(1001, 3, 3, {1.0f})}));
  ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, {unit_record(kRaceA)}));
  make_floor(4, 3, 1001);
  const auto before = ostrel::battle::race_distributer(*world).random;
  EXPECT_TRUE(add_initial_enemies(*world, 0, 1000000000));
  const std::size_t placed = enemies().size();
  EXPECT_GE(placed, 1u);
  EXPECT_LE(placed, 12u) << "one per cell of the room";
  EXPECT_EQ(draws_between(before, ostrel::battle::race_distributer(*world).random, 1000), static_cast<int>(placed))
      << "no attempt after the last cell was taken";
}

// A count no floor could take: without a floor nothing is tried at all, and
// on a floor whose spawns all fail (no row for its race) the attempts are
// those of as many enemies as the floor has cells, not of the count.
TEST_F(InitialEnemies, TheAttemptsAreBoundByTheCellsOfTheFloor) {
  ASSERT_TRUE(test_support::put_fld_table("btFloor", 168, {race_row({kRaceA}), floor_row(1001, 3, 3, {1.0f})}));
  ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, {unit_record(kRaceB)}));
  world = ostrel::battle::make_system(false, false);
  ASSERT_EQ(world->stratum.model, nullptr);
  for (const std::int32_t kind : {0, 1, 2}) {
    SCOPED_TRACE(kind);
    EXPECT_FALSE(add_initial_enemies(*world, kind, 2147483647));
  }

  make_floor(6, 6, 1001);
  std::int64_t floor_cells = 0;
  for (const auto& tile : world->stratum.model->tiles()) floor_cells += tile.floor != 0 ? 1 : 0;
  ASSERT_GT(floor_cells, 0);
  const auto before = ostrel::battle::race_distributer(*world).random;
  EXPECT_FALSE(add_initial_enemies(*world, 1, 2147483647));
  EXPECT_TRUE(enemies().empty());
  EXPECT_EQ(draws_between(before, ostrel::battle::race_distributer(*world).random, 1000),
            ostrel::battle::spawn_attempts(static_cast<std::int32_t>(floor_cells)))
      << "one race drawn an attempt";
}

// A second call on a floor the first one filled: the cells the enemies stand
// on are no candidates, so the call ends after one attempt, not 150,005.
TEST_F(InitialEnemies, ASecondCallOnAFullFloorEndsAtOnce) {
  ASSERT_TRUE(test_support::put_fld_table("btFloor", 168, {race_row({kRaceA}), floor_row(1001, 3, 3, {1.0f})}));
  ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, {unit_record(kRaceA)}));
  make_floor(4, 3, 1001);
  EXPECT_TRUE(add_initial_enemies(*world, 0, 1000));
  const std::size_t placed = enemies().size();
  ASSERT_EQ(placed, 12u) << "every cell of the room";
  const auto before = ostrel::battle::race_distributer(*world).random;
  EXPECT_FALSE(add_initial_enemies(*world, 0, 100000));
  EXPECT_EQ(enemies().size(), placed);
  EXPECT_EQ(draws_between(before, ostrel::battle::race_distributer(*world).random, 1000), 1);
}

TEST_F(InitialEnemies, DefaultCountsAndCountsBelowOne) {
  ASSERT_TRUE(test_support::put_fld_table("btFloor", 168, {race_row({kRaceA}), floor_row(1001, 3, 3, {1.0f})}));
  ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, {unit_record(kRaceA)}));
  make_floor(6, 6, 1001);
  EXPECT_FALSE(add_initial_enemies(*world, 0, 0));
  EXPECT_FALSE(add_initial_enemies(*world, 0, -5));
  EXPECT_TRUE(enemies().empty()) << "a count below 1 adds nothing";
  // Without a floor row: rooms - 1, at least 1; nor is there an enemy
  // table, so the one spawn finds no race.
  world->current_floor.row = nullptr;
  EXPECT_FALSE(add_initial_enemies(*world, 0, floor_decides_count));
  EXPECT_TRUE(enemies().empty());
}

TEST_F(InitialEnemies, KindOneMakesTheFirstEnemyAMutantAndIgnoresTheReservation) {
  put_tables();
  make_floor(6, 6, 1002);
  world->mutant_reserved = 1;
  ostrel::data::game_sections().kill.get_for_update().insert(kRaceA);
  EXPECT_TRUE(add_initial_enemies(*world, 1, 3));
  EXPECT_EQ(mutant_flags(), "100");
  EXPECT_EQ(ostrel::data::dungeon_section().get().first_value, 0) << "forced mutants are not counted";
}

TEST_F(InitialEnemies, TheReservationNeedsADefeatedCapturableRace) {
  put_tables();
  ASSERT_TRUE(test_support::put_fld_table("btCapture", 32, {fld_record_t(32).i32(0, kRaceA)}));
  // p = 1: the reserved mutant's chance 1 / 1^(n + 1) is certain.
  put_config({{112, 1}, {113, 55}, {114, 1.0}, {115, 1.0}});
  struct case_t {
    const char* name;
    bool defeated;
    std::size_t enemies;
    const char* mutants;
  };
  const case_t cases[] = {
      {"never defeated: no mutant", false, 2, "00"},
      {"defeated: one mutant on top", true, 3, "100"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::data::game_sections().kill.get_for_update().clear();
    if (c.defeated) ostrel::data::game_sections().kill.get_for_update().insert(kRaceA);
    ostrel::data::dungeon_section().get_for_update().first_value = 0;
    make_floor(6, 6, 1002);
    world->mutant_reserved = 1;
    ASSERT_TRUE(add_initial_enemies(*world, 0, 2));
    EXPECT_EQ(mutant_flags(), c.mutants);
    EXPECT_EQ(enemies().size(), c.enemies);
    EXPECT_EQ(ostrel::data::dungeon_section().get().first_value, c.defeated ? 1 : 0);
    world.reset();
  }
}

TEST_F(InitialEnemies, SummonsStopAtTheFloorsHostileLimit) {
  put_tables();
  put_config({{88, 2.0}});
  make_floor(6, 6, 1002);
  // One room: the limit is round(2.0 * 1) = 2 living hostile units.
  ostrel::battle::add_initial_enemies(*world, 0, 2);
  ASSERT_EQ(enemies().size(), 2u);
  EXPECT_TRUE(ostrel::battle::spawn_units(*world, ostrel::stratum::none_point, 4, 3, 0, false, 0.0f).empty());
  EXPECT_EQ(enemies().size(), 2u);
  const auto forced = ostrel::battle::spawn_units(*world, ostrel::stratum::none_point, 4, 2, 0, true, 1.0f);
  ASSERT_EQ(forced.size(), 2u);
  EXPECT_EQ(mutant_flags(), "0011");
  for (const auto& u : forced) EXPECT_FALSE(presented(u->serial)) << "a summon is made without presentation";
  // A dead hostile unit does not count.
  for (const auto& e : enemies()) e->set_hp(0.0, false);
  EXPECT_EQ(ostrel::battle::spawn_units(*world, ostrel::stratum::none_point, 4, 1, 0, false, 0.0f).size(), 1u);
}

}  // namespace

namespace {

TEST_F(InitialEnemies, RacesThatSleepStartAsleepWithTheirChance) {
  ASSERT_TRUE(test_support::put_fld_table("btFloor", 168, {race_row({kRaceA}), floor_row(1001, 2, 2, {1.0f})}));
  ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, {unit_record(kRaceA)}));
  // Passive 84 with the chance 1.0 (two rows: the largest counts); the
  // condition brings one passive row of its own.
  ASSERT_TRUE(test_support::put_fld_table(
      "btPassive", 48, {fld_record_t(48).i32(0, kRaceA).i32(12, 84).f32(32, 0.25f),
                        fld_record_t(48).i32(0, kRaceA).i32(12, 84).f32(32, 1.0f),
                        fld_record_t(48).i32(0, 0x24000019).i32(12, 50)}));
  ASSERT_TRUE(test_support::put_fld_table("btCondition", 54, {fld_record_t(54).i32(0, 0x24000019)}));
  make_floor(6, 6, 1001);
  ASSERT_TRUE(add_initial_enemies(*world, 0, floor_decides_count));
  ASSERT_EQ(enemies().size(), 2u);
  facade->run();
  for (const auto& e : enemies()) {
    EXPECT_TRUE(e->find_condition(0x24000019));
    // The row's own id stands for the actor id 0x21FFFFFF.
    const std::string refreshed = ostrel::Interface::describe("make_modify_actor_callback", e->serial, kRaceA);
    const auto shown = actor_added(e->serial);
    const auto at = std::find(facade->journal.cbegin(), facade->journal.cend(), refreshed);
    ASSERT_NE(at, facade->journal.cend()) << refreshed;
    EXPECT_LT(shown, at) << "the refresh follows the enemy's appearance";
  }
}

}  // namespace
