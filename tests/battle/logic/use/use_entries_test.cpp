/*
 * Runs uses of skills on a one-row board and checks what they leave behind: the return code, the
 * queued orders, the log serial and the game records. Units are placed by their map letter and
 * skill rows are built in place, so a test sets just the fields its rule reads. Turn flags, break
 * counts and settled deaths are tested by direct calls to their helpers. The game records outlive
 * a single call, so their values are read before the use and compared after it.
 */
#include "battle/logic/use/use_entries.h"

#include <gtest/gtest.h>

#include "battle/act/action.h"
#include "battle/btSystem.h"
#include "battle/log_serial.h"
#include "battle/logic/use/use_side_effects.h"
#include "battle/logic/use_context.h"
#include "data/dung2_record.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;

class UseEntries : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    // The letters mark where the units stand: a at (2, 1) and b beside it at (3, 1).
    floor("#######\n#1ab11#\n#######\n");
  }
};

TEST_F(UseEntries, EveryStartedUseCountsTheSerialOnce) {
  auto a = unit('a', rule_test::player);
  ASSERT_TRUE(test_support::put_fld_table("btSkill", 88, {test_support::fld_record_t(88).i32(0, 0x10000070)}));
  const auto* row = ostrel::fld_t<ostrel::info::skillinf_t>::instance().find(0x10000070);
  ASSERT_NE(row, nullptr);
  auto& record = ostrel::data::dung2_section();
  const std::int32_t counted = record.fourth_value;
  // Gives the record an entry under key 1, so that the empty map expected after the use shows it
  // was cleared by the use.
  record.keyed_entries[1] = {};
  order_list_t orders;
  const std::uint64_t before = show_log_serial;
  // No range: the use reaches nothing, yet it is counted.
  EXPECT_EQ(run_row_use(orders, a, *row, 0), 1) << "a turn's use makes the own cell part of the area";
  EXPECT_EQ(show_log_serial, before + 1);
  EXPECT_EQ(record.fourth_value, counted + 1);
  EXPECT_TRUE(record.keyed_entries.empty());
  EXPECT_EQ(orders.size(), 1u);
}

TEST_F(UseEntries, AUseThatMovesTheUnitAnswersMinusOne) {
  auto a = unit('a', rule_test::player);
  auto& row = skill(0x10000073);
  order_list_t orders;
  for (const bool moves : {false, true}) {
    SCOPED_TRACE(moves);
    // Built anew in each pass, so the first pass runs without a completion and its result of 1 is
    // the baseline for -1.
    use_context_t use(&row.row, use_context_t::no_slot, nullptr, 0);
    // The completion runs inside the use, as a dash or a warp would move it.
    if (moves) use.on_done = [&a](const std::shared_ptr<void>&) { a->area.x0 += 1; };
    EXPECT_EQ(run_unit_use(orders, a, use, nullptr, 0), moves ? -1 : 1);
  }
}

TEST_F(UseEntries, TurnFlagsOfThePlayerNeedATurningRow) {
  struct case_t {
    const char* name;
    std::uint32_t type;
    std::uint8_t byte84;
    std::uint8_t random_turn, keeps_facing;
  };
  config({{31, 1.0}});
  for (const case_t& c : {case_t{"player, plain row", rule_test::player, 0x00, 0, 0},
                          case_t{"player, turning row", rule_test::player, 0x80, 1, 1},
                          case_t{"enemy, plain row", rule_test::enemy, 0x00, 1, 1}}) {
    SCOPED_TRACE(c.name);
    auto u = unit('b', c.type);
    // Both passives go to each unit, so the differences between the cases come from the unit's
    // type and byte 84 alone.
    passive(*u, 26);
    passive(*u, 132);
    auto& row = skill(0x10000071).flag(84, c.byte84);
    use_context_t use(&row.row, 0, nullptr, 0);
    const use_turn_flags_t flags = use_turn_flags(*u, use);
    EXPECT_EQ(flags.random_turn, c.random_turn);
    EXPECT_EQ(flags.keeps_facing, c.keeps_facing);
  }
}

TEST_F(UseEntries, BreakCounts) {
  struct case_t {
    const char* name;
    double chance, w1, w2, w3;
    std::int32_t count;
    std::int32_t lowest, highest;
  };
  // The weights belong to one, two and three broken items, and the result is capped by the number
  // thrown. With the weight of one at 0, a count of 9 gives 2 or 3, but a count of 1 still gives
  // 1. With no weight at all, a breakage takes one item.
  const case_t cases[] = {
      {"nothing thrown", 1.0, 1, 1, 1, 0, 0, 0},
      {"no breakage", 0.0, 1, 1, 1, 5, 0, 0},
      {"one item", 1.0, 0, 1, 1, 1, 1, 1},
      {"two items", 1.0, 0, 0, 1, 2, 2, 2},
      {"weight of one left out", 1.0, 0, 1, 1, 9, 2, 3},
      {"no weights", 1.0, 0, 0, 0, 9, 1, 1},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    config({{217, c.chance}, {218, c.w1}, {219, c.w2}, {220, c.w3}});
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
      seed_streams(seed);
      const std::int32_t n = break_count(c.count);
      EXPECT_GE(n, c.lowest);
      EXPECT_LE(n, c.highest);
    }
  }
}

TEST_F(UseEntries, ADeathIsSettledOnce) {
  auto a = unit('a', rule_test::player);
  auto b = unit('b', rule_test::boss);
  act::action_t order(*world, *a, skill(0x10000072).row, nullptr, 0, false);
  // The reference points into the order's target list, so no further target may be added while it
  // is in use.
  act::subject_t& subject = order.targets.emplace_back(*b);
  death_context_t deaths;
  deaths.world = world.get();
  EXPECT_FALSE(settle_death(deaths, subject, *a, b, false, false)) << "alive";
  b->hp_value = 0.0;
  EXPECT_TRUE(settle_death(deaths, subject, *a, b, false, true));
  EXPECT_EQ(subject.manner, 2) << "the target had answered";
  EXPECT_TRUE(deaths.foe_died);
  // The world has dropped the unit, but b still owns it, so the second call below gets a valid
  // object.
  EXPECT_EQ(world->units.count(static_cast<std::int32_t>(b->serial)), 0u);
  EXPECT_FALSE(settle_death(deaths, subject, *a, b, false, false)) << "settled already";
  EXPECT_FALSE(living_hostile_remains(*world));
}

TEST_F(UseEntries, AFallenPlayerWritesTheResultRecordOnce) {
  auto p = player_unit('a');
  auto e = unit('b');
  act::action_t order(*world, *e, skill(0x10000072).row, nullptr, 0, false);
  act::subject_t& subject = order.targets.emplace_back(*p);
  // The target is marked as dead by hand; its HP is not touched here.
  subject.doa = 1;
  death_context_t deaths;
  deaths.world = world.get();
  deaths.order = &order;
  ASSERT_EQ(ostrel::data::result_section().result, -1);
  EXPECT_TRUE(settle_death(deaths, subject, *e, p, false, false));
  EXPECT_EQ(ostrel::data::result_section().result, 3);
  EXPECT_EQ(ostrel::data::result_section().value, e->data_id()) << "the killer is named";
}

}  // namespace
