// The sub-orders of a use's order on the battle screen: each places its
// commands at a time of the motion, read from a timing record whose seven
// points are all distinct (1.1, 1.3, 1.7, 1.9, 2.3, 2.9 and 3.1 s), so the
// start time of each line names the point it was placed at.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/act/suborders.h"
#include "tests/battle/act/stage_play.h"
#include "tests/support/presentation_rig.h"

namespace {

namespace act = ostrel::battle::act;
using act::handle_t;
using lines_t = std::vector<std::string>;
using test_support::presentation_rig_t;

using stage_play::distinct_timing;
using stage_play::fire;

// One case of the table below. The sub-order comes from a factory, so a row gets a fresh object
// when its turn comes, and nothing that one firing uses up can leak into another row.
struct suborder_row_t {
  const char* name;
  std::function<std::unique_ptr<act::suborder_t>()> make;
  // The whole trace the sub-order must leave, in order: a start time in milliseconds, then the
  // command with its arguments. The list is compared as a whole, so an extra command fails as well
  // as a missing one. An empty list means that nothing is placed.
  lines_t lines;
};

// Wraps a field-setting function into a factory for a table row. The function sees the concrete
// type S, which it needs to reach the fields, while the caller gets only the base pointer.
// Functions that capture by reference use locals of the test, so such a factory must not outlive
// the test body.
template <class S>
std::function<std::unique_ptr<act::suborder_t>()> so(std::function<void(S&)> fill) {
  return [fill] {
    auto s = std::make_unique<S>();
    fill(*s);
    return std::unique_ptr<act::suborder_t>(std::move(s));
  };
}

const act::area_t so_area{4, 5, 6, 7};

// One row per sub-order: its fields and the lines it places.
TEST(TimedSuborders, EachPlacesItsCommandsAtItsTime) {
  // The two states of a token that the rows try: token stays owned until the test ends, so it is
  // live whenever a row fires, while expired watches an object whose only owner lets go of it
  // below, so it is set but leads to nothing.
  auto token = std::make_shared<int>(1);
  auto gone = std::make_shared<int>(2);
  std::weak_ptr<void> expired = gone;
  gone.reset();
  // Times are printed on a grid of 10 ms: points 3 and 4 appear as 1700 and 1900, while points 5,
  // 6 and 7 come out one step late as 2310, 2910 and 3110. Fields that a row leaves alone show the
  // defaults of the type.
  const suborder_row_t rows[] = {
      {"shake_so",
       so<act::shake_so>([](act::shake_so& s) {
         // The lead is a share of the duration, not seconds: 1.7 - 0.5 * 0.4 = 1.5 s. The late row
         // counts back from point 4 instead: 1.9 - 0.25 * 0.4 = 1.8 s.
         s.strength = 2.0;
         s.duration = 0.4;
         s.lead = 0.5;
       }),
       {"1500 make_shake_callback(2,0.4)"}},
      {"shake_so late",
       so<act::shake_so>([](act::shake_so& s) {
         s.strength = 2.0;
         s.duration = 0.4;
         s.late = true;
         s.lead = 0.25;
       }),
       {"1800 make_shake_callback(2,0.4)"}},
      {"singly_so",
       so<act::singly_so>([](act::singly_so& s) {
         s.singly = 7;
         s.from = {1, 1, 2, 2};
         s.serial = 9;
         s.to = so_area;
         // The offset is in seconds and is added to point 3: 1.7 + 0.2 = 1.9 s, which only happens
         // to be the time of point 4 as well.
         s.offset = 0.2;
       }),
       {"1900 flash(7,(1,1,2,2),0x00000009,(4,5,6,7))"}},
      {"flash_unit_so late",
       so<act::flash_unit_so>([](act::flash_unit_so& s) {
         s.singly = 25;
         s.serial = 9;
         s.to = so_area;
         // Late means point 7 here but point 4 for shake_so, sound_so and erase_actors_t, so the
         // flag cannot be read the same way across types.
         s.late = true;
       }),
       {"3110 flash(25,(0,0,0,0),0x00000009,(4,5,6,7))"}},
      {"effect_so",
       so<act::effect_so>([](act::effect_so& s) {
         s.effect = 44;
         s.param = 3;
         s.area = so_area;
         s.late = true;
         // A negative offset moves the effect ahead of its point: 3.1 - 0.1 = 3.0 s, printed as
         // 3010.
         s.offset = -0.1;
       }),
       {"3010 effect(44,(4,5,6,7),3,[(4.5,5.5)],[],[(4,6)],none,(0,0,0))"}},
      {"sound_so",
       so<act::sound_so>([](act::sound_so& s) {
         s.sound = ostrel::basic_string_t("se020");
         s.volume = 0.5f;
       }),
       {"1700 make_sound_callback(\"se020\",0.5)"}},
      {"sound_so late",
       so<act::sound_so>([](act::sound_so& s) {
         s.sound = ostrel::basic_string_t("se020");
         s.late = true;
       }),
       {"1900 make_sound_callback(\"se020\",1)"}},
      {"footer_so",
       so<act::footer_so>([](act::footer_so& s) {
         s.serial = 9;
         s.text = ostrel::basic_string_t("Poison");
       }),
       {"3110 footer(0x00000009,\"Poison\")"}},
      {"dead_to_hide_like_so",
       so<act::dead_to_hide_like_so>([](act::dead_to_hide_like_so& s) {
         s.serial = 9;
         s.animate = false;
         s.instant = true;
       }),
       {"3110 dead(0x00000009,true)"}},
      {"burn_item_t<3>",
       so<act::burn_item_t<3>>([](act::burn_item_t<3>& s) {
         // The template argument is the number of the point: 3 gives 1700 here and 6 gives 2910 in
         // the next row. The last argument of the command is true in this row, which names an
         // owner, and false in the one without.
         s.owner = 9;
         s.cell = {2, 3};
         s.item = 17;
       }),
       {"1700 pop_item(17,(2,3),true)"}},
      {"burn_item_t<6>",
       so<act::burn_item_t<6>>([](act::burn_item_t<6>& s) {
         s.cell = {2, 3};
         s.item = 17;
       }),
       {"2910 pop_item(17,(2,3),false)"}},
      {"erase_actor_t",
       so<act::erase_actor_t>([](act::erase_actor_t& s) { s.serial = 9; }),
       {"1700 make_callback(0x00000009)"}},
      {"erase_actors_t",
       so<act::erase_actors_t>([](act::erase_actors_t& s) {
         s.serials = {8, 9};
         s.late = true;
         s.keep = std::make_shared<int>(0);
       }),
       {"1900 callback(ref)", "1900 make_callback(0x00000008)", "1900 make_callback(0x00000009)"}},
      {"erase_actors_t vanish",
       so<act::erase_actors_t>([](act::erase_actors_t& s) {
         s.serials = {8, 9};
         // A nonzero vanish puts an erase line before the closing callback of a serial, actor by
         // actor rather than all erasures first.
         s.vanish = 2;
       }),
       {"1700 erase(0x00000008,2)", "1700 make_callback(0x00000008)", "1700 erase(0x00000009,2)",
        "1700 make_callback(0x00000009)"}},
      {"shows_so<3>",
       so<act::shows_so<3>>([&](act::shows_so<3>& s) {
         // The entry with the expired token is skipped without a line, and the live one still
         // shows. The hides_so<5> row swaps the two, so a skip at the front does not end the walk
         // through the entries either.
         s.entries = {{8, token}, {9, expired}};
         s.flag1 = true;
       }),
       {"1700 make_show_callback(0x00000008,{ref,true,false,-1})"}},
      {"hides_so<5>",
       so<act::hides_so<5>>([&](act::hides_so<5>& s) {
         s.entries = {{8, expired}, {9, token}};
         s.flag2 = true;
       }),
       {"2310 hide(0x00000009,{ref,false,true,-1})"}},
      {"hides_so<7>",
       so<act::hides_so<7>>(
           [&](act::hides_so<7>& s) {
             s.entries = {{8, token}};
           }),
       {"3110 hide(0x00000008,{ref,false,false,-1})"}},
      {"hide_actor_t",
       so<act::hide_actor_t>(
           [&](act::hide_actor_t& s) {
             s.serial = 9;
             // Unlike the list forms above, a single hide with an expired token still hides the
             // actor, only with null in place of the token.
             s.token = expired;
             s.flag1 = true;
           }),
       {"1700 hide(0x00000009,{null,true,false,-1})"}},
      {"hide_actor_t fresh",
       so<act::hide_actor_t>(
           [](act::hide_actor_t& s) {
             s.serial = 9;
             s.fresh_token = true;
           }),
       {"1700 actor_callback(0x00000009,ref)", "1700 hide(0x00000009,{ref,false,false,-1})"}},
      {"ignite_actor_t",
       so<act::ignite_actor_t>(
           [](act::ignite_actor_t& s) {
             s.serial = 9;
             s.reveal = true;
             // The sound follows the ignition by 0.1 s, 1.7 + 0.1 = 1.8 s, and needs reveal as
             // well: the quiet row sets with_sound alone and gets neither the wait nor the sound.
             s.with_sound = true;
           }),
       {"1700 make_ignite_callback(0x00000009,true,false)", "1700 wait(0.1)", "1800 se(\"sb050\",1)"}},
      {"ignite_actor_t quiet",
       so<act::ignite_actor_t>(
           [](act::ignite_actor_t& s) {
             s.serial = 9;
             s.with_sound = true;
           }),
       {"1700 make_ignite_callback(0x00000009,false,false)"}},
      {"modify_actor_s",
       so<act::modify_actor_s>(
           [](act::modify_actor_s& s) {
             s.serial = 9;
             s.look = 31;
             s.look_value = 1.5f;
             s.marker = 2;
             s.footer.hp = 20;
             s.footer.max_hp = 40;
             s.footer.danger = 1;
           }),
       {"1700 modify(0x00000009,31,1.5,2)", "1700 footer_hp(0x00000009,20,40,1)"}},
      {"modify_actor_s text",
       so<act::modify_actor_s>(
           [](act::modify_actor_s& s) {
             s.serial = 9;
             s.look = 31;
             s.footer.text = ostrel::basic_string_t("Frog");
           }),
       {"1700 modify(0x00000009,31,0,0)", "1700 footer(0x00000009,\"Frog\")"}},
      {"move_actor_t",
       so<act::move_actor_t>(
           [](act::move_actor_t& s) {
             s.dir = 3;
             s.x = 5;
             s.y = 6;
             s.serial = 9;
           }),
       {"2910 with_actor(0x00000009,3,false,false)", "2910 make_move_callback(0x00000009,(5,6))"}},
      {"dash_actor_t camera",
       so<act::dash_actor_t>(
           [](act::dash_actor_t& s) {
             s.dir = 3;
             s.x = 5;
             s.y = 6;
             s.follow_camera = true;
             s.serial = 9;
           }),
       {"2910 make_unfocus_callback()", "2910 camera_to_point((5,6),0,nan,0)",
        "2910 with_actor(0x00000009,3,false,false)", "2910 make_move_callback(0x00000009,(5,6))"}},
      {"begin_hug_so",
       so<act::begin_hug_so>(
           [](act::begin_hug_so& s) {
             s.serial = 9;
             s.other = 8;
           }),
       {"1700 make_begin_hug_callback(0x00000009,0x00000008,false)"}},
      {"end_hug_so",
       so<act::end_hug_so>(
           [](act::end_hug_so& s) {
             s.serial = 9;
             s.x = 1;
             s.y = 2;
             s.dir = 4;
           }),
       {"1700 make_move_callback(0x00000009,(1,2))", "1700 with_actor(0x00000009,4,false,false)",
        "1700 make_end_hug_callback(0x00000009)"}},
      {"change_aura_so",
       so<act::change_aura_so>(
           [](act::change_aura_so& s) {
             s.serial = 9;
             s.aura = 5;
             s.aura_value = 0.5f;
           }),
       {"1900 make_aura_callback(0x00000009,5,0.5,false)"}},
      {"actor_condition_so",
       so<act::actor_condition_so>(
           [](act::actor_condition_so& s) {
             s.serial = 9;
             s.conditions = {3};
           }),
       {"1900 actor_condition(0x00000009,[3],[])"}},
      {"actor_condition_so 6",
       so<act::actor_condition_so>(
           [](act::actor_condition_so& s) {
             s.serial = 9;
             s.at_point6 = true;
           }),
       {"2910 actor_condition(0x00000009,[],[])"}},
      {"actor_condition_so 6 and 7",
       so<act::actor_condition_so>(
           [](act::actor_condition_so& s) {
             s.serial = 9;
             s.at_point6 = true;
             // Point 7 wins when both flags are set; with neither, the conditions come at point 4.
             s.at_point7 = true;
           }),
       {"3110 actor_condition(0x00000009,[],[])"}},
      {"discard_objects_t<4>",
       so<act::discard_objects_t<4>>(
           [](act::discard_objects_t<4>& s) {
             s.objects = {std::make_shared<int>(0), nullptr};
           }),
       {"1900 discard_objects(2)"}},
      {"drop_items_t",
       so<act::drop_items_t>(
           [](act::drop_items_t& s) {
             // Empty landing handles leave nothing to wait for, so both items are lifted at point
             // 4 and sink one step later. The lifts come before the first sinking. The callback
             // shows null because this row sets no keep.
             s.items = {{8, {}}, {9, {}}};
           }),
       {"1900 callback(null)", "1900 make_place_callback(0x00000008,1.5)", "1900 make_place_callback(0x00000009,1.5)",
        "1910 subside(0x00000008,1)", "1910 subside(0x00000009,1)"}},
      {"marker_so", so<act::marker_so>([](act::marker_so& s) { s.markers = {8}; }), {"1900 marker({0x00000008})"}},
      {"marker_so early",
       so<act::marker_so>(
           [](act::marker_so& s) {
             s.markers = {8};
             s.early = true;
           }),
       {"1700 marker({0x00000008})"}},
      {"marker_blind_so",
       so<act::marker_blind_so>([](act::marker_blind_so& s) { s.blind = true; }),
       {"1900 make_marker_blind_callback(true)"}},
      {"reset_marker_t",
       so<act::reset_marker_t>([](act::reset_marker_t& s) { s.serial = 9; }),
       {"1700 reset_marker({0x00000009})"}},
      {"reset_marker_t value",
       so<act::reset_marker_t>(
           [](act::reset_marker_t& s) {
             s.serial = 9;
             s.with_value = true;
             s.value = 3;
           }),
       {"1700 set_detect_value(3)", "1700 reset_marker({0x00000009})"}},
      {"update_marker_t",
       so<act::update_marker_t>([](act::update_marker_t&) {}),
       {"1700 make_update_marker_callback()"}},
      {"update_marker_t value",
       so<act::update_marker_t>(
           [](act::update_marker_t& s) {
             s.with_value = true;
             s.value = 3;
           }),
       {"1700 set_detect_value(3)", "1700 make_update_marker_callback()"}},
      {"hide_marker_t",
       so<act::hide_marker_t>(
           [&](act::hide_marker_t& s) {
             s.serial = 9;
             // The marker goes 0.1 s before point 3: 1.7 - 0.1 = 1.6 s. An expired token, in the
             // next row, places nothing at all.
             s.token = token;
           }),
       {"1600 hide_marker(0x00000009,live)"}},
      {"hide_marker_t expired",
       so<act::hide_marker_t>(
           [&](act::hide_marker_t& s) {
             s.serial = 9;
             s.token = expired;
           }),
       {}},
      {"update_detect_so",
       so<act::update_detect_so>([](act::update_detect_so& s) { s.value = 4; }),
       {"1700 set_detect_value(4)"}},
      {"touch_ladar_so",
       so<act::touch_ladar_so>(
           [](act::touch_ladar_so& s) {
             s.cells = {12, -1};
           }),
       {"2310 touch_radar([12,-1])"}},
      {"scope_so",
       so<act::scope_so>(
           [&](act::scope_so& s) {
             s.scope_id = 2;
             s.target = token;
             s.visible = true;
           }),
       {"1900 scope(2,live,true)"}},
      {"show_alert_so",
       so<act::show_alert_so>([](act::show_alert_so& s) { s.on = false; }),
       {"1700 show_alert(false)"}},
      {"show_loss_so", so<act::show_loss_so>([](act::show_loss_so& s) { s.on = false; }), {"1700 show_loss(false,0)"}},
      {"show_dark_so",
       so<act::show_dark_so>([](act::show_dark_so& s) { s.darkness = 0.0f; }),
       {"1700 make_dark_callback(0,1)"}},
  };
  for (const suborder_row_t& row : rows) {
    std::unique_ptr<act::suborder_t> s = row.make();
    EXPECT_EQ(fire(*s), row.lines) << row.name;
  }
}

// A dropped item whose landing node has not finished is lifted after it,
// and sinks only once both that and the release have happened.
TEST(TimedSuborders, ADroppedItemWaitsForItsLandingAndTheRelease) {
  presentation_rig_t rig;
  {
    act::timing_t timing;
    // The release is due at 0.25 s and the landing at 0.6 s, so here the landing is the later one
    // and decides when the item is lifted.
    timing.point4 = 0.25;
    // The stage lives only for this block: what run placed on the screen must play on after the
    // stage is gone.
    act::stage_t stage(&rig.screen(), nullptr, nullptr);
    const handle_t landing = rig.screen().container()->push(rig.screen().wait(0.6));
    act::drop_items_t so;
    so.items = {{8, landing}};
    so.keep = std::make_shared<int>(0);
    so.run(rig.screen(), stage, timing);
    // run hands the held object on to what it placed, which is why the sub-order is empty before
    // any time has passed.
    EXPECT_FALSE(so.keep);
  }
  ASSERT_TRUE(rig.run_until_idle(1.0 / 100.0));
  EXPECT_EQ(rig.start_of("callback(ref)"), 250);
  EXPECT_EQ(rig.start_of("make_place_callback(0x00000008,1.5)"), 600);
  EXPECT_EQ(rig.start_of("subside(0x00000008,1)"), 610);
}

// Times near the origin and before a point: never below 0 (the origin's
// wait of 0 ends on the first step), and a node of its own just before the
// point. Both nodes end within the same step of the rig.
TEST(TimedSuborders, EarlyNodesHaveTheirOwnNodeAndNeverComeBeforeTheOrigin) {
  auto token = std::make_shared<int>(0);
  act::timing_t timing;
  // The marker would go at 0.05 - 0.1 = -0.05 s, which is held at 0. The other points keep the
  // defaults of timing_t, and the radar below lands on the origin too.
  timing.point3 = 0.05;
  act::hide_marker_t hide;
  hide.serial = 9;
  hide.token = token;
  EXPECT_EQ(fire(hide, timing), (lines_t{"10 hide_marker(0x00000009,live)"}));
  act::touch_ladar_so radar;
  EXPECT_EQ(fire(radar, timing), (lines_t{"10 touch_radar([])"}));

  presentation_rig_t rig;
  act::stage_t stage(&rig.screen(), nullptr, nullptr);
  act::reset_marker_t reset;
  reset.serial = 9;
  reset.with_value = true;
  reset.value = 2;
  act::update_detect_so detect;
  detect.value = 5;
  // Both sub-orders write the detect value around point 3, so their order decides which value
  // stays: first the 2 of the reset, then 5.
  reset.run(rig.screen(), stage, distinct_timing());
  detect.run(rig.screen(), stage, distinct_timing());
  ASSERT_EQ(stage.second.points.size(), 2u);
  // The first key is the largest double below 1.7. That gap is far smaller than a step of the rig,
  // yet it is enough to keep this node from merging with one at 1.7 itself.
  EXPECT_EQ(stage.second.points.begin()->first, std::nextafter(1.7, 0.0));
  ASSERT_TRUE(rig.run_until_idle(1.0 / 100.0));
  lines_t values;
  for (const std::string& line : rig.trace) {
    if (line.find("set_detect_value") != std::string::npos || line.find("reset_marker") != std::string::npos)
      values.push_back(line);
  }
  EXPECT_EQ(values,
            (lines_t{"1700 set_detect_value(2)", "1700 reset_marker({0x00000009})", "1700 set_detect_value(5)"}));
}

// Each entry's token is taken out as it fires: a second fire shows nothing.
TEST(TimedSuborders, VisibilitySubordersActOnce) {
  auto token = std::make_shared<int>(0);
  act::shows_so<3> shows;
  // The test keeps its own owner of the token over both fires, so the empty second result comes
  // from the sub-order having used its entry up and not from an expired token.
  shows.entries = {{8, token}};
  EXPECT_EQ(fire(shows).size(), 1u);
  EXPECT_TRUE(fire(shows).empty());
}

}  // namespace
