// The item menu through its driver: the tidy row and the automatic tidy of
// "BtlSortMode", the empty list's row, the back and command rows, the
// results of a row's action, and the shortcut keys and pad slots; then the
// item rows' texts and what they show when the cursor rests on them.
#include "camp/items/itemlike_menu.h"

#include <gtest/gtest.h>

#include "camp/message_boxes.h"
#include "camp/surroundings_service.h"
#include "tests/camp/items/items_fixture.h"

namespace items_test {
namespace {

using ostrel::camp::itemlike_menu_t;

// Command rows carry negative values and item rows the id of their item, so a list of rows shows
// at a glance which are which.
constexpr std::int64_t kTidy = -65;
constexpr std::int64_t kEmpty = -178;
constexpr std::int64_t kBack = -57;

// A test goes on holding its shared pointer after a menu has closed, so the pointer says nothing.
// The lost owner is the sign of a closed menu.
bool open(const ostrel::camp::node_t& node) { return node.owner() != nullptr; }

// The id fills the low 32 bits and the extra value, such as a level, the high 32: level 3 gives 3
// shifted up by 32, joined with the id. The casts through uint32_t keep a negative id from
// spreading its sign into the upper half.
std::uint64_t slot_word(std::int32_t id, std::int32_t extra) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(extra)) << 32 | static_cast<std::uint32_t>(id);
}

// The keyboard code of shortcut key n (slot n).
int slot_key(int n) { return 0x02 + n; }

// The tidy changes the saved list itself and not just the order shown, which is why the belongings
// are checked beside the rows. Three ways are tried: building and rebuilding in mode 3, building
// with key 42 held, and a plug-in with policy 1.
TEST_F(ItemMenuTest, SortMode3TidiesAtEveryBuildUnlessShiftIsHeld) {
  open_camp(false);
  sort_mode = 3;
  belongings() = {stack(kBomb, 9), single(kSword), stack(kPotion, 4)};
  auto menu = open_menu();
  ASSERT_TRUE(menu);
  EXPECT_EQ(rows(*menu), (std::vector<std::int64_t>{kSword, kPotion, kBomb})) << "sorted, and no tidy row";
  EXPECT_EQ(belongings()[0].id, kSword);

  // Built again: sorted again.
  belongings() = {stack(kPotion, 4), stack(kBomb, 9), single(kSword)};
  // The list was shuffled again behind the open menu, so the sorted rows can come only from a new
  // tidy during the rebuild.
  menu->rebuild();
  EXPECT_EQ(rows(*menu), (std::vector<std::int64_t>{kSword, kPotion, kBomb}));
  menu->suicide();

  belongings() = {stack(kBomb, 9), single(kSword), stack(kPotion, 4)};
  press_keys({42});
  auto shifted = open_menu();
  ASSERT_TRUE(shifted);
  EXPECT_EQ(rows(*shifted), (std::vector<std::int64_t>{kTidy, kBomb, kSword, kPotion}));
  EXPECT_EQ(belongings()[0].id, kBomb) << "the order is left alone";
  EXPECT_EQ(shifted->menu->grid().GetCursor().row, 0) << "the cursor starts on the tidy row";

  // A plug-in whose policy never tidies offers the row.
  press_keys({});
  // The keys are released first, so the tidy row that appears in mode 3 is owed to the policy and
  // not to the held key.
  auto never = open_menu([](test_plugin_t& p) { p.policy = 1; });
  EXPECT_EQ(rows(*never).front(), kTidy);
}

// Mode 0 has no tidy row in the camp. Mode 1 has one in the camp but not in a dungeon, and mode 2
// has one in both.
TEST_F(ItemMenuTest, TheTidyRowByModeAndPlace) {
  struct case_t {
    std::uint32_t mode;
    bool in_dungeon;
    bool tidy_row;
  };
  const case_t cases[] = {{0, false, false}, {1, false, true}, {1, true, false}, {2, true, true}, {2, false, true}};
  for (const case_t& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + (c.in_dungeon ? " in a dungeon" : " in the camp"));
    open_camp(c.in_dungeon);
    sort_mode = c.mode;
    belongings() = {single(kRod), single(kSword)};
    auto menu = open_menu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(rows(*menu).front() == kTidy, c.tidy_row);
    // The place is fixed when the camp opens, so each case needs a camp of its own. The menus are
    // closed and every pointer to them is dropped, the fixture's in menus included, before the
    // frame; the null camp() then proves that nothing carries over into the next case.
    menu->close_all();
    menu.reset();
    menus.clear();
    command->close_all();
    command.reset();
    frame();
    ASSERT_EQ(camp(), nullptr);
  }
}

