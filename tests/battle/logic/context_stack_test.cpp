/*
 * Checks how routing contexts live on a shared stack, how follow-up ids reach a unit's use queue,
 * and what a reset clears. The scopes keep their record alive while the stack holds only weak
 * references, so an entry can outlast the record it points to. Code running inside a scope finds
 * the same record through current_use_context(), and route_follow_up() succeeds only while a scope
 * that names a unit is held.
 */
#include "battle/logic/context_stack.h"

#include <gtest/gtest.h>

#include "base/installed.h"
#include "battle/unit/unit_memory.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;

class ContextStack : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("#####\n#1a1#\n#####\n");
  }
  std::shared_ptr<battle_test::test_npc_t> npc() {
    auto u = std::make_shared<battle_test::test_npc_t>(world_unit_args(&unit_row(0x161), cell_of('a'), rule_test::enemy));
    world->units[static_cast<std::int32_t>(u->serial)] = u;
    return u;
  }
};

TEST_F(ContextStack, TheCurrentRoutingContextIsSharedWhileHeldAndMadeAgainOnceDropped) {
  // Weak, so that watching the record does not keep it alive past the scopes.
  std::weak_ptr<context_record_t> first;
  {
    use_scope_t outer;
    first = outer.record();
    EXPECT_EQ(current_use_context(), outer.record()) << "a live kind-3 back entry is answered";
    use_scope_t inner;
    EXPECT_EQ(inner.record(), outer.record());
    EXPECT_EQ(context_stack().size(), 1u);
  }
  EXPECT_TRUE(first.expired());
  // A context of another kind on top: a new kind-3 one is pushed over it.
  auto other = std::make_shared<context_record_t>();
  other->kind = 1;
  context_stack().push_back(other);
  const auto made = current_use_context();
  EXPECT_EQ(made->kind, use_routing_kind);
  EXPECT_EQ(context_stack().back().lock(), made);
  // The expired entry left by the scopes, the kind 1 entry and the new one make three.
  EXPECT_EQ(context_stack().size(), 3u) << "only the back is pruned: the old expired entry under kind 1 stays";
}

TEST_F(ContextStack, FollowUpIdsGoIntoTheUnitsUseQueueOnlyWhileItsScopeIsHeld) {
  auto u = npc();
  EXPECT_FALSE(route_follow_up(0x10000001)) << "no context: nothing routes";
  {
    use_scope_t scope(u);
    EXPECT_TRUE(route_follow_up(0x10000001));
    EXPECT_TRUE(route_follow_up(0x10000002));
  }
  EXPECT_FALSE(route_follow_up(0x10000003));
  EXPECT_EQ(u->get_ai().use_queue, (recent_t{0x10000001, 0x10000002}));
  use_scope_t fresh;
  EXPECT_FALSE(route_follow_up(0x10000004)) << "a fresh scope routes nowhere";
}

TEST_F(ContextStack, TheResetEmptiesTheStackTheAddedUnitsAndTheNoticedUnit) {
  auto u = npc();
  auto held = current_use_context();
  units_added().push_back(u);
  noticed_unit() = u;
  ostrel::restore_installed();
  // The fixture's own hooks go back in for its tear-down.
  ostrel::battle::install_data_hooks();
  ostrel::battle::install_reset_service();
  EXPECT_TRUE(context_stack().empty());
  EXPECT_TRUE(units_added().empty());
  // The local u still owns the unit here, so the reference can only have expired because the reset
  // cleared it.
  EXPECT_TRUE(noticed_unit().expired());
}

}  // namespace
