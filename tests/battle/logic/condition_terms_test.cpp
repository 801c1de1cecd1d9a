/*
 * Checks the rules that decide whether a condition reaches a unit and how many turns it lasts.
 * Rows are assembled byte by byte with condition_row_t and passed to the logic functions together
 * with units of both sides on a small floor. Where chance is involved, a test copies the random
 * stream first and predicts the draw from the copy, so an extra or missing draw in the logic shows
 * up as a mismatch.
 */
#include "battle/logic/condition_terms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

namespace logic = ostrel::battle::logic;
using rule_test::RuleTest;

// This value is both the ceiling for sums and the mark of an endless duration, so no adjustment
// may move a duration away from it.
constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();

// A condition row through named setters (byte offsets as the table has them).
struct condition_row_t {
  ostrel::info::conditioninf_t row{};

  explicit condition_row_t(std::int32_t id) { put(0, id); }
  // Each pair takes four bytes, three classes to a level. Level 1, class 2 gives 24 + 4 * 5 = 44
  // for min and 46 for max, so the two levels end right before the side bytes at 48 and 49.
  condition_row_t& turns(std::int32_t level, std::int32_t class_index, std::int16_t min, std::int16_t max) {
    put(24 + 4 * (level * 3 + class_index), min);
    return put(26 + 4 * (level * 3 + class_index), max);
  }
  // The same pair for every class of level 0.
  condition_row_t& turns(std::int16_t min, std::int16_t max) {
    for (int c = 0; c < 3; ++c) turns(0, c, min, max);
    return *this;
  }
  condition_row_t& sides(std::int8_t same, std::int8_t other) { return put(48, same).put(49, other); }
  // This writes the whole byte, so a second call with the same offset replaces the earlier bits
  // instead of adding to them.
  condition_row_t& flags(std::size_t offset, std::uint8_t bits) { return put(offset, bits); }
  template <class T>
  condition_row_t& put(std::size_t offset, T v) {
    // The type of v sets how many bytes are written, so the setters' parameter types must match
    // the field widths; a plain int passed for a 16-bit field would spill into its neighbour.
    std::memcpy(reinterpret_cast<unsigned char*>(&row) + offset, &v, sizeof v);
    return *this;
  }
};

class Conditions : public RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("#######\n#abc1d#\n#######\n");
    user = unit('a', rule_test::player);
    ally = unit('b', rule_test::valet);
    enemy = unit('d', rule_test::enemy);
    // A fixed seed makes the draws the same in each run.
    seed_streams(7);
  }
  std::shared_ptr<battle_test::test_unit_t> user, ally, enemy;
};

TEST_F(Conditions, DurationsBySideWithSaturation) {
  const auto plain = condition_row_t(0x24000001).turns(3, 3).sides(2, 0).row;
  // Bit 0x20 of byte 50 switches off the side bytes but not the doubling, as the case that turns 3
  // into 6 shows.
  const auto fixed = condition_row_t(0x24000001).turns(3, 3).sides(2, 0).flags(50, 0x20).row;
  struct case_t {
    const char* name;
    const ostrel::info::conditioninf_t& row;
    std::int32_t turns;
    // In order, the rule holds the extra turns, whether the target is on the user's side, the
    // doubling, and whether it is a companion that joined.
    logic::turn_rule_t rule;
    std::int32_t expected;
  };
  const bool ally_side = logic::on_users_side(*user, *ally);
  const bool enemy_side = logic::on_users_side(*user, *enemy);
  // With 3 turns and a same-side byte of 2, an ally gets 5, or 4 after the joined companion's
  // loss. Extra turns of -10 would give -7 and are raised to 1, while a duration of 0 stays 0 even
  // with 5 extra turns. Doubling 1 << 30 would be one more than the type can hold, so it stops at
  // the maximum.
  const case_t cases[] = {
      {"an ally gets the same-side byte", plain, 3, {0, ally_side}, 5},
      {"an enemy the other-side byte", plain, 3, {0, enemy_side}, 3},
      {"no adjustments: the ally", fixed, 3, {0, ally_side}, 3},
      {"no adjustments: the enemy", fixed, 3, {0, enemy_side}, 3},
      {"extra turns never below 1", plain, 3, {-10, false}, 1},
      {"doubled on an enemy, also without adjustments", fixed, 3, {0, false, true}, 6},
      {"a companion that joined loses one", plain, 3, {0, true, false, true}, 4},
      {"no turns: no adjustments", plain, 0, {5, true}, 0},
      {"the sum saturates", plain, most - 1, {1000, true}, most},
      {"doubling saturates", fixed, 1 << 30, {0, false, true}, most},
      {"endless stays endless with the side byte", plain, most, {0, true}, most},
      {"endless stays endless when doubled", plain, most, {0, false, true}, most},
      {"endless stays endless for a companion that joined", plain, most, {0, true, false, true}, most},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(logic::adjusted_turns(c.turns, c.row, c.rule), c.expected);
  }
}

