/*
 * Runs the whole damage formula for one attacker and one defender and compares the results
 * exactly. The tests go through strike(), which sets up a plain attack, lets the caller change
 * first the skill row and then the input, and returns just the final value. With nothing changed,
 * attack 40 against defence 20 gives 40 - 20 / 2 = 30, the baseline for the changed cases.
 */
#include "battle/logic/damage_formula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "battle/logic/use_context.h"
#include "data/info_records.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

namespace logic = ostrel::battle::logic;
using rule_test::RuleTest;

// For a positive x, the largest double below it. Results that stop just short of a whole number
// are compared with this.
double just_below(double x) { return std::nextafter(x, 0.0); }

class DamageFormula : public RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("#####\n#ab1#\n#####\n");
    attacker = unit('a', rule_test::player);
    defender = unit('b', rule_test::enemy);
    seed_streams(3);
  }
  // An attack of class one with multiplier 1, final factor 1 and no
  // attribute; `edit` changes the row.
  double strike(const std::function<void(rule_test::skill_row_t&)>& edit, double hp = 100.0,
                const std::function<void(logic::damage_input_t&)>& input = nullptr) {
    auto& row = skill(0x10000001).code(2).put<std::uint8_t>(32, 0x01).real(0, 1.0f).real(2, 1.0f).put(68, -1);
    // Runs after the defaults, so a put() in edit replaces the whole default value and is not
    // merged with it.
    edit(row);
    logic::unit_status_t a(attacker);
    logic::unit_status_t d(defender);
    a.params = {0.0, 40.0, 0.0, 0.0};
    a.bonus = {};
    d.params = {0.0, 0.0, 20.0, 0.0};
    d.bonus = {};
    d.max_hp = 250.0;
    logic::damage_input_t in;
    in.attacker = &a;
    in.source.unit = attacker.get();
    in.defender = &d;
    in.hp = hp;
    in.record = &row.row;
    in.use.primary_class = true;
    // Comes last, so a test can override anything set above.
    if (input) input(in);
    return logic::damage_value(in).value;
  }
  std::shared_ptr<battle_test::test_unit_t> attacker, defender;
};

TEST_F(DamageFormula, EdgeValues) {
  using row_t = rule_test::skill_row_t;
  // Byte 32 is written whole, so the 0x01 that strike() put there has to go in again. strike()
  // sets nothing in byte 33, so p1 has no bit to keep.
  const auto p0 = [](std::uint8_t bits) { return [bits](row_t& r) { r.put<std::uint8_t>(32, 0x01 | bits); }; };
  const auto p1 = [](std::uint8_t bits) { return [bits](row_t& r) { r.put<std::uint8_t>(33, bits); }; };
  const auto fixed = [](std::uint8_t more) {
    return [more](row_t& r) { r.put<std::uint8_t>(32, 0x11 | more).real(1, 30.0f); };
  };
  struct case_t {
    const char* name;
    std::function<void(row_t&)> edit;
    double hp;
    double expected;
  };
  // 1.0000000000000002 is the next double above 1, so at 1 HP the kept-alive result is a tiny
  // negative number, not 0.
  const case_t cases[] = {
      {"attack 40 less half of defence 20", [](row_t&) {}, 100.0, 30.0},
      {"fixed 30, defence ignored", fixed(0x80), 100.0, 30.0},
      {"fixed 30 less half of defence 20", fixed(0), 100.0, 20.0},
      {"lethal on maximum 250", p1(0x08), 100.0, just_below(251.0)},
      {"no damage", p0(0x20), 100.0, 0.0},
      {"halved", p1(0x04), 100.0, 15.0},
      {"one point", p1(0x40), 100.0, 1.0},
      {"kept alive at 1 HP", [](row_t& r) { r.put<std::uint8_t>(34, 0x01); }, 1.0, 1.0 - 1.0000000000000002},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(strike(c.edit, c.hp), c.expected);
  }
}

TEST_F(DamageFormula, PassivesAndTheFloor) {
  const_cast<ostrel::info::passiveinf_t&>(passive(*defender, 7)).factor = 0.5f;
  EXPECT_EQ(strike([](auto&) {}), 45.0) << "the defender's passive 7 raises the multiplier";
  // This passive counts beside the first one: 30 * (1 + 0.5 - 0.25) = 37.5, cut to 37. With the
  // floor factor 0.5 below, 18.75 is cut to 18.
  const_cast<ostrel::info::passiveinf_t&>(passive(*defender, 7)).factor = -0.25f;
  EXPECT_EQ(strike([](auto&) {}), 37.0) << "the largest and the most negative, truncated";
  EXPECT_EQ(strike([](auto&) {}, 100.0, [](logic::damage_input_t& in) { in.floor.hostile_factor = 0.5; }), 18.0)
      << "the floor's factor for hostile defenders";
  EXPECT_EQ(strike([](auto&) {}, 100.0, [](logic::damage_input_t& in) { in.floor.other_factor = 0.5; }), 37.0)
      << "the other factor is for the rest";
}

TEST_F(DamageFormula, ADecisiveHitShowsNines) {
  unit_row(0x100 + 'b').kind = 0x28000003;
  // The defender's kind now equals the value the decisive row holds at 36.
  defender->data = &unit_row(0x100 + 'b');
  const auto decisive = [](rule_test::skill_row_t& r) { r.put<std::uint8_t>(33, 0x01).put(36, 0x28000003); };
  EXPECT_EQ(strike(decisive, 100.0, [](logic::damage_input_t& in) { in.with_subject = true; }), just_below(1000.0));
  EXPECT_EQ(strike(decisive), 30.0) << "no rolls without a subject record";
}

}  // namespace
