/*
 * Runs the settlement that follows a unit's fall and checks both what it reports and what it
 * leaves in the game data. Most tests pass process_defeat the callbacks of one recorder, which
 * turns each outcome into a text line, so a single comparison covers which steps ran, their
 * amounts and their order. Smaller parts such as exp_share, split_exp, exp_value,
 * record_defeat_result and drain_dp are also called directly. Configuration, tables and game
 * sections are shared state: a test sets them before the call, reads them back afterwards, and
 * clears the recorded lines before it settles again.
 */
#include "battle/logic/roster/defeat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "battle/btSystem.h"
#include "battle/stratum/grid.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit_memory.h"
#include "data/dung2_record.h"
#include "data/dungeon_record.h"
#include "data/game_sections.h"
#include "data/random_draws.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;
namespace unit = ostrel::battle::unit;

// Every callback writes one line, so a test reads the settlement's outcomes
// in order.
struct recorder_t {
  std::vector<std::string> lines;
  // The returned callbacks capture this recorder's address, so the recorder must stay alive and in
  // place while a settlement may still call them. Arguments that a callback leaves unnamed do not
  // reach the lines and are therefore not checked.
  defeat_callbacks_t callbacks() {
    defeat_callbacks_t c;
    c.on_exp = [this](unit::unit_t& u, unit::unit_t&, std::int32_t n) {
      lines.push_back("exp " + std::to_string(u.serial) + " " + std::to_string(n));
    };
    c.on_youriki = [this](std::int32_t id, unit::unit_t&, std::int32_t n) {
      lines.push_back("youriki " + std::to_string(id) + " " + std::to_string(n));
    };
    c.on_reward = [this](unit::unit_t&, std::int32_t n) { lines.push_back("reward " + std::to_string(n)); };
    c.on_dp = [this](std::int32_t n) { lines.push_back("dp " + std::to_string(n)); };
    c.on_level = [this](unit::unit_t& u, unit::unit_t&, const ostrel::info::level_result_t& r, std::int32_t old,
                        bool first) {
      lines.push_back("level " + std::to_string(u.serial) + " kind " + std::to_string(r.kind) + " from " +
                      std::to_string(old) + (first ? " first" : ""));
    };
    // Only the item's id is kept, in decimal, so an item of row 0x300 reads as "drop 768". Where
    // it landed is not recorded.
    c.on_drop = [this](unit::unit_t&, unit::litem_t& item, const ostrel::Interface::handle_t&,
                       std::shared_ptr<void>&&) { lines.push_back("drop " + std::to_string(item.item.id)); };
    c.on_conditions = [this](unit::unit_t&, unit::unit_t&, const std::vector<const ostrel::info::conditioninf_t*>&,
                             const std::vector<std::int32_t>&, const std::vector<std::int32_t>&) {
      lines.push_back("conditions");
    };
    c.on_dark = [this] { lines.push_back("dark"); };
    return c;
  }
};

// Gives each test a small floor, a recorder and helpers for the experience part. The floor exists
// once SetUp is done, so tests can place units right away by the letters of its picture.
class Defeat : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    // The base SetUp has to run first. The letters name cells: player_unit('p') or unit('e') finds
    // its place by them, and cell_of returns it for comparison.
    floor("#######\n#1pae1#\n#######\n");
  }
  // Levels 1 to 4 need 0, 10, 20 and 30 experience.
  void level_table() {
    std::vector<test_support::fld_record_t> rows;
    // The first 0 fills row 0, so that a row's index is its level: row 3 holds the 20 that level 3
    // needs.
    for (std::int32_t need : {0, 0, 10, 20, 30}) rows.push_back(test_support::fld_record_t(12).i32(8, need));
    ASSERT_TRUE(test_support::put_fld_table("btLevel", 12, rows));
  }
  // Calls split_exp with only the experience and level callbacks. Each call starts with first set
  // to true, so the first level report of every split carries the " first" suffix, even within one
  // test.
  void split(unit::unit_t* killer, unit::unit_t& defeated, double amount) {
    auto c = rec.callbacks();
    bool first = true;
    split_exp(*world, killer, defeated, amount, c.on_exp, c.on_level, first);
  }
  recorder_t rec;
};

