// The distribute grid: the add, take-back and confirm states with their
// reasons, the cost rule near the limit, the presses settled once per input
// step (the first allowed one acts, refused ones explain once, repeats stay
// silent), the first-line key adding until refused, the question, the apply
// and its second look at the money and the pool.
#include "camp/valets/distribute_menu.h"

#include <cmath>
#include <gtest/gtest.h>

#include "data/game_document.h"
#include "data/game_sections.h"
#include "tests/camp/valets/youkon_fixture.h"

namespace valets_test {
namespace {

using ostrel::camp::distribute_menu_t;

TEST(DistributeRules, StatesAndReasons) {
  struct case_t {
    const char* what;
    ostrel::camp::distribute_figures_t f;
    std::int32_t add;
  };
  const case_t cases[] = {
      {"room and pool", {12, 0, 40, 50}, -1},
      {"one step taken", {12, 5, 40, 50}, -1},
      {"two steps: the pool first", {12, 10, 40, 50}, 1},
      {"the limit alone", {100, 10, 40, 50}, 2},
      {"no record: limit 0, pool enough", {12, 0, 0, 0}, 2},
      {"no record: pool short too", {3, 0, 0, 0}, 1},
  };
  for (const case_t& c : cases) EXPECT_EQ(ostrel::camp::distribute_add_state(c.f), c.add) << c.what;
  EXPECT_EQ(ostrel::camp::distribute_take_back_state(20, 0), 3);
  EXPECT_EQ(ostrel::camp::distribute_take_back_state(0, 0), 4);
  EXPECT_EQ(ostrel::camp::distribute_take_back_state(0, 5), -1);
}

TEST_F(YoukonTest, TheCostCountsOnlyWhatAPartCanTake) {
  parts(kAlpha, 20, 20, 5);  // sum 45, limit 50: 5 more at most
  const struct {
    std::int32_t pending[4];
    std::int64_t cost;
  } cases[] = {
      {{0, 5, 0, 0}, 10},    // 5 youkon at 2 each
      {{0, 10, 0, 0}, 10},   // only 5 fit
      {{0, 5, 5, 0}, 20},    // each part alone may take the room
      {{0, 0, 0, 0}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ostrel::camp::distribute_cost(kAlpha, c.pending), c.cost);
  const std::int32_t some[4] = {0, 5, 0, 0};
  EXPECT_EQ(ostrel::camp::distribute_cost(kBeta, some), 0) << "no record costs nothing";
}

TEST_F(YoukonTest, PoolTwelveAddsTwiceThenRefusesWithReasonOne) {
  parts(kAlpha, 20, 10, 10);
  ostrel::data::set_ivalue(4, 12);
  distribute_menu_t* d = open_distribute(kAlpha);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->menu->grid().GetCursor(), (menu2::Grid{4, 0})) << "the cursor starts on the first allowed add";
  press(*d, menu2::kInputDecide);
  press(*d, menu2::kInputDecide);
  EXPECT_EQ(d->pending[1], 10);
  EXPECT_EQ(d->add_state(), 1);
  press(*d, menu2::kInputDecide);
  EXPECT_EQ(d->pending[1], 10);
  EXPECT_EQ(boxes->plain, (std::vector<std::string>{"Pool short"}));
  EXPECT_EQ(d->menu->grid().columns[8].title.text, "50 / 50");
  EXPECT_EQ(ostrel::data::valet_youkon(kAlpha, 1), 20) << "nothing written before the question";
}

TEST_F(YoukonTest, TakingBackExplainsStoredAndEmptyParts) {
  parts(kAlpha, 20, 0, 0);
  ostrel::data::set_ivalue(4, 100);
  distribute_menu_t* d = open_distribute(kAlpha);
  ASSERT_TRUE(d);
  put_cursor(*d, 7, 0);
  press(*d, menu2::kInputDecide);
  put_cursor(*d, 7, 1);
  press(*d, menu2::kInputDecide);
  EXPECT_EQ(boxes->plain, (std::vector<std::string>{"None pending", "Empty"}));
  // Right on the take-back group acts on it; a pending step comes back.
  put_cursor(*d, 4, 1);
  press(*d, menu2::kInputDecide);
  EXPECT_EQ(d->pending[2], 5);
  put_cursor(*d, 7, 1);
  EXPECT_EQ(press(*d, menu2::kInputRight), static_cast<menu2::Input_ID>(0xffffffffu));
  EXPECT_EQ(d->pending[2], 0);
}

TEST_F(YoukonTest, AValetWithoutARecordIsRefusedEveryAdd) {
  add_valet(kAlpha);
  ostrel::data::game_sections().dvalet.get_for_update().erase(kAlpha);
  ostrel::data::set_ivalue(4, 100);
  // Through the list the valet is gone; the grid itself still opens.
  open_buildup_command(73);
  auto made = ostrel::pre_shared::make_pre_shared<distribute_menu_t>(camp(), ostrel::camp::node_t::path_t{}, kAlpha);
  ASSERT_TRUE(made && made->menu);
  EXPECT_EQ(made->add_state(), 2);
  ostrel::data::set_ivalue(4, 3);
  EXPECT_EQ(made->add_state(), 1);
  made->suicide();
}

TEST_F(YoukonTest, ConfirmWithNothingPendingIsGreyAndExplains) {
  parts(kAlpha, 0, 0, 0);
  ostrel::data::set_ivalue(4, 100);
  distribute_menu_t* d = open_distribute(kAlpha);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->menu->grid().GetItem(menu2::Grid{4, 3})->colours[0], 0xff808080u);
  put_cursor(*d, 4, 3);
  d->menu->grid().Decide(true, &d->menu->grid().cursor, false);
  ostrel::inputter::state_t state = camp_test::ready_state();
  d->input(state);
  EXPECT_EQ(boxes->plain, (std::vector<std::string>{"Nothing to give"}));
  EXPECT_TRUE(boxes->questions.empty());
}

TEST_F(YoukonTest, AConfirmedDistributionPaysAndReports) {
  parts(kAlpha, 0, 0, 0);
  ostrel::data::set_ivalue(4, 20);
  ostrel::data::set_ivalue(3, 100);
  distribute_menu_t* d = open_distribute(kAlpha);
  ASSERT_TRUE(d);
  press(*d, menu2::kInputDecide);
  put_cursor(*d, 4, 3);
  d->menu->grid().Decide(true, &d->menu->grid().cursor, false);
  ostrel::inputter::state_t state = camp_test::ready_state();
  d->input(state);
  ASSERT_EQ(boxes->questions, (std::vector<std::string>{"Give Alpha youkon?"}));
  boxes->answers[0](true);
  EXPECT_EQ(ostrel::data::valet_youkon(kAlpha, 1), 5);
  EXPECT_EQ(ostrel::data::ivalue(4), 15);
  EXPECT_EQ(ostrel::data::ivalue(3), 90);
  EXPECT_EQ(boxes->notices.size(), 1u) << "the report";
  settle();
  EXPECT_FALSE(distribute()) << "the grid closed";
}

// The share a distribution buys is where its step's text says it is: the
// step row's bonus raises the attack in the grid's preview and on the sheet
// after the purchase, and the sheet still shows it after a save and a load
// of the game data.
TEST_F(YoukonTest, TheBoughtShareShowsOnTheSheetAndOutlivesASaveAndALoad) {
  fld_record_t step(48);  // part 1 at 5: parameter 1 (the attack) + 2
  step.i32(0, ostrel::camp::youkon_step_text_id(1, 5)).i32(12, 1).i32(16, 1).f32(32, 2.0f);
  ASSERT_TRUE(test_support::put_fld_table("btPassive", 48, {step}));
  ostrel::fld_base_t::unload_all();
  parts(kAlpha, 0, 0, 0);
  ostrel::data::set_ivalue(4, 20);
  ostrel::data::set_ivalue(3, 100);
  const auto attack = [&] {
    const std::vector<placed_t> parts = sheet(camp()->balloon_viewer->describe_valet_at(kAlpha, -2, {}));
    const placed_t* p = at(parts, 27.0, 5);
    return p ? p->text : std::string("none");
  };
  distribute_menu_t* d = open_distribute(kAlpha);
  ASSERT_TRUE(d);
  EXPECT_EQ(attack(), "10");
  press(*d, menu2::kInputDecide);
  const std::vector<placed_t> shown = sheet(nullptr, true);
  const placed_t* preview = at(shown, 34.0, 5);
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->text, "[3f7fff]12") << "the preview of the attack";
  put_cursor(*d, 4, 3);
  d->menu->grid().Decide(true, &d->menu->grid().cursor, false);
  ostrel::inputter::state_t state = camp_test::ready_state();
  d->input(state);
  ASSERT_EQ(boxes->answers.size(), 1u);
  boxes->answers[0](true);
  settle();
  EXPECT_EQ(attack(), "12");
  std::vector<std::uint8_t> saved;
  ASSERT_TRUE(ostrel::data::save_sections(saved));
  ostrel::data::reset_sections();
  EXPECT_EQ(ostrel::data::valet_record(kAlpha), nullptr) << "a new game has no valets";
  ASSERT_TRUE(ostrel::data::load_sections(saved.data(), saved.size()));
  EXPECT_EQ(ostrel::data::valet_youkon(kAlpha, 1), 5);
  if (!camp()) command = open_place(std::make_shared<ostrel::camp::barn_t>());
  EXPECT_EQ(attack(), "12") << "the share after the load";
}