TEST_F(ItemMenuTest, TheTidyRowSortsTheListAndTheMenuStays) {
  open_camp(false);
  belongings() = {stack(kBomb, 9), single(kSword)};
  auto menu = open_menu();
  ASSERT_EQ(rows(*menu), (std::vector<std::int64_t>{kTidy, kBomb, kSword}));
  const ostrel::inputter::state_t state = press(*menu, true, 0);
  // The press counts as used, so nothing behind the menu may act on it in the same frame.
  EXPECT_FALSE(state.input_ready);
  EXPECT_TRUE(open(*menu));
  EXPECT_EQ(rows(*menu), (std::vector<std::int64_t>{kTidy, kSword, kBomb}));
  EXPECT_EQ(belongings()[0].id, kSword);

  // The tidy of another key marks the tidy row as the row that acted.
  menu->tidy_by(123);
  // tidy_by is called here without any press on the row, so the green colour must come from the
  // call itself.
  EXPECT_EQ(label_item(*menu, 0).colours[0], 0xff40ff80u);
}

// The row for an empty list is an item row in appearance only: pressing it closes this menu and
// leaves the command menu open, as a cancel would.
TEST_F(ItemMenuTest, AnEmptyListShowsOneGreyRowThatClosesLikeCancel) {
  open_camp(false);
  auto menu = open_menu();
  ASSERT_TRUE(menu);
  EXPECT_EQ(rows(*menu), (std::vector<std::int64_t>{kEmpty})) << "the tidy row goes with the items";
  const menu2::CMenu2Item& item = label_item(*menu, 0);
  EXPECT_NE(item.text.find("Nothing"), std::string::npos) << item.text;
  EXPECT_EQ(item.text.find("{00}{00}"), std::string::npos) << "no prefix without a back row";
  EXPECT_EQ(item.colours[0], 0xffa0a0a0u);
  EXPECT_EQ(item.flags & 0xFFFF, 0x202);
  press(*menu, true, 0);
  EXPECT_FALSE(open(*menu));
  EXPECT_TRUE(open(*command));

  auto with_back = open_menu([](test_plugin_t& p) { p.back_row = true; });
  EXPECT_EQ(rows(*with_back), (std::vector<std::int64_t>{kEmpty, kBack}));
  // With a back row below it, the text gets the two empty icon places so that both rows begin at
  // the same column. The flags change along with it, from 0x202 to 0x20a, which is the bit 0x8.
  EXPECT_NE(label_item(*with_back, 0).text.find("{00}{00}Nothing"), std::string::npos);
  EXPECT_EQ(label_item(*with_back, 0).flags & 0xFFFF, 0x20a);
}

// 0 keeps the menu, 2 closes it alone and 6 closes the command menu too. The unknown -1 is treated
// like 0. With cancel at 5 in place of -2, a result of 2 still closes just this menu.
TEST_F(ItemMenuTest, RowsActAndTheirResultsCloseAsThePluginSays) {
  open_camp(false);
  belongings() = {single(kSword), single(kRod), stack(kPotion, 2)};
  struct case_t {
    const char* name;
    std::int32_t result;
    std::int32_t cancel;
    bool menu_open;
    bool command_open;
  };
  const case_t cases[] = {
      {"kept", 0, -2, true, true},
      {"closed", 2, -2, false, true},
      {"closed by the plug-in's own result", 2, 5, false, true},
      {"every menu", 6, -2, false, false},
      {"a result no menu knows", -1, -2, true, true},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    // The case with result 6 closed the command menu and reset the pointer, so the case after it
    // needs a new camp.
    if (!command) open_camp(false);
    journal.clear();
    auto menu = open_menu([&](test_plugin_t& p) {
      p.result = c.result;
      p.cancel = c.cancel;
    });
    ASSERT_TRUE(menu);
    // Row 0 is the tidy row, so row 2 is the second item, and the plug-in is asked to execute
    // entry 1.
    press(*menu, true, 2);
    EXPECT_EQ(journal, (std::vector<std::string>{"execute 1"}));
    EXPECT_EQ(open(*menu), c.menu_open);
    EXPECT_EQ(open(*command), c.command_open);
    // Ends the menu in the cases that kept it open, so that the next case starts with the command
    // menu in front.
    menu->suicide();
    if (!c.command_open) command.reset();
    menus.clear();
    frame();
  }
}