TEST_F(Defeat, ShareIsTheTruncatedProductAndAtLeastOneWhenPositive) {
  struct row_t {
    double product;
    std::int32_t share;
  };
  // The edges of the conversion: a positive product under one is raised to 1, zero, negative and
  // NaN products give 0, 7.9 loses its fraction, and 1e12 stops at the largest 32-bit value
  // instead of overflowing.
  const row_t rows[] = {{0.2, 1},  {0.0, 0}, {-3.0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0},
                        {7.9, 7}, {1e12, std::numeric_limits<std::int32_t>::max()}};
  for (const row_t& r : rows) EXPECT_EQ(exp_share(r.product), r.share) << r.product;
}

TEST_F(Defeat, SharesFollowWhoKilled) {
  // Three different factors, so that the share tells which entry was used: 21 applies when the
  // player is the killer, 22 when the killer is an enemy.
  config({{21, 0.4}, {22, 0.25}, {23, 0.5}});
  auto p = player_unit('p');
  auto e = unit('e');
  // 0.5 x 0.4 is below one, yet positive: a share of 1.
  split(p.get(), *e, 0.5);
  // The enemy stands in as its own killer: 8 x 0.25 = 2. Factor 0.4 would have given 3 and factor
  // 0.5 would have given 4.
  split(e.get(), *e, 8.0);
  split(p.get(), *e, 10.0);
  const std::string s = std::to_string(p->serial);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"exp " + s + " 1", "exp " + s + " 2", "exp " + s + " 4"}));
}

TEST_F(Defeat, BossesGiveEveryoneTheWholeProduct) {
  // Small factors make a wrong turn visible: 9.5 x 0.1 = 0.95 would be raised to a share of 1,
  // while the whole product truncates to 9.
  config({{21, 0.1}, {22, 0.1}});
  auto p = player_unit('p');
  auto b = unit('e', rule_test::boss);
  // No killer is named, and the player still receives the share of a boss.
  split(nullptr, *b, 9.5);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"exp " + std::to_string(p->serial) + " 9"}));
}

TEST_F(Defeat, PlayerBelowOneHitPointGainsNothing) {
  auto p = player_unit('p');
  auto e = unit('e');
  // Half a hit point is above zero but below one, so this pins the limit at one whole point.
  // Otherwise the 100 points below would produce an exp line.
  unit::player_status::set_hp(*p, 0.5);
  split(p.get(), *e, 100.0);
  EXPECT_TRUE(rec.lines.empty());
}

TEST_F(Defeat, ReachingTheCapSettlesTheExperienceAndStillReportsKindTwo) {
  level_table();
  // Entry 6 caps the level at 3 and entry 21 passes on the full amount. The 25 points cover the 20
  // of level 3 but not the 30 of level 4, and the stored experience is then set back to 20.
  config({{6, 3}, {21, 1.0}});
  auto p = player_unit('p');
  auto e = unit('e');
  split(p.get(), *e, 25.0);
  const std::string s = std::to_string(p->serial);
  ASSERT_EQ(rec.lines, (std::vector<std::string>{"exp " + s + " 25", "level " + s + " kind 2 from 1 first"}));
  EXPECT_EQ(ostrel::data::pc_section().level, 3);
  EXPECT_EQ(ostrel::data::pc_section().experience, 20) << "what the cap level needs";
  rec.lines.clear();
  // The second split still reports its 25 points, because the share is announced whether or not a
  // level can follow.
  split(p.get(), *e, 25.0);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"exp " + s + " 25"})) << "at the cap: no more levels";
}

