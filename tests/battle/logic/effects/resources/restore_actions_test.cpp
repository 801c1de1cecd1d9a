/*
 * Drives the effects that restore or drain HP, MP and TP or shift a level, and checks both the
 * state they leave and what they record for display. A test fills a skill row, hands it with the
 * acting unit to make, and then lets compute apply the effect to one target. Afterwards it reads
 * the unit or the player's TP, the target's subject and the log through lines(). The TP gain
 * differs: its work happens in global_after_compute, which takes the whole list of target
 * snapshots.
 */
#include "battle/logic/effects/resources/restore_actions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "battle/act/suborders.h"
#include "battle/logic/use/use_engine.h"
#include "battle/unit/player_unit.h"
#include "tests/battle/support/effect_fixture.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;

// A player (p), an enemy (a) and another enemy (b) with reaction cues.
class RestoreEffects : public rule_test::EffectTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("#######\n#1pab1#\n#######\n");
    // The stub texts carry little more than the resource, the sign and the number, so an expected
    // line such as "mp+1" proves which message was chosen as well as its amount.
    texts({{2, 26, {"+<num>"}}, {2, 23, {"-<num>"}}, {2, 30, {"mp+<num>"}}, {2, 29, {"mp-<num>"}},
           {2, 18, {"tp+<num>"}}, {2, 19, {"tp-<num>"}}, {2, 3, {"up"}}, {2, 4, {"down"}}});
    config({{3, 100}, {4, 100}});
    row_bits(unit_row(0x100 + 'a'), 0x46, 0x20);
    player = player_unit('p');
    foe = unit_with_max_hp('a', rule_test::enemy, 100.0);
    other = unit('b', rule_test::enemy);
  }
  // With base 0 the amount comes from the addend f1 alone; base 27 asks for the whole maximum of
  // the resource. Resource 23 is HP and 24 is MP in the tests below.
  rule_test::skill_row_t& repair(std::int32_t resource, std::int32_t base, float f0, float f1, float f2) {
    return skill(0x10000003).code(3).param(1, resource).param(2, base).real(0, f0).real(1, f1).real(2, f2);
  }

  std::shared_ptr<ostrel::battle::unit::player_unit_t> player;
  std::shared_ptr<rule_test::sized_unit_t> foe;
  std::shared_ptr<battle_test::test_unit_t> other;
};

// 0.4 would truncate to 0 and is lifted to 1, while 7.9 becomes 7, so HP goes from 10 to 11 and
// 17. A NaN fails every ordered comparison, so the floor has to catch it too before it can reach
// the HP.
TEST_F(RestoreEffects, ComputedAmountsHaveAFloorOfOneAndAreTruncated) {
  struct case_t {
    float addend;
    double healed;
  } cases[] = {{0.4f, 1.0}, {7.9f, 7.0}, {std::nanf(""), 1.0}};
  for (const case_t& c : cases) {
    foe->hp_value = 10.0;
    make<repair_t>(player, repair(23, 0, 1.0f, c.addend, 1.0f).row);
    EXPECT_TRUE(compute(foe));
    EXPECT_EQ(foe->hp_value, 10.0 + c.healed) << c.addend;
    EXPECT_EQ(lines(), std::vector<std::string>{"4 +" + std::to_string(static_cast<int>(c.healed))});
  }
}

// A restoration near the maximum: the pop-up shows the amount restored, the
// line the HP gained (a herb at 64 of 65 recovers 1, at full HP 0).
TEST_F(RestoreEffects, ARestorationNearTheMaximumLogsTheHpGained) {
  // The pop-up amount ignores the cap, the line does not: 65 on top of 64 would make 129, HP stops
  // at 100, and the line says 36. At full HP a line is still written, with 0.
  struct case_t {
    std::int32_t base;
    float addend;
    double hp;
    std::int32_t shown;
    const char* line;
  } const cases[] = {
      {27, 0.0f, 99.0, 100, "4 +1"},
      {0, 65.0f, 64.0, 65, "4 +36"},
      {0, 65.0f, 100.0, 65, "4 +0"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.line);
    foe->hp_value = c.hp;
    make<repair_t>(player, repair(23, c.base, 0, c.addend, 1.0f).row);
    EXPECT_TRUE(compute(foe));
    EXPECT_EQ(foe->hp_value, 100.0);
    ASSERT_NE(subject(foe).hp, nullptr);
    EXPECT_EQ(subject(foe).hp->shown_amount(), c.shown);
    EXPECT_EQ(lines(), std::vector<std::string>{c.line});
  }
}

TEST_F(RestoreEffects, FullRestorationOfAZeroMaximumStillGivesOne) {
  make<repair_t>(player, repair(24, 27, 0, 0, 0).row);
  EXPECT_TRUE(compute(foe));
  ASSERT_NE(subject(foe).gauges, nullptr);
  EXPECT_EQ(subject(foe).gauges->mp.total, 1);
  EXPECT_EQ(lines(), std::vector<std::string>{"4 mp+1"}) << "the MP line even for the resource named";
}

TEST_F(RestoreEffects, AReversingPassiveDrainsAndTheFallCuesFollowThePainCue) {
  // The factor of -1 turns a repair of 5 into a loss of 5. From 3 HP that would end at -2, but HP
  // stops at 0.
  passive(*foe, 45, 0, -1.0f);
  for (const bool same_side : {false, true}) {
    foe->hp_value = 3.0;
    // The cast gives both branches a common pointer type; the two unit classes have none of their
    // own for the conditional.
    make<repair_t>(same_side ? std::shared_ptr<ostrel::battle::unit::unit_t>(other) : player, repair(23, 0, 0, 5.0f, 1.0f).row);
    EXPECT_TRUE(compute(foe));
    EXPECT_EQ(foe->hp_value, 0.0);
    EXPECT_EQ(subject(foe).voices, (std::vector<std::int32_t>{12, same_side ? 16 : 17}));
  }
}

