/*
 * Calls the io_t operations that act on the player's belongings by index, such as wearing, taking
 * off, dropping, exchanging, throwing and picking up, and checks their answer codes and side
 * effects. The fixture writes the unit, skill and text tables, and the tests fill belongings() and
 * lay floor items before the call. A result shows in four places: the returned number, the
 * belongings entries, the item objects in the cell index and the facade journal. In these tests -1
 * is a refusal, while 2, 5 and 6 are answers of operations that went through.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/btSystem.h"
#include "battle/world/game_io.h"
#include "data/game_sections.h"
#include "data/item.h"
#include "tests/battle/support/range_docs.h"
#include "tests/battle/world/game_io_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using namespace game_io_test;

constexpr std::int32_t dart = 0x21000050;    // a stack that can be thrown (byte 68 bit 7)
constexpr std::int32_t blade = 0x21000051;   // a single weapon that can be thrown
constexpr std::int32_t throw_skill = 0x10000020;  // the skill of use mode 0
constexpr std::int32_t stack_skill = 0x10000034;  // the skill a kind-6 item acts through

class ItemRelease : public GameIo {
 protected:
  // The base setup runs first, so the rows and texts put here take the place of whatever it
  // prepared.
  void SetUp() override {
    GameIo::SetUp();
    // The number before each value is its byte offset in the 76-byte row. Offset 12 must agree
    // with the item's form: herb and dart carry 6 and are used as stacks, blade and ring carry 7
    // and are used as single items. Byte 68 is set to 0x80 for dart and blade but left out for
    // herb, which makes herb the item without a release mark.
    ASSERT_TRUE(test_support::put_fld_table(
        "btUnit", 76,
        {fld_record_t(76).i32(0, herb).i32(12, 6), fld_record_t(76).i32(0, dart).i32(12, 6).u8(68, 0x80),
         fld_record_t(76).i32(0, blade).i32(12, 7).u8(68, 0x80), fld_record_t(76).i32(0, ring).i32(12, 7)}));
    ASSERT_TRUE(test_support::put_fld_table(
        "btSkill", 88,
        {fld_record_t(88).i32(0, throw_skill), fld_record_t(88).i32(0, stack_skill),
         fld_record_t(88).i32(0, 0x10000030), fld_record_t(88).i32(0, 0x10000031), fld_record_t(88).i32(0, herb)}));
    // Has to follow the two puts, so that later lookups read these rows and not tables loaded
    // earlier.
    ostrel::info::unload_master_tables();
    // The tests search the journal for the fixed words before the placeholder, so they do not
    // depend on item names.
    texts({{2, 14, {"dropped <item>"}},
           {2, 156, {"equipped <item>"}},
           {2, 157, {"took off <item>"}},
           {2, 166, {"swapped <item> for <item2>"}}});
  }
  // Builds an entry that does not stack. Holder 0 means nobody wears it; the tests pass 1 for an
  // item the player is wearing.
  static item_t single(std::int32_t id, std::int32_t holder = 0) {
    item_t item;
    item.id = id;
    item.flags = item_t::kSingle | item_t::kIdentified;
    item.holder = holder;
    return item;
  }
  // The item objects on the floor, cell and item.
  std::vector<std::shared_ptr<ostrel::battle::unit::litem_t>> floor_items() {
    std::vector<std::shared_ptr<ostrel::battle::unit::litem_t>> out;
    // Refreshed before reading, so that objects put down or taken away by the call under test are
    // counted correctly.
    world->cell_index.refresh();
    // The cell index also lists other objects; the cast yields null for those and they are
    // skipped.
    for (const auto& entry : world->cell_index.entries())
      if (auto item = std::dynamic_pointer_cast<ostrel::battle::unit::litem_t>(entry.object)) out.push_back(item);
    return out;
  }
  bool journal_has(const std::string& text) {
    // Calls to the facade reach the journal when it runs, so a search without this step could miss
    // lines still waiting. The journal is not cleared here, and several searches can follow one
    // operation.
    facade->run();
    return std::any_of(facade->journal.begin(), facade->journal.end(),
                       [&text](const std::string& line) { return line.find(text) != std::string::npos; });
  }
};

TEST_F(ItemRelease, AnIndexOutsideTheBelongingsIsRefusedWithALoggedError) {
  with_player();
  belongings() = {stack(dart, 2)};
  io_t io(*world);
  const item_t floor_item = stack(herb, 1);
  std::uint8_t out = 7;
  test_support::log_capture_t log;
  // With one entry the valid index is 0, so these are one below the range, the first past its end
  // and one far beyond.
  for (const std::int32_t n : {-1, 1, 9}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(io.equip(n, state), -1);
    EXPECT_EQ(io.unequip(n), -1);
    EXPECT_EQ(io.drop_item(n, &out), -1);
    EXPECT_EQ(io.place_item(&floor_item, &out, n), -1);
    EXPECT_EQ(io.item_use(n, state, 0), -1);
    EXPECT_FALSE(io.can_drop(n));
    EXPECT_FALSE(io.place_near_player(n));
    EXPECT_FALSE(io.can_use_equipment(n, false));
    EXPECT_FALSE(io.item_use_area(n, 0));
    EXPECT_FALSE(io.item_use_range(n, 0));
  }
  // The out byte still has its starting 7, so neither drop_item nor place_item writes it on
  // refusal.
  EXPECT_EQ(out, 7);
  EXPECT_EQ(belongings().size(), 1u);
  EXPECT_NE(log.text().find("outside the list"), std::string::npos);
  EXPECT_TRUE(ops().empty());
}

TEST_F(ItemRelease, TheTestsOnEntriesAskForAPlayerAUsableEntryAndTheReleaseMark) {
  // The entries differ in one respect each: dart has the release mark, herb lacks it, and the
  // blade is worn and, after the next line, sealed as well.
  belongings() = {stack(dart, 2), stack(herb, 1), single(blade, 1) /* worn */};
  belongings()[2].flags |= item_t::kSealed;
  io_t io(*world);
  EXPECT_TRUE(io.can_drop(0)) << "parting with an item needs no player";
  EXPECT_FALSE(io.can_use_equipment(0, false)) << "no player";
  EXPECT_FALSE(io.place_near_player(0));
  with_player();
  // Variable 0 is where set_active_player stores the player's id. The 1 used here is also the
  // holder value that equip writes.
  ostrel::data::set_ivalue(0, 1);
  EXPECT_TRUE(io.can_use_equipment(0, false));
  EXPECT_FALSE(io.can_use_equipment(0, true)) << "not meant for friends";
  EXPECT_FALSE(io.can_use_equipment(1, false)) << "no release mark";
  EXPECT_FALSE(io.can_drop(2)) << "a sealed item being worn";
  EXPECT_TRUE(io.place_near_player(0));
  EXPECT_TRUE(io.item_flag_usable(&belongings()[0]));
  EXPECT_FALSE(io.item_flag_usable(&belongings()[1]));
}

