#include "battle/logic/use/ai_check_usage.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "battle/logic/action.h"
#include "battle/logic/effects/floor/usage_rate.h"
#include "battle/unit/unit_memory.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;
using ostrel::battle::unit::unit_t;

// What the scripted check answers per unit serial, and what it was asked.
std::map<std::uint32_t, std::int32_t> scripted_answers;
std::vector<std::string> checks_asked;
std::map<std::uint32_t, char> check_names;

std::int32_t scripted_check(unit_t& user, unit_t& target, const ostrel::info::skillinf_t&, std::int32_t first) {
  checks_asked.push_back(std::string(1, check_names[target.serial]) + " first=" + std::to_string(first) +
                  " dir=" + std::to_string(user.dir));
  return scripted_answers[target.serial];
}

class AiCheckUsage : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    scripted_answers.clear();
    checks_asked.clear();
    check_names.clear();
    floor("#######\n"
          "#1abcd#\n"
          "#1efgh#\n"
          "#######\n");
  }
  std::shared_ptr<battle_test::test_unit_t> put(char letter, std::uint32_t type, std::int32_t answer = ai_counted) {
    auto u = unit(letter, type);
    check_names[u->serial] = letter;
    scripted_answers[u->serial] = answer;
    return u;
  }
  std::shared_ptr<battle_test::test_npc_t> npc(char letter, std::uint32_t type) {
    auto u = std::make_shared<battle_test::test_npc_t>(world_unit_args(&unit_row(0x100 + letter), cell_of(letter), type));
    world->units[static_cast<std::int32_t>(u->serial)] = u;
    check_names[u->serial] = letter;
    return u;
  }
  // A row the gate lets through: AI-check bit set, the type code given.
  rule_test::skill_row_t& checked(std::int32_t id, std::int32_t code) { return skill(id).code(code).flag(85, 0x10); }
};

TEST_F(AiCheckUsage, TheEvaluatorCountsSpoilsAndPassesTheFirstAnswerOn) {
  auto user = put('a', rule_test::enemy);
  auto b = put('b', rule_test::player, ai_usable);
  auto c = put('c', rule_test::player, ai_counted);
  auto e = put('e', rule_test::player, ai_spoiled);
  auto f = put('f', rule_test::player, ai_not_applicable);
  user->dir = 5;
  direction_candidates_t candidates{{2, 0, {f, b, c}}, {4, 0, {c, e}}, {6, 0, {f}}};
  ai_check_cache_t cache;
  spoiled_set_t vetoed;
  const auto& row = checked(0x10000001, 2).row;
  EXPECT_TRUE(evaluate_ai_check(*user, candidates, row, cache, &scripted_check, &vetoed, false));
  // f answers 3 and leaves the first answer at 0; c's answer in facing 4
  // comes from the cache.
  EXPECT_EQ(checks_asked, (std::vector<std::string>{"f first=0 dir=2", "b first=0 dir=2", "c first=2 dir=2",
                                             "e first=1 dir=4"}));
  EXPECT_EQ(candidates[0].effective, 1);
  EXPECT_EQ(candidates[1].effective, 1);
  EXPECT_EQ(candidates[2].effective, 0);
  EXPECT_EQ(vetoed, (spoiled_set_t{4}));
  EXPECT_EQ(user->dir, 5) << "the facing is restored";
  EXPECT_EQ(cache.size(), 4u);
}

TEST_F(AiCheckUsage, NothingToAskLeavesTheRowUnusable) {
  auto user = put('a', rule_test::enemy);
  auto b = put('b', rule_test::player);
  user->dir = 3;
  ai_check_cache_t cache;
  direction_candidates_t empty;
  EXPECT_FALSE(evaluate_ai_check(*user, empty, checked(0x10000001, 2).row, cache, &scripted_check, nullptr, false));
  EXPECT_EQ(user->dir, 3);
  // The row's relation mask (0x08: hostile units only) leaves out the player.
  direction_candidates_t candidates{{2, 0, {b, nullptr}}};
  EXPECT_FALSE(evaluate_ai_check(*user, candidates, checked(0x10000002, 2).relation(0x08).row, cache,
                                 &scripted_check, nullptr, false));
  EXPECT_EQ(candidates[0].effective, 0);
  EXPECT_TRUE(checks_asked.empty());
}

TEST_F(AiCheckUsage, ThePartitionAsksThePlayerSideFirstWhenThereAreTwo) {
  auto user = put('a', rule_test::boss);
  auto b = put('b', rule_test::valet);
  auto c = put('c', rule_test::player);
  auto d = put('d', rule_test::valet);
  ai_check_cache_t cache;
  const auto& row = checked(0x10000001, 2).row;
  direction_candidates_t one{{2, 0, {b}}, {4, 0, {b, d, c}}};
  evaluate_ai_check(*user, one, row, cache, &scripted_check, nullptr, true);
  EXPECT_EQ(checks_asked, (std::vector<std::string>{"b first=0 dir=2", "c first=0 dir=4", "d first=1 dir=4"}));
  EXPECT_EQ(one[1].targets.front(), b) << "the candidate's own list keeps its order";
}