TEST_F(Defeat, ExperienceValueOfALevelDifference) {
  EXPECT_EQ(exp_value(std::numeric_limits<double>::quiet_NaN(), 5, 0), 0.0);
  // A negative base counts by its size: ceil(1 x 4 x 0.04 + 4) = ceil(4.16) = 5. Only NaN, checked
  // above, yields 0.
  EXPECT_EQ(exp_value(-4.0, 1, 0), 5.0);
  // An empty level table gives no bonus: ceil(3 x 10 x 0.04 + 10) = 12.
  EXPECT_EQ(exp_value(10.0, 3, 0), 12.0);
  // Same base and level difference as the line before, so the third argument alone brings 12 down
  // to 3.
  EXPECT_EQ(exp_value(10.0, 3, 2), 3.0);
  EXPECT_EQ(exp_value(0.1, 5, 4), 1.0) << "at least 1";
}

TEST_F(Defeat, ResultRecordIsWrittenOnce) {
  auto p = player_unit('p');
  // The extra type bit makes this a special enemy, so two hostile bits have to appear in the flags
  // together with the death kind.
  auto e = unit('e', rule_test::enemy | 0x0400);
  record_defeat_result(*world, *p, e.get(), nullptr, 4);
  const auto first = ostrel::data::result_section();
  EXPECT_EQ(first.result, 3);
  EXPECT_EQ(first.value, e->data_id());
  EXPECT_EQ(first.flags, 0x04u | 0x08u | 0x80u) << "hostile bits 0 and 2, death kind 4";
  // A second call with no killer and another death kind would give a different value and different
  // flags. Both must still equal the copy taken after the first call.
  record_defeat_result(*world, *p, nullptr, nullptr, 5);
  EXPECT_EQ(ostrel::data::result_section().flags, first.flags);
  EXPECT_EQ(ostrel::data::result_section().value, first.value);
}

TEST_F(Defeat, ResultCauseWithoutKiller) {
  auto p = player_unit('p');
  // With neither a killer nor a skill row, the value stays 0 and the flags come from the death
  // kind alone.
  record_defeat_result(*world, *p, nullptr, nullptr, 1);
  EXPECT_EQ(ostrel::data::result_section().flags, 0x20u) << "kind 1 clears the self bit";
  EXPECT_EQ(ostrel::data::result_section().value, 0);
}

TEST_F(Defeat, KindSixSkipsTheRewardsAndTheDarkStillComes) {
  config({{21, 1.0}});
  auto p = player_unit('p');
  auto e = unit('e');
  // Passive 131 on the fallen unit is what brings the dark. Entry 21 is set to 1.0 so that an
  // experience share, if kind 6 paid one, would show up as an extra line.
  passive(*e, 131);
  process_defeat(*world, p.get(), *e, nullptr, 6, rec.callbacks());
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"dark"}));
}

TEST_F(Defeat, AFallGivesItsRowsExperienceAndIsRecordedAmongTheDefeated) {
  auto p = player_unit('p');
  auto e = unit('e');
  const float base = 4.0f;
  // The experience base is a float kept in raw bytes of the row, so it is copied in bytewise. The
  // row of a unit placed by letter has the id 0x100 plus that letter.
  std::memcpy(unit_row(0x100 + 'e').pad4, &base, sizeof base);
  EXPECT_EQ(defeat_exp_value(*world, *e), 5.0) << "level 1 on a level-0 floor: the base and one";
  // Entry 155 multiplies on two floor codes, 5 x 3 = 15, and entry 156 on a third, 5 x 0.5 = 2.5.
  // The neighbouring code ending in 7 shows that other floors keep the plain 5.
  config({{155, 3.0}, {156, 0.5}});
  for (const auto& [code, expected] : std::vector<std::pair<std::uint32_t, double>>{
           {0x25100008, 15.0}, {0x25100009, 15.0}, {0x2510000A, 2.5}, {0x25100007, 5.0}}) {
    world->floor_record.serial = code;
    EXPECT_EQ(defeat_exp_value(*world, *e), expected) << std::hex << code;
  }
  // Takes the last floor code away again, so that the settlement below starts from the unscaled
  // value of 5.
  world->floor_record.serial = 0;
  process_defeat(*world, p.get(), *e, nullptr, 0, rec.callbacks());
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"exp " + std::to_string(p->serial) + " 2"}))
      << "the killer's half of 5";
  EXPECT_EQ(ostrel::data::game_sections().kill.get().count(0x100 + 'e'), 1u);

  // A second unit with an id of its own is needed here, since the id of the first is already in
  // the kill record.
  auto a = unit('a');
  rec.lines.clear();
  process_defeat(*world, p.get(), *a, nullptr, 6, rec.callbacks());
  EXPECT_TRUE(rec.lines.empty());
  EXPECT_EQ(ostrel::data::game_sections().kill.get().count(0x100 + 'a'), 0u) << "removed without rewards";
}