// Holder is already 0 at the first call, yet the answer and the journal line are those of a real
// removal. The second call starts from holder 1 and shows that the entry is actually released.
TEST_F(ItemRelease, UnequipOfAnEntryThatIsNotWornStillLogsAndAnswersTwo) {
  with_player();
  belongings() = {single(blade)};
  io_t io(*world);
  EXPECT_EQ(io.unequip(0), 2);
  EXPECT_TRUE(journal_has("took off"));
  belongings()[0].holder = 1;
  EXPECT_EQ(io.unequip(0), 2);
  EXPECT_EQ(belongings()[0].holder, 0);
}

TEST_F(ItemRelease, AnEquipAlwaysCostsTheTurn) {
  const auto player = with_player();
  belongings() = {single(ring)};
  ostrel::data::set_ivalue(0, 1);
  io_t io(*world);
  // Wearing answers 6, as a throw does, whereas taking off and dropping answer 2.
  EXPECT_EQ(io.equip(0, state), 6);
  EXPECT_EQ(belongings()[0].holder, 1);
  EXPECT_TRUE(journal_has("equipped"));
}

TEST_F(ItemRelease, ASealedItemOnItsBearerStaysWithANotice) {
  texts({{0, 245, {"It is sealed to its bearer."}}});
  const item_t floor_item = stack(herb, 1);
  // The floor item must really be there, otherwise the exchange would be refused for its absence
  // and not for the seal.
  lying(floor_item);
  const std::vector<std::function<std::int32_t(io_t&)>> tries = {
      [](io_t& io) { return io.unequip(0); },
      [](io_t& io) {
        std::uint8_t out = 1;
        return io.drop_item(0, &out);
      },
      [&floor_item](io_t& io) {
        std::uint8_t out = 1;
        return io.place_item(&floor_item, &out, 0);
      },
  };
  with_player();
  for (std::size_t k = 0; k < tries.size(); ++k) {
    SCOPED_TRACE(k);
    // Entries, flag and journal are set afresh for each operation, so a notice left by an earlier
    // pass cannot satisfy the checks.
    belongings() = {single(blade, 1)};
    belongings()[0].flags |= item_t::kSealed;
    facade->journal.clear();
    // Windows may still be held from earlier passes, so the check compares with this count and
    // expects exactly one more.
    const std::size_t windows = node->held_windows.size();
    io_t io(*world);
    EXPECT_EQ(tries[k](io), -1);
    ASSERT_EQ(belongings().size(), 1u);
    EXPECT_EQ(belongings()[0].holder, 1) << "still worn";
    EXPECT_EQ(floor_items().size(), 1u) << "nothing put down";
    EXPECT_EQ(node->held_windows.size(), windows + 1) << "the notice is open";
    EXPECT_TRUE(journal_has("notice_msgbox") && journal_has("It is sealed to its bearer.")) << "the game's own notice";
  }
}