// Two different refusals: a greyed row that still stands for its item, and a row whose item is no
// longer at its index. In both the plug-in's execute must not be reached.
TEST_F(ItemMenuTest, ADisabledRowOrOneWhoseEntryHasGoneIsRefused) {
  open_camp(false);
  belongings() = {single(kSword), single(kRod)};
  auto menu = open_menu([](test_plugin_t& p) { p.disabled_id = kRod; });
  ASSERT_EQ(rows(*menu), (std::vector<std::int64_t>{kTidy, kSword, kRod}));
  EXPECT_EQ(label_item(*menu, 2).colours[0], 0xff808080u);
  press(*menu, true, 2);
  EXPECT_TRUE(journal.empty());
  EXPECT_TRUE(open(*menu));

  // The list changed under the menu: the sword's row stands for nothing.
  belongings().erase(belongings().begin());
  // The menu is not rebuilt, so row 1 still means the sword at entry 0, where the rod now stands.
  // Acting by index alone would use the rod. The list of shown equipment is emptied first, so that
  // anything in it afterwards would come from this cursor move.
  camp()->status_viewer->equipments.clear();
  cursor_to(*menu, 1);
  EXPECT_TRUE(camp()->status_viewer->equipments.empty()) << "it describes nothing";
  press(*menu, true, 1);
  EXPECT_TRUE(journal.empty());
}

TEST_F(ItemMenuTest, CancelAndTheBackRowAnswerThePluginsCancelResult) {
  open_camp(false);
  belongings() = {single(kSword)};
  auto menu = open_menu([](test_plugin_t& p) { p.back_row = true; });
  EXPECT_EQ(rows(*menu).back(), kBack);
  // The back row is the last one, so its index is the row count less one.
  press(*menu, true, static_cast<int>(rows(*menu).size()) - 1);
  EXPECT_FALSE(open(*menu));
  auto cancelled = open_menu([](test_plugin_t& p) { p.cancel = 0; });
  // A press with false and row -1 is the cancel. The plug-in's cancel result of 0 means the same
  // as a result of 0 from a row: the menu stays, and the input is used up.
  const ostrel::inputter::state_t state = press(*cancelled, false, -1);
  EXPECT_FALSE(state.input_ready);
  EXPECT_TRUE(open(*cancelled)) << "the plug-in keeps its menu open";
}

TEST_F(ItemMenuTest, TheSameShortcutKeyTwiceSetsTheSlotThenClearsIt) {
  open_camp(false);
  belongings() = {stack(kPotion, 2), single(kSword, 0, 3)};
  auto menu = open_menu();
  cursor_to(*menu, 1);
  // A reference to the block, so the checks below see each change the menu makes without fetching
  // it again.
  ostrel::data::shortcut_slots_t& slots = ostrel::data::shortcut_block();
  press_keys({slot_key(0)});
  EXPECT_FALSE(key_step(*menu).input_ready);
  EXPECT_EQ(slots[0], slot_word(kPotion, 0));
  // Cleared so that the section's stored bytes are not reused and the new slot reaches the save.
  EXPECT_FALSE(ostrel::data::game_sections().shortcut.bytes_valid) << "saved again next time";
  press_keys({slot_key(0)});
  key_step(*menu);
  EXPECT_EQ(slots[0], 0u);

  // A single item's key carries its level; slot 3 takes it from slot 7.
  slots[7] = slot_word(kSword, 3);
  // Row 2 is the sword of level 3, so its word equals the one planted in slot 7. A word may stand
  // in one slot at a time: setting slot 3 has to empty slot 7.
  cursor_to(*menu, 2);
  press_keys({slot_key(3)});
  key_step(*menu);
  EXPECT_EQ(slots[3], slot_word(kSword, 3));
  EXPECT_EQ(slots[7], 0u);

  // No key pressed, or the key held since before: nothing.
  press_keys({});
  EXPECT_TRUE(key_step(*menu).input_ready);
  const std::uint64_t before = slots[3];
  // Stepping with the present state makes the last frame and this one equal. The key is then held
  // but not newly pressed; without this difference a held key would set and clear its slot in turn
  // on every frame.
  ostrel::input_info::frame_input().step(ostrel::input_info::frame_input().now);
  EXPECT_TRUE(key_step(*menu).input_ready);
  EXPECT_EQ(slots[3], before);
}