TEST_F(Defeat, ABossLeavesWhereItFellForTheScripts) {
  auto b = unit('e', rule_test::boss);
  // A value the scripts' variable 21 can be told by; 19 and 20 take the cell, each coordinate less
  // 2.
  b->dir = 3;
  process_defeat(*world, nullptr, *b, nullptr, 3, rec.callbacks());
  EXPECT_EQ(ostrel::data::ivalue(19), cell_of('e').x - 2);
  EXPECT_EQ(ostrel::data::ivalue(20), cell_of('e').y - 2);
  EXPECT_EQ(ostrel::data::ivalue(21), 3);
  EXPECT_EQ(ostrel::data::game_sections().kill.get().count(0x100 + 'e'), 0u) << "bosses are not listed";
}

TEST_F(Defeat, ConditionsPassOnToEveryUnitOfTheNamedKindEvenWithoutRewards) {
  constexpr std::int32_t rage = 0x24000030;
  ASSERT_TRUE(test_support::put_fld_table(
      "btCondition", 54,
      {test_support::fld_record_t(54).i32(0, rage).i16(24, 3).i16(26, 3).i16(28, 3).i16(30, 3)}));
  // The condition confers one passive, so a unit can carry it.
  ASSERT_TRUE(test_support::put_fld_table("btPassive", 48, {test_support::fld_record_t(48).i32(0, rage).i32(12, 7)}));
  auto e = unit('e');
  auto a = unit('a');
  auto other = unit('p');
  // The passive names the units to reach by data id, here those placed as 'a'. The fixture hands
  // the entry out as const, so the cast is needed to add the condition's id as the second
  // argument.
  ostrel::info::passiveinf_t& entry = const_cast<ostrel::info::passiveinf_t&>(passive(*e, 125, 0x100 + 'a'));
  entry.args[1] = rage;
  // Kind 6 skips the rewards, and no killer is given, yet the condition must still reach 'a' and
  // leave 'p', which has another id, alone.
  process_defeat(*world, nullptr, *e, nullptr, 6, rec.callbacks());
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"conditions"}));
  EXPECT_TRUE(a->find_condition(rage));
  EXPECT_FALSE(other->find_condition(rage));
}

TEST_F(Defeat, DevilPointsWithoutTableChangeNothing) {
  unit::player_status::set_dp(3.0f);
  // A known non-zero start, so that both a reset to 0 and an added 5 would be noticed.
  const dp_gain_t gain = add_dp(5.0);
  EXPECT_FALSE(gain.changed);
  EXPECT_EQ(unit::player_status::dp(), 3.0f);
}

}  // namespace

