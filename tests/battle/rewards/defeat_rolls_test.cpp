/*
 * Checks what a defeated enemy can give: a kotodama id, a youkon roll with its amount, and a
 * youriki roll. The results depend on switches on the world, config values, floor chance rows and,
 * for ordinary kotodama and youkon, a draw from a stream kept in the dungeon section. The tests
 * copy that stream before a call, make the same draw on the copy and compare the engine
 * afterwards, so a draw too many or too few shows up. State set by one step stays for the next, so
 * the order of steps within a test matters.
 */
#include "battle/rewards/defeat_rolls.h"

#include <gtest/gtest.h>

#include "battle/rewards/kotodama.h"
#include "data/game_sections.h"
#include "data/random_draws.h"
#include "tests/battle/rewards/rewards_fixture.h"

namespace {

using ostrel::battle::make_kotodama_id;
using rewards_test::chance_row;

class DefeatRolls : public rewards_test::RewardsTest {
 protected:
  // Returned by value, so drawing from the result does not move the game's own engine.
  ostrel::Xorshift::xorshift_t<32> stream(int n) { return ostrel::data::dungeon_section().get().stream(n); }
};

TEST_F(DefeatRolls, KotodamaIsOfferedForAnUnopenedNamedIdBySwitchAndChance) {
  const std::uint32_t id = make_kotodama_id(50, 1);
  items_test::put_texts({{1, static_cast<std::int32_t>(id), {"name"}}});
  items_test::put_config({{43, 1.0}});
  Run("asked = {} function BTL_GetOpenedKotodama(b) asked[#asked + 1] = b return opened end opened = 0");
  // 57 is taken down to the base 50, whose id has the name; the chance of 1.0 makes the ordinary
  // offer certain.
  EXPECT_EQ(ostrel::battle::offer_kotodama(*world, 57, false), id);
  EXPECT_EQ(ostrel::battle::offer_kotodama(*world, 57, true), id);
  Run("opened = 1");
  EXPECT_EQ(ostrel::battle::offer_kotodama(*world, 57, true), 0u);
  Run("opened = 'no'");
  EXPECT_EQ(ostrel::battle::offer_kotodama(*world, 57, true), 0u);
  Run("opened = 0");
  // No name for the id of base 60.
  EXPECT_EQ(ostrel::battle::offer_kotodama(*world, 61, true), 0u);
  // The two switches are separate: this one stops the ordinary offer, the next the boss's.
  world->zako_kotodama = false;
  EXPECT_EQ(ostrel::battle::offer_kotodama(*world, 57, false), 0u);
  world->boss_kotodama = false;
  EXPECT_EQ(ostrel::battle::offer_kotodama(*world, 57, true), 0u);
  // The fifth call was the one with 61, so the script is asked about base 60 although its id has
  // no name.
  Run("assert(asked[1] == 50 and asked[5] == 60, 'asked ' .. tostring(asked[1]))");
  // A failing script counts as opened, and leaves the stack clean.
  Run("function BTL_GetOpenedKotodama() error('broken') end");
  world->boss_kotodama = true;
  EXPECT_EQ(ostrel::battle::offer_kotodama(*world, 57, true), 0u);
  EXPECT_EQ(lua_gettop(g_ScriptManager->state), 0);
}

TEST_F(DefeatRolls, OrdinaryKotodamaTestsItsChanceOnItsOwnEngine) {
  const std::uint32_t id = make_kotodama_id(50, 1);
  items_test::put_texts({{1, static_cast<std::int32_t>(id), {"name"}}});
  items_test::put_config({{43, 0.5}});
  Run("function BTL_GetOpenedKotodama() return 0 end");
  for (int i = 0; i < 16; ++i) {
    auto replica = stream(ostrel::battle::kKotodamaStream);
    const bool hit = ostrel::data::chance_below_31(0.5, replica);
    EXPECT_EQ(ostrel::battle::offer_kotodama(*world, 50, false), hit ? id : 0u);
    EXPECT_EQ(stream(ostrel::battle::kKotodamaStream).x, replica.x);
  }
}

TEST_F(DefeatRolls, YoukonDropsBySwitchLimitAndFloorChance) {
  const auto row = chance_row(30.0f, 60.0f, 3, 9);
  items_test::put_config({{176, 10}});
  EXPECT_EQ(ostrel::battle::roll_youkon(*world, true, false), 0) << "no youkon floor row";
  set_youkon_row(&row);
  // A boss always drops.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ostrel::battle::roll_youkon(*world, true, i % 2 == 1), 2);
  for (bool second : {false, true}) {
    for (int i = 0; i < 16; ++i) {
      auto replica = stream(ostrel::battle::kYoukonStream);
      // The row holds percentages: 30 becomes 0.3 for the first chance and 60 becomes 0.6 for the
      // second.
      const bool hit = replica.canonical() < (second ? 0.6 : 0.3);
      EXPECT_EQ(ostrel::battle::roll_youkon(*world, false, second), hit ? 1 : 0);
      EXPECT_EQ(stream(ostrel::battle::kYoukonStream).x, replica.x);
    }
  }
  ostrel::data::set_ivalue(4, 10);
  EXPECT_EQ(ostrel::battle::roll_youkon(*world, true, false), 0) << "at the limit, not even bosses";
  // One below the limit of 10 set by config 176, so the zero that follows comes from the boss
  // switch.
  ostrel::data::set_ivalue(4, 9);
  world->boss_youkon = false;
  EXPECT_EQ(ostrel::battle::roll_youkon(*world, true, false), 0);
  // A zero chance draws nothing.
  const auto none = chance_row(0.0f, 0.0f, 1, 1);
  set_youkon_row(&none);
  const auto before = stream(ostrel::battle::kYoukonStream);
  EXPECT_EQ(ostrel::battle::roll_youkon(*world, false, false), 0);
  EXPECT_EQ(stream(ostrel::battle::kYoukonStream).x, before.x);
}

TEST_F(DefeatRolls, YoukonAmountByRoll) {
  EXPECT_EQ(ostrel::battle::youkon_amount(*world, 1), 1) << "without a floor row";
  EXPECT_EQ(ostrel::battle::youkon_amount(*world, 0), 0);
  const auto row = chance_row(0, 0, 3, -2);
  set_youkon_row(&row);
  EXPECT_EQ(ostrel::battle::youkon_amount(*world, 0), 0);
  EXPECT_EQ(ostrel::battle::youkon_amount(*world, 1), 3);
  // Roll 2 takes the row's last number, negative sign and all; roll 5 below gives the first
  // amount, like roll 1.
  EXPECT_EQ(ostrel::battle::youkon_amount(*world, 2), -2);
  EXPECT_EQ(ostrel::battle::youkon_amount(*world, 5), 3);
}

class FamilyRolls : public DefeatRolls {
 protected:
  void SetUp() override {
    DefeatRolls::SetUp();
    test_support::fld_record_t family = items_test::unit_row(1230, 1);
    // Bit 0x20 of byte 71 puts the race in a family, and bit 0x04 of byte 73 below keeps a race
    // out of youriki.
    family.u8(71, 0x20);
    test_support::fld_record_t excluded = items_test::unit_row(1240, 1);
    excluded.u8(73, 0x04);
    ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, {family, items_test::unit_row(1251, 1), excluded}));
    family_row = ostrel::fld_t<ostrel::info::unitinf_t>::instance().find(1230);
    plain_row = ostrel::fld_t<ostrel::info::unitinf_t>::instance().find(1251);
    ASSERT_NE(family_row, nullptr);
  }
  std::shared_ptr<battle_test::test_unit_t> enemy(const ostrel::info::unitinf_t* row, std::uint32_t type = 0x0300) {
    auto u = make_unit(row, {3, 3}, type, world.get());
    // The check for the last of a family goes by the units in this map, so an enemy left out of it
    // would not hold the count back.
    world->units[static_cast<std::int32_t>(u->serial)] = u;
    return u;
  }
  const ostrel::info::unitinf_t* family_row = nullptr;
  const ostrel::info::unitinf_t* plain_row = nullptr;
};

