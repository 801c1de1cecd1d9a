// The menu of what lies under the player inside a dungeon.
#include <gtest/gtest.h>

#include "camp/items/lower_menu.h"
#include "core/pre_shared.h"
#include "data/master_rows.h"
#include "tests/camp/items/carry_fixture.h"

namespace carry_test {
namespace {

// Opens the floor menu inside a dungeon and checks which rows it offers, how a grey row answers
// and which call each row sends to the recording interface. SetUp opens the camp first because
// open_lower builds the menu from command->path. A test then reads the rows with values, decides
// with choose and compares io->calls or the notices.
class LowerMenuTest : public CarryTest {
 protected:
  void SetUp() override {
    CarryTest::SetUp();
    command = open_dungeon_camp();
  }
  // The floor menu over what lies there, in front.
  void open_lower(std::vector<ostrel::data::item_t> items, bool trap) {
    floor.items = std::move(items);
    floor.records.clear();
    if (trap) floor.records.push_back(ostrel::data::find_unit_row(kTrapRow));
    // A floor with neither items nor records is passed as a null pointer, which is how the
    // "nothing" case gets its lone row 57.
    const bool empty = floor.items.empty() && floor.records.empty();
    lower = ostrel::pre_shared::make_pre_shared<ostrel::camp::lower_menu_t>(camp(), command->path,
                                                                           empty ? nullptr : &floor);
    settle();
  }

  std::shared_ptr<ostrel::camp::command_menu_t> command;
  // Declared before lower, so the fixture's hold on the menu ends before the floor whose address
  // the menu was given.
  ostrel::camp::underfoot_t floor;
  std::shared_ptr<ostrel::camp::lower_menu_t> lower;
};

TEST_F(LowerMenuTest, TheRowsFollowWhatLiesThere) {
  struct case_t {
    const char* name;
    std::vector<ostrel::data::item_t> items;
    bool trap;
    std::vector<std::int64_t> rows;
  };
  // The sword yields 100 where the scroll stack yields 99, and the potion yields neither. A trap
  // gives 139 only when no item lies on it.
  const case_t cases[] = {
      {"nothing", {}, false, {57}},
      {"a trap and a weapon: the weapon", {single(kSword)}, true, {100, 102, 104, 103, 106, 107, 57}},
      {"a stack", {stack(kScroll, 2)}, false, {99, 102, 104, 103, 106, 107, 57}},
      {"kind 6: neither use nor equip", {stack(kPotion, 1)}, false, {102, 104, 103, 106, 107, 57}},
      {"a trap", {}, true, {139, 57}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    open_lower(c.items, c.trap);
    ASSERT_TRUE(lower->menu);
    EXPECT_EQ(values(*lower->menu), c.rows);
  }
  // This acts on the menu left open by the last case, so the trap alone must stay at the end of
  // the table.
  choose(139);
  EXPECT_EQ(io->calls, (std::vector<std::string>{"command_flow " + std::to_string(kTrapRow)}));
}

TEST_F(LowerMenuTest, AGreyRowRefusesWithItsReasonAndAsksNothing) {
  io->refused = {"fits_belongings"};
  open_lower({single(kSword)}, false);
  ASSERT_TRUE(lower->menu);
  // A grey row reads as its number negated, and choose takes the same negative value.
  EXPECT_EQ(values(*lower->menu).front(), -100);
  choose(-100);
  EXPECT_EQ(boxes->notices, (std::vector<std::string>{"Cannot equip"}));
  EXPECT_TRUE(io->calls.empty());
  EXPECT_TRUE(camp());
}

TEST_F(LowerMenuTest, AnItemWhoseUseChoosesATargetOpensItsListInstead) {
  belongings() = {unknown(single(kAxe))};
  open_lower({stack(kLens, 1)}, false);
  choose(99);
  EXPECT_TRUE(io->calls.empty());
  EXPECT_NE(front_title().find("Lens"), std::string::npos);
  choose(kAxe);
  // From the floor the lens is named by its id, not by a place in the belongings.
  EXPECT_EQ(io->calls, (std::vector<std::string>{"use_skill " + std::to_string(kLens) + " none " +
                                                 std::to_string(kAxe)}));
}

TEST_F(LowerMenuTest, EachActionGoesToTheBattle) {
  struct case_t {
    std::int64_t row;
    std::string call;
  };
  const std::string sword = std::to_string(kSword);
  // Rows 102, 103 and 104 share one call and differ in its last number: 0, 1 and 2.
  for (const case_t& c : {case_t{100, "log_use " + sword}, case_t{102, "cell_query " + sword + " 0"},
                          case_t{103, "cell_query " + sword + " 1"}, case_t{104, "cell_query " + sword + " 2"},
                          case_t{106, "log_use_2 " + sword}}) {
    SCOPED_TRACE(c.row);
    // The previous pass closed the camp, so later passes open their own; the first uses the one
    // from SetUp.
    if (!camp()) command = open_dungeon_camp();
    open_lower({single(kSword)}, false);
    choose(c.row);
    ASSERT_FALSE(io->calls.empty());
    // The calls pile up over the passes, so only the newest is compared.
    EXPECT_EQ(io->calls.back(), c.call);
    // These shared pointers would keep the menus alive, so they are dropped before settle and the
    // check that the camp is gone.
    command.reset();
    lower.reset();
    settle();
    EXPECT_FALSE(camp()) << "the battle's turn closes every camp menu";
  }
}

}  // namespace
}  // namespace carry_test