namespace {

using namespace ostrel::battle::logic;
namespace unit = ostrel::battle::unit;

constexpr std::int32_t kGoods = 0x03000001;
constexpr std::int32_t kOtherGoods = 0x03000002;

// A dropped-item row of the given weight on every floor level.
test_support::fld_record_t dropped_row(std::int32_t id, std::int16_t weight) {
  test_support::fld_record_t r(36);
  r.i32(0, id).i16(4, 0).i16(6, -1).i32(8, 1);
  r.i16(16, 0).i16(18, 99).i16(20, weight).i16(22, weight);
  return r;
}

// The items of the drop cases: 0x300 carried, kGoods droppable goods,
// kOtherGoods goods without the droppable bit; both on the floor's list.
void put_drop_tables() {
  ASSERT_TRUE(test_support::put_fld_table(
      "btUnit", 76,
      {test_support::fld_record_t(76).i32(0, 0x300).i32(12, 6),
       test_support::fld_record_t(76).i32(0, kGoods).i32(12, 6).u8(75, 0x04),
       test_support::fld_record_t(76).i32(0, kOtherGoods).i32(12, 6)}));
  ASSERT_TRUE(test_support::put_fld_table("btDropped", 36, {dropped_row(kGoods, 100), dropped_row(kOtherGoods, 300)}));
}

// The later steps of a fall, one case each: treasure units, the reward
// value, the devil points with everything that withholds them, the carried
// items and a special enemy's goods.
TEST_F(Defeat, SettlementStepsByCase) {
  // Entry 9 caps the reward total at 100. Entries 48, 49 and 50 are the devil points of a plain
  // enemy, a special enemy and a last boss, all different so that the dp line tells which applied.
  // A chance of 1.0 in entry 152 makes a treasure unit's drop certain, and 119 names the goods of
  // a special enemy.
  config({{9, 100}, {48, 3}, {49, 5}, {50, 7}, {152, 1.0}, {118, 1.0}, {119, kGoods}});
  // A row without experience, so that only the steps under test report.
  auto no_exp = [this](unit::unit_t& d) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(unit_row(d.data_id()).pad4, &nan, sizeof nan);
  };
  // Carried items are built from a pointer to this row, so it must live until the last case has
  // run.
  const ostrel::info::unitinf_t item_row = battle_test::unit_row(0x300, 6);
  put_drop_tables();
  const rule_test::skill_row_t no_dp = rule_test::skill_row_t().id(0x10000001).flag(82, 0x01);
  // One fall: the enemy's type, how to prepare it, how it fell and the exact lines expected. An
  // empty list means that the settlement must report nothing.
  struct case_t {
    const char* name;
    std::uint32_t type;
    // Prepares the defeated enemy and names the killer.
    std::function<unit::unit_t*(unit::enemy_unit_t& defeated)> prepare;
    std::int32_t death_kind;
    // The skill row of the fall, or null when it came from none.
    const ostrel::info::skillinf_t* row;
    std::vector<std::string> lines;
    // The floor's middle row when the case needs its own.
    std::string middle = "";
  };
  auto treasure = [this](unit::unit_t& d) { row_bits(unit_row(d.data_id()), 0x4B, 0x01); };
  auto goods_chance = [this](float chance) { world->floor_settings.goods_chance[0] = chance; };
  // The case functions capture these two pointers by reference. The loop replaces both units for
  // each case, and a function then returns the current one rather than a unit of an earlier floor.
  auto p = player_unit('p');
  auto other = unit('a');
  const std::vector<case_t> cases = {
      {"a granted reward is paid up to the cap", rule_test::enemy,
       [&](unit::enemy_unit_t& d) -> unit::unit_t* {
         // Death kind 0 shares out experience, which would add a line. A NaN base makes the
         // experience value 0, so nothing is shared. The kind 3 cases report no experience without
         // this step.
         no_exp(d);
         // 70 of at most 100 are already held, so only 30 of the reward of 40 can be paid. The
         // same fall, which names no killer, still brings the devil points of a plain enemy.
         ostrel::data::set_ivalue(3, 70);
         d.race_data().reward = 40;
         d.race_data().reward_granted = true;
         return nullptr;
       },
       0, nullptr, {"reward 30", "dp 3"}},
      {"a reward not granted stays", rule_test::enemy,
       [&](unit::enemy_unit_t& d) -> unit::unit_t* {
         no_exp(d);
         // The amount is set but the granted mark is not, and without the mark no reward line may
         // appear.
         d.race_data().reward = 40;
         return nullptr;
       },
       0, nullptr, {"dp 3"}},
      {"the player's kill of a plain enemy", rule_test::enemy, [&](unit::enemy_unit_t&) { return p.get(); }, 3,
       nullptr, {"dp 3"}},
      {"a special enemy", rule_test::enemy | 0x0400, [&](unit::enemy_unit_t&) { return p.get(); }, 3, nullptr,
       {"dp 5"}},
      {"the last boss of its group", rule_test::boss, [&](unit::enemy_unit_t&) { return p.get(); }, 3, nullptr,
       {"dp 7"}},
      {"a use without devil points", rule_test::enemy, [&](unit::enemy_unit_t&) { return p.get(); }, 3, &no_dp.row,
       {}},
      {"a kill by another enemy", rule_test::enemy, [&](unit::enemy_unit_t&) { return other.get(); }, 3, nullptr,
       {}},
      {"an excluded row", rule_test::enemy,
       [&](unit::enemy_unit_t& d) {
         // This bit excludes the row from devil points, although the player made the kill.
         row_bits(unit_row(d.data_id()), 0x49, 0x04);
         return p.get();
       },
       3, nullptr, {}},
      {"carried items fall beside it", rule_test::neutral,
       [&](unit::enemy_unit_t& d) {
         // The type is neutral, so the settlement gives no devil points and the drop line stands
         // alone.
         d.carry(ostrel::data::item_t(&item_row, 0));
         return p.get();
       },
       3, nullptr, {"drop 768"}},
      {"a treasure unit leaves one droppable item and nothing more", rule_test::enemy,
       [&](unit::enemy_unit_t& d) {
         treasure(d);
         // The carried item and the granted reward are bait: a treasure unit must report neither,
         // nor any devil points, but only its one drawn item.
         d.carry(ostrel::data::item_t(&item_row, 0));
         d.race_data().reward = 40;
         d.race_data().reward_granted = true;
         return p.get();
       },
       0, nullptr, {"drop " + std::to_string(kGoods)}},
      {"a treasure unit removed leaves nothing", rule_test::enemy,
       [&](unit::enemy_unit_t& d) {
         treasure(d);
         return p.get();
       },
       6, nullptr, {}},
      {"an excluded treasure unit leaves nothing", rule_test::enemy,
       [&](unit::enemy_unit_t& d) {
         treasure(d);
         row_bits(unit_row(d.data_id()), 0x49, 0x04);
         return p.get();
       },
       0, nullptr, {}},
      {"a special enemy leaves goods at the floor's chance", rule_test::enemy | 0x0400,
       [&](unit::enemy_unit_t&) {
         // At a chance of 1.0 the goods are certain, so the expected lines also fix the order:
         // devil points first, then the drop. The following cases keep this chance and each change
         // one condition that prevents the goods.
         goods_chance(1.0f);
         return p.get();
       },
       3, nullptr, {"dp 5", "drop " + std::to_string(kGoods)}},
      {"a floor code takes its own chance", rule_test::enemy | 0x0400,
       [&](unit::enemy_unit_t&) {
         goods_chance(1.0f);
         // On this floor code a separate chance replaces the 1.0 set above, and no goods come.
         world->floor_record.serial = 0x25100009u;
         return p.get();
       },
       3, nullptr, {"dp 5"}},
      {"a carried-drop row leaves no goods", rule_test::enemy | 0x0400,
       [&](unit::enemy_unit_t& d) {
         goods_chance(1.0f);
         row_bits(unit_row(d.data_id()), 0x4B, 0x02);
         return p.get();
       },
       3, nullptr, {"dp 5"}},
      {"the first hostile kind alone leaves no goods", rule_test::enemy,
       [&](unit::enemy_unit_t&) {
         goods_chance(1.0f);
         return p.get();
       },
       3, nullptr, {"dp 3"}},
      {"a newcomer leaves no goods", rule_test::enemy | 0x0400,
       [&](unit::enemy_unit_t& d) {
         goods_chance(1.0f);
         d.get_ai().newcomer = true;
         return p.get();
       },
       3, nullptr, {"dp 5"}},
      {"without a free cell what does not fit stays", rule_test::neutral,
       [&](unit::enemy_unit_t& d) {
         // Four items for a floor of three cells, those of the player, the enemy and 'a'. A
         // standing unit does not stop an item from landing, so three drop and the fourth stays.
         for (int i = 0; i < 4; ++i) d.carry(ostrel::data::item_t(&item_row, 0));
         return p.get();
       },
       3, nullptr, {"drop 768", "drop 768", "drop 768"}, "#p?a#"},
      {"removed without rewards keeps what it carries", rule_test::enemy,
       [&](unit::enemy_unit_t& d) {
         d.carry(ostrel::data::item_t(&item_row, 0));
         // The check after the loop reads this variable, so the case has to remain the last one. A
         // paid reward would turn the 0 into 40.
         ostrel::data::set_ivalue(3, 0);
         d.race_data().reward = 40;
         d.race_data().reward_granted = true;
         return p.get();
       },
       6, nullptr, {}},
  };
  char letter = 'A';
  for (const case_t& c : cases) {
    // The units of the previous case are let go before floor() lays out the next one.
    p.reset();
    other.reset();
    // The '?' marks where the defeated unit stands and becomes the case's letter, so a case that
    // brings its own middle row must contain one.
    std::string middle = c.middle.empty() ? "#1pa?1111#" : c.middle;
    middle[middle.find('?')] = letter;
    const std::string wall(middle.size(), '#');
    // Floor first, then units, then the case's preparation, which needs the enemy to exist. The
    // settlement comes last, on freshly cleared lines.
    floor(wall + "\n" + middle + "\n" + wall + "\n");
    amount_rate(1.0f);
    p = player_unit('p');
    other = unit('a');
    auto defeated = enemy_unit(letter, c.type);
    unit::unit_t* killer = c.prepare(*defeated);
    rec.lines.clear();
    process_defeat(*world, killer, *defeated, c.row, c.death_kind, rec.callbacks());
    EXPECT_EQ(rec.lines, c.lines) << c.name;
    // A new letter gives the next enemy a row of its own, so bits set on one case's row do not
    // reach the next. Capitals cannot clash with 'p' and 'a'.
    ++letter;
  }
  EXPECT_EQ(ostrel::data::ivalue(3), 0) << "the last case pays nothing";
}