// The rows are the tidy row, an unidentified seed and an orb. Each uses up the key even though
// nothing is stored, so the key cannot go on to do something else.
TEST_F(ItemMenuTest, ARowThatCannotBeAShortcutLeavesTheSlots) {
  open_camp(false);
  belongings() = {unknown(stack(kSeed, 1)), stack(kOrb, 1)};
  auto menu = open_menu();
  // A copy and not a reference, or the comparison below would hold the block against itself.
  const ostrel::data::shortcut_slots_t before = ostrel::data::shortcut_block();
  for (const int row : {0, 1, 2}) {
    SCOPED_TRACE(row);
    cursor_to(*menu, row);
    press_keys({slot_key(5)});
    EXPECT_FALSE(key_step(*menu).input_ready) << "the key is used";
    EXPECT_EQ(ostrel::data::shortcut_block(), before);
  }
}

// The 0x10000 trigger leads to slots 0 to 4 and 0x20000 to slots 5 to 9. Button 1 with the second
// gives 5 + 1 = 6. Buttons 4 and 5 both mean the fifth place of a bank: 5 gives slot 4 in the
// first, 4 gives slot 9 in the second. Both triggers together, neither, or button 6 set nothing.
TEST_F(ItemMenuTest, ATriggerPicksTheBankOfThePadsSlots) {
  open_camp(false);
  belongings() = {single(kRing)};
  auto menu = open_menu();
  cursor_to(*menu, 1);
  struct case_t {
    std::uint32_t triggers;
    int button;
    int slot;
  };
  const case_t cases[] = {{0x10000, 0, 0}, {0x10000, 3, 3}, {0x10000, 5, 4}, {0x20000, 1, 6},
                          {0x20000, 4, 9}, {0x30000, 1, -1}, {0, 1, -1}, {0x10000, 6, -1}};
  for (const case_t& c : cases) {
    SCOPED_TRACE(std::to_string(c.triggers) + " button " + std::to_string(c.button));
    // Emptied for each case, so that any slot not 0 afterwards was set by this press.
    ostrel::data::shortcut_block().fill(0);
    press_keys({}, {c.button}, c.triggers);
    // With no trigger the flag is set by hand, so that the case is about the missing trigger and
    // not about a missing pad.
    if (c.triggers == 0) ostrel::input_info::frame_input().settings.xinput = true;
    key_step(*menu);
    // A slot of -1 equals no index, so in those cases all ten slots have to stay 0.
    for (int s = 0; s < 10; ++s) EXPECT_EQ(ostrel::data::shortcut_block()[s] != 0, s == c.slot) << s;
  }
}

// Shortcuts are switched off so that the same keys are free to choose rows. Key 2 means grid row
// 2, which is entry 1 because the tidy row is row 0. Rows end at 2 here, so key 7 finds none.
TEST_F(ItemMenuTest, NumberKeysDecideTheRowOfTheirNumber) {
  open_camp(false);
  belongings() = {single(kSword), single(kRod)};
  auto menu = open_menu([](test_plugin_t& p) {
    p.shortcuts = false;
    p.number_keys = true;
  });
  press_keys({slot_key(2)});
  key_step(*menu);
  EXPECT_EQ(journal, (std::vector<std::string>{"execute 1"}));
  press_keys({slot_key(7)});
  EXPECT_FALSE(key_step(*menu).input_ready) << "no row 7: refused, the key used";
  EXPECT_EQ(journal.size(), 1u);
}

// The first icon place is for the holder: empty as {00} for the loose sword, {21} for the rod that
// kPlayer wears. A level above 0 follows the name, as in "Rod +2".
TEST_F(ItemMenuTest, ItemRowsShowTheirHoldersIconAndTheirCount) {
  open_camp(false);
  belongings() = {single(kSword), single(kRod, kPlayer, 2), stack(kPotion, 1), stack(kHerb, 1), stack(kBomb, 3)};
  auto menu = open_menu([](test_plugin_t& p) { p.shortcuts = true; });
  ASSERT_EQ(rows(*menu).size(), 6u);
  struct case_t {
    int row;
    const char* label;
    const char* count;
  };
  const case_t cases[] = {{1, "{00}{00}Sword", ""},
                          {2, "{21}{00}Rod +2", ""},
                          {3, "{00}{00}Potion", "x1"},
                          {4, "{00}{00}Herb", ""},
                          {5, "{00}{00}Bomb", "x3"}};
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.label);
    // Searched for within the text and not compared whole, so other marks around the label do not
    // matter.
    EXPECT_NE(label_item(*menu, c.row).text.find(c.label), std::string::npos) << label_item(*menu, c.row).text;
    EXPECT_EQ(count_item(*menu, c.row).text.find(c.count), 0u) << count_item(*menu, c.row).text;
  }
  EXPECT_NE(label_item(*menu, 0).text.find("{00}{00}Tidy"), std::string::npos) << "command rows line up";
}

