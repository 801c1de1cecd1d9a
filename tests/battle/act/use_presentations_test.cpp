// What a use shows besides the reactions: the gauge, level-up and
// companion-panel sub-orders, the HP-change figures, blows, scatters, item
// pops and the combine, placed against a timing record whose seven points
// are all distinct (1.1, 1.3, 1.7, 1.9, 2.3, 2.9 and 3.1 s), so the start
// time of each line names the point it was placed at.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/blow_scatter.h"
#include "battle/act/helpers.h"
#include "battle/act/hit_targets.h"
#include "battle/act/show_log.h"
#include "battle/act/suborders.h"
#include "battle/act/timeline.h"
#include "battle/log_serial.h"
#include "tests/battle/act/stage_play.h"
#include "tests/support/presentation_rig.h"

namespace use_presentations_test {

namespace act = ostrel::battle::act;
using act::handle_t;
using lines_t = std::vector<std::string>;
using test_support::presentation_rig_t;
using facade_t = ostrel::Interface::interface_t;

using stage_play::distinct_timing;
using stage_play::fire;
using stage_play::play;

// The blows fly for 0.6 s.
act::timing_t blow_timing() {
  act::timing_t timing = distinct_timing();
  timing.move_time = 0.6;
  return timing;
}

// kind_flags chooses the gauge: 1 leads to change_hp, 2 to change_valet_hp and 0x100 to no gauge,
// while the footer line comes in all three cases. immediate moves the lines from point 7 to the
// origin, where they are stamped 10 because its wait of 0 ends on the first step.
std::unique_ptr<act::suborder_t> hp_so(std::uint32_t kind_flags, bool immediate) {
  auto s = std::make_unique<act::show_hp_t>();
  s->kind_flags = kind_flags;
  s->serial = 7;
  s->hp = 20;
  s->max_hp = 50;
  s->danger = 1;
  s->immediate = immediate;
  return s;
}

// The pop-up needs both a kind with a gauge and a level gained: kind 2 with 0 levels has none, and
// neither has kind 0 with 3 levels.
std::unique_ptr<act::suborder_t> levelup_so(std::uint8_t kind_flags, std::int32_t gained) {
  auto s = std::make_unique<act::show_levelup_t>();
  s->kind_flags = kind_flags;
  s->serial = 7;
  s->area = {1, 2, 2, 3};
  s->level = 5;
  s->hp = 30;
  s->max_hp = 40;
  s->levels_gained = gained;
  s->pop_flag = true;
  return s;
}

// Without values the numeric fields stay at their defaults, which must count as nothing to show:
// that row expects no line at all, not a gauge at 0.
std::unique_ptr<act::suborder_t> consumed_so(bool with_values) {
  auto s = std::make_unique<act::show_consumed_t>();
  s->serial = 7;
  if (with_values) {
    s->hp = 40;
    s->max_hp = 50;
    s->mp = 3;
    s->max_mp = 9;
    s->tp = 4;
    s->max_tp = 8;
    s->dp = 2.9f;
    // The speech hangs behind point 6, 2.9 + 0.25 = 3.15 s, and is printed one step on as 3160,
    // while the figures go out at point 1.
    s->voices = std::make_shared<ostrel::Interface::voice_list_t>(ostrel::Interface::voice_list_t{{5, 0, 9}});
  } else {
    // An empty list is no speech either.
    s->voices = std::make_shared<ostrel::Interface::voice_list_t>();
  }
  return s;
}

TEST(GaugeSuborders, EachPlacesItsFiguresAtItsTime) {
  struct row_t {
    const char* name;
    std::function<std::unique_ptr<act::suborder_t>()> make;
    lines_t lines;
  };
  const row_t rows[] = {
      {"player's HP at point 7",
       [] { return hp_so(1, false); },
       {"3110 change_hp(20,50,0)", "3110 footer_hp(0x00000007,20,50,1)"}},
      {"companion's HP at once",
       [] { return hp_so(2, true); },
       {"10 change_valet_hp(0x00000007,20,50)", "10 footer_hp(0x00000007,20,50,1)"}},
      {"an enemy's HP: the footer only", [] { return hp_so(0x100, false); }, {"3110 footer_hp(0x00000007,20,50,1)"}},
      {"DP",
       [] {
         auto s = std::make_unique<act::show_dp_t>();
         s->dp = 4;
         return std::unique_ptr<act::suborder_t>(std::move(s));
       },
       {"3110 make_dp_callback(4)"}},
      {"consumed: DP 2.9 shows 2, the speech a quarter second after point 6",
       [] { return consumed_so(true); },
       {"1100 change_hp(40,50,0)", "1100 make_mp_callback(3,9,false)", "1100 make_tp_callback(4,8,0x00000007)",
        "1100 make_dp_callback(2)", "3160 speak([(5,0,9)],{})"}},
      {"consumed nothing", [] { return consumed_so(false); }, {}},
      {"player's level: level, gauge, then the pop-up with the footer",
       [] { return levelup_so(1, 2); },
       {"3110 make_pc_level_callback(5)", "3110 change_hp(30,40,0)", "3110 pop_levelup((1,2,2,3),0x00000007,2,true)",
        "3110 footer_hp(0x00000007,30,40,0)"}},
      {"companion's level without levels gained: no pop-up",
       [] { return levelup_so(2, 0); },
       {"3110 make_valet_level_callback(0x00000007,5)", "3110 change_valet_hp(0x00000007,30,40)",
        "3110 footer_hp(0x00000007,30,40,0)"}},
      {"an enemy's level: the footer only", [] { return levelup_so(0, 3); }, {"3110 footer_hp(0x00000007,30,40,0)"}},
      {"companion turn", [] { return std::make_unique<act::show_valet_turn_t>(); }, {}},
      {"companion panel at point 4",
       [] {
         auto s = std::make_unique<act::add_valet_cockpit_so>();
         s->data_id = 71;
         s->valet_no = 3;
         s->hp = 10;
         s->max_hp = 20;
         s->serial = 4;
         s->panel_value = 5;
         s->panel_flag = true;
         return std::unique_ptr<act::suborder_t>(std::move(s));
       },
       {"1900 add_valet_cockpit(0x00000004,71,3,10,20,5,true)"}},
  };
  for (const row_t& row : rows) {
    std::unique_ptr<act::suborder_t> s = row.make();
    EXPECT_EQ(fire(*s), row.lines) << row.name;
  }
}

TEST(GaugeSuborders, LogLinesComeAtTheOriginOrAFrameAfterPointSeven) {
  // This number lives outside the test and is shared with other code, so it is set here to make
  // the first line independent of whatever logged before.
  ostrel::battle::logic::show_log_serial = 1;
  act::show_log_t<0> first(ostrel::basic_string_t("first"), {}, 0);
  act::show_log_t<8> last(ostrel::basic_string_t("last"), {}, 8);
  // The origin's own wait of 0 ends in the first step.
  EXPECT_EQ(fire(first), lines_t{"10 show_log(1,\"first\",none)"});
  const lines_t after_seven = fire(last);
  ASSERT_EQ(after_seven.size(), 1u);
  EXPECT_EQ(after_seven[0].rfind("3140 show_log(", 0), 0u) << after_seven[0];
}

TEST(GaugeSuborders, TheCompanionPanelOrderNeverDelaysTheUnit) {
  presentation_rig_t rig;
  act::add_valet_cockpit_t order;
  order.serial = 4;
  order.data_id = 71;
  handle_t after = rig.screen().container()->push(rig.screen().wait(0.3));
  handle_t result;
  order.execute(result, rig.screen(), after);
  // The result is the very node that was passed in, so whatever is chained behind the order starts
  // when after ends and not when the panel is done. The panel itself still waits for after, hence
  // the 300 ms below.
  EXPECT_EQ(result, after);
  ASSERT_TRUE(rig.run_until_idle(1.0 / 100.0));
  EXPECT_EQ(rig.lines("add_valet_cockpit"), lines_t{"300 add_valet_cockpit(0x00000004,71,0,0,0,0,false)"});
}

// The figure is what the change shows less the extra amount; the extra pops
// 0.4 s behind it.
TEST(ShowHpChange, TheExtraAmountPopsOnItsOwnAfterTheFigure) {
  const act::area_t area{1, 1, 2, 2};
  // The second field goes to the gauge and the footer, the third is the maximum there and the
  // fourth is the figure: 12 less an extra of 10 pops 2, while 10 less 10 leaves 0, for which no
  // figure pops at all.
  const act::hp_ex ten{30, 40, 100, 10, false, 0};
  const act::hp_ex twelve{30, 42, 100, 12, false, 0};
  struct row_t {
    const char* name;
    std::uint32_t kind_flags;
    const act::hp_ex* record;
    double extra;
    lines_t lines;
  };
  // The extra is due at 0.5 + 0.4 = 0.9 s and is stamped 890. Its pop ends in false, while the pop
  // of the figure ends in true. Without a record there is no gauge, no footer and no figure, only
  // the extra.
  const row_t rows[] = {
      {"10 and extra 10: only the extra",
       0x100,
       &ten,
       10,
       {"500 footer_hp(0x00000009,40,100,0)", "500 wait(0.4)", "890 pop_value((1,1,2,2),(1,1,2,2),0x00000009,10,false)"}},
      {"12 and extra 10: 2, then 10",
       1,
       &twelve,
       10,
       {"500 change_hp(42,100,0)", "500 footer_hp(0x00000009,42,100,0)",
        "500 pop_value((1,1,2,2),(1,1,2,2),0x00000009,2,true)", "500 wait(0.4)",
        "890 pop_value((1,1,2,2),(1,1,2,2),0x00000009,10,false)"}},
      {"no record, extra 5", 2, nullptr, 5, {"500 wait(0.4)", "890 pop_value((1,1,2,2),(1,1,2,2),0x00000009,5,false)"}},
      {"companion without extra",
       2,
       &ten,
       0,
       {"500 change_valet_hp(0x00000009,40,100)", "500 footer_hp(0x00000009,40,100,0)",
        "500 pop_value((1,1,2,2),(1,1,2,2),0x00000009,10,true)"}},
  };
  for (const row_t& row : rows) {
    const lines_t lines = play([&](facade_t& facade, act::stage_t& stage) {
      act::show_hp_change(facade, stage.second.at(0.5), 9, row.kind_flags, area, row.record, true, row.extra);
    });
    EXPECT_EQ(lines, row.lines) << row.name;
  }
}

// ---- blows ----------------------------------------------------------------------------------

act::blow_record_t blow_of(std::int32_t kind, float height, double fall) {
  // The flight goes along the y axis, 3 cells from (1,1) to (1,4), so its scale is 1.5. rest lies
  // one cell beyond the landing and shows up only in the expected lines of kind 0.
  act::blow_record_t b;
  b.unit = 7;
  b.from = {1, 1};
  b.to = {1, 4};
  b.rest = {1, 5};
  b.release = std::make_shared<int>(0);
  b.height = height;
  b.fall = fall;
  b.kind = kind;
  return b;
}

// The 3 passed last comes back in the place line and in the log line. It is not the kind of the
// blow, which happens to be 3 as well in one case.
lines_t blow(const act::blow_record_t& b) {
  return play([&](facade_t& facade, act::stage_t& stage) { act::play_blow(b, facade, stage, blow_timing(), 3); });
}

TEST(Blow, FlightLandingAndEndFollowTheRecord) {
  // Common to the cases below: the unit is placed and frozen and the release runs, all at point 2,
  // before the flight. What follows is stamped 1300 too, because the recorded flight takes no time
  // here: the 0.6 s is only an argument, and the order of the lines is what shows the sequence.
  const lines_t start = {"1300 make_place_callback(0x00000007,3)", "1300 freeze_actor(0x00000007,ref)",
                         "1300 callback(ref)"};
  const auto with = [&](lines_t rest) {
    lines_t all = start;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
  };
  // A flat flight always sinks; kind 0 rests on its cell.
  EXPECT_EQ(blow(blow_of(0, 0.01f, 1.0)),
            with({"1300 fly(0x00000007,(1,4),0.6)", "1300 subside(0x00000007,1)",
                  "1300 make_move_callback(0x00000007,(1,5))", "1300 callback2(ref)"}));
  // Along the y axis the actor is drawn 1.5 times taller; a full arc lands
  // without sinking; kind 3 is thrown out with its sound.
  EXPECT_EQ(blow(blow_of(3, 4.0f, 1.0)),
            with({"1300 hiscale(0x00000007,live,4,1.5)", "1300 toss(0x00000007,4,1,0.6)", "1300 se(\"ef093\",1)",
                  "1300 make_callback(0x00000007)", "1300 callback2(ref)"}));
  // The fall bound is the single-precision 0.99: 0.99 itself does not sink.
  EXPECT_EQ(blow(blow_of(1, 4.0f, static_cast<double>(0.99f))),
            with({"1300 hiscale(0x00000007,live,4,1.5)", "1300 toss(0x00000007,4,0.9900000095367432,0.6)",
                  "1300 make_callback(0x00000007)", "1300 callback2(ref)"}));
  EXPECT_EQ(blow(blow_of(0, 4.0f, 0.5)),
            with({"1300 hiscale(0x00000007,live,4,1.5)", "1300 toss(0x00000007,4,0.5,0.6)",
                  "1300 subside(0x00000007,1)", "1300 make_move_callback(0x00000007,(1,5))", "1300 callback2(ref)"}));
  // Tossed in place: no height scaling. Strong: the afterimage; the text
  // is logged when the flight ends.
  act::blow_record_t b = blow_of(2, 4.0f, 1.0);
  b.to = b.from;
  b.strong = true;
  b.text = ostrel::basic_string_t("flown");
  EXPECT_EQ(blow(b), with({"1300 blur(0x00000007,live)", "1300 toss(0x00000007,4,1,0.6)",
                           "1300 make_callback(0x00000007)", "1300 callback2(ref)", "1300 log(3,\"flown\")"}));
}

// The scale runs from 1.125 along x to 1.5 along y, and the diagonal lies halfway: (1.125 + 1.5) /
// 2 = 1.3125. The sign of the way along y does not matter, as -3 here and +3 in the blows both
// give 1.5. No distance at all gives the lower end.
TEST(Blow, FlightScaleGrowsWithTheAngle) {
  EXPECT_FLOAT_EQ(act::flight_scale(0, 0, 3, 0), 1.125f);
  EXPECT_FLOAT_EQ(act::flight_scale(0, 0, 0, -3), 1.5f);
  EXPECT_FLOAT_EQ(act::flight_scale(0, 0, 2, 2), 1.3125f);
  EXPECT_FLOAT_EQ(act::flight_scale(1, 1, 1, 1), 1.125f);
}

// ---- scatters -------------------------------------------------------------------------------

TEST(Scatter, EntriesFlyOrDropAndEndAsTheirKindSays) {
  act::scatter_record_t sc;
  sc.origin = {2.0f, 2.0f};
  auto watched = std::make_shared<int>(0);
  auto released = std::make_shared<int>(0);
  // In order: the unit, the object to wait for, the object to release, the cell, the kind and the
  // text. A landing on the origin leaves no way to fly, so the unit sinks with subside and no toss
  // line appears.
  sc.entries.push_back({7, watched, released, {2, 2}, 0, {}});  // at the origin
  sc.entries.push_back({8, {}, nullptr, {ostrel::stratum::none, 4}, 2, {}});  // no cell
  // Kind 3 ends with a make_callback line and then the log text; the kinds 0 and 2 above have
  // neither.
  sc.entries.push_back({9, {}, nullptr, {2, 2}, 3, ostrel::basic_string_t("gone")});
  const lines_t lines = play([&](facade_t& facade, act::stage_t& stage) {
    act::play_scatter(sc, facade, stage, distinct_timing(), 3);
    // Let go only after play_scatter has returned, so the watch line still says live. The lines of
    // unit 7 hang on this object going away.
    watched.reset();
  });
  // Unit 7 waited for its watched object (let go once everything was placed).
  EXPECT_EQ(lines, (lines_t{
                       "1300 watch(live)", "1300 watch(none)", "1300 watch(none)",
                       "1300 freeze_actor(0x00000007,ref)", "1300 callback2(ref)",
                       "1300 make_place_callback(0x00000007,3)", "1300 subside(0x00000007,1)",
                       "1300 se(\"sc033\",0.75)", "1300 callback(ref)",
                       "1300 freeze_actor(0x00000008,ref)", "1300 callback2(null)",
                       "1300 make_place_callback(0x00000008,3)", "1300 subside(0x00000008,1)", "1300 se(\"ef093\",1)",
                       "1300 callback(ref)",
                       "1300 freeze_actor(0x00000009,ref)", "1300 callback2(null)",
                       "1300 make_place_callback(0x00000009,3)", "1300 subside(0x00000009,1)",
                       "1300 se(\"sc033\",0.75)", "1300 make_callback(0x00000009)", "1300 log(3,\"gone\")",
                       "1300 callback(ref)",
                   }));
  EXPECT_EQ(released.use_count(), 2) << "the throw let go of its copy; the record keeps its own";
}

// The throws draw from the presentation engine: at distance 1 a flight
// takes 0.1 to 0.5 s and peaks at 3 to 7.
TEST(Scatter, FlightsAtDistanceOneStayInTheirRanges) {
  act::scatter_record_t sc;
  sc.origin = {2.0f, 2.0f};
  // One cell from the origin along x, so the distance is 1 and the entries really fly; 300 of them
  // give enough draws to judge the ranges by.
  for (std::uint32_t u = 1; u <= 300; ++u) sc.entries.push_back({u, {}, nullptr, {3, 2}, 0, {}});
  act::seed_presentation_engine(2024);
  const lines_t lines = play([&](facade_t& facade, act::stage_t& stage) {
    act::play_scatter(sc, facade, stage, distinct_timing(), 0);
  });
  double lo_t = 1, hi_t = 0, lo_h = 10, hi_h = 0;
  int tosses = 0;
  for (const std::string& line : lines) {
    const std::size_t at = line.find(" toss(");
    if (at == std::string::npos) continue;
    unsigned unit = 0;
    double height = 0, arc = 0, seconds = 0;
    ASSERT_EQ(std::sscanf(line.c_str() + at, " toss(0x%x,%lf,%lf,%lf)", &unit, &height, &arc, &seconds), 4) << line;
    EXPECT_EQ(arc, 1.0);
    lo_t = std::min(lo_t, seconds), hi_t = std::max(hi_t, seconds);
    lo_h = std::min(lo_h, height), hi_h = std::max(hi_h, height);
    ++tosses;
  }
  EXPECT_EQ(tosses, 300);
  EXPECT_GE(lo_t, 0.1);
  EXPECT_LT(hi_t, 0.5);
  EXPECT_GE(lo_h, 3.0);
  EXPECT_LT(hi_h, 7.0);
  // The draws spread over the ranges.
  EXPECT_LT(lo_t, 0.2);
  // Staying in range is not enough, since a constant would do that too: the shortest and longest
  // flights must reach the outer quarters of 0.1 to 0.5 s, and the heights the outer eighths of 3
  // to 7.
  EXPECT_GT(hi_t, 0.4);
  EXPECT_LT(lo_h, 3.5);
  EXPECT_GT(hi_h, 6.5);
  // The same seed throws the same way.
  act::seed_presentation_engine(2024);
  // The engine keeps its state between runs and the first run has moved it on, so it is seeded
  // anew before this one. Then the whole trace must match, not just the tosses.
  EXPECT_EQ(play([&](facade_t& facade, act::stage_t& stage) {
              act::play_scatter(sc, facade, stage, distinct_timing(), 0);
            }),
            lines);
}

// ---- item pops ------------------------------------------------------------------------------

TEST(ItemPops, ItemsPopHalfASecondApart) {
  const std::int32_t items[] = {11, 12, 13};
  for (const bool late : {false, true}) {
    presentation_rig_t rig;
    {
      act::stage_t stage(&rig.screen(), nullptr, nullptr);
      // The first item starts at 0.35 s when late and at 0.2 s otherwise, with 0.5 s between
      // items, so the late ones come at 0.35, 0.85 and 1.35 s. The cell in the pop lines is the
      // first two numbers of the area.
      act::play_item_pops(items, rig.screen(), stage, {5, 6, 7, 8}, late);
    }
    ASSERT_TRUE(rig.run_until_idle(1.0 / 100.0));
    const lines_t pops = rig.lines("pop_item");
    ASSERT_EQ(pops.size(), 3u);
    const double first = late ? 350 : 200;
    EXPECT_NEAR(rig.start_of("pop_item(11,(5,6),false)"), first, 10);
    EXPECT_NEAR(rig.start_of("pop_item(12,(5,6),false)"), first + 500, 10);
    EXPECT_NEAR(rig.start_of("pop_item(13,(5,6),false)"), first + 1000, 10);
  }
  presentation_rig_t rig;
  act::stage_t stage(&rig.screen(), nullptr, nullptr);
  act::play_item_pops({}, rig.screen(), stage, {5, 6, 7, 8}, true);
  EXPECT_EQ(stage.second.points.size(), 1u);  // the node at 0.35 s, with nothing behind it
  EXPECT_EQ(stage.second.points.begin()->first, 0.35);
}

// ---- combine --------------------------------------------------------------------------------

act::combine_t combine_of() {
  act::combine_t c;
  c.unit = 7;
  c.partner = 8;
  c.dynamic_arg = 1;
  c.dynamic_arg2 = 2;
  c.face_first = 3;
  c.face_then = 4;
  c.release = std::make_shared<int>(0);
  return c;
}

TEST(Combine, TheUnitsMergeAtTheImpact) {
  act::combine_t c = combine_of();
  act::timing_t timing = distinct_timing();
  // The pull runs from point 1 to point 3, 1.0 - 0.4 = 0.6 s, which is the last argument of the
  // dynamic line.
  timing.point3 = 1.0;
  timing.point1 = 0.4;
  // Watches the object whose only owner is c. Once it has expired, neither the order nor a
  // finished callback still holds it.
  std::weak_ptr<void> release = c.release;
  EXPECT_EQ(fire(c, timing), (lines_t{
                                 "0 pose(0x00000007,\"COMBINE\",false,null,0)",
                                 "0 with_actor(0x00000007,3,false,false)",
                                 "400 dynamic(0x00000007,1,3,4,0x00000008,2,0,0.6)",
                                 "470 with_actor(0x00000007,4,false,false)",
                                 "1000 callback(ref)",
                                 "1000 wait(0.016666666666666666)",
                                 "1010 make_callback(0x00000007)",
                                 "1010 make_callback(0x00000008)",
                             }));
  EXPECT_TRUE(release.expired());
  EXPECT_FALSE(c.release);
}

TEST(Combine, ASplitTurnsAndPlacesBothWithADamagePose) {
  presentation_rig_t rig;
  rig.screen().motion_lengths[{8, "DAMAGE"}] = 0.7;
  // Only unit 8 gets a damage_pose line, with its length of 0.7; unit 7 still gets its motion
  // line.
  rig.screen().motion_lengths[{7, "DAMAGE"}] = 12.0;  // too long to pose by its length
  act::combine_t c = combine_of();
  // Cell and facing of the unit, then of the partner: the expected lines send 7 to (1,1) facing 2
  // and 8 to (3,3) facing 6.
  c.split = std::make_unique<act::split_t>(act::split_t{{1, 1}, 2, {3, 3}, 6});
  {
    act::stage_t stage(&rig.screen(), nullptr, nullptr);
    c.run(rig.screen(), stage, distinct_timing());
  }
  ASSERT_TRUE(rig.run_until_idle(1.0 / 100.0));
  lines_t at_point4;
  for (const std::string& line : rig.trace) {
    // Keeps the lines that start with these stamps: 1900 is point 4 and 2390 is the end of the 0.5
    // s wait behind it, when the release plays. The lines from before the split are left out.
    if (line.rfind("1900 ", 0) == 0 || line.rfind("2390 ", 0) == 0) at_point4.push_back(line);
  }
  EXPECT_EQ(at_point4, (lines_t{
                           "1900 with_actor(0x00000008,6,false,true)",
                           "1900 with_actor(0x00000007,2,false,true)",
                           "1900 move_height(0x00000008,(3,3),0)",
                           "1900 move_height(0x00000007,(1,1),0)",
                           "1900 damage_pose(0x00000008,0.7,null)",
                           "1900 motion(0x00000008,8,live,null)",
                           "1900 motion(0x00000007,8,live,null)",
                           "1900 wait(0.5)",
                           "2390 callback(ref)",
                       }));
  // The merge without a split ends with a make_callback line for 7 and one for 8; with a split
  // neither may appear.
  EXPECT_EQ(rig.lines("make_callback"), lines_t{});
}

// ---- hit marks ------------------------------------------------------------------

TEST(HitTargets, MarksGoFromTheSourceToEveryRecord) {
  presentation_rig_t rig;
  act::pre_unit_t source;
  source.area_before = {1, 1, 2, 2};
  // Differs from the area before, so the expected marks prove that they start from area_before.
  source.area_after = {5, 5, 6, 6};
  const act::target_record_t records[2] = {{3, {2, 2, 3, 3}}, {4, {4, 4, 5, 5}}};
  handle_t out;
  act::hit_targets(out, rig.screen(), 52, source, records);
  ASSERT_TRUE(out);
  rig.screen().container()->push(out);
  // An empty list still gives a node to push, and a mark without targets.
  act::hit_targets(out, rig.screen(), 50, source, {});
  ASSERT_TRUE(out);
  rig.screen().container()->push(out);
  // Here the source is itself a target record and stays in the list: unit 4 gives (4,4,5,5) as the
  // start and is marked too.
  act::hit_two_targets(out, rig.screen(), 41, records[1], records);
  rig.screen().container()->push(out);
  ASSERT_TRUE(rig.run_until_idle(1.0 / 100.0));
  // Each mark takes its figure sizes from the screen's actors.
  EXPECT_EQ(rig.lines("hit_effect"),
            (lines_t{"0 hit_effect(52,(1,1,2,2),[(0x00000003,(2,2,3,3)),(0x00000004,(4,4,5,5))],fn)",
                     "0 hit_effect(50,(1,1,2,2),[],fn)",
                     "0 hit_effect(41,(4,4,5,5),[(0x00000003,(2,2,3,3)),(0x00000004,(4,4,5,5))],fn)"}));
}

}  // namespace use_presentations_test