// What a missing table or a configuration without goods leaves: nothing.
TEST_F(Defeat, MissingDropTablesLeaveNothing) {
  auto p = player_unit('p');
  // Treasure units and special enemies get their drops from different sources, so each is tried
  // with its source absent.
  for (const bool treasure : {true, false}) {
    // No goods weights and no dropped-item table.
    config({{152, 1.0}});
    auto e = enemy_unit('e', rule_test::enemy | 0x0400);
    if (treasure) row_bits(unit_row(e->data_id()), 0x4B, 0x01);
    // The chances are certain in both rounds, so an empty result comes from the absent data and
    // not from a failed draw.
    world->floor_settings.goods_chance[0] = 1.0f;
    rec.lines.clear();
    process_defeat(*world, p.get(), *e, nullptr, 3, rec.callbacks());
    EXPECT_EQ(rec.lines, std::vector<std::string>{}) << treasure;
  }
}

// The treasure engine moves on by one step per fall whatever it draws.
TEST_F(Defeat, ATreasureFallAdvancesItsEngineByOneStep) {
  put_drop_tables();
  config({{152, 0.5}});
  floor("###########\n#1pe1111111#\n###########\n");
  auto p = player_unit('p');
  // A reference to the live engine, so the comparisons below see what each settlement did to it.
  // The copies taken from it can be advanced without disturbing it.
  auto& stored = ostrel::data::dungeon_section().get().stream(ostrel::data::stream_word::treasure);
  for (int i = 0; i < 6; ++i) {
    auto next = stored;
    next.discard(1);
    auto copy = stored;
    // Drawing from a copy foretells whether this fall leaves an item. One drop line or none must
    // follow, and in both cases the real engine ends exactly one step on, so choosing the item
    // takes nothing more from this stream.
    const bool hit = ostrel::data::chance_below(copy, 0.5);
    auto e = enemy_unit('e');
    row_bits(unit_row(e->data_id()), 0x4B, 0x01);
    rec.lines.clear();
    process_defeat(*world, p.get(), *e, nullptr, 0, rec.callbacks());
    EXPECT_EQ(rec.lines.size(), hit ? 1u : 0u);
    EXPECT_EQ(stored.x, next.x);
  }
}