// The sword adds 10. Taking it off the player gives -10. The companion's sword of level 5 gives 10
// + 5 against the player's 10, so 5. The whetstone adds its 2 levels to the worn sword, so 2.
TEST_F(ItemMenuTest, AWeaponRowComparesOrShowsTheStatusWithoutIt) {
  open_camp(false);
  belongings() = {single(kSword, kPlayer), single(kSword, kCompanion, 5), unknown(single(kAxe)),
                  stack(kWhetstone, 1)};
  auto menu = open_menu();
  ostrel::camp::status_viewer_t& status = *camp()->status_viewer;
  // The viewer keeps weak pointers, so a sheet that has been let go reads as null here. The
  // pointer returned does not keep the sheet alive, so it has to be read before the cursor moves
  // on.
  const auto shown = [&]() -> const ostrel::camp::status_sheet_t* {
    if (status.equipments.empty()) return nullptr;
    auto newest = status.equipments.back().lock();
    return newest ? &newest->status : nullptr;
  };
  cursor_to(*menu, 1);
  ASSERT_TRUE(shown());
  EXPECT_EQ(shown()->change[1], -10) << "the player's own sword: the status without it";
  cursor_to(*menu, 2);
  ASSERT_TRUE(shown());
  EXPECT_EQ(shown()->change[1], 5) << "the companion's: compared with the player's";
  // The sheet of the row before is let go and the viewer emptied; otherwise it would still be
  // found and the axe's row would seem to show a status.
  menu->keep.clear();
  status.equipments.clear();
  cursor_to(*menu, 3);
  EXPECT_EQ(shown(), nullptr) << "an unidentified item shows its balloon only";
  ASSERT_FALSE(camp()->balloon_viewer->entries.empty());
  EXPECT_EQ(camp()->balloon_viewer->entries.rbegin()->second.parts.size(), 1u);
  // A whetstone would refine the worn sword by 2: its level in colour.
  cursor_to(*menu, 4);
  ASSERT_TRUE(shown());
  EXPECT_EQ(shown()->change[1], 2);
  EXPECT_NE(std::string(shown()->names[0].view()).find("[6ab5ff]+2[]"), std::string::npos)
      << shown()->names[0].c_str();
}

// The command menu's cursor is put on grid row 3 before the item menu opens, and that is
// remembered as 2, one less than the grid row.
TEST_F(ItemMenuTest, TheStandardOpenerRemembersTheCursorOfItsMenu) {
  open_camp(false);
  camp_test::cursor_to(*command, 3);
  belongings() = {single(kSword)};
  auto menu = open_menu();
  ASSERT_TRUE(menu);
  EXPECT_EQ(command->remembered_row, 2);
  EXPECT_EQ(menu->priority, itemlike_menu_t::kInputPriority);
  EXPECT_EQ(menu->tidy_key_list.size(), 19u);
  ASSERT_TRUE(menu->balloon_token) << "the balloon shows while the menu lives";
  // The viewer holds the token weakly and the menu holds it strongly, so the balloon goes away
  // with the menu and needs no call to hide it.
  EXPECT_FALSE(camp()->balloon_viewer->show_token.expired());
}

// A menu on one row whose command rows carry 10, 30 and 20.
class test_submenu_t : public ostrel::camp::itemlike_submenu_ex {
 public:
  using itemlike_submenu_ex::itemlike_submenu_ex;
  // The values are out of order on purpose of the checks: row 1 carries 30 and row 2 carries 20,
  // so a row index mistaken for a value, or a sorted list, would show.
  void build() override {
    make_menu([](const menu_ptr& m) {
      for (const std::int64_t v : {10, 30, 20}) m->add_aligned(0, std::to_string(v), any::CAny(v), 0xffffffffu, 0);
    });
  }
  // One answer of each sort: 10 gives the known result 0, 30 gives 9, which no menu knows, and 20
  // gives the refusal -1.
  std::int32_t decide_value(std::int32_t value, ostrel::inputter::state_t&, bool) override {
    return value == 10 ? 0 : value == 30 ? 9 : -1;
  }
  // Journals every value the cursor comes to rest on, in order.
  void describe_value(std::int32_t value, keep_t&) override { described.push_back(value); }
  std::vector<std::int32_t> described;
};

