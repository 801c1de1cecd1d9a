// The storage's entrust and withdraw lists, the delivery counter's list with
// its send-all row, and the swap list of the floor menu.
#include <gtest/gtest.h>

#include "camp/items/lower_menu.h"
#include "camp/items/storage_menu.h"
#include "core/any.h"
#include "core/frame_input.h"
#include "tests/camp/items/carry_fixture.h"

namespace carry_test {
namespace {

// Drives the lists that move items between the belongings, the storage, the deliveries and the
// floor, then counts units or reads the recorded calls. Each menu test fills the lists before it
// opens a place, because the rows are built from them, and chooses rows by number, item id or
// label. The two key numbers index the keyboard reading that press_keys fills, and the fixture
// releases the keys after each test. One test calls the send-all functions directly on lists of
// its own.
constexpr int kLeftCtrl = 29;
constexpr int kRightCtrl = 157;

class StorageTest : public CarryTest {
 protected:
  void TearDown() override {
    // The frame input outlives the test, and a failed ASSERT returns before the test's own
    // release, so a held Ctrl would otherwise reach the next test.
    press_keys({});
    CarryTest::TearDown();
  }
  // Decides on the front menu's row whose label holds the text.
  void choose_label(const std::string& text) {
    ostrel::widget::menu::menu_t* m = front();
    ASSERT_TRUE(m);
    const std::vector<std::string> rows = labels(*m);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
      if (rows[static_cast<std::size_t>(r)].find(text) == std::string::npos) continue;
      const int column = static_cast<int>(m->grid().columns.size()) - 1;
      // The cursor goes to the row first, Decide marks the choice on the grid, and input then lets
      // the menu act on it.
      m->grid().SetCursorAt(column, r, true);
      ostrel::inputter::state_t state = camp_test::ready_state();
      const menu2::Grid cell{column, r};
      m->grid().Decide(true, &cell, false);
      m->input(state);
      settle();
      // The decision can close or rebuild the menu, so neither m nor the labels read earlier are
      // used after it.
      return;
    }
    // FAIL leaves only this helper; the calling test carries on with its next line.
    FAIL() << "no row shows " << text;
  }
  // Adds up every entry with the id, so a split stack still gives its full total. A single item
  // counts as one whatever its count field holds.
  static std::int64_t units(const std::vector<ostrel::data::item_t>& list, std::int32_t id) {
    std::int64_t n = 0;
    for (const ostrel::data::item_t& item : list)
      if (item.id == id) n += item.single() ? 1 : item.count;
    return n;
  }
};

TEST_F(StorageTest, AWithdrawnStackGivesOneUnitOrWithCtrlAll) {
  struct case_t {
    std::vector<int> keys;
    std::int64_t stored;
    std::int64_t carried;
  };
  // Of five stored units a plain choice moves one, leaving 4 and 1; either Ctrl key moves all
  // five.
  for (const case_t& c : {case_t{{}, 4, 1}, case_t{{kLeftCtrl}, 0, 5}, case_t{{kRightCtrl}, 0, 5}}) {
    SCOPED_TRACE(c.keys.size());
    // The previous pass left withdrawn units here, which would spoil the carried count.
    belongings().clear();
    storage() = {stack(kPebble, 5)};
    auto command = open_place(std::make_shared<ostrel::camp::storage_t>());
    ASSERT_TRUE(command);
    choose(62);
    // The keys go down only after the withdraw list is open and come up before cancel, so they
    // bear on this one choice.
    press_keys(c.keys);
    choose(kPebble);
    EXPECT_EQ(units(storage(), kPebble), c.stored);
    EXPECT_EQ(units(belongings(), kPebble), c.carried);
    press_keys({});
    cancel();
    // Moving the pointer gives up the test's own reference, so the next pass can open a new place.
    leave(std::move(command));
  }
}

TEST_F(StorageTest, EntrustingTheHeldWeaponTakesItOff) {
  belongings() = {single(kSword, kPlayer, 3)};
  auto command = open_place(std::make_shared<ostrel::camp::storage_t>());
  ASSERT_TRUE(command);
  choose(61);
  EXPECT_NE(front_title().find("Entrust 0/20"), std::string::npos) << front_title();
  choose(kSword);
  EXPECT_TRUE(belongings().empty());
  ASSERT_EQ(storage().size(), 1u);
  // The holder is cleared on the way into storage while the level of 3 is kept.
  EXPECT_EQ(storage()[0].holder, 0);
  EXPECT_EQ(storage()[0].level, 3);
  EXPECT_NE(front_title().find("Entrust 1/20"), std::string::npos) << "the list was built again";
}

TEST_F(StorageTest, SendAllIsGreyForNothingAndAsksWhenStacksStillTakeEverything) {
  // An empty delivery list: grey, and the reason.
  storage().clear();
  deliveries().clear();
  auto command = open_place(std::make_shared<ostrel::camp::delivery_t>());
  ASSERT_TRUE(command);
  choose(63);
  choose_label("Send all");
  EXPECT_EQ(boxes->notices, (std::vector<std::string>{"Nothing to send"}));
  cancel();
  leave(std::move(command));

  // A full storage whose stack takes every delivered unit: the question of
  // text 248, and yes sends them.
  ostrel::data::game_sections().strage.get_for_update().limit = 1;
  // The limit of 1 leaves no free entry, but the stack can grow from 90 to 95, below the 99 at
  // which a stack is full.
  storage() = {stack(kPebble, 90)};
  deliveries() = {stack(kPebble, 5)};
  command = open_place(std::make_shared<ostrel::camp::delivery_t>());
  ASSERT_TRUE(command);
  choose(63);
  choose_label("Send all");
  // The one notice is still that of the empty list, so this choice asked its question without
  // adding another.
  EXPECT_TRUE(boxes->notices.size() == 1u);
  ostrel::widget::menu::menu_t* question = front();
  ASSERT_TRUE(question);
  EXPECT_NE(question->grid().columns.at(0).title.text.find("Send all?"), std::string::npos);
  choose(1);  // yes
  EXPECT_EQ(units(storage(), kPebble), 95);
  EXPECT_TRUE(deliveries().empty());
  EXPECT_EQ(boxes->notices.back(), "All sent");
}

TEST_F(StorageTest, SendAllMovesWhatFitsAndStops) {
  ostrel::data::item_list_t to;
  to.limit = 1;
  to.items = {stack(kPebble, 98)};
  ostrel::data::item_list_t from;
  from.items = {stack(kPebble, 5), single(kSword)};
  EXPECT_FALSE(ostrel::camp::all_would_fit(to, from));
  EXPECT_FALSE(ostrel::camp::send_all(to, from));
  ASSERT_EQ(to.items.size(), 1u) << "never past the capacity";
  // The stack of 98 takes one unit and is full at 99, leaving 4 behind, and the sword finds no
  // free entry. A false answer from send_all therefore doesn't mean that nothing moved.
  EXPECT_EQ(to.items[0].count, 99);
  ASSERT_EQ(from.items.size(), 2u);
  EXPECT_EQ(from.items[0].count, 4);
}

TEST_F(StorageTest, ASwapRowOfASealedEquippedItemIsGrey) {
  ostrel::data::item_t sealed = single(kSword, kPlayer);
  sealed.flags |= ostrel::data::item_t::kSealed;
  belongings() = {sealed, single(kAxe)};
  ostrel::camp::underfoot_t floor;
  floor.items = {single(kRod)};
  auto command = open_dungeon_camp();
  ASSERT_TRUE(command);
  // The menu gets the address of the local floor, which is declared before command and lower and
  // so outlives both pointers.
  auto lower = ostrel::pre_shared::make_pre_shared<ostrel::camp::lower_menu_t>(camp(), command->path, &floor);
  settle();
  choose(107);
  ostrel::widget::menu::menu_t* list = front();
  ASSERT_TRUE(list);
  std::vector<bool> enabled;
  // Rows without a boxed item row, such as a command row, are passed over, so the flags line up
  // with the belongings.
  for (std::int32_t r = 0; r < static_cast<std::int32_t>(list->item_count()); ++r)
    if (const auto* row = list->value_at(r) ? list->value_at(r)->boxed<ostrel::camp::row_value_t>() : nullptr)
      enabled.push_back(row->second);
  EXPECT_EQ(enabled, (std::vector<bool>{false, true}));
  choose(kAxe);
  // The rod is the item on the floor, and 1 is the axe's place in the belongings.
  EXPECT_EQ(io->calls, (std::vector<std::string>{"place_item " + std::to_string(kRod) + " 1"}));
}

}  // namespace
}  // namespace carry_test
