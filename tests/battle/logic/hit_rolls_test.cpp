/*
 * Checks the rolls that settle how an attack lands: critical, decisive, missed or reflected.
 * attack_block_of condenses a skill record into the values that the first three rolls work on,
 * while reflection reads the record itself. Passives placed on the attacker or the defender switch
 * the branches, and tables of cases name the outcome expected of each. The critical and decisive
 * tests also compare the random stream with a copy, because how many numbers a roll consumes is
 * part of its contract.
 */
#include "battle/logic/hit_rolls.h"

#include <gtest/gtest.h>

#include "data/info_records.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

namespace logic = ostrel::battle::logic;
using rule_test::RuleTest;

class HitRolls : public RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("######\n#ab1c#\n######\n");
    attacker = unit('a', rule_test::player);
    defender = unit('b', rule_test::enemy);
    seed_streams(11);
  }
  // An attack row with the percentages (critical, miss, decisive) and p[1].
  logic::attack_block_t block(std::int8_t critical, std::int8_t miss, std::int8_t decisive, std::uint8_t p1 = 0,
                              std::int32_t category = 0) {
    // put writes as many bytes as its argument's type has, so the one-byte parameters keep offsets
    // 40, 41 and 42 from overwriting each other. The block is returned by value, which lets every
    // call reuse the same row.
    auto& row = skill(0x10000001).code(2).put(33, p1).put(36, category).put(40, critical).put(41, miss).put(42, decisive);
    return logic::attack_block_of(row.row);
  }
  // The attacker's own passives as the damage's source.
  logic::passive_source_t own() const { return {nullptr, attacker.get()}; }
  std::shared_ptr<battle_test::test_unit_t> attacker, defender;
};

TEST_F(HitRolls, TheBlockOfTheRecord) {
  // These values test signedness: 0x91 must come back as 145 and not -111, and the miss chance as
  // -5 and not 251.
  auto& row = skill(0x10000001).code(2).put<std::uint8_t>(32, 0x91).put(36, 0x28000002).put<std::int8_t>(41, -5);
  row.real(0, 1.5f).real(1, 2.0f).real(2, 0.75f).put(68, -2).flag(84, 0x80);
  const logic::attack_block_t b = logic::attack_block_of(row.row);
  EXPECT_EQ(b.p0, 0x91);
  EXPECT_EQ(b.category, 0x28000002);
  EXPECT_EQ(b.miss, -5);
  EXPECT_EQ(b.mul, 1.5f);
  EXPECT_EQ(b.add, 2.0f);
  EXPECT_EQ(b.fin, 0.75f);
  EXPECT_EQ(b.attribute, -2);
  EXPECT_TRUE(b.special);
}

TEST_F(HitRolls, CriticalChances) {
  auto& rate = const_cast<ostrel::info::passiveinf_t&>(passive(*attacker, 21));
  rate.factor = 0.25f;  // class 1: a hostile unit without bit 1
  // This rate is in ten-thousandths: 500 gives the 0.05 expected for the guarded unit.
  rate.args[1] = 500;
  const auto guarded = unit('c', 0x0400);
  // The flags are, in order, a proxy, a carrier and the primary class, as the case names show.
  // Only the last lets passive 21 give a chance here.
  const logic::roll_use_t primary{false, false, true};
  struct case_t {
    const char* name;
    const battle_test::test_unit_t& defender;
    logic::attack_block_t block;
    logic::roll_use_t use;
    double expected;
  };
  // In the first case the percentages add up to 120, so 60 is taken out of 90, itself plus one of
  // the two 30s, and not out of 100. With 10 each the sum fits and the chance is a plain 0.1.
  const case_t cases[] = {
      {"the record's percentages over 100", *defender, block(60, 30, 30), {}, 60.0 / 90.0},
      {"the record's percentages below 100", *defender, block(10, 10, 10), {}, 0.1},
      {"a proxy never strikes critically", *defender, block(10, 10, 10), {true}, 0.0},
      {"a carrier without passive 129", *defender, block(10, 10, 10), {false, true}, 0.0},
      {"passive 21 by the defender's side", *defender, block(0, 0, 0), primary, 0.25},
      {"passive 21 fixed rate for hostile bit 2", *guarded, block(0, 0, 0), primary, 0.05},
      {"not the primary class", *defender, block(0, 0, 0), {}, 0.0},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(logic::critical_chance(*attacker, c.defender, c.block, c.use, c.block.special), c.expected);
  }
  // Passive 21 still offers 0.25, which is cut to 0.125. Both values are exact in binary, so
  // comparing them with EXPECT_EQ holds after the widening from float.
  passive(*defender, 83, 0, 0.125f);
  EXPECT_EQ(logic::critical_chance(*attacker, *defender, block(0, 0, 0), primary, false), 0.125) << "passive 83 caps it";
}

