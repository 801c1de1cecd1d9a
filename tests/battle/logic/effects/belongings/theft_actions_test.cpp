/*
 * Tests stealing items, taking money and the weights that rate what a thief prefers to find.
 * give() puts stacks on the global item list, make() builds the effect for a user, and compute()
 * runs it on a victim. The outcome is read from the item list, the goods the thief carries, the
 * purse in ivalue 3 and the log. Asking is_hit() first shows whether a theft is refused before
 * anything is moved.
 */
#include "battle/logic/effects/belongings/theft_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/logic/ai_memory.h"
#include "battle/logic/use_types.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/unit_memory.h"
#include "data/game_sections.h"
#include "data/item.h"
#include "tests/battle/support/effect_fixture.h"

namespace {

using namespace ostrel::battle::logic;

// A player (p), a valet (v) and an enemy thief (a) with an enemy victim (b).
class TheftEffects : public rule_test::EffectTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("#######\n#1pvab#\n#######\n");
    texts({{2, 111, {"took <item>"}}, {2, 225, {"guarded"}}, {2, 274, {"kept money"}}, {2, 272, {"gained <num>"}}});
    herb = &unit_row(0x2000);
    herb->kind = 1;
    // This alias and the gold's below come back in the weights test at the end, where they rate 10
    // and 20.
    herb->alias_id = 0x21000040;
    gold = &unit_row(0x2001);
    gold->kind = 1;
    gold->alias_id = 0x21000060;
    player = player_unit('p');
    valet = unit('v', rule_test::valet);
    thief = enemy_unit('a');
    victim = enemy_unit('b');
    ostrel::data::game_sections().items.get_for_update().limit = 20;
  }
  // The item list is global and would carry its stacks into the next test, so it is emptied here.
  void TearDown() override {
    ostrel::data::game_sections().items.get_for_update().items.clear();
    RuleTest::TearDown();
  }
  // The reference points into the item vector, so a later give() may leave it dangling.
  ostrel::data::item_t& give(const ostrel::info::unitinf_t* row, std::int32_t count) {
    ostrel::data::item_t item;
    item.id = row->id;
    item.master = row;
    item.flags = ostrel::data::item_t::kIdentified;
    item.count = count;
    return ostrel::data::game_sections().items.get_for_update().items.emplace_back(item);
  }
  const ostrel::info::skillinf_t& steal_row() { return skill(0x10000037).code(37).row; }

  ostrel::info::unitinf_t* herb = nullptr;
  ostrel::info::unitinf_t* gold = nullptr;
  std::shared_ptr<ostrel::battle::unit::player_unit_t> player;
  std::shared_ptr<battle_test::test_unit_t> valet;
  std::shared_ptr<ostrel::battle::unit::enemy_unit_t> thief, victim;
};

TEST_F(TheftEffects, AStackOfFiveLosesOneToTheThief) {
  give(herb, 5);
  auto& steal = make<steal_t>(thief, steal_row());
  ASSERT_TRUE(steal.is_hit(status(player)));
  EXPECT_TRUE(compute(player));
  const auto& items = ostrel::data::game_sections().items.get().items;
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].count, 4);
  // One piece is split off the stack: 5 becomes 4 on the list and 1 with the thief, instead of the
  // whole stack changing hands.
  ASSERT_EQ(thief->race_data().carried.size(), 1u);
  EXPECT_EQ(thief->race_data().carried[0].count, 1);
  EXPECT_EQ(status(player).flags[status_stolen_from], 1);
  EXPECT_GE(ai_memory(*thief)->flee_turns, 10);
}

TEST_F(TheftEffects, AThiefAlreadyCarryingStealsNoMoreUnlessItIsSpecial) {
  give(herb, 2);
  // Goods already carried make the next theft miss. The type bit 0x0200 set below lifts that
  // limit, but not the refusal to rob a valet.
  thief->carry(ostrel::data::item_t(herb, 2));
  EXPECT_FALSE(make<steal_t>(thief, steal_row()).is_hit(status(player)));
  thief->type |= 0x0200u;
  EXPECT_TRUE(make<steal_t>(thief, steal_row()).is_hit(status(player)));
  EXPECT_FALSE(make<steal_t>(thief, steal_row()).is_hit(status(valet))) << "a valet is never robbed";
}

TEST_F(TheftEffects, AGoldThiefFindsNoGoldAndMisses) {
  give(herb, 2);
  // With this row bit the thief looks for gold alone, so the herbs on the list do not count and
  // one piece of gold turns the miss into a hit.
  row_bits(unit_row(0x100 + 'a'), 0x48, 0x02);
  EXPECT_FALSE(make<steal_t>(thief, steal_row()).is_hit(status(player)));
  give(gold, 1);
  EXPECT_TRUE(make<steal_t>(thief, steal_row()).is_hit(status(player)));
}

TEST_F(TheftEffects, AGuardedPartyKeepsItsGoodsAndItsMoney) {
  give(herb, 2);
  // One passive guards against both effects: the steal leaves the goods alone, and the take
  // further down leaves the purse at 500.
  player_passive(12);
  make<steal_t>(thief, steal_row());
  EXPECT_FALSE(compute(player));
  EXPECT_EQ(lines(), std::vector<std::string>{"4 guarded"});

  ostrel::data::set_ivalue(3, 500);
  make<take_t>(thief, skill(0x10000062).code(62).param(0, 0).param(1, 100).row);
  EXPECT_FALSE(compute(player));
  EXPECT_EQ(ostrel::data::ivalue(3), 500);
  EXPECT_EQ(lines(), std::vector<std::string>{"4 kept money"});
}

TEST_F(TheftEffects, APurseAtItsCapTakesNothingAndSaysNothing) {
  // Config value 9 is the cap of the purse. At 1000 of 1000 the use already fails in is_hit(),
  // which is why no line is logged.
  config({{9, 1000}});
  ostrel::data::set_ivalue(3, 1000);
  auto& take = make<take_t>(valet, skill(0x10000063).code(62).param(0, 0).param(1, 100).row);
  EXPECT_FALSE(take.is_hit(status(victim)));
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(take_ai_check(*valet, *victim, take.record[0]), ai_spoiled);

  // Only 50 fits between 950 and the cap, so the log must report the 50 gained and not the 100 in
  // the row.
  ostrel::data::set_ivalue(3, 950);
  make<take_t>(valet, skill(0x10000064).code(62).param(0, 0).param(1, 100).row);
  EXPECT_TRUE(compute(victim));
  EXPECT_EQ(ostrel::data::ivalue(3), 1000) << "the purse saturates at its cap";
  EXPECT_EQ(lines(), std::vector<std::string>{"4 gained 50"});
}

TEST_F(TheftEffects, TheWeightsOfTheKinds) {
  // 0x21000060 and 0x21000062 lie close together yet weigh 20 and 1, so a weight cannot be worked
  // out from the upper digits alone.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{0x21000020, 3}, {0x21000030, 6}, {0x21000040, 10},
                                                         {0x21000060, 20}, {0x21000062, 1}, {0x21000070, 0}};
  for (const auto& [kind, weight] : cases) EXPECT_EQ(theft_weight(kind), weight) << std::hex << kind;
}

}  // namespace
