/*
 * Checks the context that warps a called unit to its anchor: where it goes from and to, whether it
 * may go, which skills it keeps, and the holder that puts it at the destination for a while. A
 * context is built from an anchor and a mover and answers for that mover alone. The destination is
 * the anchor's cell unless the party-call record names another, and that record also lists the
 * live holders, so tests that write to it affect contexts built afterwards.
 */
#include "battle/ai/warpable.h"

#include <gtest/gtest.h>

#include "data/dung2_record.h"
#include "data/game_sections.h"
#include "tests/battle/support/ai_fixture.h"

namespace {

using ostrel::battle::logic::warpable_t;
using ostrel::stratum::point_t;

class Warpable : public ai_test::AiTest {
 protected:
  void SetUp() override {
    AiTest::SetUp();
    // The wall in row 3 parts c from a and b, so c can only reach them by warping.
    floor("#########\n"
          "#1ab1111#\n"
          "#1111111#\n"
          "#########\n"
          "#2c11111#\n"
          "#########\n");
  }
};

TEST_F(Warpable, AContextWithoutAUnitWarpsNobody) {
  auto a = npc('a', rule_test::valet);
  warpable_t fresh;
  EXPECT_EQ(fresh.unit_if(*a), nullptr);
  EXPECT_FALSE(fresh.can_warp(*a));
  EXPECT_TRUE(fresh.forced) << "the action choice asks it nothing";
  EXPECT_EQ(fresh.holder(), nullptr);
  const ostrel::info::skill_slot_t slot{0x10000001, 0, 99, 100.0f};
  std::vector<ostrel::info::slot_ref_t> skills{{&slot}};
  fresh.filter_skills(*a, skills);
  EXPECT_EQ(skills.size(), 1u) << "a context out of warp mode leaves the skills";
}

TEST_F(Warpable, ACalledValetWarpsBesideItsAnchor) {
  auto anchor = npc('b', rule_test::valet);
  anchor->dir = 6;
  auto mover = npc('c', rule_test::valet);
  mover->dir = 1;
  {
    // The direction at the destination is the anchor's 6; the mover's own 1 is kept in from.
    warpable_t to_anchor(anchor, mover);
    EXPECT_EQ(to_anchor.from.cell, cell_of('c'));
    EXPECT_EQ(to_anchor.from.dir, 1);
    EXPECT_EQ(to_anchor.to.cell, cell_of('b'));
    EXPECT_EQ(to_anchor.direction(), 6);
    EXPECT_EQ(to_anchor.forced, 0);
    EXPECT_EQ(to_anchor.warp_mode, 1);
  }
  // The party-call record's entry for the anchor's id wins; a cell off the
  // floor reads as none.
  auto& calls = ostrel::data::dung2_section();
  calls.set_entry(anchor->data_id(), ostrel::stratum::to_grid_no({5, 2}), 3);
  warpable_t by_entry(anchor, mover);
  EXPECT_EQ(by_entry.to.cell, (point_t{5, 2}));
  EXPECT_EQ(by_entry.direction(), 3);
  calls.set_entry(anchor->data_id(), 0xFFFFFFF0u, 3);
  warpable_t off_floor(anchor, mover);
  EXPECT_EQ(off_floor.to.cell, ostrel::stratum::none_point);
  // The first party call goes to the record's call cell.
  calls.second_value = ostrel::stratum::to_grid_no({6, 1});
  calls.third_value = 4;
  // The tag picks the constructor for the first call. The anchor's entry is still the one off the
  // floor, so a valid cell here shows that the call cell is used instead.
  warpable_t first(warpable_t::first_call_t{}, anchor, mover);
  EXPECT_EQ(first.to.cell, (point_t{6, 1}));
  EXPECT_EQ(first.direction(), 4);
}

TEST_F(Warpable, AUnitMayWarpWhileItSeesItsAnchorAndIsFree) {
  auto anchor = npc('a', rule_test::valet);
  auto near = npc('b', rule_test::valet);
  auto away = npc('c', rule_test::valet);
  away->sight = {0, false};
  warpable_t context(anchor, near);
  EXPECT_TRUE(context.can_warp(*near));
  EXPECT_FALSE(context.can_warp(*away)) << "not the context's unit";
  warpable_t far_one(anchor, away);
  EXPECT_FALSE(far_one.can_warp(*away)) << "another room, beyond its sight";
  afflict(*near, 0x24000006);
  EXPECT_FALSE(context.can_warp(*near));
  // The affliction is lifted first, so that the fallen anchor is the only reason left for the
  // refusal below.
  near->condition_table.clear();
  anchor->hp_value = 0.0;
  EXPECT_FALSE(context.can_warp(*near)) << "the anchor has fallen";
}

TEST_F(Warpable, WarpModeKeepsTheSkillsAWarpCarries) {
  auto anchor = npc('a', rule_test::valet);
  auto mover = npc('b', rule_test::valet);
  auto& usable = skill(0x10000001).code(2).flag(84, 0x20);
  auto& barred = skill(0x10000002).code(2).flag(84, 0x20).flag(81, 0x02);
  auto& not_ai = skill(0x10000003).code(2);
  skill_table({&usable, &barred, &not_ai});
  // One slot for each way out: barred by its flag at 81, usable, absent from the skill table, and
  // without the flag at 84. Only the second may remain.
  const ostrel::info::skill_slot_t slots[4] = {
      {0x10000002, 0, 99, 100.0f}, {0x10000001, 0, 99, 100.0f}, {0x10000009, 0, 99, 100.0f}, {0x10000003, 0, 99, 1.0f}};
  std::vector<ostrel::info::slot_ref_t> skills{{&slots[0]}, {&slots[1]}, {&slots[2]}, {&slots[3]}};
  warpable_t context(anchor, mover);
  context.filter_skills(*anchor, skills);
  EXPECT_EQ(skills.size(), 4u) << "not its unit";
  context.filter_skills(*mover, skills);
  ASSERT_EQ(skills.size(), 1u);
  EXPECT_EQ(skills.front().slot->skill_id, 0x10000001);
}

TEST_F(Warpable, TheHolderIsSharedWhileItIsHeld) {
  auto anchor = npc('a', rule_test::valet);
  auto mover = npc('c', rule_test::valet);
  const point_t home = cell_of('c');
  auto& live = ostrel::data::dung2_section().warp_holders;
  // The list belongs to the shared record, so entries from elsewhere would spoil the counts below.
  live.clear();
  warpable_t context(anchor, mover);
  {
    auto first = context.holder();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(mover->cell(), cell_of('a')) << "the mover stands at the destination";
    // Asking again while the first holder lives gives the same one, so the mover is not moved
    // twice and the list does not grow.
    EXPECT_EQ(context.holder(), first);
    EXPECT_EQ(live.size(), 1u);
  }
  EXPECT_EQ(mover->cell(), home) << "put back when the last holder lets go";
  // A new holder replaces the expired one at the back of the list.
  auto again = context.holder();
  // Still one entry: the list holds weak references, and the one that expired at the end of the
  // block was replaced rather than kept.
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(live.back().lock(), again);
}

}  // namespace