TEST_F(HitRolls, CriticalRollDiscardsOneUnlessSpecial) {
  // stream refers to the live generator while expected is a copy. Stepping the copy by hand gives
  // the state the live one must reach, which counts the draws without relying on their values.
  auto& stream = dungeon().critical_rng();
  auto expected = stream;
  expected.step();
  EXPECT_TRUE(logic::roll_critical(*attacker, *defender, block(100, 0, 0), {}, false));
  EXPECT_EQ(stream.x, expected.x) << "one discard, and a sure chance draws nothing";
  auto special = block(100, 0, 0);
  special.special = true;
  EXPECT_TRUE(logic::roll_critical(*attacker, *defender, special, {}, true));
  EXPECT_EQ(stream.x, expected.x);
  EXPECT_FALSE(logic::roll_critical(*attacker, *defender, block(0, 0, 0), {}, false));
  EXPECT_EQ(stream.x, expected.x) << "no chance and no primary class: no draw";
}

TEST_F(HitRolls, DecisiveRolls) {
  // The unit keeps a pointer to the row, so later changes to the row's kind reach the defender at
  // once.
  defender->data = &unit_row(0x300);
  unit_row(0x300).kind = 0x28000005;
  const auto boss = unit('c', rule_test::boss);
  auto& stream = dungeon().decisive_rng();
  const auto before = stream;
  struct case_t {
    const char* name;
    const battle_test::test_unit_t& defender;
    logic::attack_block_t block;
    bool expected;
  };
  // Each outcome here is certain, either granted or refused, so none may consume a number. The
  // lethal case has a percentage of 100 and still fails, which shows that the 0x08 bit is weighed
  // before the percentage.
  const case_t cases[] = {
      {"sure against the record's category", *defender, block(0, 0, 0, 0x01, 0x28000005), true},
      {"a category not named", *defender, block(0, 0, 0, 0x01, 0x28000006), false},
      {"hostile bit 1 refuses", *boss, block(0, 0, 0, 0x01, 0), false},
      {"lethal attacks are never decisive", *defender, block(0, 0, 100, 0x08), false},
      {"a sure percentage", *defender, block(0, 0, 100), true},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(logic::roll_decisive(*attacker, own(), c.defender, c.block, {}, false), c.expected);
  }
  EXPECT_EQ(stream.x, before.x) << "none of them drew";

  const logic::roll_use_t primary{false, false, true};
  passive(*attacker, 71, 0x28000005);
  EXPECT_TRUE(logic::roll_decisive(*attacker, own(), *defender, block(0, 0, 0), primary, false)) << "passive 71";
  auto& sure = const_cast<ostrel::info::passiveinf_t&>(passive(*attacker, 20));
  sure.factor = 1.0f;
  // Clearing the kind stops passive 71 from matching, so a success below can come only from
  // passive 20.
  unit_row(0x300).kind = 0;
  // The copy is taken here, after the passive 71 roll, so that it measures the next roll alone.
  auto expected = stream;
  expected.step();
  EXPECT_TRUE(logic::roll_decisive(*attacker, own(), *defender, block(0, 0, 0), primary, false)) << "passive 20";
  EXPECT_EQ(stream.x, expected.x) << "one discard before the entries";
  passive(*defender, 80);
  EXPECT_FALSE(logic::roll_decisive(*attacker, own(), *defender, block(0, 0, 0), primary, false)) << "passive 80 refuses";
}

