/*
 * Drives the battle HUD through its commands and checks both the values the panels keep and the
 * elements they draw. A command made by the screen is pushed into its container and stepped by the
 * rig; it changes a drawer's target, and later steps move the shown value or the panel toward it.
 * The status drawers have to be made before commands can affect them, and the DP display appears
 * with the first companion. Drawn output is read back by kind, in drawing order, so the indexes
 * into those lists matter. Companion and caption tests build on the same fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/btConfig.h"
#include "interface/caption.h"
#include "interface/cockpit.h"
#include "interface/facade_types.h"
#include "interface/hud_drawers.h"
#include "interface/hud_status.h"
#include "interface/hud_valets.h"
#include "olib/odlWriter.h"
#include "tests/interface/config_file.h"
#include "tests/support/draw_inspector.h"
#include "tests/support/fld_tables.h"
#include "tests/support/presentation_rig.h"
#include "tests/support/temp_roots.h"
#include "ui/widget/font_text.h"

namespace ostrel::Interface {
namespace {

using interface_test::write_config;

class Hud : public ::testing::Test {
 protected:
  // The configuration is a single shared instance, so values written by one test would otherwise
  // reach the next.
  void TearDown() override { data::config_t::instance().reset(); }
  battle_screen_t& screen() { return rig.screen(); }
  cockpit_t& cockpit() { return rig.screen().cockpit(); }
  core::core_t& core() { return *cockpit().core(); }
  // Pushes one command and steps until nothing is pending. The ASSERT leaves just this helper when
  // it fails; the calling test goes on. Tests that need two commands in the same frame push them
  // directly instead.
  void run(handle_t command) {
    screen().container()->push(std::move(command));
    ASSERT_TRUE(rig.run_until_idle());
  }
  void steps(int count, double dt = 1.0 / 60.0) {
    for (int i = 0; i < count; ++i) rig.step(dt);
  }
  // Makes the player's displays at level 5 with 40 of 50 HP, 3 of 5 MP and 150 of 200 TP unless
  // told otherwise. The literal numbers in the tests below rest on these defaults.
  void make_status(double hp = 40, double max_hp = 50, std::int32_t mp = 3, std::int32_t max_mp = 5) {
    screen().make_status_drawers(900, 5, {hp, mp, 150, 0.0f}, {max_hp, max_mp, 200, 0.0f}, 3);
  }

  // Declared before the rig, so the temporary roots exist when the rig is built and go away after
  // it is destroyed.
  test_support::temp_roots_t roots;
  test_support::presentation_rig_t rig;
};

// The axes move independently. In a step of 0.1 s each covers five times the root of what is left:
// 5 * 17.32 = 86.6 of the 300 in x and 5 * 7.07 = 35.4 of the 50 in y. The path is thus not a
// straight line.
TEST_F(Hud, AGlideMovesEachAxisBySquareRootStepsAndRemovesOnArrival) {
  auto drawer = make_drawer<movable_widgets_drawer_t>(core(), D3DXVECTOR2(0.0f, 0.0f));
  std::weak_ptr<movable_widgets_drawer_t> watch = drawer;
  drawer->move_to(D3DXVECTOR2(0.0f, 0.0f), false, false);
  // A move to the present place starts no glide, so glide() is empty and not a zero offset.
  EXPECT_FALSE(drawer->glide()) << "already there";

  drawer->move_to(D3DXVECTOR2(-300.0f, 50.0f), false, true);
  drawer.reset();  // the registry keeps it
  rig.step(0.1, false);
  EXPECT_NEAR(watch.lock()->glide()->x, 0.0, 1e-9) << "a paused step does not move it";
  rig.step(0.1);
  EXPECT_NEAR(watch.lock()->glide()->x, -std::sqrt(300.0) * 5.0, 1e-9);
  EXPECT_NEAR(watch.lock()->glide()->y, std::sqrt(50.0) * 5.0, 1e-9);
  EXPECT_FLOAT_EQ(watch.lock()->transform->_41, static_cast<float>(-std::sqrt(300.0) * 5.0));

  // A new target halfway: the glide goes on from where it is.
  watch.lock()->move_to(D3DXVECTOR2(0.0f, 0.0f), false, true);
  EXPECT_NEAR(watch.lock()->glide()->x, -std::sqrt(300.0) * 5.0, 1e-9);
  // The loop is bounded at ten seconds, so a drawer that does not arrive fails the test instead of
  // hanging it.
  for (int i = 0; i < 600 && !watch.expired(); ++i) rig.step(1.0 / 60.0);
  EXPECT_TRUE(watch.expired()) << "removed within a pixel of the target";
}

TEST_F(Hud, PlayerPanelShowsItsFirstValuesAtOnceAndFollowsLaterOnes) {
  make_status();
  pc_drawer_t* panel = cockpit().pc_drawer();
  ASSERT_TRUE(panel);
  test_support::prepare(*panel);
  const auto numbers = test_support::inspect_kind(*panel, "number");
  ASSERT_EQ(numbers.size(), 3u);  // level, maximum, current
  EXPECT_EQ(numbers[0].text, "5");
  EXPECT_EQ(numbers[1].text, "[10]50");
  EXPECT_EQ(numbers[2].text, "40");
  EXPECT_FLOAT_EQ(numbers[2].x, 193.0f);
  // The panel's own top is 10 and the number sits 22 below it.
  EXPECT_FLOAT_EQ(numbers[2].y, 10.0f + 22.0f);
  const auto gauge = test_support::inspect_kind(*panel, "gauge").at(0);
  EXPECT_EQ(gauge.value, 40.0);
  EXPECT_EQ(gauge.max, 50.0);
  const auto frame = test_support::inspect_kind(*panel, "box").at(0);
  EXPECT_LT(frame.rect[0], gauge.rect[0]);
  EXPECT_NEAR(gauge.rect[0] - frame.rect[0], 1.0, 1e-6) << "one screen pixel";

  // A drop from 40 to 1 moves fast first, then slower, and snaps.
  run(screen().change_hp(1, 50));
  // Read after run(), which steps the rig itself and may already have moved the value. The fall is
  // therefore measured from here and not from 40.
  const double before = panel->shown().current;
  rig.step(1.0 / 30.0);
  // The step depends on the gap still left, to the power 0.75. For the full gap of 39 it would be
  // about 15.6 * 0.5 = 7.8 in this thirtieth of a second, and it shrinks as the value nears its
  // target.
  EXPECT_NEAR(before - panel->shown().current, std::pow(before - 1.0, 0.75) * 0.5, 1e-9);
  steps(600);
  // An exact comparison works because the value snaps onto its target at the end instead of
  // creeping toward it.
  EXPECT_EQ(panel->shown().current, 1.0);
  test_support::prepare(*panel);
  EXPECT_EQ(test_support::inspect_kind(*panel, "number").at(2).text, "1");

  // Immediate jumps, and the next step still writes it once.
  run(screen().change_hp(30, 50, 1));
  EXPECT_EQ(panel->shown().current, 30.0);
  EXPECT_TRUE(panel->shown().moving);
  rig.step(0.01);
  EXPECT_FALSE(panel->shown().moving);
  EXPECT_EQ(test_support::inspect_kind(*panel, "gauge").at(0).value, 30.0);
}

TEST_F(Hud, HpOutOfRangeIsClampedAndTheGaugeTurnsLowBelowTheThreshold) {
  // Key 26 is the share of the maximum below which the gauge changes colour: 9 of 50 is 0.18 and
  // counts as low. The case of 10 of 50 is delicate, since 0.2f is slightly more than 0.2 as a
  // double and a comparison in double would put it below.
  write_config({{26, 0.2f}});
  make_status(10, 50);
  pc_drawer_t* panel = cockpit().pc_drawer();
  EXPECT_EQ(panel->gauge_color(), 0xFF36C100u) << "10 of 50 is the threshold itself";
  run(screen().change_hp(9, 50, 1));
  steps(1);
  EXPECT_EQ(test_support::inspect_kind(*panel, "gauge").at(0).color, 0xFFF2BE17u);

  // The maximum is brought to at least 1 and the target then to between 0 and that maximum, so 3
  // of 0 becomes 1 of 1 and NaN becomes 0 of 1. 1e300 stops at the largest 32-bit value, since
  // converting it directly would be undefined.
  struct case_t {
    double hp, max;
    std::int32_t target, maximum;
  } cases[] = {{-5, 50, 0, 50}, {80, 50, 50, 50}, {3, 0, 1, 1}, {NAN, NAN, 0, 1}, {1e300, 1e300, 2147483647, 2147483647}};
  for (const case_t& c : cases) {
    panel->set_hp(c.hp, c.max, true);
    EXPECT_EQ(panel->shown().target, c.target) << c.hp;
    EXPECT_EQ(panel->maximum(), c.maximum) << c.max;
  }
}

TEST_F(Hud, LevelAndFaceChangeOnlyWhenTheyDiffer) {
  make_status();
  pc_drawer_t* panel = cockpit().pc_drawer();
  // Two different commands set the same level; the second finds it already there.
  run(screen().make_pc_level_callback(7));
  run(screen().change_level(7));
  EXPECT_EQ(panel->level, 7);
  test_support::prepare(*panel);
  EXPECT_EQ(test_support::inspect_kind(*panel, "number").at(0).text, "7");
  run(screen().make_cockpit_character_callback(901));
  EXPECT_EQ(panel->face_unit, 901);
  EXPECT_EQ(rig.lines("change_level(").size(), 1u);
  EXPECT_EQ(rig.lines("make_cockpit_character_callback(").size(), 1u);
}

TEST_F(Hud, CommandsBeforeTheDisplaysExistDoNothing) {
  // No status drawers are made in this test. Each command must finish by itself when it finds no
  // display, since one that waited for it would keep the rig from going idle.
  run(screen().change_hp(5, 10));
  run(screen().change_mp(1, 2, false));
  run(screen().change_tp(0, 1, 2));
  run(screen().mp_flash(1));
  run(screen().change_valet_hp(4, 1, 2));
  run(screen().caption("B1F", std::make_shared<int>(0), 0));
  EXPECT_FALSE(cockpit().pc_drawer());
  EXPECT_TRUE(rig.idle()) << "nothing pending";
}

// Pips stand 11 apart and alternate between two heights, 9 and 21, measured from the display's
// corner at (280, 10). Index 0 of the images is the background, hence the i + 1.
TEST_F(Hud, MpPipsZigZagAndAreRebuiltOnlyWhenThePairChanges) {
  make_status(40, 50, 3, 5);
  mp_drawer_t* mp = cockpit().mp_drawer();
  const auto pips = test_support::inspect_kind(*mp, "image");
  ASSERT_EQ(pips.size(), 6u);  // the background, then five pips
  const float expect_x[] = {109, 120, 131, 142, 153};
  const float expect_y[] = {9, 21, 9, 21, 9};
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(pips[i + 1].x, 280.0f + expect_x[i]) << i;
    EXPECT_FLOAT_EQ(pips[i + 1].y, 10.0f + expect_y[i]) << i;
  }
  // The counter tells a rebuild from an update that happens to draw the same pips.
  const int built = mp->rebuilds;
  run(screen().change_mp(3, 5, false));
  EXPECT_EQ(mp->rebuilds, built) << "same pair: only the number is retargeted";
  run(screen().change_mp(3, 6, false));
  EXPECT_EQ(mp->rebuilds, built + 1);
  EXPECT_EQ(mp->pips().size(), 6u);
  // The maximum of -4 is raised to 0 first, and the value of 2 is then limited by it, so both read
  // 0.
  run(screen().make_mp_callback(2, -4, false));
  EXPECT_EQ(mp->value(), 0);
  EXPECT_EQ(mp->maximum(), 0);
  EXPECT_TRUE(mp->pips().empty()) << "a maximum below 0 shows 0 of 0";
  // One pip is made per point of the maximum, so without the cap this list would grow with
  // whatever number comes in.
  run(screen().change_mp(5, 1e12, false));
  EXPECT_EQ(mp->pips().size(), static_cast<std::size_t>(mp_drawer_t::max_pips)) << "a huge maximum is capped";
}

TEST_F(Hud, AnMpFlashSwellsAndFadesAtThePipThenGoes) {
  make_status();
  mp_drawer_t* mp = cockpit().mp_drawer();
  const std::size_t before = test_support::inspect_kind(*mp, "image").size();
  // The argument is an index from 0: pip 3 is the fourth, at (142, 21), which is where the extra
  // image is expected.
  run(screen().mp_flash(3));
  steps(1, 0.1875);  // a quarter of 0.75 s
  auto shown = test_support::inspect_kind(*mp, "image");
  ASSERT_EQ(shown.size(), before + 1);
  EXPECT_FLOAT_EQ(shown.back().x, 280.0f + 142.0f);
  EXPECT_FLOAT_EQ(shown.back().y, 10.0f + 21.0f);
  // A quarter of the way through, the swell is at half its strength: the scale is 1 + 3 * 0.5 =
  // 2.5 and the alpha 0.5.
  EXPECT_NEAR(shown.back().scale, 1.0 + 3.0 * 0.5, 1e-6);
  EXPECT_NEAR(shown.back().alpha, 0.5, 1e-9);
  // 0.1875 + 0.6 is past the 0.75 s, so the flash has gone and the image count is back to what it
  // was.
  steps(1, 0.6);
  EXPECT_EQ(test_support::inspect_kind(*mp, "image").size(), before);
}

TEST_F(Hud, TpIsClampedAndHungerComparesTheGivenTp) {
  // With key 27 at 0.2 hunger starts below 20 TP, as the cases of 19 and 20 show. It is not a
  // share of the given maximum, which would put the edge at 0.2 * 200 = 40.
  write_config({{27, 0.2f}});
  ASSERT_TRUE(test_support::write_stand_in_figures());
  // The actor table has to be read again after the figures were written, or the new actor id would
  // not be found in a table loaded earlier.
  test_support::forget_actor_table();
  make_status();
  auto init = std::make_shared<unit_actor_init_t>();
  // change_tp below addresses the actor by this number, so the two have to agree.
  init->serial = 4;
  init->actor_id = test_support::stand_in_id;
  init->x = 1;
  init->y = 2;
  init->fourth_flag = 1;
  auto actor = screen().make_actor(init);
  ASSERT_TRUE(actor);
  struct case_t {
    double tp;
    std::int32_t shown;
    bool hungry;
  } cases[] = {{250, 200, false}, {19, 19, true}, {20, 20, false}, {-3, 0, true}};
  for (const case_t& c : cases) {
    run(screen().change_tp(4, c.tp, 200));
    EXPECT_EQ(cockpit().tp_drawer()->shown().target, c.shown) << c.tp;
    EXPECT_EQ(static_cast<bool>(actor->hungry_motion), c.hungry) << c.tp;
  }
}

// Counts the full stocks behind the one being used up, at most 2. With a stock of 10, a DP of 10
// still fits the current one and gives 0, 11 gives 1 and 21 gives 2; 5 with a stock of 1 would be
// 4 and is cut to 2.
TEST(DpLayout, StockCountAtTheBoundaries) {
  struct case_t {
    std::int32_t shown, stock, count;
  } cases[] = {{0, 10, 0}, {10, 10, 0}, {11, 10, 1}, {21, 10, 2}, {1000, 10, 2}, {5, 1, 2}};
  for (const case_t& c : cases) EXPECT_EQ(dp_drawer_t::stock_count(c.shown, c.stock), c.count) << c.shown;
}

TEST_F(Hud, DpWaitsForTheFirstCompanionAndStocksAreSafeWithoutATable) {
  // A DP change before the first companion must not create the display.
  run(screen().change_dp(12, true));
  EXPECT_FALSE(cockpit().dp_drawer()) << "no companion yet";
  // Integer key 42 is the divisor for the DP percentage. Setting it to 0 checks that the division
  // is avoided.
  write_config({}, {{42, 0}});
  run(screen().add_valet_cockpit(4, 77, 3, 10, 20, 0, false));
  steps(1);
  auto dp = cockpit().dp_drawer();
  ASSERT_TRUE(dp);
  EXPECT_EQ(dp->stock_size(), 1) << "no deviltry table: a stock of 1";
  EXPECT_EQ(dp->shown().target, 0) << "the DP maximum is 0";
  test_support::prepare(*dp);
  EXPECT_EQ(test_support::inspect_kind(*dp, "number").at(0).text, "0[10]") << "a divisor of 0 shows 0 %";
}

// ---- companion panels ------------------------------------------------------------------------

class Valets : public Hud {
 protected:
  // Lists the companions from top to bottom by sorting on the panels' y. A removed panel can still
  // be gliding out, so the alive flag is checked and not just whether the panel is found.
  std::vector<std::int32_t> column() {
    std::vector<std::pair<float, std::int32_t>> rows;
    for (std::int32_t id : {71, 72, 73, 74})
      if (auto panel = cockpit().find_valet_panel(id); panel && panel->alive) rows.push_back({panel->position().y, id});
    std::sort(rows.begin(), rows.end());
    std::vector<std::int32_t> out;
    for (auto& [y, id] : rows) out.push_back(id);
    return out;
  }
  std::shared_ptr<vl_drawer_t> panel(std::int32_t id) { return cockpit().find_valet_panel(id); }
};

TEST_F(Valets, TwoAdditionsInAFrameRelocateOnceAndSlideInFromTheLeft) {
  // Both commands are pushed before a single step. Using run() would put the additions into
  // different frames and relocate the column twice.
  screen().container()->push(screen().add_valet_cockpit(4, 71, 3, 10, 20, 5, false));
  screen().container()->push(screen().add_valet_cockpit(5, 72, 4, 15, 30, 2, false));
  rig.step(1.0 / 60.0);
  EXPECT_EQ(column(), (std::vector<std::int32_t>{72, 71}));
  // position() is already the place the panel is heading for, while glide() is where it is drawn
  // now. Rows are 26 apart, so the second panel is at 78 + 26 = 104.
  EXPECT_FLOAT_EQ(panel(72)->position().y, 78.0f);
  EXPECT_FLOAT_EQ(panel(71)->position().y, 104.0f);
  ASSERT_TRUE(panel(72)->glide());
  // The wide tolerance leaves room for what the panel has already moved in this first frame.
  EXPECT_NEAR(panel(72)->glide()->x, -300.0, 60.0) << "sliding in from the left";
  EXPECT_FLOAT_EQ(cockpit().dp_drawer()->position().y, 50.0f);
  steps(300);
  EXPECT_FALSE(panel(72)->glide());
  auto drawn = test_support::inspect_kind(*panel(71), "gauge").at(0);
  EXPECT_FLOAT_EQ(drawn.rect[0], 76.0f);
  EXPECT_FLOAT_EQ(drawn.rect[1], 104.0f + 19.0f);

  // An existing companion only changes level and HP: the column stays.
  run(screen().add_valet_cockpit(4, 71, 9, 12, 20, 5, false));
  EXPECT_EQ(panel(71)->level, 9);
  EXPECT_FALSE(panel(71)->glide());
}

// Panels without the flag come first, then lower numbers, compared as unsigned: -1 becomes the
// largest value and sorts after 9. Companion 71 has the lowest number of the four but is last
// because of its flag.
TEST_F(Valets, OrderFlagThenUnsignedNumberThenId) {
  struct add_t {
    std::uint32_t unit;
    std::int32_t id, number;
    bool flag;
  } adds[] = {{4, 71, 0, true}, {5, 72, 9, false}, {6, 73, -1, false}, {7, 74, 1, false}};
  for (const add_t& a : adds) screen().container()->push(screen().add_valet_cockpit(a.unit, a.id, 1, 5, 5, a.number, a.flag));
  run(screen().settle_valet_cockpit());
  EXPECT_EQ(column(), (std::vector<std::int32_t>{74, 72, 73, 71}));
  EXPECT_FALSE(panel(71)->glide()) << "settled: no panel slides";
  EXPECT_FLOAT_EQ(panel(74)->position().x, 0.0f);
}

TEST_F(Valets, RemovingTheLastCompanionHidesTheDpAfterATenthOfASecond) {
  run(screen().add_valet_cockpit(4, 71, 3, 10, 20, 0, false));
  run(screen().settle_valet_cockpit());
  std::weak_ptr<vl_drawer_t> gone = panel(71);
  std::weak_ptr<dp_drawer_t> dp = cockpit().dp_drawer();
  // Called directly and not through a command, so the panel is marked as gone at once, while its
  // object remains until it has glided out.
  cockpit().remove_valet(4);
  EXPECT_FALSE(gone.lock()->alive);
  rig.step(0.05);  // the relocation starts the countdown
  EXPECT_NEAR(dp.lock()->countdown, 0.1, 1e-9);
  rig.step(0.05);
  EXPECT_NEAR(dp.lock()->countdown, 0.05, 1e-9);
  // The countdown had 0.05 left, so this step runs it out and the display starts for x -300, off
  // to the left.
  rig.step(0.06);
  ASSERT_TRUE(dp.lock()->glide());
  EXPECT_FLOAT_EQ(dp.lock()->position().x, -300.0f);
  steps(600);
  EXPECT_TRUE(dp.expired());
  EXPECT_TRUE(gone.expired()) << "the panel glided out and removed itself";
}

// Companion 71 is bound to unit 4. The plain commands look the panel up by unit and those ending
// in by_id by companion, so both ways have to reach the same panel.
TEST_F(Valets, HpAndLevelByUnitOrId) {
  run(screen().add_valet_cockpit(4, 71, 3, 10, 20, 0, false));
  run(screen().change_valet_hp(9, 1, 20));  // no panel bound to unit 9
  EXPECT_EQ(panel(71)->shown().target, 10);
  run(screen().change_valet_hp(4, 2, 20));
  EXPECT_EQ(panel(71)->shown().target, 2);
  run(screen().change_valet_hp_by_id(71, 3, 25));
  EXPECT_EQ(panel(71)->maximum(), 25);
  run(screen().make_valet_level_callback(4, 6));
  EXPECT_EQ(panel(71)->level, 6);
  run(screen().change_valet_level_by_id(71, 8));
  EXPECT_EQ(panel(71)->level, 8);
}

// ---- the caption band ------------------------------------------------------------------------

class Caption : public Hud {
 protected:
  // The band is made together with the status drawers. band() dereferences it unchecked, so it
  // must not be called before this.
  void SetUp() override { make_status(); }
  caption_drawer_t& band() { return *cockpit().caption_drawer(); }
  double opacity() { return band().group()->alpha; }
  // The text object exists only while a caption is in use, so its absence reads as an empty
  // string.
  std::string text() { return band().text() ? std::string(band().text()->text().view()) : ""; }
};

// Captions wait in a queue and each is kept by its holder. When the newest holder dies the next
// live one takes over at full opacity within one step; a fade out starts once no live holder is
// left.
TEST_F(Caption, TheNewestLiveHolderIsShownAndTheOlderReturnsWithoutAFade) {
  auto older = std::make_shared<int>(1);
  auto newer = std::make_shared<int>(2);
  run(screen().caption("B1F", older, 0));
  run(screen().caption("Boss", newer, 0));
  EXPECT_EQ(band().state(), caption_drawer_t::fading_in);
  // A fade in takes half a second, so 0.25 s brings the opacity to 0.5.
  steps(1, 0.25);
  EXPECT_NEAR(opacity(), 0.5, 1e-9);
  steps(1, 0.25);
  EXPECT_EQ(band().state(), caption_drawer_t::showing);
  EXPECT_EQ(text(), "Boss");
  newer.reset();
  steps(1, 0.1);
  EXPECT_EQ(text(), "B1F");
  EXPECT_EQ(opacity(), 1.0);
  older.reset();
  steps(1, 0.1);
  EXPECT_EQ(band().state(), caption_drawer_t::fading_out);
  // The step that noticed the dead holder already counted toward the fade: 0.1 + 0.4 is the full
  // half second.
  steps(1, 0.4);
  EXPECT_EQ(band().state(), caption_drawer_t::idle);
  EXPECT_FALSE(band().text()) << "released until the next caption";
}

// A fade in is not cut short when its holder dies. At 0.2 s it is still rising; the next step
// passes 0.5 s, finds the holder gone and goes straight on to fading out.
TEST_F(Caption, AHolderThatDiesWhileFadingInIsDroppedOnceShown) {
  auto hold = std::make_shared<int>(0);
  run(screen().caption("B1F", hold, 0));
  hold.reset();
  steps(1, 0.2);
  EXPECT_EQ(band().state(), caption_drawer_t::fading_in);
  steps(1, 0.4);
  EXPECT_EQ(band().state(), caption_drawer_t::fading_out);
  EXPECT_TRUE(band().queue().empty());
}

TEST_F(Caption, ACutCaptionAppearsAndLeavesInOneStep) {
  auto hold = std::make_shared<int>(0);
  // The last argument of 1 asks for a cut: the opacity is full before a further step, and the band
  // is idle one step after the holder goes.
  run(screen().caption("Camp", hold, 1));
  EXPECT_EQ(opacity(), 1.0);
  steps(1, 0.01);
  EXPECT_EQ(band().state(), caption_drawer_t::showing);
  hold.reset();
  steps(1, 0.01);
  EXPECT_EQ(band().state(), caption_drawer_t::idle);
  EXPECT_EQ(opacity(), 0.0);
}

TEST_F(Caption, ARequestWhileFadingOutFadesInFromThere) {
  auto hold = std::make_shared<int>(0);
  run(screen().caption("B1F", hold, 0));
  steps(1, 0.5);
  hold.reset();
  steps(1, 0.2);  // to showing, then fading out: 1 - 0.4
  EXPECT_NEAR(opacity(), 0.6, 1e-9);
  auto again = std::make_shared<int>(0);
  run(screen().caption("B2F", again, 0));
  EXPECT_EQ(band().state(), caption_drawer_t::fading_in);
  // The fade goes on from the 0.6 it had reached, and 0.1 s adds 0.1 / 0.5 = 0.2. Starting again
  // from 0 would give 0.2 here.
  steps(1, 0.1);
  EXPECT_NEAR(opacity(), 0.8, 1e-9);
  run(screen().caption("", again, 0));
  EXPECT_EQ(band().queue().size(), 1u) << "an empty text queues nothing";
}

}  // namespace
}  // namespace ostrel::Interface
