// The youkon list (command 73) and its sub menu: the sums, the pool shown
// while the list is open, the reset with its question and its loss above
// the pool limit, the grey reset of a valet without youkon.
#include "camp/valets/youkon_menu.h"

#include <gtest/gtest.h>

#include "data/game_sections.h"
#include "tests/camp/valets/youkon_fixture.h"

namespace valets_test {
namespace {

// Only Alpha has a valet record, so Beta is absent from the list although it has a unit row; a row
// built for Beta by hand counts 0 instead of failing.
TEST_F(YoukonTest, TheListShowsSumsAndTheSubMenuItsThreeCommands) {
  parts(kAlpha, 10, 5, 0);
  open_buildup_command(73);
  ostrel::widget::menu::menu_t* list = front();
  ASSERT_TRUE(list);
  EXPECT_EQ(rows_of(*list), (std::vector<std::int64_t>{kAlpha}));
  const ostrel::camp::youkon_menu_t::data_t row(nullptr, {}, kAlpha);
  const ostrel::camp::youkon_menu_t::data_t none(nullptr, {}, kBeta);
  EXPECT_EQ(std::string(row.count_text().view()), "15");
  EXPECT_EQ(std::string(none.count_text().view()), "0");
  pick(kAlpha);
  ostrel::widget::menu::menu_t* sub = front();
  ASSERT_TRUE(sub);
  EXPECT_EQ(rows_of(*sub), (std::vector<std::int64_t>{76, 75, 57}));
  EXPECT_EQ(sub->grid().GetItem(menu2::Grid{0, 1})->colours[0], ostrel::camp::kEnabledColour);
}

TEST_F(YoukonTest, ThePanelShowsThePoolWhileTheListIsOpen) {
  parts(kAlpha, 0, 0, 0);
  open_buildup_command(73);
  auto* panel = dynamic_cast<ostrel::camp::dynamic_youkon_viewer_t*>(viewer());
  ASSERT_TRUE(panel);
  ASSERT_FALSE(panel->targets.empty());
  // Held weakly, since the open list is what keeps the target alive; a shared copy here would stop
  // it from expiring on cancel.
  const std::weak_ptr<ostrel::camp::dynamic_youkon_viewer_t::target_t> target = panel->targets.back();
  ASSERT_FALSE(target.expired());
  EXPECT_EQ(*target.lock(), ostrel::camp::dynamic_youkon_viewer_t::kPoolTarget);
  cancel();
  EXPECT_TRUE(target.expired()) << "closing the list gives the panel back its subject";
}

// The pool is value 4, and index 4 of valet_youkon is the sum of the parts. 990 + 30 would be
// 1020, so the pool stops at 999 and 21 are lost, while the parts still drop to 0.
TEST_F(YoukonTest, AResetOverflowingThePoolLosesTheExcess) {
  parts(kAlpha, 10, 10, 10);
  ostrel::data::set_ivalue(4, 990);
  ostrel::camp::reset_valet_youkon(kAlpha);
  EXPECT_EQ(ostrel::data::ivalue(4), 999);
  EXPECT_EQ(ostrel::data::valet_youkon(kAlpha, 4), 0);
  // Without btConfig 176 the limit is 999 as well.
  std::map<int, double> all = youkon_config();
  // The pool is already full at 999, so the 5 handed back would show at once if the missing row
  // meant no limit.
  all.erase(176);
  test_support::put_config(all);
  ostrel::fld_base_t::unload_all();
  parts(kAlpha, 5, 0, 0);
  ostrel::camp::reset_valet_youkon(kAlpha);
  EXPECT_EQ(ostrel::data::ivalue(4), 999);
}

TEST_F(YoukonTest, TheResetAsksThenReportsAndRebuilds) {
  parts(kAlpha, 10, 10, 10);
  ostrel::data::set_ivalue(4, 990);
  open_valet(73, kAlpha);
  pick(75);
  ASSERT_EQ(boxes->questions, (std::vector<std::string>{"Reset Alpha?"}));
  // The box double only stores answers, so the test gives them itself. Each pick adds a new
  // question, hence index 1 for the second one.
  boxes->answers[0](false);
  EXPECT_EQ(ostrel::data::valet_youkon(kAlpha, 4), 30) << "no keeps the youkon";
  pick(75);
  ASSERT_EQ(boxes->answers.size(), 2u);
  boxes->answers[1](true);
  EXPECT_EQ(ostrel::data::ivalue(4), 999);
  EXPECT_EQ(ostrel::data::valet_youkon(kAlpha, 4), 0);
  ASSERT_EQ(boxes->notices.size(), 1u) << "the report";
  // The sub menu is rebuilt once the report is closed, so the closer runs and the camp settles
  // before the front menu is fetched again.
  boxes->closers[0]();
  settle();
  ostrel::widget::menu::menu_t* sub = front();
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->grid().GetItem(menu2::Grid{0, 1})->colours[0], ostrel::camp::kDisabledColour)
      << "rebuilt: nothing left to reset";
}

// A grey row can still be decided on: it explains itself with a plain notice and never reaches the
// question.
TEST_F(YoukonTest, AValetWithoutYoukonIsNotAskedButTheGreyResetAnswers) {
  parts(kAlpha, 0, 0, 0);
  open_valet(73, kAlpha);
  ostrel::widget::menu::menu_t* sub = front();
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->grid().GetItem(menu2::Grid{0, 1})->colours[0], ostrel::camp::kDisabledColour);
  pick(75);
  EXPECT_TRUE(boxes->questions.empty());
  EXPECT_EQ(boxes->plain, (std::vector<std::string>{"No youkon"}));
  ASSERT_EQ(boxes->plain_closers.size(), 1u);
  boxes->plain_closers[0]();
}

// The list must be in front again with its one valet; closing the whole chain would leave no such
// menu.
TEST_F(YoukonTest, TheCloseCommandClosesOnlyTheSubMenu) {
  parts(kAlpha, 0, 0, 0);
  open_valet(73, kAlpha);
  pick(57);
  ostrel::widget::menu::menu_t* list = front();
  ASSERT_TRUE(list);
  EXPECT_EQ(rows_of(*list), (std::vector<std::int64_t>{kAlpha}));
}

}  // namespace
}  // namespace valets_test
