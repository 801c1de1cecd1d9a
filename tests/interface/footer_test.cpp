// The footer under a unit: pictures by kind, the gauge and number from HP,
// the detail switch, kind 2's display bit, kind changes and gauge hides.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/registry_store.h"
#include "core/frame_input.h"
#include "interface/footer.h"
#include "tests/interface/actor_ops_fixture.h"
#include "ui/widget/font_text.h"
#include "ui/widget/image_box.h"

namespace {

using actor_ops_test::ActorOps;
namespace I = ostrel::Interface;

// In these rows the gauge picture is the frame's number plus 10, and the red pair is the normal
// pair plus 5: kind 8 has 1215 and 1225, in red 1220 and 1230.
TEST(FooterPictures, KindsZeroToThirteenNormalAndRed) {
  struct row_t {
    std::int32_t kind;
    I::footer_pictures_t normal, red;
  };
  const row_t rows[] = {
      {0, {1214, 1224}, {1219, 1229}},  {1, {1214, 1224}, {1219, 1229}},  {2, {1214, 1224}, {1219, 1229}},
      {3, {1214, 1224}, {1219, 1229}},  {4, {1214, 1224}, {1219, 1229}},  {5, {1214, 1224}, {1219, 1229}},
      {6, {1214, 1224}, {1219, 1229}},  {7, {1214, 1224}, {1219, 1229}},  {8, {1215, 1225}, {1220, 1230}},
      {9, {1216, 1226}, {1221, 1231}},  {10, {1216, 1226}, {1221, 1231}}, {11, {1216, 1226}, {1221, 1231}},
      {12, {1213, 1223}, {1218, 1228}}, {13, {1212, 1222}, {1217, 1227}},
  };
  for (const row_t& r : rows) {
    SCOPED_TRACE(r.kind);
    EXPECT_EQ(I::footer_pictures(r.kind, false).frame, r.normal.frame);
    EXPECT_EQ(I::footer_pictures(r.kind, false).gauge, r.normal.gauge);
    EXPECT_EQ(I::footer_pictures(r.kind, true).frame, r.red.frame);
    EXPECT_EQ(I::footer_pictures(r.kind, true).gauge, r.red.gauge);
  }
}

class Footers : public ActorOps {
 protected:
  // Sets the kind before a command makes the footer, since the footer takes its kind from the
  // actor at that point.
  std::shared_ptr<I::actor_t> add_kind(std::uint32_t serial, std::int32_t kind) {
    auto a = add(serial);
    a->footer_kind = kind;
    return a;
  }
  // The detail switch as the input pass of the scene's footers sees it.
  void details(bool on) {
    // The setting alone changes nothing: the input pass has to read it, and a footer follows only
    // at its next refresh_parts.
    RegWriteDword("main", "BtlTextVisible", on ? 1u : 0u);
    ostrel::inputter::state_t state;
    I::footer_t::input_t::of(core.get())->input(state);
  }
  // A missing part gives "-" here and -1 in gauge, values that the expected results do not use, so
  // a missing part cannot pass for an empty one.
  static std::string number(const I::actor_t& a) {
    auto part = a.footer->text_part();
    return part ? std::string(part->text.view()) : "-";
  }
  static double gauge(const I::actor_t& a) {
    auto part = a.footer->gauge_part();
    return part && part->gauge ? part->gauge->value() : -1.0;
  }
};

TEST_F(Footers, HpGivesAPercentageAndAClampedNumber) {
  struct row_t {
    double maximum, value;
    double percent;
    const char* shown;
  };
  // A maximum of 0 gives 0 instead of a division. A value above the maximum is clamped, so 100 of
  // 80 shows 80. Fractions are dropped before the percentage is taken: 0.9 of 80 counts as 0, not
  // 1 percent. One of 3 is cut to 33.
  const row_t rows[] = {{0.0, 0.5, 0.0, "0"}, {80.0, 100.0, 100.0, "80"}, {80.0, 0.9, 0.0, "0"},
                        {80.0, 40.0, 50.0, "40"}, {3.0, 1.0, 33.0, "1"}};
  std::uint32_t serial = 1;
  for (const row_t& r : rows) {
    SCOPED_TRACE(r.value);
    auto a = add_kind(serial++, 7);
    run(screen->footer_hp(serial - 1, 0, r.maximum, r.value));
    ASSERT_TRUE(a->footer);
    // The command stores the values; the refresh brings them into the parts that are read below.
    a->footer->refresh_parts();
    EXPECT_EQ(gauge(*a), r.percent);
    EXPECT_EQ(number(*a), r.shown);
  }
}

TEST_F(Footers, TheDetailSwitchHidesTheNumberOfKindSevenAndAllOfKindOne) {
  auto seven = add_kind(1, 7);
  auto one = add_kind(2, 1);
  run(screen->footer_hp(1, 0, 10.0, 5.0));
  run(screen->footer_hp(2, 0, 10.0, 5.0));
  details(false);
  seven->footer->refresh_parts();
  one->footer->refresh_parts();
  // The parts themselves stay when hidden and only their widgets go, so the test asks for widgets
  // rather than for a null part.
  EXPECT_TRUE(seven->footer->gauge_part()->has_widgets());
  EXPECT_FALSE(seven->footer->text_part()->has_widgets());
  EXPECT_FALSE(one->footer->gauge_part()->has_widgets());
  details(true);
  seven->footer->refresh_parts();
  one->footer->refresh_parts();
  EXPECT_TRUE(seven->footer->text_part()->has_widgets());
  EXPECT_TRUE(one->footer->gauge_part()->has_widgets());
  details(false);
  auto held = std::make_shared<int>(0);
  I::footer_t::hold_details(held);
  // The input pass must run again after the request, because that is where the footers learn
  // whether details are shown. The switch stays off, so only the request can turn them on.
  details(false);
  one->footer->refresh_parts();
  EXPECT_TRUE(one->footer->gauge_part()->has_widgets()) << "a detail request shows details";
}

TEST_F(Footers, HoldingTheFastForwardKeyShowsTheDetails) {
  auto one = add_kind(1, 1);
  run(screen->footer_hp(1, 0, 10.0, 5.0));
  ostrel::input_info::frame_input_t& input = ostrel::input_info::frame_input();
  // The second pass also releases the key in the shared input state, so later tests do not find it
  // held.
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held);
    input.now.keys[0x1D] = held;  // left Ctrl, the default key
    details(false);
    one->footer->refresh_parts();
    EXPECT_EQ(one->footer->gauge_part()->has_widgets(), held);
  }
}