TEST_F(HitRolls, MissTest) {
  const auto dodger = unit('c', rule_test::enemy);
  passive(*dodger, 36);
  const auto evader = std::make_shared<battle_test::test_unit_t>(world_unit_args(&unit_row(0x301), {4, 1}, rule_test::enemy));
  passive(*evader, 105, 0, 1.0f);
  const auto fallen = unit('b', rule_test::enemy);
  fallen->hp_value = 0.5;
  // Reflection is handed over as a function, not a number; 0 stands for none and 2 for a reflected
  // attack.
  const auto none = [] { return 0; };
  const auto reflected = [] { return 2; };
  auto strike = block(0, 0, 0);
  strike.p0 = 0x01;
  auto sure_miss = block(0, 100, 0);
  auto lethal = block(0, 100, 0, 0x08);
  struct case_t {
    const char* name;
    const battle_test::test_unit_t& target;
    logic::attack_block_t block;
    std::function<std::int32_t()> reflection;
    logic::dodge_t before;
    bool missed;
    logic::dodge_t after;
  };
  // The two passives leave different traces. Passive 36 sets the leading flag even when the strike
  // is reflected and not dodged, while passive 105 sets only the last one.
  const case_t cases[] = {
      {"a fallen target", *fallen, strike, none, {}, true, {}},
      {"a lethal attack never misses", *defender, lethal, none, {}, false, {}},
      {"a sure miss percentage", *defender, sure_miss, none, {}, true, {}},
      {"already dodged", *defender, strike, none, {false, true, false}, true, {false, true, false}},
      {"passive 36 dodges a plain strike", *dodger, strike, none, {}, true, {true, true, false}},
      {"passive 36 does not dodge a reflected one", *dodger, strike, reflected, {}, false, {true, false, false}},
      {"passive 105 evades", *evader, strike, none, {}, true, {false, false, true}},
      {"a hit", *defender, strike, none, {}, false, {}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    // attack_missed updates the dodge state it is given, so each case works on its own copy of the
    // starting state.
    logic::dodge_t dodge = c.before;
    EXPECT_EQ(logic::attack_missed(c.target, c.block, {}, c.reflection, dodge), c.missed);
    EXPECT_EQ(dodge.mark, c.after.mark);
    EXPECT_EQ(dodge.first, c.after.first);
    EXPECT_EQ(dodge.second, c.after.second);
  }
}

TEST_F(HitRolls, Reflection) {
  const auto mirror = unit('c', rule_test::enemy);
  passive(*mirror, 101);
  // The cases below keep references to these rows, so each needs its own id. Bit 0x20 at offset 84
  // makes a record reflectable, and 0x02 at offset 33 refuses counters.
  auto& attack = skill(0x10000002).code(2).put<std::uint8_t>(32, 0x01).flag(84, 0x20);
  auto& countered = skill(0x10000003).code(2).put<std::uint8_t>(32, 0x01).put<std::uint8_t>(33, 0x02).flag(84, 0x20);
  auto& plain = skill(0x10000004).code(2).put<std::uint8_t>(32, 0x01);
  passive(*defender, 137, 0, 1.0f);
  // Without this passive the last case would yield 0 anyway and prove nothing about the user being
  // exempt from reflecting its own attack.
  passive(*attacker, 101);
  struct case_t {
    const char* name;
    const battle_test::test_unit_t& target;
    const ostrel::info::skillinf_t& record;
    logic::roll_use_t use;
    bool no_reflection;
    std::int32_t expected;
  };
  const case_t cases[] = {
      {"passive 101", *mirror, attack.row, {}, false, 1},
      {"passive 137 against a plain attack", *defender, attack.row, {}, false, 2},
      {"not when the rows refuse counters", *defender, countered.row, {}, false, 0},
      {"a record that is not reflectable", *mirror, plain.row, {}, false, 0},
      {"the use refuses reflection", *mirror, attack.row, {}, true, 0},
      {"a proxy", *mirror, attack.row, {true}, false, 0},
      {"the user itself", *attacker, attack.row, {}, false, 0},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(logic::reflection_of(*attacker, c.target, c.record, {&c.record}, c.use, c.no_reflection), c.expected);
  }
}

}  // namespace
