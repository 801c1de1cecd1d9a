// The build-up list and its step list through the barn's command 68: the
// valets in the unit table's order, the steps the money pays for, a valet at
// the level limit, money short of one level, the back row, a bought step
// with its report and its level kept through a save and a load; the valet
// list's empty row and level texts; the report's texts; the item handler
// that leaves on success.
#include "camp/valets/buildup_menu.h"

#include <gtest/gtest.h>

#include "camp/valets/effects.h"
#include "camp/valets/valet_progress.h"
#include "data/game_document.h"
#include "data/game_sections.h"
#include "tests/camp/valets/valets_fixture.h"

namespace valets_test {
namespace {

TEST_F(ValetsTest, AnEmptyListShowsItsOwnRow) {
  open_buildup();
  ostrel::widget::menu::menu_t* list = front();
  ASSERT_TRUE(list);
  // Even without valets the list has a row 0; at() would throw, and so fail the test, if there
  // were none.
  EXPECT_NE(labels(*list).at(0).find("No valets"), std::string::npos);
}

// The valets are added in another order than the one expected, so the order must come from the
// unit table. kGhost is added as well, yet neither the rows nor listed_valets name it.
TEST_F(ValetsTest, TheListFollowsTheUnitTableWithTheUnlistedLast) {
  add_valet(kAlpha);
  add_valet(kBeta);
  add_valet(kGhost);
  // A record whose unit row is gone sorts after every listed valet.
  ostrel::data::game_sections().dvalet.get_for_update()[kStray].id = kStray;
  open_buildup();
  ostrel::widget::menu::menu_t* list = front();
  ASSERT_TRUE(list);
  EXPECT_EQ(rows_of(*list), (std::vector<std::int64_t>{kBeta, kAlpha, kStray, ostrel::camp::kBackRow}));
  // The same order as the rows but without the back row, which belongs to the menu and not to the
  // valets.
  EXPECT_EQ(ostrel::camp::listed_valets(), (std::vector<std::int32_t>{kBeta, kAlpha, kStray}));
}

TEST_F(ValetsTest, TheLevelTextIsEmptyWithoutARecord) {
  add_valet(kAlpha);
  // The row data is built with a null first argument and an empty path: its level text and colour
  // come from the game data for the valet's id, so no open menu is needed.
  const ostrel::camp::buildup_menu_t::data_t with(nullptr, {}, kAlpha);
  const ostrel::camp::buildup_menu_t::data_t without(nullptr, {}, kBeta);
  const ostrel::camp::buildup_menu_t::data_t none(nullptr, {}, 0);
  EXPECT_EQ(std::string(with.count_text().view()), "1");
  EXPECT_TRUE(without.count_text().empty());
  EXPECT_TRUE(none.count_text().empty());
  EXPECT_EQ(without.colour(true), ostrel::camp::kEnabledColour) << "no record counts as level 0";
}

TEST_F(ValetsTest, MoneyForTwoLevelsOffersTwoRowsFromTheTop) {
  add_valet(kAlpha);
  ostrel::data::set_ivalue(3, 400);  // 120 and 370 for two levels from 1
  open_buildup();
  pick(kAlpha);
  ostrel::widget::menu::menu_t* steps = front();
  ASSERT_TRUE(steps);
  // A row's value is the number of levels it buys, the most first. 400 covers the 370 for two
  // levels, so 2 and 1 are offered and the back row follows.
  EXPECT_EQ(rows_of(*steps), (std::vector<std::int64_t>{2, 1, kBackValue}));
  // Rows count from 0 at the top, so row 1 is the one with the value 1, the smallest purchase.
  EXPECT_EQ(steps->grid().GetCursor().row, 1) << "the cursor starts on one level";
  EXPECT_NE(labels(*steps).at(0).find("2 levels"), std::string::npos);
}

TEST_F(ValetsTest, MoneyForExactlyOneLevelOffersOneRow) {
  add_valet(kAlpha);
  ostrel::data::set_ivalue(3, 120);
  // The index is the number of levels and the entry their total price, so entry 0 is the price of
  // buying nothing. Money equal to the price is enough: 120 pays for 120.
  EXPECT_EQ(ostrel::data::valet_build_up_costs(kAlpha, true), (std::vector<std::int32_t>{0, 120}));
  open_buildup();
  pick(kAlpha);
  EXPECT_EQ(rows_of(*front()), (std::vector<std::int64_t>{1, kBackValue}));
}

TEST_F(ValetsTest, AValetAtTheLimitIsGreyAndSaysSo) {
  ostrel::data::valet_record_t& alpha = add_valet(kAlpha);
  ostrel::data::set_valet_level(alpha, 5, true);
  // Far more money than any step here costs, so that the grey row and the text can only come from
  // the level limit.
  ostrel::data::set_ivalue(3, 100000);
  open_buildup();
  ostrel::widget::menu::menu_t* list = front();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->grid().GetItem(menu2::Grid{0, 0})->colours[0], ostrel::camp::kDisabledColour);
  pick(kAlpha);
  ASSERT_EQ(labels(*front()).size(), 1u) << "the step list opens all the same";
  EXPECT_NE(labels(*front())[0].find("At the limit"), std::string::npos);
  // The only valet is at the limit, so no row is left that could buy anything.
  EXPECT_FALSE(ostrel::camp::buildup_menu_t::has_choices());
}

TEST_F(ValetsTest, MoneyShortOfOneLevelSaysSoAndKeepsThePriceShown) {
  add_valet(kAlpha);
  ostrel::data::set_ivalue(3, 100);
  open_buildup();
  pick(kAlpha);
  ASSERT_EQ(labels(*front()).size(), 1u);
  EXPECT_NE(labels(*front())[0].find("No money"), std::string::npos);
  const std::shared_ptr<ostrel::camp::buildup_menu_t> open = ostrel::camp::buildup_menu_t::open_menu().lock();
  ASSERT_TRUE(open);
  EXPECT_EQ(open->parts.size(), 2u) << "the sheet and the next level's price";
  settle();
  // Money held, price of the next level and what would remain: 100 - 120 = -20. The price stays in
  // view although it cannot be paid, and the remainder is allowed to go below zero.
  EXPECT_EQ(panel(), (std::vector<std::string>{"100", "[ffff796a]120", "[ffffc060]-20"}));
}

TEST_F(ValetsTest, TheBackRowClosesOnlyTheStepList) {
  add_valet(kAlpha);
  ostrel::data::set_ivalue(3, 400);
  open_buildup();
  pick(kAlpha);
  ASSERT_EQ(rows_of(*front()), (std::vector<std::int64_t>{2, 1, kBackValue}));
  // The back value belongs to the step list, which has the focus; the list beneath stays open with
  // its rows and nothing is paid.
  pick(kBackValue);
  EXPECT_EQ(rows_of(*front()), (std::vector<std::int64_t>{kAlpha, ostrel::camp::kBackRow})) << "the list has the focus";
  EXPECT_EQ(ostrel::data::ivalue(3), 400);
}

TEST_F(ValetsTest, ABoughtStepPaysRaisesFlashesAndReports) {
  add_valet(kAlpha);
  ostrel::data::set_ivalue(3, 400);
  open_buildup();
  pick(kAlpha);
  pick(2);
  // The total price of two levels is taken once: 400 - 370 = 30. The level rises by the value of
  // the row picked, from 1 to 3.
  EXPECT_EQ(ostrel::data::ivalue(3), 30);
  EXPECT_EQ(ostrel::data::valet_buildup_level(kAlpha), 3);
  EXPECT_EQ(rows_of(*front()), (std::vector<std::int64_t>{kAlpha, ostrel::camp::kBackRow})) << "the step list closed";
  // What was paid for is the valet's own level: the list beside the sheet
  // and everything after the camp show it.
  EXPECT_EQ(ostrel::data::valet_level(kAlpha), 3);
  EXPECT_EQ(std::string(ostrel::camp::buildup_menu_t::data_t(nullptr, {}, kAlpha).count_text().view()), "3");
  // Two levels bought together give one box, which names only the level reached.
  ASSERT_EQ(boxes->notices.size(), 1u);
  EXPECT_EQ(boxes->notices[0], "Alpha grew\n\nNow level 3\nLearnt Spark\n");
  EXPECT_FLOAT_EQ(boxes->shifts[0], -0.075f);
  const std::shared_ptr<ostrel::camp::effects_t> layer = ostrel::camp::current_effects_layer();
  ASSERT_TRUE(layer) << "the camp's effects layer runs the rising auras";
  EXPECT_TRUE(camp()->effects_used);
}

// The level bought through the barn's menu is the one a save keeps: after
// a new game's clearing, the load brings the companion back at it.
TEST_F(ValetsTest, ABoughtLevelIsKeptThroughASaveAndALoad) {
  add_valet(kAlpha);
  ostrel::data::set_ivalue(3, 400);
  open_buildup();
  pick(kAlpha);
  pick(2);
  ASSERT_EQ(ostrel::data::valet_level(kAlpha), 3);
  std::vector<std::uint8_t> saved;
  ASSERT_TRUE(ostrel::data::save_sections(saved));
  ostrel::data::clear_game_data();
  // Without this check the test would pass even if the load did nothing, because the old level
  // would still be there.
  ASSERT_NE(ostrel::data::valet_level(kAlpha), 3) << "the clearing forgot the level";
  ASSERT_TRUE(ostrel::data::load_sections(saved.data(), saved.size()));
  EXPECT_EQ(ostrel::data::valet_level(kAlpha), 3);
  EXPECT_EQ(ostrel::data::valet_buildup_level(kAlpha), 3);
  EXPECT_EQ(std::string(ostrel::camp::buildup_menu_t::data_t(nullptr, {}, kAlpha).count_text().view()), "3")
      << "the list shows the level loaded";
  EXPECT_EQ(ostrel::data::ivalue(3), 30) << "the money paid stays paid";
}

// ---- the report ----

class ReportTest : public ValetsTest {
 protected:
  // The order is the point: take notes the valet as it is, the change then works on the live
  // record through the reference, and report_text compares the two. A change made before take
  // would go unreported.
  std::string report_after(const std::function<void(ostrel::data::valet_record_t&)>& change) {
    ostrel::data::valet_record_t& alpha = add_valet(kAlpha);
    ostrel::camp::valet_progress_t progress;
    progress.valet = kAlpha;
    progress.take(kAlpha);
    change(alpha);
    return progress.report_text();
  }
};

TEST_F(ReportTest, TextsOfTheChanges) {
  struct case_t {
    const char* what;
    std::function<void(ostrel::data::valet_record_t&)> change;
    std::string text;
  };
  const case_t cases[] = {
      {"three levels", [](auto& r) { r.levels.level += 3; }, "Alpha grew\n\nNow level 4\nLearnt Spark\n"},
      {"part 2 from 0 to 2, no bonus texts", [](auto& r) { r.youkon[2] = 2; }, "Alpha youkon up\n"},
      {"nothing", [](auto&) {}, ""},
  };
  for (const case_t& c : cases) {
    // Every case adds the same valet, so the records are emptied first; otherwise the changes of
    // one case would be the starting point of the next.
    ostrel::data::game_sections().dvalet.get_for_update().clear();
    EXPECT_EQ(report_after(c.change), c.text) << c.what;
  }
  // From 2 to 4: a line for each step's bonus.
  ostrel::data::valet_record_t& alpha = add_valet(kAlpha);
  // Set before take, so 2 is the starting value and only steps 3 and 4 count as new.
  alpha.youkon[2] = 2;
  ostrel::camp::valet_progress_t progress;
  progress.valet = kAlpha;
  progress.take(kAlpha);
  alpha.youkon[2] = 4;
  // Two steps were passed, 3 and 4, and each brings its own bonus line, in rising order.
  EXPECT_EQ(progress.report_text(), "Alpha youkon up\n\nGained Str +1\nGained Str +2\n");
  // A second take replaces the noted state, so the next report compares with 4 and not with the
  // earlier 2.
  progress.take(kAlpha);
  alpha.youkon[2] = 0;
  EXPECT_EQ(progress.report_text(), "Alpha youkon gone\n");
}

TEST_F(ReportTest, NothingChangedRunsTheCallbackAtOnceAndReleasesTheKept) {
  open_buildup();
  add_valet(kAlpha);
  ostrel::camp::valet_progress_t progress;
  progress.valet = kAlpha;
  progress.take(kAlpha);
  auto kept = std::make_shared<int>(1);
  std::weak_ptr<int> watch = kept;
  // Moved in, so that progress holds the only strong reference and the weak one shows exactly when
  // it is dropped.
  progress.keep.push_back(std::move(kept));
  int called = 0;
  // With no change there is no box to wait for: report answers false and has already run the
  // callback by the time it returns.
  EXPECT_FALSE(progress.report(*camp(), [&] { ++called; }, -0.075f));
  EXPECT_EQ(called, 1);
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(boxes->notices.empty());
}

TEST_F(ReportTest, TheKeptObjectsLiveUntilTheBoxCloses) {
  open_buildup();
  ostrel::data::valet_record_t& alpha = add_valet(kAlpha);
  ostrel::camp::valet_progress_t progress;
  progress.valet = kAlpha;
  progress.take(kAlpha);
  alpha.levels.level = 2;
  auto kept = std::make_shared<int>(1);
  std::weak_ptr<int> watch = kept;
  progress.keep.push_back(std::move(kept));
  int called = 0;
  EXPECT_TRUE(progress.report(*camp(), [&] { ++called; }, -0.075f));
  // The kept objects have left progress for the box's closer, so progress itself may go away while
  // the box is open.
  EXPECT_TRUE(progress.keep.empty());
  EXPECT_FALSE(watch.expired());
  ASSERT_EQ(boxes->closers.size(), 1u);
  // Calling the stored closer plays the part of the player closing the box.
  boxes->closers[0]();
  // The test leaves the closer in its vector, so the closer has to let the kept objects go by
  // itself when it runs.
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(called, 1);
}

TEST(YoukonStepTexts, IdsAreBuiltFromThePartAndTheValue) {
  // The part fills the second lowest byte and the value the lowest: part 2 at 3 gives 0203 at the
  // end. 255 below is the largest value that does not run over into the part.
  EXPECT_EQ(ostrel::camp::youkon_step_text_id(2, 3), 0x2C010203);
  EXPECT_EQ(ostrel::camp::youkon_step_text_id(3, 255), 0x2C0103FF);
}

// ---- the item handlers ----

class answering_row_t : public ostrel::camp::itemlike_data_t {
 public:
  // A row whose only behaviour is a fixed answer from execute, so that the handlers can be tested
  // on the answer alone.
  explicit answering_row_t(std::int32_t answer) : answer(answer) {}
  std::pair<std::int32_t, std::int32_t> key() const override { return {0, 0}; }
  ostrel::basic_string_t label() const override { return {}; }
  ostrel::basic_string_t count_text() const override { return {}; }
  bool enabled() const override { return true; }
  void describe_item(parts_t&, std::int32_t) const override {}
  void describe(parts_t&) const override {}
  std::int32_t execute(ostrel::camp::itemlike_menu_t&, menu2::CMenu2Item&, ostrel::inputter::state_t&,
                       bool) const override {
    return answer;
  }
  // The copy must carry the answer along, or a cloned row would answer differently from its
  // original.
  void clone(std::unique_ptr<itemlike_data_t>& out) const override { out = std::make_unique<answering_row_t>(answer); }
  std::int32_t answer;
};

TEST_F(ValetsTest, TheLeaveOnSuccessHandlerClosesEverythingUnlessTheRowDidNotAct) {
  add_valet(kAlpha);
  open_buildup();
  std::shared_ptr<ostrel::camp::itemlike_menu_t> menu;
  camp()->input_nodes().for_each([&](ostrel::inputter::node_t& node) {
    // The cast picks the item menu out of all the input nodes; once it has succeeded, the static
    // cast of the shared pointer is sound.
    if (auto* m = dynamic_cast<ostrel::camp::itemlike_menu_t*>(&node))
      menu = std::static_pointer_cast<ostrel::camp::itemlike_menu_t>(m->weak_from_this().lock());
  });
  ASSERT_TRUE(menu);
  menu2::CMenu2Item item;
  ostrel::inputter::state_t state = camp_test::ready_state();
  // The pass column is the answer handed on unchanged. In the leave column -1 means that the row
  // did not act and stays -1, while 0 and 4 both count as success and become 6.
  const struct {
    std::int32_t answer, pass, leave;
  } cases[] = {{-1, -1, -1}, {0, 0, 6}, {4, 4, 6}};
  for (const auto& c : cases) {
    const answering_row_t row(c.answer);
    EXPECT_EQ(ostrel::camp::pass_through_handler(*menu, item, row, state, false), c.pass) << c.answer;
    EXPECT_EQ(ostrel::camp::leave_on_success_handler(*menu, item, row, state, false), c.leave) << c.answer;
  }
}

}  // namespace
}  // namespace valets_test