TEST_F(ItemRelease, ModeZeroLooksOnlyAtTheNearestAreaForFriends) {
  // The dart acts through a row of three cells ahead, an area around each
  // unit standing there: a foe next to the player, a companion farther on.
  battle_test::range_doc_t().pattern(6, 1, 0, {{1, 0, 2, 0, 3, 0}}).pattern(0x220000F1, 1, 0, {{0, 0}}).put();
  // Replaces the skill table of the setup. The stack skill now names 0x220000F1, the single-cell
  // pattern put above, as the area around each unit hit.
  ASSERT_TRUE(test_support::put_fld_table(
      "btSkill", 88, {fld_record_t(88).i32(0, throw_skill), fld_record_t(88).i32(0, 0x10000029),
                      fld_record_t(88).i32(0, stack_skill).i32(12, 6).i32(16, 0x220000F1).u8(84, 0x30)}));
  ostrel::info::unload_master_tables();
  const auto player = with_player();
  player->dir = 2;
  unit('v');
  const auto companion = unit('v', rule_test::valet);
  // Both units are made with the same letter, so the companion is given its own area farther along
  // the row.
  companion->area = {5, 1, 6, 2};
  belongings() = {stack(dart, 2)};
  io_t io(*world);
  EXPECT_TRUE(io.item_use_area(0, 0)) << "the nearest area holds only the foe";
  EXPECT_FALSE(io.item_use_area(0, 1)) << "every area counts: the companion is hit";
  EXPECT_TRUE(io.item_use_range(0, 0)) << "a foe is in reach";
}

TEST_F(ItemRelease, DroppingAStackDropsItWholeBesideThePlayer) {
  with_player();
  belongings() = {stack(dart, 4), stack(herb, 1)};
  io_t io(*world);
  // Starts at 9 so that the 0 expected below must have been written by the call.
  std::uint8_t out = 9;
  EXPECT_EQ(io.drop_item(0, &out), 2);
  EXPECT_EQ(out, 0);
  ASSERT_EQ(belongings().size(), 1u);
  // The dropped entry is erased, not left empty, so the herb moves from index 1 to 0. Indexes kept
  // from before a drop are stale.
  EXPECT_EQ(belongings()[0].id, herb);
  const auto lying_now = floor_items();
  ASSERT_EQ(lying_now.size(), 1u);
  EXPECT_EQ(lying_now[0]->item.id, dart);
  EXPECT_EQ(lying_now[0]->item.count, 4);
  EXPECT_TRUE(journal_has("dropped"));
  EXPECT_TRUE(journal_has("sb050"));
}

