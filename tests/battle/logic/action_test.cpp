/*
 * Checks how a list of actions is made, asked for hits and run before and after the computation.
 * The probe action implements each of the hook interfaces, gives the answers a test sets and
 * writes every call to a journal shared by the fixture, so the tests can check order and number of
 * calls as well as results. Actions refer to the fixture's user status and use context, which
 * therefore have to stay in place while the actions are used.
 */
#include "battle/logic/action.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "battle/logic/use/action_factory.h"
#include "battle/logic/use_context.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;

// An action with every interface; it answers and journals as told.
class probe_action_t : public action_t,
                       public has_is_hit_t,
                       public has_global_before_compute_t,
                       public has_global_after_compute_t {
 public:
  probe_action_t(unit_status_t& user, use_context_t& use, const ostrel::info::skillinf_t& record,
                 std::vector<std::string>& journal, std::string name)
      : action_t(nullptr, user, use, record), journal(journal), name(std::move(name)) {}
  // memo_hit runs the lambda only when it has no kept answer for the target, so a journal line
  // stands for a real question and not for each call of is_hit.
  bool is_hit(unit_status_t& target) override {
    return memo_hit(target, [this] {
      journal.push_back(name + ".is_hit");
      return hit;
    });
  }
  bool global_before_compute(status_list_t&) override {
    journal.push_back(name + ".before");
    return effective;
  }
  bool counts_for_outcome() const override { return counts; }
  void global_after_compute(status_list_t&, std::int32_t level) override {
    journal.push_back(name + ".after " + std::to_string(level));
  }

  // Held by reference, so that calls of several probes land in one list in the order they were
  // made.
  std::vector<std::string>& journal;
  std::string name;
  bool hit = false, effective = false, counts = true;
};

// An action with the plain base only.
class plain_action_t : public action_t {
 public:
  using action_t::action_t;
};

class Actions : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("#####\n#1a1#\n#####\n");
    user_unit = unit('a', rule_test::player);
    user.emplace(user_unit);
  }
  // The bit 0x10 at byte 85 of the row is what marks an action as having a hit test. The returned
  // reference survives later probes: the list owns pointers, and its growth moves those and not
  // the actions.
  probe_action_t& probe(const char* name, std::uint32_t relation = 0, bool hit_test = false) {
    auto& row = skill(0x10000010).code(2).relation(static_cast<std::int32_t>(relation));
    if (hit_test) row.flag(85, 0x10);
    actions.push_back(std::make_unique<probe_action_t>(*user, use, row.row, journal, name));
    return static_cast<probe_action_t&>(*actions.back());
  }

  std::shared_ptr<battle_test::test_unit_t> user_unit;
  std::optional<unit_status_t> user;
  const ostrel::info::skillinf_t* no_row = nullptr;
  use_context_t use{no_row, 0, nullptr, 0};
  actions_t actions;
  std::vector<std::string> journal;
};