TEST_F(Conditions, RowTurnsReadThePairOrDrawBetweenIt) {
  // This is a reference to the live stream, so comparing x before and after reveals whether
  // row_turns drew from it.
  auto& stream = dungeon().duration_rng();
  const auto before = stream.x;
  const auto endless = condition_row_t(0x24000001).turns(logic::endless_turns, logic::endless_turns).row;
  EXPECT_EQ(logic::row_turns(endless, 0, 1, stream), most) << "32767 has no end";
  const auto fixed = condition_row_t(0x24000001).turns(4, 4).row;
  EXPECT_EQ(logic::row_turns(fixed, 0, 2, stream), 4);
  EXPECT_EQ(stream.x, before) << "an equal pair draws nothing";

  const auto ranged = condition_row_t(0x24000001).turns(0, 2, 2, 6).turns(1, 2, 9, 9).row;
  // The copy is taken before the call and drawn from with the same bounds, so the results agree
  // only if row_turns makes that very draw.
  auto copy = stream;
  const std::int32_t expected = ostrel::Xorshift::uniform_int({2, 6}, copy);
  EXPECT_EQ(logic::row_turns(ranged, 0, 2, stream), expected);
  EXPECT_EQ(logic::row_turns(ranged, 1, 2, stream), 9) << "level 1 reads its own pairs";

  const auto dungeon_3 = condition_row_t(0x24000001).turns(0, 1, 2, 2).turns(0, 2, 8, 8).flags(51, 0x02).row;
  // An enemy moves from class 1 to class 2 when the last argument is true. A boss is in class 2
  // without it, and a valet stays in class 0 even with it.
  EXPECT_EQ(logic::duration_class(rule_test::enemy, dungeon_3, true), 2);
  EXPECT_EQ(logic::duration_class(rule_test::enemy, dungeon_3, false), 1);
  EXPECT_EQ(logic::duration_class(rule_test::boss, dungeon_3, false), 2);
  EXPECT_EQ(logic::duration_class(rule_test::valet, dungeon_3, true), 0);
}

TEST_F(Conditions, ImmunityComesBeforeTheChanceRoll) {
  const auto row = condition_row_t(0x24000002).row;
  // The float of class 1 (a hostile unit without bit 1).
  auto& resist = const_cast<ostrel::info::passiveinf_t&>(passive(*enemy, 3, 0x24000002));
  // The reference reaches the passive's own row, so changing factor here changes the enemy's
  // resistance for the calls that follow. A factor of 1 means immune.
  resist.factor = 1.0f;
  int rolls = 0;
  // The roll returns 1 for a sure hit, -1 for a miss and 0 to leave the matter to the resistance
  // draw. The counter shows whether takes asked for it at all.
  const auto sure = [&rolls] {
    ++rolls;
    return 1;
  };
  EXPECT_FALSE(logic::takes(*user, *enemy, row, false, sure)) << "immune even to a sure chance";
  EXPECT_EQ(rolls, 0);
  EXPECT_TRUE(logic::takes(*user, *enemy, row, true, sure)) << "the roll alone decides";

  resist.factor = 0.5f;
  EXPECT_TRUE(logic::takes(*user, *enemy, row, false, sure)) << "a sure roll is not resisted";
  EXPECT_FALSE(logic::takes(*user, *enemy, row, false, [] { return -1; }));
  auto& stream = dungeon().condition_rng(1);
  // A draw below the factor of 0.5 means resisted. The copy has to be made before the call, and
  // equal x values afterwards prove that takes drew exactly once.
  auto copy = stream;
  const bool resisted = copy.canonical() < 0.5;
  EXPECT_EQ(logic::takes(*user, *enemy, row, false, [] { return 0; }), !resisted) << "one draw of the hostile stream";
  EXPECT_EQ(stream.x, copy.x);

  // Bit 0x80 of byte 50 puts the row under the resistance to any bad condition. The row without
  // that bit must still get through to the same ally.
  const auto any_bad = condition_row_t(0x24000003).flags(50, 0x80).row;
  passive(*ally, 3, logic::any_condition, 1.0f);
  EXPECT_FALSE(logic::takes(*enemy, *ally, any_bad, false, sure)) << "a resistance to any bad condition";
  EXPECT_TRUE(logic::takes(*enemy, *ally, row, false, sure)) << "which a plain condition is not";
}

