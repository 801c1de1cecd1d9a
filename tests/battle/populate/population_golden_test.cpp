// One floor of the tiny dungeon populated from a fixed run seed and a fixed
// clock: the enemies (serial, race, cell, direction) and the floor objects
// must come out the same on every machine and every build, and the same
// world seed must give the same population twice.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/clock.h"
#include "base/uid.h"
#include "battle/populate/enemies.h"
#include "battle/populate/initial_items.h"
#include "battle/populate/stops_traps.h"
#include "data/dropped.h"
#include "tests/battle/populate/populate_fixture.h"
#include "tests/support/golden.h"

namespace {

using namespace populate_test;

constexpr std::int32_t kGoldenRaceA = 0x10000020;
constexpr std::int32_t kGoldenRaceB = 0x10000040;
constexpr std::int32_t kGoldenTrap = 0x01000002;
constexpr std::int32_t kGoldenHerb = 0x06000001;

bool golden_fixed_clock(std::int64_t& ns) {
  ns = 1'000'000'000;
  return true;
}

class PopulationGolden : public PopulateTest {
 protected:
  void SetUp() override {
    PopulateTest::SetUp();
    SetClockSource(golden_fixed_clock);
    saved_uid_ = ostrel::set_uid_source([](std::uint32_t (&w)[4]) { w[0] = 1, w[1] = 2, w[2] = 3, w[3] = 4; });
    ostrel::info::reset_dungeon_context();
    // Floor 1001 of the tiny dungeon: 3 to 5 enemies of two races, 2 to 3
    // traps, 2 items.
    fld_record_t row = battle_test::floor_row(1001, 1, 0);
    row.u8(94, 3).u8(95, 5).f32(100, 3.0f).f32(104, 1.0f);
    row.u8(78, 2).u8(79, 3).u8(44, 2).u8(45, 2).u8(56, 2).u8(57, 2);
    ASSERT_TRUE(test_support::put_fld_table("btFloor", 168, {race_row({kGoldenRaceA, kGoldenRaceB}), row}));
    ASSERT_TRUE(test_support::put_fld_table("btRoom", 68, {battle_test::room_record(1)}));
    ASSERT_TRUE(test_support::put_fld_table(
        "btUnit", 76, {unit_record(kGoldenTrap, 3), unit_record(kGoldenHerb, 6).i32(28, 1), unit_record(kGoldenRaceA), unit_record(kGoldenRaceB)}));
    ASSERT_TRUE(test_support::put_fld_table("btDropped", 36, {drop(kGoldenTrap, 10), drop(kGoldenHerb, 10)}));
  }
  void TearDown() override {
    ostrel::set_uid_source(saved_uid_);
    SetClockSource(nullptr);
    PopulateTest::TearDown();
  }

  // A new world on floor 1001, populated; its report.
  std::string populate() {
    battle_test::set_floor_vars(1, 1001);
    world = ostrel::battle::make_system(false, false);
    EXPECT_TRUE(ostrel::battle::load_stratum(*world, false));
    EXPECT_TRUE(ostrel::battle::add_initial_enemies(*world, 0, ostrel::battle::floor_decides_count));
    EXPECT_TRUE(ostrel::battle::add_initial_traps_by_floor(*world, false, false));
    EXPECT_TRUE(ostrel::battle::add_initial_items(*world, false));
    std::string text;
    char line[96];
    for (const auto& e : enemies()) {
      std::snprintf(line, sizeof line, "enemy %08X race %08X cell %d,%d dir %d\n", e->serial, e->data_id(), e->cell().x,
                    e->cell().y, e->dir);
      text += line;
    }
    for (const auto& o : floor_objects()) {
      std::snprintf(line, sizeof line, "object %08X id %08X cell %d,%d\n", o->serial, o->data_id(), o->cell().x,
                    o->cell().y);
      text += line;
    }
    return text;
  }

  ostrel::uid_source_t saved_uid_;
};

TEST_F(PopulationGolden, TinyDungeonFloor) {
  const std::string first = populate();
  EXPECT_FALSE(first.empty());
  test_support::expect_golden("tests/battle/populate/golden/population_1001.txt", first);
  world.reset();
  EXPECT_EQ(populate(), first) << "the same world seed gives the same population";
}

}  // namespace
