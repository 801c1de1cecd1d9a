/*
 * Checks what a use does to the world beside its damage: hiding the leftover hostile units once no
 * counted one lives, and making new units out of a struck target by split, division or
 * multiplication. Both kinds of effect change the world at once and append suborders to the action
 * for the display. The spawn functions take the target's status together with the requests, and
 * return the units they made. These stay registered in the world, so the tests remove them before
 * the next case.
 */
#include "battle/logic/use/use_side_effects.h"

#include <gtest/gtest.h>

#include "battle/act/action.h"
#include "battle/act/show_log.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/logic/use_context.h"
#include "battle/unit/enemy_unit.h"
#include "data/info_records.h"
#include "tests/battle/support/order_parts.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;

class UseSideEffects : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    // Apart from the user, the eight cells around b at (3, 2) are free floor, which gives the new
    // units room.
    floor("#######\n#1111#\n#1ab1#\n#1111#\n#######\n");
    user = unit('a', rule_test::player);
  }
  std::shared_ptr<battle_test::test_unit_t> user;
};

TEST_F(UseSideEffects, OnlyACountedHostileWithHpKeepsTheCleanupAway) {
  auto b = unit('b', rule_test::boss);
  b->hp_value = 1.0;
  EXPECT_TRUE(living_hostile_remains(*world));
  act::action_t order(*world, *user, skill(0x10000080).row, nullptr, 0, false);
  std::vector<std::uint32_t> hidden;
  // The callback only notes the serial, so the test sees which unit would be hidden without hiding
  // it.
  const auto hide = [&hidden](act::action_t&, ostrel::battle::unit::unit_t& u) { hidden.push_back(u.serial); };
  // The same order takes both calls, so the single suborder found at the end also shows that this
  // first call added none.
  push_last_enemy_cleanup_so(order, *user, hide);
  EXPECT_TRUE(hidden.empty());
  // A hostile unit without the counted bit is hidden, but never held it off.
  b->type = rule_test::enemy;
  EXPECT_FALSE(living_hostile_remains(*world));
  push_last_enemy_cleanup_so(order, *user, hide);
  EXPECT_EQ(hidden, std::vector<std::uint32_t>{b->serial});
  ASSERT_EQ(order.suborders.size(), 1u);
  EXPECT_NE(dynamic_cast<act::dead_to_hide_like_so*>(order.suborders.front().get()), nullptr);
}

// The clean-up drops what a hidden enemy carried; while nothing can drop it,
// the enemy keeps every item in its order.
TEST_F(UseSideEffects, TheCleanupKeepsWhatItCannotDrop) {
  ostrel::battle::unit::enemy_args_t args;
  // Fills the part of the arguments shared with other units and leaves the enemy's own fields at
  // their defaults.
  static_cast<ostrel::battle::unit::unit_args_t&>(args) =
      world_unit_args(&unit_row(0x300), cell_of('b'), rule_test::enemy);
  auto e = std::make_shared<ostrel::battle::unit::enemy_unit_t>(args);
  world->units[static_cast<std::int32_t>(e->serial)] = e;
  // Empties whatever the new enemy carries, so that the two items below are the whole load.
  e->take_carried();
  e->carry(battle_test::test_item(0x06000001, false));
  e->carry(battle_test::test_item(0x06000002, false));
  act::action_t order(*world, *user, skill(0x10000083).row, nullptr, 0, false);
  // The missing callback means nothing can be dropped, so the items must still be with the enemy
  // afterwards.
  push_last_enemy_cleanup_so(order, *user, nullptr);
  const auto kept = e->take_carried();
  ASSERT_EQ(kept.size(), 2u);
  // The items come back latest first: 0x06000002 was carried second and is handed out before
  // 0x06000001.
  EXPECT_EQ(kept[0].id, 0x06000002);
  EXPECT_EQ(kept[1].id, 0x06000001);
}

