/*
 * Exercises four skill effects: a sacrifice of HP, a zone laid on the user's area, damage absorbed
 * as HP, and a step request. The helper run builds a new order, a snapshot for each side and the
 * effect, then computes it on a single subject. Tests may go on from there, changing a snapshot
 * and computing again, or asking the effect through one of its optional interfaces. Absorbing
 * needs that second stage, because its log line is written only in global_after_compute.
 */
#include "battle/logic/effects/resources/unit_effect_actions.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "battle/act/action.h"
#include "battle/btSystem.h"
#include "battle/logic/use/use_engine.h"
#include "battle/logic/use_context.h"
#include "data/game_sections.h"
#include "tests/battle/support/order_parts.h"
#include "tests/battle/support/rule_fixture.h"
#include "tests/support/fld_tables.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;

using rule_test::log_lines_with;

class UnitEffects : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("#######\n#1ab11#\n#######\n");
    texts({{2, 28, {"<unit> is left with <num>"}}, {2, 129, {"<unit> gave all"}}, {2, 26, {"<unit> recovers <num>"}},
           {2, 128, {"<unit> lays a zone"}}});
    user = unit_with_max_hp('a', rule_test::player, 50);
    target = unit_with_max_hp('b', rule_test::enemy, 50);
    user->hp_value = 20;
  }
  // The order, snapshots and effect are stored in members, not locals, because tests keep using
  // them after run returns. Passing hit_missed sets everything up without the effect taking hold.
  template <class Effect>
  bool run(const ostrel::info::skillinf_t& r, std::int32_t hits = hit_hit) {
    order = std::make_unique<act::action_t>(*world, *user, r, nullptr, 0, false);
    status = std::make_unique<unit_status_t>(user);
    other = std::make_unique<unit_status_t>(target);
    effect = std::make_unique<Effect>(order.get(), *status, context, r);
    act::subject_t& subject = order->targets.emplace_back(*target);
    subject.hits = hits;
    return effect->compute(subject, *other);
  }

  std::shared_ptr<rule_test::sized_unit_t> user, target;
  std::unique_ptr<act::action_t> order;
  std::unique_ptr<unit_status_t> status, other;
  // Must stay declared before context, whose initializer reads it; members are initialized in
  // declaration order.
  const ostrel::info::skillinf_t* no_row = nullptr;
  use_context_t context{no_row, 0, nullptr, 0};
  std::unique_ptr<action_t> effect;
};

TEST_F(UnitEffects, ASacrificeAtOneHpStillLosesTheSmallestNormalAmount) {
  target->hp_value = 1.0;
  ASSERT_TRUE(run<sacrifice_t>(skill(0x10000080).code(34).row));
  const double loss = order->targets.front().hp->amount;
  // The limit is the smallest positive normal double, about 2.2e-308. Subtracted from 1.0 it
  // rounds away, so the log still says 1 while the recorded loss is not zero.
  EXPECT_EQ(loss, -std::numeric_limits<double>::min());
  EXPECT_EQ(log_lines_with(*order, "is left with 1"), 1u);
  EXPECT_EQ(world->state.sacrifice, 0) << "an enemy's sacrifice leaves the marker";
}

TEST_F(UnitEffects, ASacrificeOnThePlayersSideMarksTheWorld) {
  target = user;
  target->hp_value = 30.0;
  ASSERT_TRUE(run<sacrifice_t>(skill(0x10000080).code(34).row));
  EXPECT_NEAR(target->hp(), 1.0, 1e-9);
  EXPECT_EQ(world->state.sacrifice, -1);
  EXPECT_EQ(ostrel::data::ivalue(25), 1);
  EXPECT_EQ(log_lines_with(*order, "gave all"), 1u);
}

TEST_F(UnitEffects, AZoneOverAnExistingZoneNeverHits) {
  std::vector<test_support::fld_record_t> rows;
  test_support::fld_record_t r(76);
  r.i32(0, 0x600).i32(8, 0x21FFFFFF).i32(12, 12).i32(16, 1);
  rows.push_back(r);
  ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, rows));
  const auto& zone = skill(0x10000081).code(35).param(0, 0x600).row;
  ASSERT_TRUE(run<add_zone_t>(zone));
  EXPECT_TRUE(zone_in_area(*world, user->area, 0x600));
  EXPECT_EQ(log_lines_with(*order, "lays a zone"), 1u);
  // The result of this second run does not matter. It supplies a new effect, whose is_hit must
  // refuse now that the first zone lies there.
  run<add_zone_t>(zone);
  EXPECT_FALSE(dynamic_cast<has_is_hit_t&>(*effect).is_hit(*other));
}

TEST_F(UnitEffects, AbsorbingDamageThatWasNotDealtDoesNothing) {
  const auto& r = skill(0x10000082).code(42).param(1, static_cast<std::int32_t>(0x80000000u)).real(0, 0.5f).row;
  // The snapshot made by run holds no damage, so the gain is nothing at all; the minimum of one
  // applies only once some damage was dealt.
  EXPECT_FALSE(run<absorb_t>(r));
  EXPECT_EQ(user->hp(), 20.0);
}

TEST_F(UnitEffects, AbsorbingGainsAtLeastOneAndWritesTheTotal) {
  const auto& r = skill(0x10000082).code(42).param(1, static_cast<std::int32_t>(0x80000000u)).real(0, 0.01f).row;
  // The damage of the use's earlier effect.
  ASSERT_FALSE(run<absorb_t>(r, hit_missed));
  // The missed run above left the HP at 20. With 10 damage now on the snapshot, 10 * 0.01 gives
  // 0.1, which is raised to 1 and brings the user to 21.
  other->damage_taken = 10.0;
  act::subject_t& subject = order->targets.front();
  subject.hits = hit_hit;
  ASSERT_TRUE(effect->compute(subject, *other));
  EXPECT_EQ(user->hp(), 21.0);
  // An empty list is enough, since the line comes from the total the effect gathered; writing it
  // also sets that total back to 0.
  status_list_t none;
  dynamic_cast<has_global_after_compute_t&>(*effect).global_after_compute(none, 2);
  EXPECT_EQ(log_lines_with(*order, "recovers 1"), 1u);
  EXPECT_EQ(static_cast<absorb_t&>(*effect).total, 0.0);
}

TEST_F(UnitEffects, AStepRequestIsNeverRefused) {
  const auto& r = skill(0x10000083).code(38).row;
  EXPECT_TRUE(run<req_step_t>(r));
  EXPECT_EQ(status->flags[status_step_request], 0);
  other->flags[status_stolen_from] = 1;
  EXPECT_TRUE(effect->compute(order->targets.front(), *other));
  EXPECT_EQ(status->flags[status_step_request], 1) << "no watched unit stands";
}

}  // namespace