TEST_F(ItemRelease, ThrowingFromAStackOfThreeLeavesTwoAndOneHiddenObjectUnderThePlayer) {
  const auto player = with_player();
  player->dir = 2;
  const auto foe = unit('v');
  belongings() = {stack(dart, 3)};
  io_t io(*world);
  EXPECT_EQ(io.item_use(0, state, 5), -1) << "a mode without a skill";
  // Read after the refused call, so the growth checked below belongs to the throw alone.
  const std::uint32_t turn = world->pc_turn;
  EXPECT_EQ(io.item_use(0, state, 0), 6);
  ASSERT_EQ(belongings().size(), 1u);
  // The refused mode took nothing and the throw took one piece: 3 - 1 = 2.
  EXPECT_EQ(belongings()[0].count, 2);
  EXPECT_TRUE(journal_has("hide("));
  // The piece lies on the player's cell until the use moves it.
  // The throw at the foe became the player's turn.
  EXPECT_EQ(node->last_action.kind, ostrel::battle::main_t::ACTION_KIND::use);
  EXPECT_GT(world->pc_turn, turn);
  EXPECT_TRUE(foe != nullptr);
}

TEST_F(ItemRelease, AnExchangeAnswersFiveAndAFailedOneRestoresTheBelongings) {
  with_player();
  belongings() = {stack(herb, 1), single(blade)};
  io_t io(*world);
  std::uint8_t out = 3;
  // No dart lies on the floor, so the exchange fails after the index itself was accepted.
  // Belongings and the out byte must then be as before.
  const item_t absent = stack(dart, 1);
  const std::vector<item_t> before = belongings();
  EXPECT_EQ(io.place_item(&absent, &out, 1), -1);
  ASSERT_EQ(belongings().size(), before.size());
  EXPECT_EQ(belongings()[1].id, blade);
  EXPECT_EQ(out, 3);

  lying(stack(dart, 2));
  // A separate record equal to the one laid down: place_item finds the floor object by the item's
  // content, not by its address.
  const item_t there = stack(dart, 2);
  EXPECT_EQ(io.place_item(&there, &out, 1), 5);
  EXPECT_EQ(out, 0);
  ASSERT_EQ(belongings().size(), 2u);
  // The dart takes the index the blade had, and the blade is now the one object on the floor.
  EXPECT_EQ(belongings()[1].id, dart);
  const auto now = floor_items();
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0]->item.id, blade);
  EXPECT_TRUE(journal_has("swapped"));
}

TEST_F(ItemRelease, PickingUpToWearIsRefusedSilentlyWhenTheBelongingsAreFull) {
  with_player();
  belongings() = {stack(herb, 1)};
  // One entry with a limit of 1 makes the belongings full.
  ostrel::data::game_sections().items.get_for_update().limit = 1;
  lying(single(blade));
  io_t io(*world);
  const item_t there = single(blade);
  EXPECT_FALSE(io.fits_belongings_2(&there));
  EXPECT_EQ(io.log_use(&there, 0, state), -1);
  // Silent means that no operation was queued, unlike the sealed item, which opens a notice.
  EXPECT_TRUE(ops().empty());
  ostrel::data::game_sections().items.get_for_update().limit = ostrel::data::kNoLimit;
  EXPECT_TRUE(io.fits_belongings_2(&there));
  std::uint8_t out = 1;
  // The refusal left the blade on the floor, so the same record can be picked up once the limit is
  // lifted, and the entries grow from 1 to 2.
  EXPECT_EQ(io.log_use_2(&there, &out), 2);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(belongings().size(), 2u);
}

TEST_F(ItemRelease, NoticesLinesAndTheOperationTable) {
  with_player();
  io_t io(*world);
  // The journal searches come after all three calls, since the first search runs the facade for
  // everything queued.
  io.notice(ostrel::basic_string_t(std::string_view("hello")), [] {});
  io.log_line(ostrel::basic_string_t(std::string_view("a line")));
  EXPECT_EQ(io.facade_call(state, 0), 6);
  EXPECT_TRUE(journal_has("notice_msgbox") && journal_has("hello"));
  EXPECT_TRUE(journal_has("a line"));
  EXPECT_TRUE(journal_has("manual"));
  EXPECT_TRUE(node->windows_open());
}

TEST_F(ItemRelease, ARecordIsOfAKnownKindWhenItsRowAgreesWithItsForm) {
  with_player();
  belongings() = {stack(herb, 1)};
  io_t io(*world);
  // The herb row carries 6 at offset 12, the stack form, so the same id flagged kSingle is
  // refused. A default record is refused too.
  const item_t wrong_form = single(herb);
  const item_t right = stack(herb, 1);
  const item_t none;
  EXPECT_TRUE(io.holds_item_kind(&right));
  EXPECT_FALSE(io.holds_item_kind(&wrong_form));
  EXPECT_FALSE(io.holds_item_kind(&none));
}

}  // namespace
