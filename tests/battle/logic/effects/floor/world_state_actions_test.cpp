/*
 * Runs the effects that change the state of the whole world: alert, darkness, time stop and loss.
 * Each case fires effects through run(), then checks world->state along with the log lines and
 * sub-orders of the order. run() starts a new order each time while world->state persists, so a
 * later run in the same case meets what an earlier one left. by_trap() makes the shared context
 * name a floor trap as the trigger, and this holds until the context is changed again. The AI
 * checks are called directly and need no order.
 */
#include "battle/logic/effects/floor/world_state_actions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "battle/act/action.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/logic/use_context.h"
#include "tests/battle/support/order_parts.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;
// Stands for a param that is not given. In param 2 of an alert row it leaves the choice of log
// text to the effect, while a number such as 400 names the text.
constexpr std::int32_t unset_param = static_cast<std::int32_t>(0x80000000u);

class WorldStates : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("#######\n#1ab11#\n#######\n");
    // The alert (186, then 185) and the time stop (296, then 295) log one text when the state is
    // new and another when it is already there, so each text here has its own wording.
    texts({{2, 186, {"alert raised"}}, {2, 185, {"alert again"}}, {2, 400, {"own alert"}},
           {2, 251, {"<unit> lost"}}, {2, 250, {"<unit> lost more"}}, {2, 296, {"time stops"}},
           {2, 295, {"time stops longer"}}});
    user = unit('a', rule_test::player);
    target = unit('b', rule_test::enemy);
  }
  // The effect is kept as a plain action_t and cast by reference, so an effect without the
  // before-compute hook throws std::bad_cast instead of being passed over.
  template <class Effect>
  bool run(const ostrel::info::skillinf_t& r) {
    order = std::make_unique<act::action_t>(*world, *user, r, nullptr, 0, false);
    status = std::make_unique<unit_status_t>(user);
    effect = std::make_unique<Effect>(order.get(), *status, context, r);
    status_list_t none_targets;
    return dynamic_cast<has_global_before_compute_t&>(*effect).global_before_compute(none_targets);
  }
  // Sets the trigger trap and whether the use takes effect; the loss effect does nothing when
  // enabled is 0.
  void by_trap(bool takes_effect) {
    context.trigger_trap.serial = 77;
    context.trigger_trap.row = &unit_row(0x04000001);
    context.enabled = takes_effect ? 1 : 0;
  }

  std::shared_ptr<battle_test::test_unit_t> user, target;
  std::unique_ptr<act::action_t> order;
  std::unique_ptr<unit_status_t> status;
  const ostrel::info::skillinf_t* no_row = nullptr;
  use_context_t context{no_row, 0, nullptr, 0};
  std::unique_ptr<action_t> effect;
};

TEST_F(WorldStates, AnAlertRaisesItsCountAndNeverShortensIt) {
  const auto& first = skill(0x10800001).code(31).param(0, 5).param(1, 7).param(2, unset_param).real(0, 0.5f).row;
  ASSERT_TRUE(run<alert_t>(first));
  ASSERT_NE(world->state.alert, nullptr);
  EXPECT_EQ(world->state.alert->count, 5);
  EXPECT_EQ(world->state.alert->value, 7);
  EXPECT_EQ(world->state.alert->rate, 0.5f);
  EXPECT_EQ(rule_test::log_texts(*order), std::vector<std::string>{"alert raised"});
  EXPECT_EQ(rule_test::suborders_of<act::show_alert_so>(*order).size(), 1u);
  // The count of 2 is below the 5 in place and is ignored, but the value is still overwritten,
  // from 7 to 9.
  const auto& shorter = skill(0x10800002).code(31).param(0, 2).param(1, 9).param(2, unset_param).real(0, 0.25f).row;
  ASSERT_TRUE(run<alert_t>(shorter));
  EXPECT_EQ(world->state.alert->count, 5) << "the higher count stays";
  EXPECT_EQ(world->state.alert->value, 9);
  EXPECT_EQ(rule_test::log_texts(*order), std::vector<std::string>{"alert again"});
  // Text 400 wins over the repeat text although an alert is already there, and the count of 9 is
  // above 5, so it is taken over.
  const auto& own = skill(0x10800003).code(31).param(0, 9).param(2, 400).row;
  ASSERT_TRUE(run<alert_t>(own));
  EXPECT_EQ(rule_test::log_texts(*order), std::vector<std::string>{"own alert"});
  EXPECT_EQ(world->state.alert->count, 9);
}

TEST_F(WorldStates, ClearingAnAlertThatIsNotThereDoesNothing) {
  const auto& clear = skill(0x10800004).code(52).row;
  EXPECT_FALSE(run<dealert_t>(clear));
  EXPECT_TRUE(order->suborders.empty());
  // Set by hand so that the second run has an alert to remove.
  world->state.alert = std::make_unique<ostrel::battle::system_t::state_t::alert_t>();
  EXPECT_TRUE(run<dealert_t>(clear));
  EXPECT_EQ(world->state.alert, nullptr);
  ASSERT_EQ(rule_test::suborders_of<act::show_alert_so>(*order).size(), 1u);
  EXPECT_FALSE(dynamic_cast<const act::show_alert_so&>(*order->suborders.front()).on);
}

