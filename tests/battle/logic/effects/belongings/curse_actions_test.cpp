/*
 * Checks the effects that lift curses, appraise items, raise the run's bonuses and remove
 * passives, together with the checks that rate such a use beforehand. Each test builds an effect
 * with `make`, computes it on a unit and compares the answer with the log. Worn pieces live in the
 * global item section and are tied to a unit only by the holder id, so `wear` decides who has
 * something to curse or lift.
 */
#include "battle/logic/effects/belongings/curse_actions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/dungeon_record.h"
#include "data/game_sections.h"
#include "data/item.h"
#include "tests/battle/support/effect_fixture.h"

namespace {

using namespace ostrel::battle::logic;
using ostrel::data::item_t;

// A player (p), a valet (v) and an enemy (a).
class CurseEffects : public rule_test::EffectTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("######\n#1pva#\n######\n");
    texts({{2, 105, {"cursed"}}, {2, 106, {"lifted"}}, {2, 107, {"uncursed"}}, {2, 188, {"no curse"}},
           {2, 131, {"known"}}, {2, 190, {"nothing unknown"}}, {2, 311, {"tp up <num>"}}});
    player = player_unit('p');
    valet = unit('v', rule_test::valet);
    enemy = unit('a', rule_test::enemy);
    piece = &unit_row(0x2100);
    piece->kind = 7;
  }
  void TearDown() override {
    // The item section is global, so pieces added by one test would otherwise still be worn in the
    // next.
    ostrel::data::game_sections().items.get_for_update().items.clear();
    RuleTest::TearDown();
  }
  // The returned reference points into a vector and holds only until the next `wear`, which may
  // move the items.
  item_t& wear(std::int32_t holder, bool cursed) {
    item_t item;
    item.id = piece->id;
    item.master = piece;
    item.flags = item_t::kSingle | item_t::kIdentified | (cursed ? item_t::kSealed : 0u);
    item.holder = holder;
    return ostrel::data::game_sections().items.get_for_update().items.emplace_back(item);
  }
  const std::vector<item_t>& items() { return ostrel::data::game_sections().items.get().items; }

  std::shared_ptr<ostrel::battle::unit::player_unit_t> player;
  std::shared_ptr<battle_test::test_unit_t> valet, enemy;
  ostrel::info::unitinf_t* piece = nullptr;
};

TEST_F(CurseEffects, UncursingABareUnitStillSpeaks) {
  // NaN in real 0 takes the path that succeeds even with no piece to work on; the 1.0 in the next
  // test takes the one that needs a cursed piece.
  make<curse_t>(player, skill(0x10000009).code(9).param(0, 0).real(0, std::nanf("")).row);
  EXPECT_TRUE(compute(player));
  EXPECT_EQ(lines(), std::vector<std::string>{"4 uncursed"});
}

TEST_F(CurseEffects, LiftingOneCursePicksAmongTheValetsPieces) {
  const auto& row = skill(0x1000000A).code(9).param(0, 0).real(0, 1.0f).row;
  auto& lift = make<curse_t>(player, row);
  EXPECT_FALSE(lift.is_hit(status(player))) << "no cursed worn piece at all";
  EXPECT_FALSE(compute(player));
  EXPECT_EQ(lines(), std::vector<std::string>{"4 no curse"});

  // Only the valet's piece is cursed, so a lifted curse shows that the search for the player's use
  // reaches the valet's pieces too.
  wear(valet->data_id(), true);
  wear(player->data_id(), false);
  make<curse_t>(player, row);
  EXPECT_TRUE(compute(player));
  EXPECT_FALSE(items()[0].sealed());
  EXPECT_EQ(lines(), std::vector<std::string>{"4 lifted"});
}

TEST_F(CurseEffects, AppraisingKnownItemsIsSilentOrFindsNothing) {
  piece->flags68 |= 0x01;
  // The item's own identified bit is cleared, so it counts as known only through bit 0x01 set on
  // its row. Holder 0 means nobody wears it.
  wear(0, false).flags &= ~item_t::kIdentified;
  make<appraise_t>(player, skill(0x10000036).code(36).real(0, std::nanf("")).row);
  EXPECT_TRUE(compute(player));
  EXPECT_TRUE(lines().empty());
  make<appraise_t>(player, skill(0x10000037).code(36).real(0, 1.0f).row);
  EXPECT_FALSE(compute(player));
  EXPECT_EQ(lines(), std::vector<std::string>{"4 nothing unknown"});
}

TEST_F(CurseEffects, AHalfPointOfHpChangesNoBonusButTheTpBonusStillGrows) {
  auto& run = ostrel::data::dungeon_section().get_for_update();
  run.real_value = 0.0;
  run.value_i = 0;
  // The 0.5 leaves real_value at 0.0, while parameter 0 adds 3 to value_i, and that 3 fills <num>
  // in the line.
  make<append_vital_t>(player, skill(0x10000080).code(80).param(0, 3).real(0, 0.5f).row);
  EXPECT_TRUE(compute(player));
  EXPECT_EQ(run.real_value, 0.0);
  EXPECT_EQ(run.value_i, 3);
  EXPECT_EQ(lines(), std::vector<std::string>{"4 tp up 3"});
}

TEST_F(CurseEffects, AValetMayNotTakeEntriesMarkedNotForValets) {
  // Bit 0x04 is what keeps a valet from taking the entry: further down, an entry with 0x40 alone
  // is counted.
  passive(*enemy, 40).flags = 0x40 | 0x04;
  auto& oust = make<oust_t>(valet, skill(0x10000023).code(23).row);
  EXPECT_FALSE(oust.is_hit(status(enemy)));
  EXPECT_EQ(oust_ai_check(*valet, *enemy, oust.record[0]), ai_usable);
  auto& by_enemy = make<oust_t>(enemy, skill(0x10000024).code(23).row);
  EXPECT_EQ(oust_ai_check(*enemy, *valet, by_enemy.record[0]), ai_usable) << "the valet has nothing";
  passive(*valet, 41).flags = 0x40;
  EXPECT_EQ(oust_ai_check(*enemy, *valet, by_enemy.record[0]), ai_counted);
}

TEST_F(CurseEffects, TheCurseCheck) {
  const auto& curse = skill(0x1000000B).code(9).param(0, 1).row;
  EXPECT_EQ(curse_ai_check(*enemy, *valet, curse), ai_usable);
  // An enemy target is counted although it wears nothing; for the valet and the player a worn
  // piece is required.
  EXPECT_EQ(curse_ai_check(*player, *enemy, curse), ai_counted);
  EXPECT_EQ(curse_ai_check(*enemy, *player, curse), ai_usable) << "the player wears nothing to curse";
  // The piece is not cursed yet, so there is something to curse and the check turns to counted.
  wear(player->data_id(), false);
  EXPECT_EQ(curse_ai_check(*enemy, *player, curse), ai_counted);
}

}  // namespace
