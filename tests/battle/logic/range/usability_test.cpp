/*
 * Checks the questions asked before a unit acts: whether it is blocked and why, whether
 * restrictions, holds, the skill's record and its cost allow a skill, and where it can step or
 * slide. The tests start on a small walled map, which some replace by calling floor again. They
 * alter units, skill records or the world through the fixture's helpers and then ask the function,
 * often over a table of cases. Changes to a unit or the world last, so cases take a new unit or
 * set the shared state again.
 */
#include "battle/logic/range/usability.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "battle/btSystem.h"
#include "battle/unit/hug.h"
#include "battle/unit/player_unit.h"
#include "data/game_sections.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;
using rule_test::RuleTest;

class Usability : public RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("#######\n"
          "#1a1b1#\n"
          "#1111c#\n"
          "#######\n");
  }
};

// Passive 54 alone gives 2; with it, 0x24000004 adds 1 and 0x24000002 adds 2, so both make 2 + 1 +
// 2 = 5. Without the passive the two conditions count for nothing.
TEST_F(Usability, BlockReasons) {
  const struct {
    const char* name;
    std::uint32_t type;
    bool stationary, special, frozen, passive54, bound, sealed;
    std::int32_t reason;
  } cases[] = {
      {"nothing blocks", rule_test::enemy, false, false, false, false, false, false, 0},
      {"a stationary unit", rule_test::neutral, true, false, false, false, false, false, 1},
      {"an enemy under the special condition", rule_test::enemy, false, true, false, false, false, false, 1},
      {"a valet under it is not stopped", rule_test::valet, false, true, false, false, false, false, 0},
      {"a frozen battle stops hostile units", rule_test::enemy, false, false, true, false, false, false, 6},
      {"and not the party", rule_test::valet, false, false, true, false, false, false, 0},
      {"passive 54 alone", rule_test::valet, false, false, false, true, false, false, 2},
      {"passive 54 and 0x24000004", rule_test::valet, false, false, false, true, true, false, 3},
      {"passive 54 and 0x24000002", rule_test::valet, false, false, false, true, false, true, 4},
      {"passive 54 and both", rule_test::valet, false, false, false, true, true, true, 5},
      {"the conditions without passive 54", rule_test::valet, false, false, false, false, true, true, 0},
  };
  char letter = 'A';
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case takes a row id of its own, so the stationary bit of one does not reach the next
    // unit.
    auto& row = unit_row(0x200 + letter);
    if (c.stationary) row_bits(row, 0x46, 0x02);
    auto u = std::make_shared<battle_test::test_unit_t>(world_unit_args(&row, cell_of('a'), c.type));
    world->frozen = c.frozen;
    if (c.special) afflict(*u, 0x24000019);
    if (c.passive54) passive(*u, 54);
    if (c.bound) afflict(*u, 0x24000004);
    if (c.sealed) afflict(*u, 0x24000002);
    EXPECT_EQ(block_reason(*u), c.reason);
    EXPECT_EQ(can_act(*u), c.reason == 0);
    ++letter;
  }
}

// Restrictions on one unit add up: 0x38, 0x0300 and 0x0C00 make 0x0F38, the word the second unit
// gets in one piece. can_act fails once that word is complete, while act_block_reason stays 0
// until 0x02 is added, which also stops movement.
TEST_F(Usability, RestrictionsTogetherCanForbidEveryAction) {
  auto a = unit('a', rule_test::valet);
  restrict(*a, 0x38);  // every bit of A
  EXPECT_TRUE(can_act(*a)) << "the bits of B remain";
  restrict(*a, 0x0300);
  EXPECT_TRUE(can_act(*a));
  restrict(*a, 0x0C00);
  EXPECT_FALSE(can_act(*a)) << "no single entry clears the mask, together they do";
  EXPECT_EQ(act_block_reason(*a), 0) << "bit 1 of A is still allowed";

  auto b = unit('b', rule_test::valet);
  restrict(*b, 0x0F38);
  EXPECT_FALSE(can_act(*b));
  EXPECT_EQ(act_block_reason(*b), 0) << "bit 1 of A is still allowed";
  EXPECT_TRUE(can_move(*b)) << "the move restriction is bit 1 of A";
  restrict(*b, 0x02);
  EXPECT_EQ(act_block_reason(*b), 6);
  EXPECT_FALSE(can_move(*b));
  auto c = unit('c', rule_test::valet);
  EXPECT_TRUE(no_use_lock(*c));
  restrict(*c, 0x0200);
  EXPECT_TRUE(no_use_lock(*c));
  restrict(*c, 0x0100);
  EXPECT_FALSE(no_use_lock(*c)) << "bit 0 of B is the use lock";
}