TEST_F(RestoreEffects, TheGuardLeavesMissedFallenAndUnaffectedTargetsAlone) {
  make<repair_t>(player, repair(23, 0, 0, 5.0f, 1.0f).row);
  EXPECT_FALSE(compute(foe, 1));
  // Half a point counts as fallen, so the guard cannot simply test for zero.
  foe->hp_value = 0.5;
  EXPECT_FALSE(compute(foe));
  EXPECT_EQ(foe->hp_value, 0.5);
  EXPECT_TRUE(lines().empty());
}

TEST_F(RestoreEffects, TpGainGoesThroughThePlayersSnapshotOnlyAfterDamage) {
  // TP is read and set without going through a unit object, so the test fixes its own starting
  // value.
  ostrel::battle::unit::player_status::set_tp(10);
  auto& row = skill(0x10000058).code(58).param(0, 5).row;
  // No damage: nothing.
  auto& gain = make<add_tp_t>(player, row);
  status_list_t targets{&status(foe)};
  gain.global_after_compute(targets, 2);
  EXPECT_EQ(targets.size(), 1u);
  EXPECT_EQ(ostrel::battle::unit::player_status::tp(), 10);
  // Damage to an enemy only: the player's snapshot is appended.
  status(foe).damage_taken = 4.0;
  gain.global_after_compute(targets, 2);
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[1]->unit, player);
  EXPECT_EQ(ostrel::battle::unit::player_status::tp(), 15);
  EXPECT_EQ(lines(), std::vector<std::string>{"4 tp+5"});
  // The player among the targets: its own snapshot.
  auto& again = make<add_tp_t>(player, row);
  status_list_t with_player{&status(player), &status(foe)};
  status(foe).damage_taken = 1.0;
  again.global_after_compute(with_player, 2);
  EXPECT_EQ(with_player.size(), 2u);
  EXPECT_EQ(ostrel::battle::unit::player_status::tp(), 20);
}

TEST_F(RestoreEffects, TpLossOfNothingStillRecordsAndMarksTheTarget) {
  ostrel::battle::unit::player_status::set_tp(30);
  // The factor is 0, so TP stays at 30 and no line is written, yet the gauge record and the flag
  // must still appear.
  make<down_mtg_t>(other, skill(0x10000026).code(26).param(0, 25).real(0, 0.0f).row);
  EXPECT_TRUE(compute(player));
  EXPECT_EQ(ostrel::battle::unit::player_status::tp(), 30);
  ASSERT_NE(subject(player).gauges, nullptr);
  EXPECT_TRUE(subject(player).gauges->tp.present());
  EXPECT_EQ(status(player).flags[status_tp_lowered], 1);
  EXPECT_TRUE(lines().empty());

  // Kind 12 lowers the player's TP for real, so its line tells the truth.
  make<down_mtg_t>(player, skill(0x10000027).code(26).param(0, 12).real(0, 8.0f).row);
  EXPECT_TRUE(compute(foe));
  EXPECT_EQ(ostrel::battle::unit::player_status::tp(), 22);
  EXPECT_EQ(lines(), std::vector<std::string>{"4 tp-8"});
}

TEST_F(RestoreEffects, LevelChangesStopAtOneAndAtTheMaximum) {
  auto enemy = enemy_unit('b');
  enemy->set_level(2);
  // Asking for three levels down from level 2 reaches only 1. The sub-order must report the change
  // that took place, -1, not the -3 requested.
  auto& lower = make<level_t>(player, skill(0x10000008).code(8).param(1, -3).row);
  ASSERT_TRUE(lower.is_hit(status(enemy)));
  EXPECT_TRUE(compute(enemy));
  EXPECT_EQ(enemy->level(), 1);
  EXPECT_EQ(lines(), std::vector<std::string>{"8 down"});
  bool shown = false;
  for (const auto& s : order->suborders)
    if (auto* up = dynamic_cast<const act::show_levelup_t*>(s.get())) shown = up->level == 1 && up->levels_gained == -1;
  EXPECT_TRUE(shown);

  enemy->set_level(enemy->level_cap());
  auto& raise = make<level_t>(player, skill(0x10000009).code(8).param(1, 1).row);
  EXPECT_FALSE(raise.is_hit(status(enemy))) << "at its maximum";
  EXPECT_FALSE(raise.is_hit(status(player))) << "never the player";
}

TEST_F(RestoreEffects, TheRepairCheckCountsOnlyALowResource) {
  const auto& row = repair(23, 0, 0, 5.0f, 1.0f).row;
  config({{3, 100}, {4, 100}, {36, 1.0}, {37, 1.0}});
  auto healer = enemy_unit('b');
  foe->hp_value = 100.0;
  EXPECT_EQ(repair_ai_check(*healer, *foe, row), ai_usable) << "a full one";
  foe->hp_value = 10.0;
  EXPECT_EQ(repair_ai_check(*healer, *foe, row), ai_counted) << "a sure chance on a low one";
  // HP is still 10 of 100 here, so only the reversing passive can explain the drop from ai_counted
  // back to ai_usable.
  passive(*foe, 45, 0, -1.0f);
  EXPECT_EQ(repair_ai_check(*healer, *foe, row), ai_usable) << "a reversing passive";
}

}  // namespace