class boxes_double_t : public ostrel::camp::message_boxes_t {
 public:
  // Keeps the text and drops the callback, so nothing that follows the closing of a notice happens
  // in these tests.
  std::shared_ptr<void> notice(ostrel::camp::system_t&, const ostrel::basic_string_t& text,
                               std::function<void()>) override {
    notices.emplace_back(text.view());
    return nullptr;
  }
  std::vector<std::string> notices;
};

// The three rows answer 0, 9 and -1. The saves go 1, 2, 2 and the notices 0, 1, 2. So 9 does both:
// it saves because it is not negative, and it gives a notice because no menu knows it.
TEST_F(ItemMenuTest, AMenuOnOneRowSavesAfterAResultAndGivesTheReasonOfARefusal) {
  open_camp(false);
  auto boxes = std::make_shared<boxes_double_t>();
  ostrel::camp::message_boxes_slot().install(boxes);
  int& saves = ostrel::test::camp_surroundings_double_t::get().saves;
  std::vector<test_support::text_entry_t> texts = item_texts();
  // The fourth text of entry 30 is the reason, and the value of the row is what finds it.
  texts.push_back({0, 30, {"Thirty", "", "", "Not now"}});
  test_support::put_texts(texts);
  belongings() = {single(kSword)};
  const test_row_t row(camp(), belongings()[0], 0);
  auto sub = ostrel::pre_shared::make_pre_shared<test_submenu_t>(camp(), command->path, row);
  ASSERT_TRUE(sub->data);
  EXPECT_EQ(dynamic_cast<const test_row_t&>(*sub->data).item.id, kSword) << "a copy of the row";
  sub->build();
  menu2::CWidgets::GetInstance().Refresh();
  // Nothing has moved the cursor yet: the first row is described once by building and refreshing
  // alone.
  EXPECT_EQ(sub->described, (std::vector<std::int32_t>{10}));

  // The decision is made on the grid first and carried out when the menu takes its input, so both
  // calls are needed, in this order. Each decision gets a fresh ready state, since the one before
  // may have used its own up.
  const auto decide_row = [&](int r) {
    ostrel::inputter::state_t state = camp_test::ready_state();
    const menu2::Grid cell{0, r};
    sub->menu->grid().Decide(true, &cell, false);
    sub->menu->input(state);
  };
  decide_row(0);
  EXPECT_EQ(saves, 1);
  EXPECT_TRUE(boxes->notices.empty());
  decide_row(1);
  EXPECT_EQ(saves, 2) << "a result of 0 or more saves, known or not";
  EXPECT_EQ(boxes->notices, (std::vector<std::string>{"Not now"}));
  decide_row(2);
  EXPECT_EQ(saves, 2);
  EXPECT_EQ(boxes->notices.size(), 2u);
  sub->menu->grid().SetCursorAt(0, 2, true);
  // Only the newest description is compared, as the decisions above may have added some of their
  // own.
  EXPECT_EQ(sub->described.back(), 20);
}

// A reference holds an id, the index to start from and a place. The potions stand at 1 and 3: from
// hint 2 the search meets 3 first, and from hint 9 it begins again at the start and finds 1. For a
// place other than 0 the answer is true with index -1, so a caller has to look at the index as
// well as at the flag.
TEST_F(ItemMenuTest, AToolIsFoundAgainInTheBelongings) {
  belongings() = {single(kSword), stack(kPotion, 2), single(kRod), stack(kPotion, 1)};
  struct case_t {
    const char* name;
    ostrel::camp::belongings_reference_t reference;
    std::pair<bool, std::int32_t> found;
  };
  const case_t cases[] = {
      {"from the hint on", {kPotion, 2, 0}, {true, 3}},
      {"then from the start", {kSword, 2, 0}, {true, 0}},
      {"a hint past the end", {kPotion, 9, 0}, {true, 1}},
      {"a negative hint", {kRod, -3, 0}, {true, 2}},
      {"not there", {kAxe, 0, 0}, {false, -1}},
      {"id 0", {0, 0, 0}, {false, -1}},
      {"elsewhere: not looked for", {kAxe, 0, 1}, {true, -1}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ostrel::camp::find_in_belongings(c.reference), c.found);
  }
}

}  // namespace
}  // namespace items_test
