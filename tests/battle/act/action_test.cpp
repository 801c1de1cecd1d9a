/*
 * Checks the records that carry a battle rule's outcome to the screen: what an order copies when
 * it is made, what sub-orders own, and how a unit is briefly put back where it stood so that its
 * actor can be added. It also covers the serial counters, the stoppers, the random draws and the
 * script result. Counters, random engine and script variables are shared state, so the expected
 * numbers depend on where each test starts them or finds them.
 */
#include "battle/act/action.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/act/helpers.h"
#include "battle/act/orders.h"
#include "battle/act/run_context.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/log_serial.h"
#include "scenario/state/ScriptVariables.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/facade_double.h"

namespace {

namespace act = ostrel::battle::act;

class ActionOrder : public battle_test::BattleTest {
 protected:
  ostrel::info::unitinf_t row = battle_test::unit_row(0x21000003);
};

TEST_F(ActionOrder, TakesTheUseAsTheRulesHandItOver) {
  auto world = ostrel::battle::make_system(false, false);
  auto user = make_unit(&row, {2, 3}, 0x0001, world.get());
  user->dir = 6;
  // Direction and log serial are set before the order is made, because the order takes both at
  // construction: 6 and 41 turn up in it below.
  ostrel::battle::logic::show_log_serial = 41;
  ostrel::info::skillinf_t skill{};
  skill.id = 0x22000010;
  const act::action_t order(*world, *user, skill, nullptr, 0x02, true);

  EXPECT_EQ(order.battle, world.get());
  // The pointer leads into the order itself, so it is good only as long as this very object lives.
  EXPECT_EQ(order.focus, &order.focus_area);
  EXPECT_EQ(order.log_key, 41u);
  EXPECT_EQ(order.skill.id, 0x22000010);
  EXPECT_EQ(order.voice_flags, 0x02);
  EXPECT_TRUE(order.always_voiced);
  EXPECT_EQ(order.user.serial, user->serial);
  EXPECT_EQ(order.user.direction, 6);
  // The far edges lie one past the unit: at (2, 3) it covers a single cell, up to 3 and 4.
  EXPECT_EQ(order.origin_area, (act::area_t{2, 3, 3, 4}));
  EXPECT_TRUE(order.targets.empty() && order.defeats.empty() && order.suborders.empty() && order.cells.empty());
  EXPECT_FALSE(order.warp || order.blow || order.scatter || order.item_pops);
  EXPECT_TRUE(order.camera_move);
  EXPECT_FALSE(order.at_user);
  EXPECT_EQ(order.serial, 0);
  EXPECT_EQ(order.hit_level, 0);
}

TEST(PresentationSerial, CountsAndSkipsZeroWhenItWraps) {
  EXPECT_EQ(act::next_presentation_serial(), 1);
  EXPECT_EQ(act::next_presentation_serial(), 2);
  // The next count would be 0, which is the serial an order holds when new, so it is skipped and 1
  // comes out.
  act::presentation_serial = -1;
  EXPECT_EQ(act::next_presentation_serial(), 1);
  act::presentation_serial = 0x7FFFFFFF;
  // Past the largest positive number the count goes on from the lowest negative one. It does not
  // restart at 1, and it must not rely on signed overflow, which is undefined.
  EXPECT_EQ(act::next_presentation_serial(), static_cast<std::int32_t>(0x80000000u));
}

TEST(WarpSerial, IsStampedThenCounted) {
  ostrel::Interface::warp_t first, second;
  act::stamp_warp(first);
  act::stamp_warp(second);
  // A warp gets the number before the count goes up, the other way round from the presentation
  // serial: 0, then 1, with 2 waiting for the next.
  EXPECT_EQ(first.sequence, 0);
  EXPECT_EQ(second.sequence, 1);
  EXPECT_EQ(act::warp_serial, 2);
}

// Orders and sub-orders own exactly their data: a record that never ran lets
// go of its list and its references when it goes, and nothing else.
TEST(Ownership, ANeverRunOrderReleasesOnlyItsData) {
  auto token = std::make_shared<int>(0);
  auto kept = std::make_shared<int>(1);
  {
    auto hides = std::make_shared<act::hides_t>();
    hides->units = {1, 2, 3};
    hides->entries.push_back({7, token});
    // The single serial given here becomes a list of one.
    auto erase = std::make_unique<act::erase_actors_t>(0x20000004u, kept, true, 2);
    EXPECT_EQ(erase->serials, std::vector<std::uint32_t>{0x20000004u});
    EXPECT_EQ(kept.use_count(), 2);  // held until the sub-order goes
    EXPECT_EQ(token.use_count(), 1);  // weak references only
  }
  EXPECT_EQ(kept.use_count(), 1);
  EXPECT_EQ(token.use_count(), 1);
}

TEST(Ownership, ACombineFreesItsSplitAndReleasesItsReference) {
  auto held = std::make_shared<int>(0);
  {
    act::combine_t combine;
    combine.release = held;
    combine.split = std::make_unique<act::split_t>();
    // Nothing is run here, so the destructor alone has to bring this back to 1 and free the split.
    EXPECT_EQ(held.use_count(), 2);
  }
  EXPECT_EQ(held.use_count(), 1);
}

TEST(Ownership, ActorConditionTakesItsListsOver) {
  std::vector<std::int32_t> ids{1, 2};
  std::vector<ostrel::Interface::aura_request_t> auras{{3, 1.5f}};
  const act::actor_condition_so so(9, std::move(ids), std::move(auras), true, false);
  EXPECT_EQ(so.conditions.size(), 2u);
  EXPECT_EQ(so.condition_extras.size(), 1u);
  // The lists are moved in, not copied; a copy would have left ids with its two entries.
  EXPECT_TRUE(ids.empty());
  EXPECT_TRUE(so.at_point6);
  EXPECT_FALSE(so.at_point7);
}

class PlacedRun : public battle_test::BattleTest {
 protected:
  ostrel::info::unitinf_t row = battle_test::unit_row(0x21000005);
};

// The place remembers area and direction from when it was made. with_unit_placed puts the unit
// back there, runs the step, then restores what the unit had just before the call: (7, 8) and 5.
TEST_F(PlacedRun, AddsTheUnitWhereItStoodAndPutsItBack) {
  auto u = make_unit(&row, {1, 1});
  u->dir = 2;
  const act::unit_place_t place(u);
  u->move_to({7, 8});
  u->dir = 5;
  const act::base_add_unit_actor_t adder(place);
  act::area_t seen{};
  std::int32_t seen_dir = -1;
  adder.with_unit_placed([&](ostrel::battle::unit::unit_t& unit) {
    seen = unit.area;
    seen_dir = unit.dir;
    // The step moves the unit itself, so the restore has to use saved values and cannot just undo
    // its own move.
    unit.move_to({30, 30});
    unit.dir = 0;
  });
  EXPECT_EQ(seen, (act::area_t{1, 1, 2, 2}));
  EXPECT_EQ(seen_dir, 2);
  EXPECT_EQ(u->area, (act::area_t{7, 8, 8, 9}));
  EXPECT_EQ(u->dir, 5);
}

// The exception must not leave with_unit_placed, and the restore has to happen on that path too,
// or the unit would stay at (0, 0) in the rules' world.
TEST_F(PlacedRun, AThrowingAddStepIsLoggedAndTheUnitRestored) {
  auto u = make_unit(&row, {4, 4});
  const act::base_add_unit_actor_t adder{act::unit_place_t(u)};
  u->move_to({9, 9});
  EXPECT_NO_THROW(adder.with_unit_placed([](ostrel::battle::unit::unit_t& unit) {
    unit.move_to({0, 0});
    throw std::runtime_error("no actor");
  }));
  EXPECT_EQ(u->area, (act::area_t{9, 9, 10, 10}));
}

TEST_F(PlacedRun, AGoneUnitAddsNothing) {
  auto u = make_unit(&row, {4, 4});
  const act::base_add_unit_actor_t adder{act::unit_place_t(u)};
  // The place holds the unit weakly: dropping this reference ends the unit, and the step is not
  // called at all.
  u.reset();
  bool called = false;
  adder.with_unit_placed([&](ostrel::battle::unit::unit_t&) { called = true; });
  EXPECT_FALSE(called);
}

TEST(Stoppers, WatchTheNodeOrNothing) {
  ostrel::test::facade_double_t facade;
  const act::handle_t wait = facade.container()->push(facade.wait(0.5));
  auto stopper = act::make_stopper(wait);
  ASSERT_EQ(stopper->watched.size(), 1u);
  // The stopper only refers to the node; wait is what this test holds it by.
  EXPECT_EQ(stopper->watched[0].lock(), wait);
  EXPECT_EQ(stopper->weak_from_this().lock(), stopper);
  EXPECT_TRUE(act::make_empty_stopper()->watched.empty());
  // A null node still makes one entry, already expired, whereas the empty stopper has no entries.
  EXPECT_TRUE(act::make_stopper(nullptr)->watched[0].expired());
}

TEST(RandomBetween, DrawsInTheRangeOfEitherOrder) {
  act::seed_presentation_engine(12345);
  for (int i = 0; i < 200; ++i) {
    // The ends are given in reverse. The lower one can be drawn, the upper one cannot.
    const double v = act::random_between(2.0, 1.0);
    EXPECT_GE(v, 1.0);
    EXPECT_LT(v, 2.0);
  }
}

TEST(RandomBetween, EqualEndsDrawNothingAndASeedRepeats) {
  act::seed_presentation_engine(99);
  const std::uint32_t before = act::presentation_engine().x;
  EXPECT_EQ(act::random_between(3.0, 3.0), 3.0);
  // Equal ends leave the engine's state alone, so such a call doesn't shift the numbers drawn
  // after it.
  EXPECT_EQ(act::presentation_engine().x, before);
  const double first = act::random_between(0.0, 10.0);
  act::seed_presentation_engine(99);
  EXPECT_EQ(act::random_between(0.0, 10.0), first);
  // Two 31-bit draws make the fraction.
  ostrel::Xorshift::xorshift_t<32> g{99};
  // The first draw gives the low 31 bits and the second the high 31, over 2^62. They are separate
  // statements because the order of two calls within one expression is not fixed.
  const double d1 = g();
  const double d2 = g();
  EXPECT_EQ(first, 10.0 * ((d1 + d2 * 2147483648.0) / 4611686018427387904.0));
}

TEST(ScriptResult, SetsParamThenResult) {
  // The maker returns a callable; the trailing parentheses run it, and only then are the variables
  // checked.
  act::make_script_result(17, true)();
  EXPECT_EQ(Script::GetVar("BtlParam"), 17);
  EXPECT_EQ(Script::GetVar("BtlResult"), 1);
  act::make_script_result(-2, false)();
  EXPECT_EQ(Script::GetVar("BtlParam"), -2);
  EXPECT_EQ(Script::GetVar("BtlResult"), 0);
  // Script variables outlive the test, so they are cleared for the ones that follow.
  Script::ClearVariables();
}

}  // namespace