TEST_F(Actions, TheCodeTableMakesOnlyWhatItHolds) {
  action_code_table_t table;
  table.set(2, [](const action_args_t& a) -> std::unique_ptr<action_t> {
    return std::make_unique<plain_action_t>(a.order, *a.user, *a.use, *a.record);
  });
  // The maker passed here is the valid one of code 2, so the refusal is due to the code 81 itself.
  table.set(81, table.maker(2));  // refused and logged
  const struct {
    std::int32_t code;
    bool made;
  } cases[] = {{2, true}, {1, false}, {10, false}, {33, false}, {81, false}, {-5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const auto& row = skill(0x10000011).code(c.code).row;
    EXPECT_EQ(table.make({nullptr, &*user, &use, &row}) != nullptr, c.made);
  }
  // A null record also makes nothing; its code is not read.
  EXPECT_EQ(table.make({nullptr, &*user, &use, nullptr}), nullptr);
}

// Both rows have the same id and differ in their code. The carrier comes from the use context's
// primary row, while the action's own record has code 2; with a null primary row there is no
// carrier.
TEST_F(Actions, TheCarrierIsThePrimaryRowOfCode1) {
  const auto& primary = skill(0x10000012).code(1).row;
  use_context_t carried(&primary, 0, nullptr, 0);
  const auto& row = skill(0x10000012).code(2).row;
  EXPECT_EQ(plain_action_t(nullptr, *user, carried, row).carrier, &primary);
  EXPECT_EQ(plain_action_t(nullptr, *user, use, row).carrier, nullptr);
  // The order is null here, yet the action still knows the world.
  EXPECT_EQ(plain_action_t(nullptr, *user, use, row).system, world.get());
}

TEST_F(Actions, TheBeforePassSetsTheOutcome) {
  const struct {
    const char* name;
    bool counts, effective;
    std::int32_t outcome;
  } cases[] = {
      {"a counted hook without result", true, false, outcome_ran},
      {"a counted hook with result", true, true, outcome_effective},
      {"an uncounted hook runs and changes nothing", false, true, outcome_none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    actions.clear();
    journal.clear();
    auto& p = probe("p");
    p.counts = c.counts;
    p.effective = c.effective;
    // The target list is empty and the hook still runs once: it is called per action, not per
    // target.
    status_list_t targets;
    EXPECT_EQ(run_before_pass(actions, targets), c.outcome);
    EXPECT_EQ(journal, std::vector<std::string>{"p.before"});
  }
  actions.clear();
  status_list_t targets;
  // Without a hook the result is the same as with an uncounted one, so outcome_none does not tell
  // that nothing ran.
  EXPECT_EQ(run_before_pass(actions, targets), outcome_none) << "no hook, no outcome";
}

TEST_F(Actions, HitStatesFollowTheAcceptedActionsAndTheirTests) {
  auto enemy = unit('a', rule_test::enemy);
  unit_status_t target(enemy);
  // For this player and enemy, relation 0x02 rejects the target, while 0 and 0x08 accept it. An
  // accepted action without a test makes a hit only if no accepted action has one: in the third
  // case a0 accepts without a test, but the no of a1 decides.
  const struct {
    const char* name;
    std::vector<std::tuple<std::uint32_t, bool, bool>> actions;  // relation, hit test, answer
    std::int32_t state;
    std::vector<std::string> asked;
  } cases[] = {
      {"no action accepts the target", {{0x02, false, false}}, hit_missed, {}},
      {"an accepted action without a test", {{0x08, false, false}}, hit_hit, {}},
      {"the only test says no", {{0, false, false}, {0, true, false}}, hit_missed, {"a1.is_hit"}},
      {"the first yes ends the walk", {{0, true, true}, {0, true, true}}, hit_hit, {"a0.is_hit"}},
      {"a test on a rejected action is not asked", {{0x02, true, true}, {0, true, false}}, hit_missed, {"a1.is_hit"}},
      {"every test says no", {{0, true, false}, {0, true, false}}, hit_missed, {"a0.is_hit", "a1.is_hit"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    actions.clear();
    journal.clear();
    int n = 0;
    for (const auto& [relation, test, answer] : c.actions) {
      // Names count from a0 in list order, which is how the asked column refers to them.
      const std::string name = std::string("a").append(std::to_string(n++));
      probe(name.c_str(), relation, test).hit = answer;
    }
    EXPECT_EQ(decide_hit_state(actions, target), c.state);
    EXPECT_EQ(journal, c.asked);
    journal.clear();
    // The second walk over the same target has to reach its answer from the kept ones, so the
    // cleared journal gains no is_hit line.
    decide_hit_state(actions, target);
    for (const auto& line : journal) EXPECT_EQ(line.find("is_hit"), std::string::npos) << "answers are kept";
  }
}

// The automatic capture every party use carries admits every target, yet
// makes none a hit: a target no other action accepts stays missed, and one
// an untested action accepts is hit as before.
TEST_F(Actions, TheAutomaticCaptureDecidesNoHit) {
  auto enemy = unit('a', rule_test::enemy);
  unit_status_t target(enemy);
  for (const std::uint32_t relation : {0x02u, 0x08u}) {
    SCOPED_TRACE(relation);
    actions.clear();
    // Made with with_attack 1, so even a capture that is sure must not turn the target into a hit.
    actions.push_back(make_auto_capture(nullptr, *user, use, nullptr, 1));
    ASSERT_NE(actions.back(), nullptr);
    EXPECT_TRUE(actions.back()->accepts(target));
    EXPECT_EQ(decide_hit_state(actions, target), hit_missed) << "the capture alone";
    probe("p", relation);
    // Moves the probe from the end to the front, giving probe then capture, so the capture is also
    // met after an action that has already accepted or rejected the target.
    std::rotate(actions.begin(), actions.end() - 1, actions.end());
    EXPECT_EQ(decide_hit_state(actions, target), relation == 0x08u ? hit_hit : hit_missed);
  }
}

// The flag becomes the level handed to the hook: true gives 2 and false gives 1. As in the before
// pass, an empty target list does not keep the hook from running.
TEST_F(Actions, TheAfterPassGivesTheLevel) {
  probe("p");
  status_list_t targets;
  run_after_pass(actions, targets, true);
  run_after_pass(actions, targets, false);
  EXPECT_EQ(journal, (std::vector<std::string>{"p.after 2", "p.after 1"}));
}

TEST(AiChecks, TheRegistryFindsOnlyWhatWasEntered) {
  ai_check_registry_t registry;
  const ai_check_t check = [](ostrel::battle::unit::unit_t&, ostrel::battle::unit::unit_t&,
                              const ostrel::info::skillinf_t&, std::int32_t) -> std::int32_t { return ai_counted; };
  registry.add(3, check);
  EXPECT_EQ(registry.find(3), check);
  EXPECT_EQ(registry.find(4), nullptr);
  // This asks the shared registry and not the local one above; code 10 has no check there.
  EXPECT_EQ(ai_checks().find(10), nullptr);
}

}  // namespace