// The gate and the table: a row takes part only with its AI-check bit, without
// its AI-ignore bit, and when its class has a check.
TEST_F(AiCheckUsage, TheGateAndTheTableDecideWhichRowsAreChecked) {
  struct case_t {
    const char* name;
    std::int32_t code;
    std::uint8_t flag85;
    std::uint8_t flag86;
    bool checked;
  };
  const case_t cases[] = {
      {"an attack", 2, 0x10, 0, true},
      {"without the AI-check bit", 2, 0, 0, false},
      {"with the AI-ignore bit", 2, 0x10, 0x20, false},
      {"the extra condition of an attack", 28, 0x10, 0, false},
      {"a class without a check", 30, 0x10, 0, false},
      {"a trap placer whose traps always fit", 63, 0x10, 0, true},
      {"the usage rate", 65, 0x10, 0, true},
      {"beyond the checked codes", 78, 0x10, 0, false},
  };
  std::int32_t id = 0x10000001;
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    const auto& row = skill(id++).code(c.code).flag(85, c.flag85).flag(86, c.flag86).row;
    EXPECT_EQ(ai_check_for(row) != nullptr, c.checked);
  }
}

TEST_F(AiCheckUsage, ATrapPlacerWhoseTrapsAlwaysFitCountsEveryMatchingTarget) {
  auto user = put('a', rule_test::enemy);
  auto b = put('b', rule_test::player);
  auto c = put('c', rule_test::valet);
  auto d = put('d', rule_test::enemy);
  direction_candidates_t candidates{{2, 0, {b, c, d}}};
  ai_check_cache_t cache;
  spoiled_set_t spoiled;
  // Mask 0x06: the player and valets.
  EXPECT_TRUE(check_use_over_directions(*user, candidates, checked(0x10000001, 63).relation(0x06).row, cache, spoiled));
  EXPECT_EQ(candidates[0].effective, 2);
  EXPECT_TRUE(spoiled.empty());
}

// A valet's attack spoils its facing on a charmed target (unless the row
// spares charmed units): the facing's other target still makes the skill
// usable, but the facing counts 0.
TEST_F(AiCheckUsage, ASpoiledFacingKeepsTheRowUsableButCountsNothing) {
  auto user = put('a', rule_test::valet);
  auto b = put('b', rule_test::enemy);
  auto c = put('c', rule_test::enemy);
  afflict(*c, 0x24000002);
  const auto& plain = checked(0x10000001, 2);
  direction_candidates_t candidates{{2, 0, {b, c}}, {4, 0, {b}}};
  ai_check_caches_t caches;
  EXPECT_TRUE(use_usable_over_directions(*user, candidates, {&plain.row}, caches));
  EXPECT_EQ(candidates[0].effective, 0);
  EXPECT_EQ(candidates[1].effective, 1);
}

TEST_F(AiCheckUsage, TheUsageTestOfOneTarget) {
  auto user = put('a', rule_test::valet);
  auto b = put('b', rule_test::enemy);
  afflict(*b, 0x24000002);
  const auto& counts = checked(0x10000001, 2).put<std::uint8_t>(34, 0x08);  // spares charmed units
  const auto& spoils = checked(0x10000002, 2);
  const auto& refused = checked(0x10000003, 30);
  const auto& usable = checked(0x10000004, 61);  // the user has nothing to copy
  struct case_t {
    const char* name;
    std::vector<const ostrel::info::skillinf_t*> rows;
    bool usable_somewhere;
    bool passes;
  };
  const case_t cases[] = {
      {"the skill was usable nowhere", {&spoils.row}, false, true},
      {"every row refused", {&refused.row}, true, true},
      {"only a usable answer", {&usable.row}, true, false},
      {"counted", {&counts.row, &refused.row}, true, true},
      {"counted by one row, spoiled by another", {&counts.row, &spoils.row}, true, false},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    ai_check_caches_t caches;
    const usage_test_t test{c.usable_somewhere, user.get(), &c.rows, &caches};
    EXPECT_EQ(use_usable_on_target(test, *b), c.passes);
  }
}

// ---- the usage-rate check (type 65) ----

class UsageRate : public AiCheckUsage {
 protected:
  static constexpr std::int32_t row_id = 0x10800021;  // an effect row: bit 23 set
  // The parameter set of the row's skill with its "usage-rate" map.
  void usage_rate(const std::map<std::string, std::vector<double>>& values) {
    params([&values](odlWriter& root) {
      root.PutString(std::to_string(row_id & ~0x800000));
      auto set = odlWriter::BeginMap(root);
      set.PutString("usage-rate");
      auto group = odlWriter::BeginMap(set);
      for (const auto& [key, list] : values) {
        group.PutString(key);
        if (list.size() == 1) {
          group.PutDouble(list.front());
        } else {
          auto array = odlWriter::BeginArray(group);
          for (double v : list) array.PutDouble(v);
        }
      }
    });
  }
  const ostrel::info::skillinf_t& row() { return checked(row_id, 65).row; }
};