TEST_F(Footers, AFloorObjectShowsItsDescription) {
  auto trap = add_kind(1, 1);
  run(screen->add_lower_actor(1, 0x01000001, "Pit"));
  ASSERT_TRUE(trap->footer);
  EXPECT_EQ(number(*trap), "Pit");
  EXPECT_FALSE(trap->footer->gauge_part());
  // A kind 1 footer shows its parts only with details on, so the refresh would otherwise have
  // nothing to show.
  details(true);
  EXPECT_TRUE(trap->footer->refresh_parts());
  run(screen->add_lower_actor(2, 0x01000001, "nobody"));  // no actor of that serial: nothing happens
}

TEST_F(Footers, KindTwoShowsNothingWhileItsDisplayBitIsClear) {
  auto a = add_kind(1, 2);
  run(screen->footer(1, "name"));
  // With details on, the display bit is the only thing left that can keep this footer empty.
  details(true);
  EXPECT_FALSE(a->footer->refresh_parts());
  run(screen->set_detect_flags(0x20));
  EXPECT_TRUE(a->footer->refresh_parts());
}

TEST_F(Footers, AChangedKindMakesANewFooterAndModeOneIsRed) {
  auto a = add_kind(1, 7);
  run(screen->footer_hp(1, 0, 10.0, 5.0));
  // A weak pointer, so that the test does not keep the old footer alive and can see that it was
  // really released.
  std::weak_ptr<I::footer_t> old = a->footer;
  a->footer_kind = 12;
  // The new kind takes effect with this command. This form takes the mode last, and 1 selects the
  // red pictures.
  run(screen->footer_hp(1, 10.0, 10.0, 1));
  EXPECT_TRUE(old.expired());
  EXPECT_EQ(a->footer->kind, 12);
  EXPECT_TRUE(a->footer->gauge_part()->red);
  a->footer_kind = 9;
  run(screen->enemy_plate(1, "slime", true, 10.0, 4.0));
  auto text = a->footer->text_part();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->colour, I::footer_danger);
  // The plate shows the current HP, 4 of 10, and not the name it was given.
  EXPECT_EQ(std::string(text->text.view()), "4");
}

TEST_F(Footers, AGaugeHideKeepsTheValueAndShowsItAgainWhenReleased) {
  auto a = add_kind(1, 12);
  run(screen->footer_hp(1, 0, 100.0, 100.0));
  a->footer->refresh_parts();
  auto hide = std::make_shared<int>(0);
  run(screen->hide_footer_gauges(hide));
  EXPECT_TRUE(a->footer->gauge_hidden);
  // The value changes while the gauge is hidden. The long step gives the gauge time to move, yet
  // there is still nothing to show.
  run(screen->footer_hp(1, 0, 100.0, 50.0));
  step(2.0);
  EXPECT_FALSE(a->footer->refresh_parts());
  // The hide lasts as long as its owner. After the release the gauge returns with the 50 set
  // meanwhile, not the 100 from before the hide.
  hide.reset();
  EXPECT_TRUE(a->footer->refresh_parts());
  EXPECT_EQ(gauge(*a), 50.0);
}

TEST_F(Footers, AUnitWithoutHpShowsItsTextInstead) {
  auto row = test_support::stand_in_row(905);
  row.flags = I::actorinf_t::footer_3;
  // The table must be in place before the actor is added, since the actor is made from row 905.
  rows({row});
  auto a = add(1, 905);
  run(screen->footer_text_hp(1, "chest", 0, 10.0, 5.0));
  EXPECT_FALSE(a->footer->gauge_part());
  EXPECT_EQ(std::string(a->footer->text_part()->text.view()), "chest");
  // A plain HP command does not bring a gauge either, so the row's flag decides and not the choice
  // of command.
  run(screen->footer_hp(1, 0, 10.0, 5.0));
  EXPECT_FALSE(a->footer->gauge_part());
}

}  // namespace