TEST_F(Usability, AHoldStopsMovesAndTheHoldSkills) {
  auto a = unit('a', rule_test::valet);
  auto c = unit('c', rule_test::enemy);
  EXPECT_TRUE(can_move(*a));
  auto& hold_skill = skill(0x10000002).flag(0x57, 0x04);
  // The first argument is the held unit, the second the holder.
  ostrel::battle::unit::make_hug(*a, *c);
  EXPECT_FALSE(can_move(*a)) << "held";
  EXPECT_FALSE(can_move(*c)) << "holding a standing unit";
  EXPECT_FALSE(can_use_skill(*a, hold_skill.row));
  // The hold is not released here; the holder is free to move because the unit it holds has no HP
  // left.
  a->hp_value = 0.0;
  EXPECT_TRUE(can_move(*c)) << "the held unit has fallen";
}

// Restriction bits 3, 4 and 5 each refuse records with a certain flag bit set. The cases share one
// skill id and rely on skill() starting the record over: 0x80 in byte 0x54 left from the first
// would refuse the second.
TEST_F(Usability, RestrictionsAgainstTheRecord) {
  const struct {
    const char* name;
    std::uint32_t restriction;
    std::size_t offset;
    std::uint8_t bits;
    bool allowed;
  } cases[] = {
      {"bit 3 refuses byte 0x54 bit 7", 0x08, 0x54, 0x80, false},
      {"bit 3 lets other records pass", 0x08, 0x55, 0x01, true},
      {"bit 4 refuses byte 0x55 bit 0", 0x10, 0x55, 0x01, false},
      {"bit 5 refuses byte 0x55 bit 3", 0x20, 0x55, 0x08, false},
      {"an empty word refuses nothing", 0x00, 0x54, 0x80, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto u = std::make_shared<battle_test::test_unit_t>(world_unit_args(&unit_row(0x300), cell_of('a'), rule_test::valet));
    restrict(*u, c.restriction);
    EXPECT_EQ(can_use_skill(*u, skill(0x10000003).flag(c.offset, c.bits).row), c.allowed);
  }
  auto u = unit('a', rule_test::valet);
  restrict(*u, 0x0100);  // R bit 8
  EXPECT_FALSE(can_use_skill(*u, skill(0x10000004).code(1).row)) << "carrier rows are refused";
  EXPECT_TRUE(can_use_skill(*u, skill(0x10000005).code(2).row));
}

// A record with 0x80 in byte 0x55 needs passive 40, and one with 0x01 in byte 0x56 is refused
// under it, so just one of the pair is usable at a time. The full HP test does not round: half a
// point short is refused.
TEST_F(Usability, AlternateRecordsFollowPassive40AndFullHpRecordsTheHp) {
  auto a = unit('a', rule_test::valet);
  const auto& plain = skill(0x10000006).flag(0x55, 0x80).row;
  const auto& other = skill(0x10000007).flag(0x56, 0x01).row;
  EXPECT_FALSE(can_use_skill(*a, plain));
  EXPECT_TRUE(can_use_skill(*a, other));
  passive(*a, 40);
  EXPECT_TRUE(can_use_skill(*a, plain));
  EXPECT_FALSE(can_use_skill(*a, other));

  const auto& full = skill(0x10000008).flag(0x52, 0x40).row;
  a->hp_value = a->max_hp();
  EXPECT_TRUE(can_use_skill(*a, full));
  a->hp_value = a->max_hp() - 0.5;
  EXPECT_FALSE(can_use_skill(*a, full));
}

// A cost of 127 asks for at least 1 MP, not 127. Other costs are set against the smaller of MP and
// maximum: 80 MP with a maximum of 50 count as 50, so a cost of 60 fails.
TEST_F(Usability, MpCostsAndTheFreeFloor) {
  auto a = unit('a', rule_test::player);
  ostrel::data::set_ivalue(14, 50);  // the MP maximum
  const struct {
    const char* name;
    std::int8_t cost;
    std::int32_t mp;
    bool free_floor, affordable;
  } cases[] = {
      {"cost 127 with 1 MP", 127, 1, false, true},
      {"cost 127 with no MP", 127, 0, false, false},
      {"enough", 5, 5, false, true},
      {"one short", 5, 4, false, false},
      {"MP above the maximum counts as the maximum", 60, 80, false, false},
      {"a free floor", 5, 0, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::battle::unit::player_status::set_mp(c.mp);
    world->floor_settings.flags = c.free_floor ? 0x02u : 0u;
    EXPECT_EQ(can_afford_skill(*a, skill(0x10000009).mp(c.cost).row), c.affordable);
  }
}

// True as the third argument drops the need for a standing party member, so the same skill passes
// at 0 HP after failing with false.
TEST_F(Usability, TheFullTestOfACommand) {
  auto a = unit('a', rule_test::player);
  const auto& plain = skill(0x1000000A).row;
  EXPECT_TRUE(can_use_skill_now(*a, plain, false)) << "the standing player is a party member";
  a->hp_value = 0.0;
  EXPECT_FALSE(can_use_skill_now(*a, plain, false)) << "nobody of the party stands";
  EXPECT_TRUE(can_use_skill_now(*a, plain, true));
  // HP has to come back first, or the later calls with false would fail for want of a standing
  // member.
  a->hp_value = 10.0;

  const auto& everyone = skill(0x1000000B).target(0x220000FC).row;
  EXPECT_TRUE(can_use_skill_now(*a, everyone, false));
  passive(*a, 131);
  EXPECT_FALSE(can_use_skill_now(*a, everyone, false)) << "the only unit is left out of the walk";

  auto v = std::make_shared<battle_test::test_unit_t>(world_unit_args(&unit_row(0x301), cell_of('b'), 0x0002));
  world->acting_units[{1, false}] = v;
  afflict(*v, 0x24000028);
  EXPECT_TRUE(can_use_skill_now(*a, plain, false)) << "without a DP requirement the condition does not matter";
  ostrel::battle::unit::player_status::set_dp(100.0f);
  // 100 DP are set and still 5 cannot be paid, since DP count only up to the maximum. Passing true
  // rules out the party check as the cause.
  EXPECT_FALSE(can_use_skill_now(*a, skill(0x1000000C).dp(5).row, true)) << "the table's maximum is below it";
}

// Mode 1 lets the player onto a valet but not an enemy, and mode 2 minds walls but not units. In
// modes 0 and 3 a row with 0x80 in byte 0x49 passes stationary units.
TEST_F(Usability, WhoBlocksARectangle) {
  auto& stone_row = unit_row(0x310);
  row_bits(stone_row, 0x46, 0x02);
  auto& passer_row = unit_row(0x311);
  row_bits(passer_row, 0x49, 0x80);
  auto player = unit('a', rule_test::player);
  auto valet = unit('b', rule_test::valet);
  auto stone = unit('c', rule_test::enemy, &stone_row);
  auto walker = std::make_shared<battle_test::test_unit_t>(world_unit_args(&unit_row(0x312), {1, 1}, 0x0100));
  auto passer = std::make_shared<battle_test::test_unit_t>(world_unit_args(&passer_row, {1, 1}, 0x0100));
  // One cell as a half-open rectangle: its right and bottom edges lie one past the cell.
  const auto at = [](ostrel::stratum::point_t p) { return ostrel::stratum::rect_t{p.x, p.y, p.x + 1, p.y + 1}; };
  const struct {
    const char* name;
    const battle_test::test_unit_t& unit;
    std::int32_t mode;
    ostrel::stratum::rect_t rect;
    bool free;
  } cases[] = {
      {"the player onto a valet nobody holds", *player, 1, at(cell_of('b')), true},
      {"the player onto an enemy", *player, 1, at(cell_of('c')), false},
      {"a wall", *player, 2, {0, 0, 1, 1}, false},
      {"mode 2 ignores units", *player, 2, at(cell_of('c')), true},
      {"a stationary unit blocks others", *walker, 0, at(cell_of('c')), false},
      {"but not a unit that passes them", *passer, 0, at(cell_of('c')), true},
      {"in every mode but 1 and 2", *passer, 3, at(cell_of('c')), true},
      {"a unit never blocks itself", *valet, 0, at(cell_of('b')), true},
      {"a valet onto the player, who acts first", *valet, 0, at(cell_of('a')), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_area_free(c.unit, c.mode, c.rect), c.free);
  }
}

// A diagonal needs floor in both cells beside it, so north-east is refused while the north cell is
// wall. On the second map an enemy stands there on open floor, which stops a step north but not
// the diagonal.
TEST_F(Usability, DiagonalStepsNeedBothCornerCells) {
  floor("#####\n"
        "#1#1#\n"
        "#1a1#\n"
        "#####\n");
  auto a = unit('a', rule_test::player);
  EXPECT_FALSE(can_step_dir(*a, 1, 0)) << "past the wall corner";
  EXPECT_TRUE(can_step_dir(*a, 2, 0));
  EXPECT_FALSE(can_step_dir(*a, 8, 0)) << "no such direction";
  EXPECT_FALSE(can_step_dir(*a, -1, 0));

  floor("#####\n"
        "#1b1#\n"
        "#1a1#\n"
        "#####\n");
  auto p = unit('a', rule_test::player);
  unit('b', rule_test::enemy);
  EXPECT_TRUE(can_step_dir(*p, 1, 0)) << "a unit beside the corner does not matter";
  EXPECT_FALSE(can_step_dir(*p, 0, 0));
}

// At a wall the angle picks the side: 0.3 lies clockwise of north and gives east, -0.3 gives west.
// 0.01 radians are about 0.57 degrees, too close to north to choose.
TEST_F(Usability, SlidingAlongWalls) {
  floor("#####\n"
        "#1###\n"
        "#1a1#\n"
        "#####\n");
  auto a = unit('a', rule_test::player);
  constexpr float eighth = std::numbers::pi_v<float> / 4.0f;
  const struct {
    const char* name;
    std::int32_t direction;
    float angle;
    std::int32_t taken;
  } cases[] = {
      {"a free step whatever the angle", 2, 3.0f, 2},
      {"north against the wall, input toward the east", 0, 0.3f, 2},
      {"toward the west", 0, -0.3f, 6},
      {"within a degree of the wall's direction", 0, 0.01f, -1},
      {"no angle", 0, std::nanf(""), -1},
      {"north-east: only the east side is open", 1, eighth, 2},
      {"a direction above 7", 9, 0.0f, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(slide_step(*a, c.direction, c.angle), c.taken);
  }
}

// The north-east cell is wall while north and east are open. An angle of pi/4 - 0.3 leans north
// and gives 0, pi/4 + 0.3 gives 2, and exactly pi/4 favours neither.
TEST_F(Usability, SlidingPastACornerAndNotAroundEnemies) {
  floor("#####\n"
        "#11##\n"
        "#1a1#\n"
        "#1e1#\n"
        "#####\n");
  auto a = unit('a', rule_test::player);
  constexpr float eighth = std::numbers::pi_v<float> / 4.0f;
  EXPECT_EQ(slide_step(*a, 1, eighth - 0.3f), 0) << "both sides open: one eighth toward the input";
  EXPECT_EQ(slide_step(*a, 1, eighth + 0.3f), 2);
  EXPECT_EQ(slide_step(*a, 1, eighth), -1) << "straight into the corner, open states equal";
  // East and west of the unit are open floor, so it is the enemy and not a lack of room that
  // leaves -1.
  unit('e', rule_test::enemy);
  EXPECT_EQ(slide_step(*a, 4, 0.5f), -1) << "no sliding around an enemy";
}

}  // namespace
