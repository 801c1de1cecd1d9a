// The menu node protocol: the results 0 to 7 along a chain of menus, the
// cursor and focus hooks, the decide without a value, and a remembered
// cursor restored when a menu regains its focus.
#include "camp/menu_node.h"

#include <gtest/gtest.h>

#include "tests/camp/camp_test_fixture.h"

namespace camp_test {
namespace {

// Starts each test with a camp whose command menu is open. The tests open child menus from it,
// feed them a result or a key press, and read the outcome from the journal, the build counts and
// the owners.
class MenuNodeTest : public CampTest {
 protected:
  void SetUp() override {
    CampTest::SetUp();
    ostrel::camp::make_facilitator(std::make_shared<recording_io_t>(), 1, 0);
    // The slot for the newest command menu does not own it, so the test takes a shared pointer
    // here and has to drop it before the camp can be expected to end.
    command = nodes->last.lock();
    ASSERT_TRUE(command);
  }
  // The command menu, its child, grandchild and great-grandchild.
  std::vector<std::shared_ptr<test_node_t>> chain() {
    // Each menu is opened from the one before it, so the path of the last runs through all four.
    // The vector also keeps closed menus alive, which lets open_ones ask them for their owner.
    std::vector<std::shared_ptr<test_node_t>> c{command};
    for (const char* name : {"a", "b", "c"}) c.push_back(c.back()->open_child(name, {1, 2}));
    return c;
  }
  // Names the menus that still have an owner, from the command menu down. A closed menu has none,
  // so after the two deepest close the text is "command a ".
  static std::string open_ones(const std::vector<std::shared_ptr<test_node_t>>& c) {
    std::string out;
    for (const auto& n : c)
      if (n->owner() != nullptr) out += n->name + " ";
    return out;
  }
  std::shared_ptr<test_node_t> command;
};

// The deepest of four menus returns each result in turn. 0 closes nothing, 1 rebuilds the menu, 2
// and 3 close it, 4 closes its opener too, 5 leaves the command menu alone and 6 closes that as
// well. 7 and -1 close nothing and leave the input unused.
TEST_F(MenuNodeTest, ResultsCloseAlongThePathAndUseTheInput) {
  struct case_t {
    std::int32_t result;
    const char* open_after;
    bool used;
    int rebuilds;
  };
  const case_t cases[] = {
      {0, "command a b c ", true, 0}, {1, "command a b c ", true, 1}, {2, "command a b ", true, 0},
      {3, "command a b ", true, 0},   {4, "command a ", true, 0},     {5, "command ", true, 0},
      {6, "", true, 0},               {7, "command a b c ", false, 0}, {-1, "command a b c ", false, 0},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.result);
    // The first pass uses the camp from SetUp; later passes need a new one, since each pass ends
    // its camp.
    if (!camp()) ostrel::camp::make_facilitator(std::make_shared<recording_io_t>(), 1, 0);
    command = nodes->last.lock();
    auto nodes_chain = chain();
    test_node_t& deepest = *nodes_chain.back();
    // Opening a menu already builds it, so the count is taken after the chain stands and the
    // difference belongs to the decide.
    const int builds = deepest.builds;
    deepest.result = c.result;
    decide(deepest, 2);
    EXPECT_EQ(open_ones(nodes_chain), c.open_after);
    EXPECT_EQ(!deepest.input_left, c.used);
    EXPECT_EQ(deepest.handled, c.result >= 0 && c.result <= 6);
    EXPECT_EQ(deepest.builds - builds, c.rebuilds);
    // Closes whatever the result left open, then drops the pointers held by the vector and the
    // fixture, so that the frame can end the camp before the next pass.
    for (const auto& n : nodes_chain) n->close_all();
    nodes_chain.clear();
    command.reset();
    frame();
    ASSERT_EQ(camp(), nullptr);
  }
}

// Opening a child stores the cursor row and scroll of the menu beneath. Closing the child rebuilds
// that menu, puts the cursor back and clears the stored row.
TEST_F(MenuNodeTest, AMenuRebuildsWithItsCursorAndScrollWhenItsChildCloses) {
  // The value 3 stands in row 2, which is why the checks below expect row 2 and the value 3.
  cursor_to(*command, 3);
  const int builds = command->builds;
  const ostrel::camp::cursor_snapshot_t before = ostrel::camp::cursor_snapshot(command->menu);
  std::shared_ptr<test_node_t> child = command->open_child("child", {5});
  EXPECT_EQ(command->remembered_row, 2);
  EXPECT_EQ(command->remembered_scroll, before.scroll);
  nodes->journal.clear();
  child->result = 2;
  decide(*child, 5);
  child.reset();
  EXPECT_EQ(command->builds, builds + 1) << "rebuilt on regaining the focus";
  // The stored row is used up by the restore, so a later focus does not rebuild from it again.
  EXPECT_EQ(command->remembered_row, ostrel::camp::menu_node_t::kNoRow);
  EXPECT_EQ(ostrel::camp::cursor_snapshot(command->menu).row, 2);
  EXPECT_EQ(ostrel::camp::cursor_snapshot(command->menu).scroll, before.scroll);
  ASSERT_NE(command->current_value(), nullptr);
  EXPECT_EQ(command->current_value()->get_int64(), 3);

  // Without a remembered row the menu stays as it is.
  std::shared_ptr<test_node_t> other = command->open_child("other", {6});
  // Opening the child has just stored a row, so it is cleared after the opening. The build count
  // then stays at the one rebuild from above.
  command->remembered_row = ostrel::camp::menu_node_t::kNoRow;
  other->suicide();
  other.reset();
  EXPECT_EQ(command->builds, builds + 1);
}

TEST_F(MenuNodeTest, TheCursorStaysInTheLastColumnBeforeAnyDescription) {
  std::shared_ptr<test_node_t> pairs = command->open_child("pairs", {});
  pairs->two_columns = true;
  pairs->rows = {4, 5};
  // The rows and the column flag are changed after the menu opened, so it is built again. The
  // journal is cleared next, to leave out what the building wrote.
  pairs->build();
  nodes->journal.clear();
  // Asks for column 0, row 1. The cursor lands in column 1 of the same row, and the journal must
  // show the one entry for its value 5, with none for the column it passed.
  pairs->menu->grid().SetCursorAt(0, 1, true);
  EXPECT_EQ(pairs->menu->grid().GetCursor().column, 1);
  EXPECT_EQ(pairs->menu->grid().GetCursor().row, 1);
  EXPECT_EQ(nodes->journal, (std::vector<std::string>{"pairs: cursor 5"})) << "one description, in the value column";
}

TEST_F(MenuNodeTest, ARowWithoutAValueHasNoDescriptionAndItsDecideIsNoCancel) {
  std::shared_ptr<test_node_t> menu = command->open_child("plain", {1, -1});
  ASSERT_EQ(menu->keep.size(), 1u);
  // A weak pointer watches the description without prolonging its life. Moving the cursor takes it
  // out of use, but it must outlive that call and go with the frame.
  const std::weak_ptr<void> old_description = menu->keep.front();
  nodes->journal.clear();
  menu->menu->grid().SetCursorAt(0, 1, true);
  EXPECT_EQ(nodes->journal, (std::vector<std::string>{"plain: cursor none"}));
  EXPECT_FALSE(old_description.expired()) << "the old description lasts to the end of the frame";
  frame();
  EXPECT_TRUE(old_description.expired());

  press(*menu, true, 1);
  EXPECT_EQ(nodes->journal.back(), "plain: cursor none") << "a decide without a value does nothing";
  // The same press on the same row now counts as a cancel, so this flag alone makes the difference
  // to the press before.
  menu->menu->grid().decide_anywhere_left = true;
  press(*menu, true, 1);
  // The last three entries show the order: the menu handles the cancel, closes, and then the menu
  // beneath describes the row under its cursor.
  const std::vector<std::string> closing(nodes->journal.end() - 3, nodes->journal.end());
  EXPECT_EQ(closing, (std::vector<std::string>{"plain: cancel", "plain: closed", "command: cursor 1"}))
      << "where the menu lets it, it counts as cancel; the menu beneath rebuilds on its focus";
}

TEST_F(MenuNodeTest, ChildrenOpenBesideTheNearestMenuOfThePath) {
  std::shared_ptr<test_node_t> child = command->open_child("child", {1});
  const ostrel::camp::point_t beside = child->submenu_anchor();
  ASSERT_TRUE(beside.x && beside.y);
  EXPECT_EQ(*beside.y, 133);
  // Its own menu is the nearest; without one the opener's.
  auto bare = ostrel::pre_shared::make_pre_shared<test_node_t>(camp(), child->path, "bare",
                                                             std::vector<std::int64_t>{}, &nodes->journal);
  const ostrel::camp::point_t from_opener = bare->submenu_anchor();
  ASSERT_TRUE(from_opener.x);
  EXPECT_EQ(*from_opener.x, *beside.x);
  const ostrel::camp::point_t by_cursor = bare->cursor_anchor(3.0f, 1.0f);
  ASSERT_TRUE(by_cursor.x && by_cursor.y);
  EXPECT_EQ(*by_cursor.x, *beside.x + 3) << "the menu's right edge less 7, then 3 more";
  // With an empty path and no menu there is nothing to stand beside, so both anchors come back
  // without coordinates.
  auto lone = ostrel::pre_shared::make_pre_shared<test_node_t>(camp(), ostrel::camp::node_t::path_t{}, "lone",
                                                             std::vector<std::int64_t>{}, &nodes->journal);
  EXPECT_FALSE(lone->submenu_anchor().x.has_value());
  EXPECT_FALSE(lone->cursor_anchor(0.0f, 0.0f).y.has_value());
}

}  // namespace
}  // namespace camp_test
