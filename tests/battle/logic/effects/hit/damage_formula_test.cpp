#include "battle/logic/effects/hit/damage_formula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "battle/logic/use_context.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"
#include "tests/battle/support/rule_fixture.h"
#include "tests/support/fld_tables.h"

namespace {

namespace logic = ostrel::battle::logic;
using rule_test::RuleTest;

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
    if (input) input(in);
    return logic::damage_value(in).value;
  }
  std::shared_ptr<battle_test::test_unit_t> attacker, defender;
};

TEST_F(DamageFormula, EdgeValues) {
  using row_t = rule_test::skill_row_t;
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

// A use made for a floor object (a trap) takes its base from the object's
// row: the parameter of the damage kind at the floor's level.
TEST_F(DamageFormula, ATrapsDamageTakesItsBaseFromItsOwnRowAtTheFloorsLevel) {
  ostrel::info::unitinf_t trap = battle_test::unit_row(0x01000007, 3);
  trap.params[0] = 5.0f;
  trap.params[1] = 24.0f;
  trap.params[3] = 60.0f;
  const auto by_trap = [&trap](logic::damage_input_t& in) {
    in.use.proxy = true;
    in.proxy_row = &trap;
    in.proxy_level = 0;
  };
  EXPECT_EQ(strike([](auto&) {}, 100.0, by_trap), 14.0) << "kind 2: 24 less half of defence 20";
  EXPECT_EQ(strike([](rule_test::skill_row_t& r) { r.put<std::uint8_t>(32, 0x02); }, 100.0, by_trap), 50.0)
      << "kind 4 (a class-two attack): 60 less half of defence 20";
  EXPECT_EQ(strike([](rule_test::skill_row_t& r) { r.put<std::uint8_t>(32, 0x05); }, 100.0, by_trap), 1.0)
      << "kind 19, the defender's maximum, is no parameter of the trap: the least blow";
  EXPECT_EQ(strike([](auto&) {}, 100.0, [](logic::damage_input_t& in) { in.use.proxy = true; }), 1.0)
      << "without the trap's row there is no base";
}

TEST_F(DamageFormula, PassivesAndTheFloor) {
  const_cast<ostrel::info::passiveinf_t&>(passive(*defender, 7)).factor = 0.5f;
  EXPECT_EQ(strike([](auto&) {}), 45.0) << "the defender's passive 7 raises the multiplier";
  const_cast<ostrel::info::passiveinf_t&>(passive(*defender, 7)).factor = -0.25f;
  EXPECT_EQ(strike([](auto&) {}), 37.0) << "the largest and the most negative, truncated";
  EXPECT_EQ(strike([](auto&) {}, 100.0, [](logic::damage_input_t& in) { in.floor.hostile_factor = 0.5; }), 18.0)
      << "the floor's factor for hostile defenders";
  EXPECT_EQ(strike([](auto&) {}, 100.0, [](logic::damage_input_t& in) { in.floor.other_factor = 0.5; }), 37.0)
      << "the other factor is for the rest";
}

TEST_F(DamageFormula, ADecisiveHitShowsNines) {
  unit_row(0x100 + 'b').kind = 0x28000003;
  defender->data = &unit_row(0x100 + 'b');
  const auto decisive = [](rule_test::skill_row_t& r) { r.put<std::uint8_t>(33, 0x01).put(36, 0x28000003); };
  EXPECT_EQ(strike(decisive, 100.0, [](logic::damage_input_t& in) { in.with_subject = true; }), just_below(1000.0));
  EXPECT_EQ(strike(decisive), 30.0) << "no rolls without a subject record";
}

// An item carried by the use: the record's p[1] bit 5 takes the item's value
// for its kind, read with the attacker's parameters, as the base.
class ItemDamage : public DamageFormula {
 protected:
  static constexpr std::int32_t item_id = 0x21000100;

  // An item row of the kind: its own value 5 goes to the kind's entry; the
  // bonus word puts 0.5 x the attacker's second parameter (40) into the
  // second entry, 30 into the third and 40 into the fourth.
  // Each item has a row of its own; the first one made has the id item_id.
  ostrel::data::item_t item_of(std::int32_t kind, std::int32_t weapon_bits = 0) {
    const std::int32_t id = item_id + 0x10 * made_++;
    auto& row = unit_row(id);
    row.kind = kind;
    row.stack_limit = weapon_bits;
    row.params[0] = 5.0f;
    row.params[1] = 0.5f;
    row.params[2] = 30.0f;
    row.params[3] = 40.0f;
    const std::uint32_t word = (0xDu << 4) | (0xAu << 8) | (0xBu << 12);
    std::memcpy(row.pad60, &word, sizeof word);
    row.flags68 |= 0x40;  // its passives are the master's rows
    ostrel::data::item_t item;
    item.id = id;
    item.master = &row;
    return item;
  }
  // A carried item's use of the record (p[1] bit 5 unless `p1` says
  // otherwise); the carrier row names the attribute. The defender doubles
  // damage of attribute 1 (passive 44), so the attribute shows in the value.
  logic::damage_output_t thrown(const ostrel::data::item_t* item, std::int32_t carrier_attribute,
                                std::uint8_t p1 = 0x20, bool carried = true,
                                const std::function<void(logic::damage_input_t&)>& more = nullptr) {
    if (!doubled_) {
      passive(*defender, 44, 1, 2.0f);
      doubled_ = true;
    }
    auto& carrier_row = skill(0x10000002).code(1).put(68, carrier_attribute);
    auto& row = skill(0x10000001).code(2).put<std::uint8_t>(32, 0x01).put<std::uint8_t>(33, p1);
    row.real(0, 1.0f).real(2, 1.0f).put(68, -1);
    logic::unit_status_t a(attacker);
    logic::unit_status_t d(defender);
    a.params = {0.0, 40.0, 0.0, 0.0};
    d.params = {0.0, 0.0, 20.0, 0.0};
    d.max_hp = 250.0;
    logic::damage_input_t in;
    in.attacker = &a;
    in.source.unit = attacker.get();
    in.defender = &d;
    in.hp = 100.0;
    in.record = &row.row;
    in.use.primary_class = true;
    in.use.carrier = carried;
    in.carrier = carried ? &carrier_row.row : nullptr;
    in.item = item;
    if (more) more(in);
    return logic::damage_value(in);
  }
  bool doubled_ = false;
  std::int32_t made_ = 0;
};

TEST_F(ItemDamage, TheItemsValueForItsKind) {
  const auto kind6 = item_of(6);
  struct case_t {
    const char* name;
    ostrel::data::item_t item;
    std::int32_t attribute;
    double value;
    bool special;
  };
  const case_t cases[] = {
      {"kind 6: its second value", item_of(6), 1, 2 * 25.0, true},
      {"kind 7: its second value", item_of(7), 1, 2 * 25.0, true},
      {"kind 7 with flag 0x10: its fourth", item_of(7, 0x10), 1, 2 * 45.0, true},
      {"kind 8: its third", item_of(8), 1, 2 * 35.0, true},
      {"another kind: 0, at least 1", item_of(9), 1, 2 * 1.0, true},
      {"the carrier's attribute -2 is none", item_of(8), -2, 35.0, true},
      {"the carrier's attribute 0", item_of(8), 0, 35.0, true},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    const logic::damage_output_t out = thrown(&c.item, c.attribute);
    EXPECT_EQ(out.value, c.value);
    EXPECT_EQ(out.special, c.special);
  }
  // Without the bit, without a carrier or without an item, the attacker's
  // attack value (40) is the base and the record's attribute and special
  // flag stay; a carrier still ignores the defence.
  EXPECT_EQ(thrown(&kind6, 1, 0x00).value, 40.0);
  EXPECT_FALSE(thrown(&kind6, 1, 0x00).special);
  EXPECT_EQ(thrown(&kind6, 1, 0x20, false).value, 30.0);
  EXPECT_EQ(thrown(nullptr, 1).value, 40.0);
}

TEST_F(ItemDamage, AKind8ItemOfThirdValue50AgainstAttack40) {
  auto& row = unit_row(item_id + 1);
  row.kind = 8;
  row.params[0] = 50.0f;
  ostrel::data::item_t shield;
  shield.id = item_id + 1;
  shield.master = &row;
  const logic::damage_output_t out = thrown(&shield, -1, 0x20, true, [](logic::damage_input_t& in) {
    const_cast<logic::unit_status_t*>(in.defender)->params = {0.0, 0.0, 0.0, 0.0};
  });
  EXPECT_EQ(out.value, 50.0);
  EXPECT_TRUE(out.special);
}

// The decisive roll reads passive 20 of the damage's source: on the item path
// the item's passives, not the attacker's. The critical roll needs passive
// 129 with a carrier, so its stream stays untouched.
TEST_F(ItemDamage, TheDecisiveRollReadsTheItemsPassive20) {
  // The item's passive 20: a tiny rate for the defender's class.
  ASSERT_TRUE(test_support::put_fld_table(
      "btPassive", 48, {test_support::fld_record_t(48).i32(0, item_id).i32(12, 20).f32(36, 1e-9f)}));
  const auto item = item_of(8);
  auto& decisive = dungeon().decisive_rng();
  auto& critical = dungeon().critical_rng();
  const auto critical_before = critical;
  const auto with_subject = [](logic::damage_input_t& in) { in.with_subject = in.with_action = true; };

  auto expected = decisive;
  expected.step();             // the discard: the record is not special
  (void)expected.canonical();  // one draw for the entry's count of 1
  const logic::damage_output_t out = thrown(&item, 1, 0x20, true, with_subject);
  EXPECT_FALSE(out.decisive);
  EXPECT_EQ(decisive.x, expected.x) << "one discard and one draw";
  EXPECT_EQ(critical.x, critical_before.x) << "no critical roll with a carrier and no passive 129";

  // An attacker with a sure passive 20 and an item without one: the item's
  // passives decide, so nothing is drawn and the hit is not decisive.
  auto plain = item;
  plain.id = item_id + 2;  // no passive rows of its own
  passive(*attacker, 20).factor = 1.0f;
  const auto before = decisive;
  const logic::damage_output_t plain_item = thrown(&plain, 1, 0x20, true, with_subject);
  EXPECT_FALSE(plain_item.decisive);
  EXPECT_EQ(decisive.x, before.x);
  // Without the item path the attacker's own passive 20 makes it decisive.
  EXPECT_TRUE(thrown(&plain, 1, 0x00, true, with_subject).decisive);
}

}  // namespace