TEST_F(YoukonTest, WithoutAPriceTheMoneyStays) {
  std::map<int, double> all = youkon_config();
  all.erase(178);
  test_support::put_config(all);
  ostrel::fld_base_t::unload_all();
  parts(kAlpha, 0, 0, 0);
  ostrel::data::set_ivalue(4, 20);
  ostrel::data::set_ivalue(3, 100);
  distribute_menu_t* d = open_distribute(kAlpha);
  ASSERT_TRUE(d);
  press(*d, menu2::kInputDecide);
  EXPECT_EQ(d->cost(), 0);
  EXPECT_TRUE(d->apply());
  EXPECT_EQ(ostrel::data::ivalue(3), 100);
  EXPECT_EQ(ostrel::data::valet_youkon(kAlpha, 1), 5);
}

TEST_F(YoukonTest, TheApplyLooksAgainAtMoneyAndPool) {
  parts(kAlpha, 0, 0, 0);
  ostrel::data::set_ivalue(4, 20);
  ostrel::data::set_ivalue(3, 100);
  distribute_menu_t* d = open_distribute(kAlpha);
  ASSERT_TRUE(d);
  press(*d, menu2::kInputDecide);
  press(*d, menu2::kInputDecide);  // 10 pending, 20 money
  ostrel::data::set_ivalue(3, 15);  // spent while the question was open
  EXPECT_FALSE(d->apply());
  EXPECT_EQ(boxes->plain.back(), "No money");
  ostrel::data::set_ivalue(3, 100);
  ostrel::data::set_ivalue(4, 5);  // the pool shrank
  EXPECT_FALSE(d->apply());
  EXPECT_EQ(ostrel::data::valet_youkon(kAlpha, 1), 0);
  EXPECT_EQ(ostrel::data::ivalue(3), 100);
  EXPECT_EQ(ostrel::data::ivalue(4), 5);
}

