#include "battle/logic/effects/hit/attack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>

#include "battle/act/action.h"
#include "battle/act/suborders.h"
#include "battle/logic/effects/conditions/condition_actions.h"
#include "battle/logic/use/action_factory.h"
#include "battle/logic/use/use_engine.h"
#include "battle/logic/use_context.h"
#include "data/info_records.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;

constexpr std::uint8_t fixed = 0x10;
constexpr std::uint8_t ignore_defence = 0x80;

class Attack : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("##############\n#1abcdefghij1#\n##############\n");
    a = unit('a', rule_test::player);
    b = unit('b', rule_test::enemy);
    a->hp_value = 50.0;
    b->hp_value = 100.0;
  }
  // A fixed-damage attack row of the amount.
  rule_test::skill_row_t& attack_row(float amount, std::uint8_t p0 = fixed | ignore_defence) {
    return skill(0x10000050).code(2).put<std::uint8_t>(32, p0).real(1, amount).real(0, 1.0f).real(2, 1.0f).put<std::int32_t>(68, -1);
  }
  // Runs the row's attack on b as a target that passed the exclusions.
  bool strike(const rule_test::skill_row_t& row, act::subject_t*& subject_out) { return strike(row, b, subject_out); }
  bool strike(const rule_test::skill_row_t& row, const std::shared_ptr<battle_test::test_unit_t>& victim,
              act::subject_t*& subject_out) {
    user.emplace(a);
    target.emplace(victim);
    // The test units' own maximum is 1; the snapshots carry a real one.
    user->max_hp = target->max_hp = 200.0;
    order = std::make_unique<act::action_t>(*world, *a, row.row, nullptr, 0, false);
    auto action = make_action(order.get(), *user, use, row.row, nullptr);
    EXPECT_NE(dynamic_cast<attack_t*>(action.get()), nullptr);
    act::subject_t& subject = order->targets.emplace_back(*victim);
    subject.hits = hit_hit;
    subject_out = &subject;
    status_list_t targets{&*target};
    return action->compute_with(subject, *target, targets);
  }

  std::shared_ptr<battle_test::test_unit_t> a, b;
  std::optional<unit_status_t> user, target;
  std::unique_ptr<act::action_t> order;
  const ostrel::info::skillinf_t* no_row = nullptr;
  use_context_t use{no_row, 0, nullptr, 0};
};

// The hit's outcome on both units: the plain hit, a protected victim kept at
// 1 HP, a reflected hit landing on the user, and a sure miss.
TEST_F(Attack, TheDamageLandsOnTheRightUnit) {
  struct case_t {
    const char* name;
    float amount;
    bool protect;
    bool reflects;
    std::int8_t miss;
    bool result;
    double user_hp;
    double target_hp;
  };
  const case_t cases[] = {
      {"plain", 30.0f, false, false, 0, true, 50.0, 70.0},
      {"protected victim", 300.0f, true, false, 0, true, 50.0, 1.0},
      {"reflected", 30.0f, false, true, 0, true, 20.0, 100.0},
      {"sure miss", 30.0f, false, false, 100, false, 50.0, 100.0},
  };
  char letter = 'b';
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    a->hp_value = 50.0;
    auto t = unit(letter++, rule_test::enemy);
    t->hp_value = 100.0;
    if (c.protect) row_bits(unit_row(0x100 + letter - 1), 69, 0x40);
    if (c.reflects) passive(*t, 101);
    auto& row = attack_row(c.amount).put<std::int8_t>(41, c.miss);
    if (c.reflects) row.flag(84, 0x20);
    act::subject_t* subject = nullptr;
    EXPECT_EQ(strike(row, t, subject), c.result);
    EXPECT_DOUBLE_EQ(a->hp(), c.user_hp);
    EXPECT_DOUBLE_EQ(t->hp(), c.target_hp);
    const act::unit_t& noted = c.reflects ? static_cast<act::unit_t&>(order->user) : *subject;
    EXPECT_EQ(noted.hp != nullptr, c.result);
  }
}