TEST_F(FamilyRolls, AFamilyCountsOnceWhenItsLastMemberFalls) {
  // The set belongs to the caller and outlives each check; a family goes in when its last member
  // falls, and a later member then finds it there.
  std::set<std::int32_t> families;
  auto a = enemy(family_row);
  auto b = enemy(family_row);
  EXPECT_FALSE(ostrel::battle::last_of_family(*world, families, *a)) << "b still stands";
  b->hp_value = 0.0;
  a->hp_value = 0.0;
  EXPECT_TRUE(ostrel::battle::last_of_family(*world, families, *b));
  EXPECT_EQ(families, (std::set<std::int32_t>{1230}));
  auto later = enemy(family_row);
  later->hp_value = 0.0;
  EXPECT_FALSE(ostrel::battle::last_of_family(*world, families, *later)) << "counted already";
  // Outside family counting, and of no family.
  EXPECT_FALSE(ostrel::battle::last_of_family(*world, families, *enemy(family_row, 0x0100)));
  EXPECT_TRUE(ostrel::battle::last_of_family(*world, families, *enemy(plain_row)));
}

TEST_F(FamilyRolls, YourikiDropsForTheRaceUnlessExcludedOrFull) {
  // All zeros, so a drop can only come from the boss's path, not from the floor's chance.
  const auto row = chance_row(0.0f, 0.0f, 0, 0);
  set_youriki_row(&row);
  items_test::put_config({{187, 1}, {188, 5}});
  auto boss = enemy(plain_row, 0x0400);
  auto minion = enemy(plain_row, 0x0100);
  EXPECT_EQ(ostrel::battle::roll_youriki(*world, 1251, *boss, false), 2);
  EXPECT_EQ(ostrel::battle::roll_youriki(*world, 1251, *minion, false), 0) << "ordinary chance 0";
  EXPECT_EQ(ostrel::battle::roll_youriki(*world, 0, *boss, false), 0);
  EXPECT_EQ(ostrel::battle::roll_youriki(*world, 1240, *boss, false), 0) << "excluded from youriki";
  EXPECT_EQ(ostrel::battle::roll_youriki(*world, 999, *boss, false), 0) << "no row";
  // The last of a family counts as a boss.
  auto last = enemy(family_row, 0x0300);
  last->hp_value = 0.0;
  EXPECT_EQ(ostrel::battle::roll_youriki(*world, 1251, *last, false), 2);
  world->boss_youriki = false;
  EXPECT_EQ(ostrel::battle::roll_youriki(*world, 1251, *boss, false), 0);
  world->boss_youriki = true;
  // The count held for race 1251 now equals the 5 of config 188.
  ostrel::data::game_sections().vyriki.get_for_update()[1251] = 5;
  EXPECT_EQ(ostrel::battle::roll_youriki(*world, 1251, *boss, false), 0) << "at the youriki limit";
  set_youriki_row(nullptr);
  // Clearing the count lifts the limit, so that the zero below can only come from the missing
  // floor row.
  ostrel::data::game_sections().vyriki.get_for_update().clear();
  EXPECT_EQ(ostrel::battle::roll_youriki(*world, 1251, *boss, false), 0) << "no youriki floor row";
}

}  // namespace