TEST_F(UsageRate, WithoutItsGroupTheRowIsUsableEverywhere) {
  auto user = npc('a', rule_test::enemy);
  auto b = put('b', rule_test::player);
  const engine_t before = user->get_ai().spare_rng;
  EXPECT_EQ(usage_rate_check(*user, *b, row(), 0), ai_counted);
  EXPECT_EQ(user->get_ai().spare_rng.state(), before.state()) << "no draw";
  // A later target of a facing keeps the first one's verdict.
  EXPECT_EQ(usage_rate_check(*user, *b, row(), 1), ai_counted);
  EXPECT_EQ(usage_rate_check(*user, *b, row(), 2), ai_spoiled);
}

// An npc whose maximum HP is 10.
struct sized_npc_t : battle_test::test_npc_t {
  using battle_test::test_npc_t::test_npc_t;
  double max_hp() const override { return 10.0; }
};

TEST_F(UsageRate, AUnitAboveItsLifeBoundSpoilsEveryFacing) {
  usage_rate({{"life", {0.5}}});
  auto user = std::make_shared<sized_npc_t>(world_unit_args(&unit_row(0x161), cell_of('a'), rule_test::enemy));
  world->units[static_cast<std::int32_t>(user->serial)] = user;
  user->hp_value = 6.0;
  auto b = put('b', rule_test::player);
  auto d = put('d', rule_test::player);
  engine_t expected = user->get_ai().spare_rng;
  direction_candidates_t candidates{{2, 0, {b}}, {4, 0, {d}}, {6, 0, {b}}};
  ai_check_cache_t cache;
  spoiled_set_t vetoed;
  EXPECT_TRUE(evaluate_ai_check(*user, candidates, row(), cache, &usage_rate_check, &vetoed, false));
  EXPECT_EQ(vetoed, (spoiled_set_t{2, 4, 6}));
  // One step per target checks_asked; b's second facing reads the cache.
  expected.discard(2);
  EXPECT_EQ(user->get_ai().spare_rng.state(), expected.state());
  // At half life the bound is not reached: the facing is not spoiled by it.
  user->hp_value = 4.0;
  EXPECT_EQ(usage_rate_check(*user, *b, row(), 0), ai_spoiled) << "no chance given either";
  usage_rate({{"life", {0.5}}, {"friendly-unit", {1.0}}});
  EXPECT_EQ(usage_rate_check(*user, *b, row(), 0), ai_counted);
}

TEST_F(UsageRate, TheThreeChancesCompareWithOneDraw) {
  auto user = npc('a', rule_test::enemy);
  auto b = put('b', rule_test::player);
  ostrel::Xorshift::xorshift_t<64> copy = user->get_ai().spare_rng;
  const double u = copy.canonical();
  ASSERT_TRUE(u > 0.01 && u < 0.99) << u;
  struct case_t {
    const char* name;
    double friendly, trap, ignited;
    std::int32_t want;
  };
  // Each probability sits just above or below the one draw u.
  const case_t cases[] = {
      {"the side's count wins", u + 0.01, 0.0, 0.0, ai_counted},
      {"the traps fail the chance", u - 0.01, u - 0.01, 0.0, ai_counted},
      {"the lit traps win", u - 0.01, u + 0.01, u + 0.01, ai_counted},
      {"nothing wins", u - 0.01, u + 0.01, u - 0.01, ai_spoiled},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    usage_rate({{"friendly-unit", {c.friendly}}, {"trap", {c.trap}}, {"ignited-trap", {c.ignited}}});
    user->get_ai().spare_rng = user->seeds;
    user->get_ai().spare_rng.discard(3);
    EXPECT_EQ(usage_rate_check(*user, *b, row(), 0), c.want);
  }
}

// A list is read at the index its variable gives: here the distance from
// the player (3 cells) scales the side's chance to 0.
TEST_F(UsageRate, AListIsReadAtItsVariable) {
  auto user = npc('a', rule_test::enemy);
  player_unit('d');
  auto b = put('b', rule_test::player);
  usage_rate({{"friendly-unit", {1.0}}, {"distance", {1.0, 1.0, 1.0, 0.0}}});
  EXPECT_EQ(usage_rate_check(*user, *b, row(), 0), ai_spoiled);
  usage_rate({{"friendly-unit", {1.0}}, {"distance", {1.0, 1.0, 1.0, 1.0}}});
  EXPECT_EQ(usage_rate_check(*user, *b, row(), 0), ai_counted);
}

}  // namespace