// A lethal attack never misses, even against a sure miss chance, and leaves
// the victim below 1 HP.
TEST_F(Attack, ALethalAttackNeverMisses) {
  auto& row = attack_row(0.0f, 0).put<std::uint8_t>(33, 0x08).put<std::int8_t>(41, 100);
  act::subject_t* subject = nullptr;
  EXPECT_TRUE(strike(row, subject));
  EXPECT_LT(b->hp(), 1.0);
  ASSERT_NE(subject->hp, nullptr);
  EXPECT_EQ(subject->doa, 1);
}

TEST_F(Attack, TheAiCheckSpoilsCharmedAndHeldUses) {
  afflict(*b, 0x24000002);
  struct case_t {
    std::uint32_t user_type;
    std::uint8_t p2;
    std::int32_t want;
  };
  for (const case_t& c : {case_t{rule_test::valet, 0, ai_spoiled}, case_t{rule_test::valet, 0x08, ai_counted},
                          case_t{rule_test::player, 0, ai_counted}}) {
    a->type = c.user_type;
    auto& row = attack_row(1.0f).put<std::uint8_t>(34, c.p2);
    EXPECT_EQ(ai_checks().find(2)(*a, *b, row.row, 0), c.want) << c.user_type << " " << int(c.p2);
  }
}

// Copying conditions counts only for a condition the candidate lacks that
// may pass in the pair's relation (row byte 51 bit 5 same side, bit 6 not).
TEST_F(Attack, TheCopyCheckLooksForAPassableConditionTheCandidateLacks) {
  struct case_t {
    std::uint8_t flags51;
    std::uint32_t candidate_type;
    bool candidate_has;
    std::int32_t want;
  };
  const case_t cases[] = {
      {0x20, rule_test::valet, false, ai_counted},  {0x20, rule_test::enemy, false, ai_usable},
      {0x40, rule_test::enemy, false, ai_counted},  {0x20, rule_test::valet, true, ai_usable},
  };
  char letter = 'b';
  for (const case_t& c : cases) {
    ostrel::info::conditioninf_t row{};
    row.id = 0x24000030;
    reinterpret_cast<unsigned char*>(&row)[51] = c.flags51;
    auto user_unit = unit(letter++, rule_test::player);
    user_unit->condition_table.emplace(0, ostrel::data::condition_entry_t{row.id, 0, nullptr, &row, 3.0});
    auto candidate = unit(letter++, c.candidate_type);
    if (c.candidate_has) afflict(*candidate, row.id);
    EXPECT_EQ(ai_checks().find(61)(*user_unit, *candidate, attack_row(1.0f).row, 0), c.want) << int(c.flags51);
  }
}

// The weapon show of passives 58 and 59: the first entry with an effect
// whose item keys agree with what the user wears; a match in 59 wins; the
// before hook turns it into one sub-order.
TEST_F(Attack, TheEquipmentShowTakesTheFirstMatchingEntry) {
  const auto entry = [&](std::int32_t kind, std::int32_t effect, std::int32_t key, float value) {
    auto& row = const_cast<ostrel::info::passiveinf_t&>(passive(*a, kind, key));
    std::memcpy(reinterpret_cast<unsigned char*>(&row) + 32, &effect, 4);
    row.factor = value;
  };
  EXPECT_EQ(equipment_show(*a).effect, 0);
  entry(58, 0, 0, 9.0f);
  entry(58, 5, 0, 2.5f);
  EXPECT_EQ(equipment_show(*a).effect, 5);
  EXPECT_DOUBLE_EQ(equipment_show(*a).value, 2.5);
  entry(59, -3, 0x07000001, 1.0f);  // the weapon is not worn
  EXPECT_EQ(equipment_show(*a).effect, 5);
  entry(59, -4, 0, std::nanf(""));
  EXPECT_EQ(equipment_show(*a).effect, -4);
  EXPECT_DOUBLE_EQ(equipment_show(*a).value, 0.0);

  user.emplace(a);
  const auto& row = attack_row(1.0f).row;
  order = std::make_unique<act::action_t>(*world, *a, row, nullptr, 0, false);
  auto action = make_action(order.get(), *user, use, row, nullptr);
  status_list_t targets;
  EXPECT_TRUE(dynamic_cast<has_global_before_compute_t&>(*action).global_before_compute(targets));
  ASSERT_EQ(order->suborders.size(), 1u);
  const auto* effect = dynamic_cast<const act::effect_so*>(order->suborders[0].get());
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->effect, 4);
}

}  // namespace