// A fall of the floor's count notes its youkon at the player for the
// scripts; a beaten enemy's note comes from the floor's second chance.
TEST_F(Defeat, AFallNotesItsYoukonAtThePlayer) {
  ostrel::info::floorinf_t row{};
  const float chance = 100.0f, none = 0.0f;
  // The two chances are percentages written into the raw bytes of the row: 100 makes the first
  // certain and 0 rules the second out. Bytes 92 and 93 hold the values to note, 3 for a common
  // unit and 5 for one of boss class.
  std::memcpy(reinterpret_cast<unsigned char*>(&row) + 84, &chance, 4);
  std::memcpy(reinterpret_cast<unsigned char*>(&row) + 88, &none, 4);
  reinterpret_cast<unsigned char*>(&row)[92] = 3;
  reinterpret_cast<unsigned char*>(&row)[93] = 5;
  // The floor keeps a pointer to the local row, which therefore has to outlive the calls below.
  world->youkon_floor = {&row, true};
  auto p = player_unit('p');
  auto& notes = ostrel::data::dung2_section();
  // The section is shared data, so it is emptied before entries are counted. Keys start from
  // fourth_value: the value 3 is filed under base + 3.
  notes.keyed_entries.clear();
  const std::int32_t base = notes.fourth_value;
  // The player's cell, not that of the fallen unit, is what a note must carry.
  const auto player_cell = static_cast<std::uint32_t>(ostrel::stratum::to_grid_no(cell_of('p')));

  auto neutral = unit('a', rule_test::neutral);
  process_defeat(*world, p.get(), *neutral, nullptr, 3, rec.callbacks());
  EXPECT_TRUE(notes.keyed_entries.empty()) << "not of the floor's count";

  auto e = enemy_unit('e');
  process_defeat(*world, p.get(), *e, nullptr, 3, rec.callbacks());
  ASSERT_EQ(notes.keyed_entries.size(), 1u);
  const auto& [key, entry] = *notes.keyed_entries.begin();
  EXPECT_EQ(key, base + 3);
  EXPECT_EQ(entry.cell, player_cell);
  EXPECT_EQ(entry.value, 3);

  // The second chance is 0: a beaten enemy notes nothing.
  notes.keyed_entries.clear();
  EXPECT_FALSE(note_youkon_drop(*world, false, true, player_cell));
  EXPECT_TRUE(notes.keyed_entries.empty());
  EXPECT_TRUE(note_youkon_drop(*world, true, true, player_cell)) << "a boss-class unit always";
  EXPECT_EQ(notes.keyed_entries.at(base + 5).value, 5);
}