TEST_F(WorldStates, DarknessAndTimeStopFromAFloorTrapDoNothing) {
  // The use is enabled, so the refusals below come from the trap trigger and not from a use
  // without effect.
  by_trap(true);
  EXPECT_FALSE(run<dark_kfh_t>(skill(0x10800005).code(72).real(0, 0.7f).row));
  EXPECT_FALSE(run<the_world_t>(skill(0x10800006).code(76).param(0, 3).row));
  EXPECT_EQ(world->state.darkness, nullptr);
  EXPECT_EQ(world->state.stop_the_world, nullptr);
  // With the trigger emptied, the same two rows take effect.
  context.trigger_trap = {};
  EXPECT_TRUE(run<dark_kfh_t>(skill(0x10800005).code(72).real(0, 0.7f).row));
  ASSERT_NE(world->state.darkness, nullptr);
  EXPECT_EQ(*world->state.darkness, 0.7f);
  EXPECT_TRUE(run<the_world_t>(skill(0x10800006).code(76).param(0, 3).row));
  EXPECT_EQ(world->state.stop_the_world->count, 3);
  EXPECT_EQ(rule_test::log_texts(*order), std::vector<std::string>{"time stops"});
  // A count of 1 does not lower the 3 in place, yet the run still succeeds and logs the repeat
  // text.
  EXPECT_TRUE(run<the_world_t>(skill(0x10800007).code(76).param(0, 1).row));
  EXPECT_EQ(world->state.stop_the_world->count, 3);
  EXPECT_EQ(rule_test::log_texts(*order), std::vector<std::string>{"time stops longer"});
}

TEST_F(WorldStates, ALossFromATrapOnAFriendlyUnitAsksForOneReaction) {
  by_trap(true);
  ASSERT_TRUE(run<loss_t>(skill(0x10800008).code(56).param(0, 4).row));
  EXPECT_EQ(*world->state.loss, 4);
  // The whole list is compared, so a second voice request would fail here too.
  ASSERT_EQ(order->user.voices, std::vector<std::int32_t>{13});
  ASSERT_EQ(rule_test::log_texts(*order).size(), 1u);
  EXPECT_NE(rule_test::log_texts(*order).front().find("lost"), std::string::npos);
  // The line comes before the cue is read: the show sub-order, then the line.
  EXPECT_NE(dynamic_cast<const act::show_loss_so*>(order->suborders.front().get()), nullptr);
  // The use is now disabled, so the amount of 9 is dropped and the stored loss stays at 4.
  by_trap(false);
  EXPECT_FALSE(run<loss_t>(skill(0x10800008).code(56).param(0, 9).row));
  EXPECT_EQ(*world->state.loss, 4);
}

TEST_F(WorldStates, TheAiChecksOfAlertLossAndClearing) {
  const auto& row = skill(0x10800009).code(31).row;
  auto enemy = unit('b', rule_test::enemy);
  auto other = unit('a', rule_test::neutral);
  // A loss or alert is for hostile users against a neighbour not hostile.
  EXPECT_EQ(loss_ai_check(*enemy, *other, row), ai_counted);
  EXPECT_EQ(loss_ai_check(*other, *enemy, row), ai_usable) << "the target is hostile";
  EXPECT_EQ(loss_ai_check(*user, *other, row), ai_usable) << "a friendly user";
  // Standing on a kind-5 trap while the target does not rules the alert out.
  auto trap_row = unit_row(0x04000005);
  trap_row.kind = 5;
  ostrel::battle::unit::object_args_t args{world.get(), ostrel::battle::unit::make_serial(world->stratum_cell), &trap_row,
                                           nullptr};
  // The trap lies under the enemy and not under its target. It turns only the alert check to
  // usable; the loss check, called with the same units, still counts.
  world->cell_index.add(world->make_ltrap(args, cell_of('b'), 0, false, 0));
  EXPECT_EQ(alert_ai_check(*enemy, *other, row), ai_usable);
  EXPECT_EQ(loss_ai_check(*enemy, *other, row), ai_counted);
  EXPECT_EQ(dealert_ai_check(*user, *other, row), ai_usable) << "no alert";
  // Clearing counts only once an alert exists, and then for the friendly user but not for the
  // enemy.
  world->state.alert = std::make_unique<ostrel::battle::system_t::state_t::alert_t>();
  EXPECT_EQ(dealert_ai_check(*user, *other, row), ai_counted);
  EXPECT_EQ(dealert_ai_check(*enemy, *other, row), ai_usable);
}

}  // namespace
