// The shop's sell and buy lists and their count lists, driven from the
// command menu: a purchase and a sale with the money and "Result", and the
// count lists' edge cases (a free row, the counts money allows, the room of a
// full stack, an owned flag item, an equipped weapon, a sale over two
// stacks, the money cap).
#include "camp/items/trade_menu.h"

#include <gtest/gtest.h>

#include "scenario/state/ScriptVariables.h"
#include "tests/camp/items/trade_fixture.h"

namespace trade_test {
namespace {


// Counts the pieces of one id over all belongings. A single counts as 1 without reading its count
// field, and stacks add their counts, so two potion stacks of 2 and 3 give 5.
std::int64_t units(std::int32_t id) {
  std::int64_t n = 0;
  for (const ostrel::data::item_t& item : belongings())
    if (item.id == id) n += item.single() ? 1 : item.count;
  return n;
}

// Both rows of the shop table carry this key, so the shop offers the goods of the two together.
// The empty slots (id 0) of the second row give no goods.
std::shared_ptr<ostrel::camp::shop_t> lineup_shop() {
  return std::make_shared<ostrel::camp::shop_t>(0, std::vector<std::int32_t>{kLineupKey});
}

// One visit with a purchase and a sale. The potion costs 50 and sells for 50, so the purse goes
// 1000, 950, 1000 and the stack 2, 3, 2.
TEST_F(TradeTest, BuyOneSellOneAndLeaveReportsThreeWithTheMoneyRight) {
  ostrel::data::set_ivalue(3, 1000);
  belongings() = {stack(kPotion, 2)};
  auto command = open_place(lineup_shop());
  ASSERT_TRUE(command);
  EXPECT_EQ(values(*command->menu), (std::vector<std::int64_t>{59, 60, 48, 57}));
  EXPECT_TRUE(command->balloon_token) << "a shop's command menu describes its commands";

  choose(59);
  ostrel::widget::menu::menu_t* sell = front();
  ASSERT_TRUE(sell);
  // The goods come in the order of the unit table, not of the lineup rows, which begin with the
  // potion and the axe. The back row here holds the number 57, while a count list's back row holds
  // true and reads as -57.
  EXPECT_EQ(values(*sell), (std::vector<std::int64_t>{kSword, kAxe, kPotion, kPebble, kCharm, kFree, kListBack}));
  EXPECT_NE(sell->grid().columns.at(0).title.text.find("Buy 1/20"), std::string::npos);

  choose(kPotion);
  ostrel::widget::menu::menu_t* counts = front();
  ASSERT_TRUE(counts);
  EXPECT_EQ(values(*counts).size(), 21u) << "20 pieces that 1000 pays for at 50, and the back row";
  choose(1);
  EXPECT_EQ(money(), 950);
  EXPECT_EQ(units(kPotion), 3);
  // A single cancel leads from here to the command menu, where the next choose needs to find the
  // value 60.
  cancel();  // the sell list

  choose(60);
  ASSERT_TRUE(front());
  choose(kPotion);
  EXPECT_EQ(values(*front()), (std::vector<std::int64_t>{3, 2, 1, kBackRow}));
  choose(1);
  EXPECT_EQ(money(), 1000);
  EXPECT_EQ(units(kPotion), 2);
  cancel();  // the buy list

  ASSERT_EQ(front(), command->menu.get()) << "back in the command menu";
  choose(57);
  // The test lets go of its own pointer to the menu before the frame in which the camp ends;
  // "Result" is read after that.
  command.reset();
  CampTest::frame();
  EXPECT_FALSE(camp());
  EXPECT_EQ(Script::GetVar("Result"), 3);
}

// A piece that is not stacked goes where the belongings ended: bought with
// Enter or with a click, it is paid for once and the count list closes.
TEST_F(TradeTest, ASingleSwordIsPaidForOnceAndTheCountListCloses) {
  // The fixture sets up once for both passes, so each pass resets the purse and the belongings
  // itself and leaves the place at its end.
  for (const bool by_mouse : {false, true}) {
    SCOPED_TRACE(by_mouse ? "a click" : "Enter");
    ostrel::data::set_ivalue(3, 1000);
    belongings().clear();
    auto command = open_place(lineup_shop());
    choose(59);
    ASSERT_TRUE(front());
    const std::vector<std::int64_t> goods = values(*front());
    choose(kSword);
    // At 500 a sword, 1000 pays for two, so the rows are 2 and 1. Paying twice for one sword would
    // leave 0 instead of the 500 expected below.
    ASSERT_EQ(values(*front()), (std::vector<std::int64_t>{2, 1, kBackRow})) << "the count list opened";
    choose(1, 0, by_mouse);
    EXPECT_EQ(money(), 500);
    EXPECT_EQ(units(kSword), 1);
    ASSERT_TRUE(front());
    EXPECT_EQ(values(*front()), goods) << "the count list closed, the goods are in front";
    cancel();
    leave(std::move(command));
  }
}

// Two limits of the goods list: a price of 0 cannot be bought at all, and a price of 300 allows
// 1000 / 300 = 3 pieces.
TEST_F(TradeTest, AFreeRowIsGreyAndMoneyLimitsTheCounts) {
  ostrel::data::set_ivalue(3, 1000);
  open_place(lineup_shop());
  choose(59);
  ostrel::widget::menu::menu_t* sell = front();
  ASSERT_TRUE(sell);
  const std::vector<std::int64_t> rows = values(*sell);
  const auto free_row = static_cast<int>(std::find(rows.begin(), rows.end(), kFree) - rows.begin());
  EXPECT_EQ(sell->grid().GetItem(menu2::Grid{0, free_row})->colours[0], 0xff808080u);
  choose(kFree);
  // Compares the menu itself, not its rows, so a count list opened over the goods would be
  // noticed.
  EXPECT_EQ(front(), sell) << "a free row opens nothing";

  choose(kAxe);
  ostrel::widget::menu::menu_t* counts = front();
  ASSERT_TRUE(counts);
  EXPECT_EQ(values(*counts), (std::vector<std::int64_t>{3, 2, 1, kBackRow}));
  // Counts run downwards from the largest, so with three of them the 1 stands in row 2, just above
  // the back row.
  EXPECT_EQ(counts->grid().GetCursor().row, 2) << "the cursor starts on 1";
  EXPECT_EQ(labels(*counts).at(0).find("3 pieces"), 2u);
}

TEST_F(TradeTest, RoomCountsTheFreeUnitsOfStacks) {
  ostrel::data::set_ivalue(3, 1000);
  belongings() = {stack(kPebble, 95)};
  // With one entry allowed and one held, no new stack can begin. What is left is the room in the
  // pebble stack, 99 - 95 = 4, although 1000 would pay for 100 pebbles at 10 each.
  ostrel::data::game_sections().items.get_for_update().limit = 1;
  open_place(lineup_shop());
  choose(59);
  choose(kPebble);
  EXPECT_EQ(values(*front()), (std::vector<std::int64_t>{4, 3, 2, 1, kBackRow}));
}

TEST_F(TradeTest, AnOwnedFlagItemShowsOneAndHasNoRoom) {
  ostrel::data::set_ivalue(3, 1000);
  // A flag item is owned through its bit in this value, not through an entry in the belongings,
  // which stay empty here.
  ostrel::data::set_ivalue(17, kCharmBit);
  open_place(lineup_shop());
  choose(59);
  ostrel::widget::menu::menu_t* sell = front();
  const std::vector<std::int64_t> rows = values(*sell);
  const auto charm = static_cast<int>(std::find(rows.begin(), rows.end(), kCharm) - rows.begin());
  // Column 1 holds the numbers of a row: the owned count, 1 from the bit, and then the price of
  // 200.
  EXPECT_EQ(sell->grid().GetItem(menu2::Grid{1, charm})->text.find("    1    200"), 0u);
  choose(kCharm);
  // The 0 stands for a row without a value. It is the sole row and carries the reason as its
  // label, so there is no count to decide on.
  EXPECT_EQ(values(*front()), (std::vector<std::int64_t>{0}));
  EXPECT_NE(labels(*front()).at(0).find("No room"), std::string::npos);
}

TEST_F(TradeTest, BuyingAFlagItemSetsItsBitOnce) {
  ostrel::data::set_ivalue(3, 1000);
  open_place(lineup_shop());
  choose(59);
  choose(kCharm);
  // The purse would pay for five at 200 each, but the item's limit of 1 leaves a single count.
  EXPECT_EQ(values(*front()), (std::vector<std::int64_t>{1, kBackRow}));
  choose(1);
  EXPECT_EQ(ostrel::data::ivalue(17), kCharmBit);
  EXPECT_EQ(money(), 800);
  EXPECT_TRUE(belongings().empty()) << "a flag purchase adds no item";
}

// The question is the label of the count row itself, so deciding on 1 both answers it and sells.
// The sword brings 500 on top of the 100 held.
TEST_F(TradeTest, AnEquippedWeaponIsSoldAfterTheQuestion) {
  ostrel::data::set_ivalue(3, 100);
  belongings() = {single(kSword, kPlayer)};
  open_place(lineup_shop());
  choose(60);
  choose(kSword);
  ostrel::widget::menu::menu_t* counts = front();
  ASSERT_TRUE(counts);
  EXPECT_EQ(values(*counts), (std::vector<std::int64_t>{1, kBackRow}));
  EXPECT_NE(labels(*counts).at(0).find("Sell it?"), std::string::npos);
  choose(1);
  EXPECT_TRUE(belongings().empty());
  EXPECT_EQ(money(), 600);
}

// The counts offered add up both stacks, 2 + 3 = 5. The sale empties the first, steps over the
// ring and goes on with the second; emptied stacks leave the list, so the ring ends at index 0.
// Five at 50 make 250.
TEST_F(TradeTest, ASaleOfFiveTakesTwoThenThreeFromTheNextStack) {
  belongings() = {stack(kPotion, 2), single(kRing), stack(kPotion, 3)};
  open_place(lineup_shop());
  choose(60);
  choose(kPotion);
  EXPECT_EQ(values(*front()).front(), 5);
  choose(5);
  ASSERT_EQ(belongings().size(), 1u);
  EXPECT_EQ(belongings()[0].id, kRing);
  EXPECT_EQ(money(), 250);
}

TEST_F(TradeTest, APurseNearTheCapRefusesTheSale) {
  // The purse has room for 50 more, and the gem would pay 100. The sale is refused as a whole,
  // with the reason in place of the counts.
  ostrel::data::set_ivalue(3, 99999999 - 50);
  belongings() = {stack(kGem, 1)};
  open_place(lineup_shop());
  choose(60);
  choose(kGem);
  EXPECT_EQ(values(*front()), (std::vector<std::int64_t>{0}));
  EXPECT_NE(labels(*front()).at(0).find("Purse full"), std::string::npos);
}

TEST_F(TradeTest, AnEntryThatLeftTheListIsRefused) {
  ostrel::data::set_ivalue(3, 0);
  belongings() = {stack(kPotion, 2)};
  open_place(lineup_shop());
  choose(60);
  choose(kPotion);
  // Empties the belongings while the count list still offers the potions, so the decide meets an
  // entry that is gone. It must look the entry up again before it pays.
  belongings().clear();
  choose(1);
  EXPECT_EQ(money(), 0) << "nothing sold, nothing paid";
  EXPECT_TRUE(front()) << "the count list stays";
}

}  // namespace
}  // namespace trade_test