TEST_F(Defeat, DevilPointsDrainWhileABoundValetStands) {
  // Each drain takes 2 points: 5 becomes 3, and 1.5 would become -0.5 but stops at 0.
  config({{70, 2.0}});
  auto bound = unit('a', rule_test::valet);
  auto free = unit('e', rule_test::valet);
  passive(*bound, 134);
  // Only valets registered in valets_by_id count. The bound one already stands on the floor but is
  // left out here, so the first drain must not apply.
  world->valets_by_id[1] = free;
  unit::player_status::set_dp(5.0f);
  dp_drain_t drain = drain_dp(*world);
  EXPECT_FALSE(drain.applied) << "no bound valet on the floor";
  EXPECT_EQ(unit::player_status::dp(), 5.0f);

  world->valets_by_id[2] = bound;
  drain = drain_dp(*world);
  EXPECT_TRUE(drain.applied);
  EXPECT_EQ(drain.value, 3.0f);
  EXPECT_TRUE(drain.valets.empty()) << "still at least one point";
  // A result below one point is what makes the drain list the bound valets. The free valet is
  // registered as well and must not be in that list.
  unit::player_status::set_dp(1.5f);
  drain = drain_dp(*world);
  EXPECT_EQ(drain.value, 0.0f) << "never below 0";
  ASSERT_EQ(drain.valets.size(), 1u);
  EXPECT_EQ(drain.valets[0], bound);
}

}  // namespace
