// The belongings list and its action popup, in the camp on the saved game
// data and inside a dungeon on the journalling interface.
#include <gtest/gtest.h>

#include "camp/items/belongings_menu.h"
#include "camp/items/target_menu.h"
#include "core/pre_shared.h"
#include "tests/camp/items/carry_fixture.h"

namespace carry_test {
namespace {

using BelongingsTest = CarryTest;

// The exact comparison with a single value is what rules out a back row. The holder decides
// between the last two cases: the same sword offers 100 while nobody wears it and 101 once kPlayer
// does.
TEST_F(BelongingsTest, InTheCampEachItemShowsItsOneActionAndNoBackRow) {
  struct case_t {
    const char* name;
    ostrel::data::item_t item;
    std::int64_t action;
  };
  const case_t cases[] = {
      {"a stack", stack(kPotion, 2), 99},
      {"an unequipped weapon", single(kSword), 100},
      {"the player's weapon", single(kSword, kPlayer), 101},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    belongings() = {c.item};
    auto command = open_place(std::make_shared<ostrel::camp::camp_t>(true, false));
    ASSERT_TRUE(command);
    choose(47);
    choose(c.item.id);
    EXPECT_EQ(actions(), (std::vector<std::int64_t>{c.action}));
    EXPECT_NE(front_title().find(c.item.id == kPotion ? "Potion" : "Sword"), std::string::npos);
    cancel();  // the popup
    cancel();  // the list
    leave(std::move(command));
  }
}

// The same five rows end every list. What stands before them depends on the item: nothing for the
// potion of kind 6, 100 for the sword, 99 for the scroll of kind 10.
TEST_F(BelongingsTest, InADungeonTheItemActionsFollowAndAnItemOfKind6HasOnlyThem) {
  struct case_t {
    ostrel::data::item_t item;
    std::vector<std::int64_t> rows;
  };
  const case_t cases[] = {
      {stack(kPotion, 2), {102, 104, 103, 105, 57}},
      {single(kSword), {100, 102, 104, 103, 105, 57}},
      {stack(kScroll, 1), {99, 102, 104, 103, 105, 57}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.item.id);
    belongings() = {c.item};
    auto command = open_dungeon_camp();
    ASSERT_TRUE(command);
    choose(47);
    choose(c.item.id);
    EXPECT_EQ(actions(), c.rows);
    // The mode does not follow the row's position: 104 stands second for the potion, third for the
    // sword and fourth for the scroll, yet mode 2 is journalled each time.
    choose(104);
    EXPECT_EQ(io->calls, (std::vector<std::string>{"item_use 0 2"})) << "the third action runs mode 2";
    // The test gives up its own pointer first, so that it cannot be what keeps a menu alive when
    // camp() is checked. The action answered 6, the default result of dungeon_io_t.
    command.reset();
    settle();
    EXPECT_FALSE(camp()) << "a turn of the battle closes every camp menu";
  }
}

TEST_F(BelongingsTest, APopupFromALowRowOpensUpwardButNeverAboveTheScreen) {
  belongings() = {single(kSword)};
  auto command = open_dungeon_camp();
  ASSERT_TRUE(command);
  choose(47);
  auto list = std::dynamic_pointer_cast<ostrel::camp::menu_node_t>(commands->last.lock());
  ostrel::camp::belongings_menu_t::data_t row(camp(), belongings()[0], 0);
  std::shared_ptr<ostrel::camp::belongings_menu_t> popups[3];
  // The popup moves up in proportion to its view row: row 7 of 14 gives half of 120, which is 60,
  // and row 14 the whole 120. From y 100 that would be -20, so the top is held at 0.
  const std::int32_t view_rows[3] = {0, 7, 14};
  ostrel::camp::node_t::path_t path;
  for (int i = 0; i < 3; ++i) {
    popups[i] = ostrel::pre_shared::make_pre_shared<ostrel::camp::belongings_menu_t>(camp(), path, row, 0.0f,
                                                                                      view_rows[i]);
    ASSERT_EQ(popups[i]->actions.size(), 6u);
    // Set before build, so that the grid is laid out from this position.
    popups[i]->position.y = 100;
    popups[i]->build();
  }
  settle();
  EXPECT_EQ(popups[1]->menu->grid().y - popups[0]->menu->grid().y, -60.0f) << "7 / 14 of five rows";
  EXPECT_EQ(popups[2]->menu->grid().y, 0.0f) << "120 up from 100 stops at the top";
}

TEST_F(BelongingsTest, AUseOfSubKind4ChoosesItsTargetInTheCampAndActsAtOnceInADungeon) {
  for (const bool dungeon : {false, true}) {
    SCOPED_TRACE(dungeon ? "dungeon" : "camp");
    belongings() = {single(kSword), stack(kFlint, 2)};
    auto command = dungeon ? open_dungeon_camp() : open_place(std::make_shared<ostrel::camp::camp_t>(true, false));
    ASSERT_TRUE(command);
    choose(47);
    choose(kFlint);
    choose(99);
    if (dungeon) {
      // Index 1 is the flint's place behind the sword. Both targets are none, as no list asked for
      // one beforehand.
      EXPECT_EQ(io->calls, (std::vector<std::string>{"use_item 1 none none"}));
    } else {
      EXPECT_NE(front_title().find("Flint"), std::string::npos) << "the extra list over the belongings";
      EXPECT_EQ(actions(), (std::vector<std::int64_t>{kSword, kFlint, 57}));
      // Three menus lie over the command menu here and are left one by one: the target list, the
      // popup and the belongings list.
      cancel();
      cancel();
      cancel();
      leave(std::move(command));
    }
  }
}

TEST_F(BelongingsTest, AnActionOnAnEntryThatLeftTheListIsRefused) {
  belongings() = {stack(kPotion, 2), single(kSword)};
  auto command = open_dungeon_camp();
  ASSERT_TRUE(command);
  choose(47);
  choose(kSword);
  // The popup was opened for the sword at index 1. Now the sword stands at 0 and index 1 is past
  // the end, so the old index must not reach the interface. Its notices go into the same journal,
  // so an empty journal rules those out too.
  belongings().erase(belongings().begin());
  choose(100);
  EXPECT_TRUE(io->calls.empty()) << "the interface is not asked about another entry";
  EXPECT_TRUE(camp());
}

}  // namespace
}  // namespace carry_test
