// The refinery's list and its step list, driven from the command menu: a
// weapon at the cap, the steps money pays for and their preview, the costs
// below level 0, the one-step description without money, an armour, and the
// refinery's "Result" with and without a refinement. The refine cap is 5 and
// the costs t[1..5] are 60, 120, 250, 500, 1000.
#include "camp/items/refine_menu.h"

#include <gtest/gtest.h>

#include "scenario/state/ScriptVariables.h"
#include "tests/camp/items/trade_fixture.h"

namespace trade_test {
namespace {


// Checks the refining costs by calling the cost function directly, then follows the same rules
// through the menus. The menu tests set the money and the belongings first, open the refinery,
// choose 58 for its list and then an item for its steps or a message. To end a visit they choose
// 57, drop their command pointer and run a frame; "Result" is read once the camp is gone.
TEST_F(TradeTest, StepCostsByLevel) {
  struct case_t {
    std::int32_t level;
    std::int64_t money;
    bool at_least_one;
    bool answer;
    ostrel::camp::refine_steps_t steps;
  };
  // Each pair holds a step count and the negative running total. From level 2, 250 and then 250 +
  // 500 = 750 use the money up exactly, and a third step would need 1750. From level -2 the steps
  // to -1, 0 and 1 cost 60 each, and the seventh reaches level 5 at 2050. Too little money still
  // answers true with an empty list, unless at_least_one asks for the first step anyway; only the
  // cap answers false.
  const case_t cases[] = {
      {5, 100000, false, false, {}},
      {2, 750, false, true, {{1, -250}, {2, -750}}},
      {-2, 100000, false, true, {{1, -60}, {2, -120}, {3, -180}, {4, -300}, {5, -550}, {6, -1050}, {7, -2050}}},
      {2, 100, false, true, {}},
      {2, 100, true, true, {{1, -250}}},
  };
  for (const case_t& c : cases) {
    ostrel::camp::refine_steps_t steps;
    EXPECT_EQ(ostrel::camp::refine_step_costs(single(kSword, 0, c.level), c.money, c.at_least_one, steps), c.answer)
        << "level " << c.level;
    EXPECT_EQ(steps, c.steps) << "level " << c.level << " money " << c.money;
  }
}

TEST_F(TradeTest, AWeaponAtTheCapIsGreyAndSaysSo) {
  // Money is plentiful, so the grey can only come from the level.
  ostrel::data::set_ivalue(3, 100000);
  belongings() = {single(kSword, 0, 5)};
  open_place(std::make_shared<ostrel::camp::refinery_t>());
  choose(58);
  ostrel::widget::menu::menu_t* list = front();
  ASSERT_TRUE(list);
  const std::vector<std::int64_t> rows = values(*list);
  const auto sword = static_cast<int>(std::find(rows.begin(), rows.end(), kSword) - rows.begin());
  // A missing sword makes the index equal to the row count, so this stops the test before GetItem
  // is asked for a row that is not there.
  ASSERT_LT(sword, static_cast<int>(rows.size()));
  EXPECT_EQ(list->grid().GetItem(menu2::Grid{0, sword})->colours[0], 0xff808080u);
  choose(kSword);
  // A grey weapon can still be chosen; it opens a list whose single row, with value 0, carries the
  // reason.
  EXPECT_EQ(values(*front()), (std::vector<std::int64_t>{0}));
  EXPECT_NE(labels(*front()).at(0).find("At the top"), std::string::npos);
}

TEST_F(TradeTest, TwoAffordableStepsPreviewTheirCostAndRefine) {
  ostrel::data::set_ivalue(3, 750);
  belongings() = {single(kSword, 0, 2)};
  auto command = open_place(std::make_shared<ostrel::camp::refinery_t>());
  choose(58);
  choose(kSword);
  ostrel::widget::menu::menu_t* steps = front();
  ASSERT_TRUE(steps);
  // The larger step count stands on top, so the cursor's row 1 is the row for one step.
  EXPECT_EQ(values(*steps), (std::vector<std::int64_t>{2, 1, kBackRow}));
  EXPECT_EQ(steps->grid().GetCursor().row, 1) << "the cursor starts on 1";
  EXPECT_NE(labels(*steps).at(0).find("2 steps"), std::string::npos);

  steps->grid().SetCursorAt(static_cast<int>(steps->grid().columns.size()) - 1, 0, true);
  settle();
  // The panel shows the money, the cost and what remains: 750 - 750 = 0.
  EXPECT_EQ(panel(), (std::vector<std::string>{"750", "[ffff796a]750", "[ffffc060]0"}));

  choose(2);
  EXPECT_EQ(belongings().at(0).level, 4);
  EXPECT_EQ(money(), 0);
  // One cancel is enough, since the step list is gone after the choice; the armour test has a
  // message to close first.
  cancel();  // the refine list
  choose(57);
  command.reset();
  CampTest::frame();
  EXPECT_FALSE(camp());
  EXPECT_EQ(Script::GetVar("Result"), 1);
}

TEST_F(TradeTest, WithoutMoneyTheMessageStillDescribesOneStep) {
  ostrel::data::set_ivalue(3, 100);
  belongings() = {single(kSword, 0, 2)};
  open_place(std::make_shared<ostrel::camp::refinery_t>());
  choose(58);
  choose(kSword);
  ASSERT_TRUE(front());
  EXPECT_NE(labels(*front()).at(0).find("No money"), std::string::npos);
  // The single step is priced although it can't be paid: 100 - 250 = -150.
  EXPECT_EQ(panel(), (std::vector<std::string>{"100", "[ffff796a]250", "[ffffc060]-150"}));
}

TEST_F(TradeTest, AnArmourIsNoWeaponAndLeavingUnrefinedReportsZero) {
  ostrel::data::set_ivalue(3, 100000);
  belongings() = {single(kShield)};
  auto command = open_place(std::make_shared<ostrel::camp::refinery_t>());
  choose(58);
  choose(kShield);
  EXPECT_NE(labels(*front()).at(0).find("Not a weapon"), std::string::npos);
  cancel();  // the message
  cancel();  // the refine list
  choose(57);
  command.reset();
  CampTest::frame();
  EXPECT_FALSE(camp());
  EXPECT_EQ(Script::GetVar("Result"), 0);
  EXPECT_EQ(money(), 100000);
}

}  // namespace
}  // namespace trade_test