TEST_F(YoukonTest, TheFirstLineKeyAddsUntilRefused) {
  parts(kAlpha, 0, 0, 0);
  ostrel::data::set_ivalue(4, 17);
  distribute_menu_t* d = open_distribute(kAlpha);
  ASSERT_TRUE(d);
  put_cursor(*d, 4, 1);
  EXPECT_EQ(press(*d, menu2::kInputTop), menu2::kInputLeft);
  EXPECT_EQ(d->pending[2], 15);
  EXPECT_EQ(d->menu->grid().GetCursor(), (menu2::Grid{5, 1}));
  EXPECT_EQ(press(*d, menu2::kInputTop), menu2::kInputLeft) << "once more, nothing to add";
  EXPECT_EQ(d->pending[2], 15);
  EXPECT_TRUE(boxes->plain.empty()) << "no refusal: the key only adds what it can";
  EXPECT_EQ(press(*d, menu2::kInputTop, true), static_cast<menu2::Input_ID>(0xffffffffu)) << "a repeat does nothing";
  put_cursor(*d, 7, 1);
  EXPECT_EQ(press(*d, menu2::kInputBottom), menu2::kInputRight);
  EXPECT_EQ(d->pending[2], 0);
}

TEST_F(YoukonTest, AHeldAddKeyOnARefusedCellExplainsOnlyOnce) {
  parts(kAlpha, 0, 0, 0);
  ostrel::data::set_ivalue(4, 3);
  distribute_menu_t* d = open_distribute(kAlpha);
  ASSERT_TRUE(d);
  put_cursor(*d, 4, 0);
  press(*d, menu2::kInputDecide);
  for (int i = 0; i < 3; ++i) press(*d, menu2::kInputDecide, true);
  EXPECT_EQ(boxes->plain, (std::vector<std::string>{"Pool short"}));
}

TEST_F(YoukonTest, PressesInOneStepNeverPassThePool) {
  parts(kAlpha, 0, 0, 0);
  ostrel::data::set_ivalue(4, 5);
  distribute_menu_t* d = open_distribute(kAlpha);
  ASSERT_TRUE(d);
  // Two adds queued in one step, both seen allowed when pressed.
  put_cursor(*d, 4, 0);
  d->queue_cell(d->menu->grid(), menu2::Grid{4, 0}, true);
  d->queue_cell(d->menu->grid(), menu2::Grid{4, 1}, true);
  ostrel::inputter::state_t state = camp_test::ready_state();
  d->input(state);
  d->queue_cell(d->menu->grid(), menu2::Grid{4, 1}, true);
  state = camp_test::ready_state();
  d->input(state);
  EXPECT_EQ(d->pending[1] + d->pending[2] + d->pending[3], 5);
}

}  // namespace
TEST_F(YoukonTest, TheCursorCoversItsGroupFromTheFirstCell) {
  parts(kAlpha, 20, 10, 10);
  ostrel::data::set_ivalue(4, 12);
  distribute_menu_t* d = open_distribute(kAlpha);
  ASSERT_TRUE(d && d->cursor_look);
  // The first refresh puts the cursor on the add cell without moving it
  // there; the shape still follows that cell.
  ASSERT_EQ(d->menu->grid().GetCursor(), (menu2::Grid{4, 0}));
  auto& look = *d->cursor_look;
  look.SetSize(30, 40);
  look.Advance(0.0);
  look.Update();
  EXPECT_EQ(look.last_column, 4);
  const float step = 30.5f;
  EXPECT_FLOAT_EQ(look.local[0].x, std::round(-0.5f - step / 2));
  EXPECT_FLOAT_EQ(look.local[1].x, std::round(30 + step / 2));
  // Two cells wide, centred on the add cell.
  EXPECT_GT(look.local[1].x - look.local[0].x, 60.0f);
}

}  // namespace valets_test