TEST_F(UseSideEffects, ADivisionHalvesTheTargetsHpAndRestoresItsArea) {
  struct case_t {
    double max, hp;
    double each;
  };
  // The share is half the current HP, not half the maximum: 6 of 9 gives 3. It comes out whole and
  // at least 1, so 7 gives 4 instead of 3.5, and 0.4 gives 1 instead of 0.2.
  for (const case_t& c : {case_t{1.0, 1.0, 1.0}, case_t{1.0, 0.4, 1.0}, case_t{7.0, 7.0, 4.0}, case_t{9.0, 6.0, 3.0}}) {
    SCOPED_TRACE(c.hp);
    auto b = unit_with_max_hp('b', rule_test::boss, c.max);
    b->hp_value = c.hp;
    b->dir = 6;
    passive(*b, 77);
    const auto area = b->area;
    act::action_t order(*world, *user, skill(0x10000081).row, nullptr, 0, false);
    unit_status_t status(b);
    spawn_requests_t requests;
    // One unit is made for each row listed, so the same row given twice makes two units of one
    // kind.
    requests.divide = {&unit_row(0x200), &unit_row(0x200)};
    const auto made = apply_divide_spawn(order, order.user, {&status, &requests});
    EXPECT_EQ(b->area, area);
    ASSERT_EQ(made.size(), 2u);
    for (const auto& u : made) EXPECT_EQ(u->hp(), c.each);
    // Two HP pop-ups, then the shake and the sound of a division into two,
    // then the release of the token the new units share.
    ASSERT_EQ(order.suborders.size(), 5u);
    EXPECT_NE(dynamic_cast<act::shake_so*>(order.suborders[2].get()), nullptr);
    EXPECT_NE(dynamic_cast<act::sound_so*>(order.suborders[3].get()), nullptr);
    const auto* release = dynamic_cast<act::discard_object_t*>(order.suborders[4].get());
    ASSERT_NE(release, nullptr);
    EXPECT_EQ(release->timing_point, 4);
    for (const auto& u : made) {
      // The units hold the very object that the last suborder lets go, so one release serves both.
      EXPECT_EQ(u->hide_token, release->held_object);
      EXPECT_TRUE(u->has_passive(77)) << "the target's passives are copied";
      u->free_caches();
      EXPECT_TRUE(u->has_passive(77)) << "the copy outlives the unit's caches";
    }
    // Units left behind would take up cells around b and crowd the spawns of the next case.
    for (const auto& u : made) world->units.erase(static_cast<std::int32_t>(u->serial));
    world->units.erase(static_cast<std::int32_t>(b->serial));
  }
}

// Each spawn that made a unit logs its line with the target's coloured name
// at the hit's timing point.
TEST_F(UseSideEffects, EachSpawnLogsItsLine) {
  // The name is looked up by row id: 0x162 is 0x100 plus the letter b, which is 0x62.
  texts({{1, 0x162, {"Bee"}},
         {2, 215, {"<unit> splits"}},
         {2, 206, {"<unit> divides"}},
         {2, 142, {"<unit> multiplies"}}});
  struct case_t {
    const char* name;
    int spawn;
    const char* line;
  };
  const case_t cases[] = {{"split", 0, "[ff8000]Bee[] splits"},
                          {"division", 1, "[ff8000]Bee[] divides"},
                          {"multiplication", 2, "[ff8000]Bee[] multiplies"}};
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    auto b = unit_with_max_hp('b', rule_test::boss, 4.0);
    act::action_t order(*world, *user, skill(0x10000082).row, nullptr, 0, false);
    unit_status_t status(b);
    spawn_requests_t requests;
    std::vector<std::shared_ptr<ostrel::battle::unit::unit_t>> made;
    if (c.spawn == 0) {
      requests.split = &unit_row(0x200);
      made = apply_split_spawn(order, order.user, {&status, &requests});
    } else if (c.spawn == 1) {
      requests.divide = {&unit_row(0x200)};
      made = apply_divide_spawn(order, order.user, {&status, &requests});
    } else {
      // The multiply request is held by pointer, unlike the other two, and has to exist before its
      // fields are set.
      requests.multiply = std::make_shared<multiply_request_t>();
      requests.multiply->rows = {&unit_row(0x200)};
      requests.multiply->fraction = 0.5;
      made = apply_multiply_spawn(order, order.user, {&status, &requests});
    }
    ASSERT_EQ(made.size(), 1u);
    // The spawns may add other suborders, such as pop-ups, so the log lines are picked out by type
    // instead of by position.
    const auto lines = rule_test::suborders_of<act::show_log_t<0>>(order);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_STREQ(lines.front()->text.c_str(), c.line);
    EXPECT_EQ(lines.front()->timing_point, 4);
    for (const auto& u : made) world->units.erase(static_cast<std::int32_t>(u->serial));
    world->units.erase(static_cast<std::int32_t>(b->serial));
  }
}

}  // namespace