TEST_F(Conditions, TheFarChanceFallsBackToTheNearOne) {
  const auto row = condition_row_t(0x24000002).row;
  // The rolls are made by ally at b, so c is the adjoining cell and the enemy at d stands at a
  // distance.
  const auto near = unit('c', rule_test::enemy);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct case_t {
    const char* name;
    const battle_test::test_unit_t& target;
    float near_chance, far_chance;
    std::int32_t expected;
  };
  // NaN stands for a chance that is not given. At a distance the far chance wins when present, so
  // 0 yields -1 despite a near chance of 150; next to the user the same pair yields 1. With no
  // chance at all the result is 0, which takes leaves to resistance.
  const case_t cases[] = {
      {"NaN far chance: the near one at a distance", *enemy, 150.0f, nan, 1},
      {"the far chance at a distance", *enemy, 150.0f, 0.0f, -1},
      {"the near chance next to the user's area", *near, 150.0f, 0.0f, 1},
      {"both NaN", *enemy, nan, nan, 0},
      {"a chance of 1 takes without a draw", *enemy, 1.0f, nan, 0},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(logic::condition_chance_roll(*ally, c.target, row, c.near_chance, c.far_chance), c.expected);
  }
  EXPECT_EQ(logic::inflict_chance_roll(*enemy, 100.0), 1);
  EXPECT_EQ(logic::inflict_chance_roll(*enemy, 0.0), -1);
}

TEST_F(Conditions, Applicability) {
  const auto plain = condition_row_t(0x24000002).row;
  const auto not_party_2 = condition_row_t(0x24000002).flags(50, 0x04).row;
  const auto not_passive_38 = condition_row_t(0x24000002).flags(50, 0x08).row;
  // Only the enemy has passive 38, so the ally serves as the counter-case for the same row.
  passive(*enemy, 38);
  auto& marked_row = unit_row(0x200);
  row_bits(marked_row, 70, 0x02);
  const auto marked = unit('c', rule_test::enemy, &marked_row);
  struct case_t {
    const char* name;
    const battle_test::test_unit_t& target;
    const ostrel::info::conditioninf_t& row;
    bool expected;
  };
  const case_t cases[] = {
      {"a plain condition", *enemy, plain, true},
      {"a unit row that refuses conditions", *marked, plain, false},
      {"not for party bit 1", *ally, not_party_2, false},
      {"party bit 1 clear", *enemy, not_party_2, true},
      {"not with passive 38", *enemy, not_passive_38, false},
      {"without passive 38", *ally, not_passive_38, true},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(logic::applicable(*user, c.target, c.row), c.expected);
  }
  // The HP is still above 0, which shows that the limit is 1.
  enemy->hp_value = 0.5;
  EXPECT_FALSE(logic::applicable(*user, *enemy, plain)) << "below 1 HP";
}

TEST_F(Conditions, WearStopsAtTheLowestLevel) {
  config({{10, 99}});
  ostrel::info::unitinf_t weapon = battle_test::unit_row(0x30000001);
  weapon.kind = 7;
  ostrel::data::item_t item;
  item.id = weapon.id;
  item.master = &weapon;
  item.flags = ostrel::data::item_t::kSingle;
  item.holder = ally->data_id();
  // With a level cap of 99 the lowest level is -99, so this item can lose exactly one more level.
  item.level = -98;
  auto& items = ostrel::data::game_sections().items.get().items;
  items.push_back(item);
  const auto wear = condition_row_t(logic::condition_wear).row;
  int named = 0;
  EXPECT_TRUE(logic::applicable(*enemy, *ally, wear));
  EXPECT_TRUE(logic::wear_weapons(*ally, [&named](const ostrel::data::item_t&) { ++named; }));
  EXPECT_EQ(items.back().level, -99);
  EXPECT_FALSE(logic::applicable(*enemy, *ally, wear)) << "never below minus the level cap";
  // Nothing is left to wear, so the result is false, the level stays at -99 and no callback is
  // needed.
  EXPECT_FALSE(logic::wear_weapons(*ally, nullptr));
  EXPECT_EQ(items.back().level, -99);
  EXPECT_EQ(named, 1);
  EXPECT_FALSE(logic::applicable(*user, *enemy, wear)) << "only friendly units wear";
  // The item list is shared game data and its entry points at the local weapon, so it must be
  // emptied before that goes out of scope.
  items.clear();
}

TEST_F(Conditions, CopyRuleAndMessages) {
  // Each row carries just one of the two bits: 0x20 allows copying when the second argument is
  // true, 0x40 when it is false. Testing both values on both rows would expose swapped bits.
  const auto same = condition_row_t(0x24000002).flags(51, 0x20).row;
  const auto other = condition_row_t(0x24000002).flags(51, 0x40).row;
  EXPECT_TRUE(logic::is_copyable(same, true));
  EXPECT_FALSE(logic::is_copyable(same, false));
  EXPECT_TRUE(logic::is_copyable(other, false));
  EXPECT_FALSE(logic::is_copyable(other, true));
  EXPECT_EQ(logic::condition_message_base(0x24000007), 198);
  EXPECT_EQ(logic::condition_message_base(0x24000023), 281);
  EXPECT_EQ(logic::condition_message_base(0x24000014), 0);
}

}  // namespace
