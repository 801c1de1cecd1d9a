/*
 * Checks the valet roster, the withdrawal of units and the line logged for a refused summon. The
 * fixture lays a one-room floor and loads two texts. The withdrawal and refusal tests hand an
 * action to the code and read back its log lines and, for withdrawals, its target records. The
 * roster test uses no action: it works on the unit entries and the dungeon's shuffle engine, whose
 * state it puts back to repeat a draw.
 */
#include "battle/logic/roster/summons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/logic/roster/valet_arrival.h"
#include "battle/logic/use_context.h"
#include "battle/unit/npc_unit.h"
#include "data/dropped.h"
#include "data/game_sections.h"
#include "tests/battle/support/order_parts.h"
#include "tests/battle/support/rule_fixture.h"
#include "tests/support/fld_tables.h"
#include "tests/support/rules_double.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;

class Summons : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("########\n#1pabc1#\n########\n");
    texts({{2, 289, {"withdrawn"}}, {2, 292, {"refused"}}});
  }
  std::vector<std::string> lines(const act::action_t& order) { return rule_test::timed_log_lines(order); }
  const ostrel::info::skillinf_t use_row{};
};

TEST_F(Summons, RosterRepeatsOnTheSameStateAndMovesTheEngineOneStep) {
  seed_streams(500);
  for (std::int32_t id : {0x30, 0x31, 0x32, 0x33}) ostrel::data::unit_entry_map()[id];
  const std::set<std::int32_t> active{0x31, 0x40};
  const auto before = dungeon().summon_shuffle_rng(0);
  // Once 0x33 is excluded the entries leave 0x30, 0x31 and 0x32, and 0x40 joins them as an active
  // id that was given no entry here: four ids in all.
  const auto first = valet_roster(active, 0x33);
  auto moved = before;
  moved.step();
  EXPECT_EQ(dungeon().summon_shuffle_rng(0).x, moved.x);
  // The accessor gives the engine itself, so assigning the copy rewinds it; without this the
  // second roster would start one step further on.
  dungeon().summon_shuffle_rng(0) = before;
  EXPECT_EQ(valet_roster(active, 0x33), first);
  ASSERT_EQ(first.size(), 4u) << "the excluded id takes no part";
  for (const auto& [id, is_active] : first) EXPECT_EQ(is_active, id == 0x31 || id == 0x40) << id;
}

// The hit state decides: a record that was not affected (1) keeps its unit,
// a new or missed one (0) becomes a hit (2); a record that died stays as it
// is and the unit goes all the same.
TEST_F(Summons, WithdrawalSparesUnaffectedRecordsAndNamesTheRestUnlessSilent) {
  auto p = player_unit('p');
  auto a = unit('a');
  auto b = unit('b');
  auto c = unit('c');
  act::action_t order(*world, *p, use_row, nullptr, 0, false);
  // a is marked as not affected and c below as died, while b gets no record, so the call has to
  // append one for it as the third target.
  order.targets.emplace_back(*a).hits = hit_not_affected;
  act::subject_t& dead = order.targets.emplace_back(*c);
  dead.doa = 1;
  // The null slot must be passed over without ending the walk, since b and c come after it.
  std::vector<std::shared_ptr<ostrel::battle::unit::unit_t>> list{a, nullptr, b, c};
  withdraw_units(*world, order, list, false);
  EXPECT_EQ(list[0], a) << "an unaffected record keeps its unit";
  EXPECT_EQ(list[2], nullptr);
  EXPECT_EQ(list[3], nullptr) << "the died flag spares no one";
  EXPECT_EQ(world->units.count(static_cast<std::int32_t>(a->serial)), 1u);
  // The test's own pointers still hold b and c, so their serial and hp can be read after the world
  // has dropped them.
  EXPECT_EQ(world->units.count(static_cast<std::int32_t>(b->serial)), 0u);
  EXPECT_EQ(world->units.count(static_cast<std::int32_t>(c->serial)), 0u);
  EXPECT_GE(a->hp(), 1.0);
  EXPECT_EQ(b->hp(), 0.0);
  ASSERT_EQ(order.targets.size(), 3u);
  EXPECT_EQ(order.targets[0].hits, hit_not_affected);
  EXPECT_EQ(order.targets[0].manner, 0);
  const act::subject_t& withdrawn = order.targets[2];
  EXPECT_EQ(withdrawn.serial, b->serial);
  EXPECT_EQ(withdrawn.hits, hit_hit);
  EXPECT_EQ(withdrawn.doa, 0) << "a withdrawal is no death";
  EXPECT_EQ(withdrawn.manner, 3);
  EXPECT_EQ(order.targets[1].hits, hit_hit);
  EXPECT_EQ(order.targets[1].doa, 1);
  EXPECT_EQ(order.targets[1].manner, 3);
  EXPECT_EQ(lines(order), (std::vector<std::string>{"3 withdrawn", "3 withdrawn"}));

  act::action_t quiet(*world, *p, use_row, nullptr, 0, false);
  // The sparing mark sits in the first order's record and not in the unit. This order has no
  // record for a, so a goes too; silence drops the log line but not the hit record.
  std::vector<std::shared_ptr<ostrel::battle::unit::unit_t>> again{a};
  withdraw_units(*world, quiet, again, true);
  EXPECT_TRUE(lines(quiet).empty());
  EXPECT_EQ(world->units.count(static_cast<std::int32_t>(a->serial)), 0u);
  EXPECT_EQ(quiet.targets.at(0).hits, hit_hit);
}

TEST_F(Summons, RefusalLine) {
  auto p = player_unit('p');
  act::action_t order(*world, *p, use_row, nullptr, 0, false);
  push_summon_refusal(order, 0x130);
  EXPECT_EQ(lines(order), (std::vector<std::string>{"5 refused"}));
}

}  // namespace
