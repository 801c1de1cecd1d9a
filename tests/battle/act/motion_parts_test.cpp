// The motion parts on the battle screen: a motion read from "btMotion" is
// prepared and run against a timing record whose seven points are all
// distinct (1.1, 1.3, 1.7, 1.9, 2.3, 2.9 and 3.1 s), so the start time of
// each traced line names the point it was placed at.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/motion_table.h"
#include "battle/act/run_context.h"
#include "battle/btSystem.h"
#include "interface/effect_tables.h"
#include "tests/battle/act/motion_docs.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/facade_double.h"
#include "tests/support/presentation_rig.h"

namespace {

namespace act = ostrel::battle::act;
using lines_t = std::vector<std::string>;
using motion_test::item_t;
using test_support::presentation_rig_t;

// The pointer array lists the points in number order, so entry i of the rig's timing_points lands
// in point i + 1. The other members of the record keep their defaults.
act::timing_t motion_timing() {
  act::timing_t timing;
  double* points[] = {&timing.point1, &timing.point2, &timing.point3, &timing.point4,
                      &timing.point5, &timing.point6, &timing.point7};
  for (int i = 0; i < 7; ++i) *points[i] = presentation_rig_t::timing_points[i];
  return timing;
}

// Section 0x400 puts a part at point 3 (1.7 s).
constexpr long long at_point3 = 0x400;
// Passed as a part argument that carries no usable number. The recipro row gives it as the x
// offset and 1.0 as the y offset, and the user's cell (2,3) becomes (2,4), so NaN counts as no
// shift.
const double no_number = std::numeric_limits<double>::quiet_NaN();

// Each test builds on one user, serial 1 at cell (2,3), and adds targets with target(). play()
// turns items into a motion, runs it on a rig of its own and returns the trace. Tests that need
// the timing record itself call prepare directly on a part or motion instead.
class MotionParts : public battle_test::BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    world = ostrel::battle::make_system(false, false);
    user_unit = make_unit(&row, {2, 3}, 0x0001, world.get());
    user_unit->dir = 2;
    action = std::make_unique<act::action_t>(*world, *user_unit, skill, nullptr, 0, false);
    action->user.serial = 1;
    // 900 is 0x384, the id that the voice rows expect in their trace for the user.
    action->user.data_id = 900;
  }
  void TearDown() override {
    // The action was built from references to the world and the user's unit, so it goes first. The
    // table test also calls this by hand for each row and gtest calls it once more at the end;
    // resetting an empty pointer does nothing.
    action.reset();
    world.reset();
    BattleTest::TearDown();
  }

  // A target of serial and cells, held when `held`.
  act::subject_t& target(std::uint32_t serial, act::area_t before, act::area_t after, bool held = true) {
    auto unit = make_unit(&row, {before.x0, before.y0}, 0x0100, world.get());
    // The subject is built from a reference to the unit, so this list keeps the unit alive. It is
    // not cleared between rows of the table test, and units.back() is therefore the unit of the
    // latest target.
    units.push_back(unit);
    act::subject_t& s = action->targets.emplace_back(*unit);
    s.serial = serial;
    s.area_before = before;
    s.area_after = after;
    // With this flag set, the damage part shows the target by a callback before the hit, so the
    // ordinary rows need it off.
    s.ai_flag = false;
    // held_targets stores the address of the element in action->targets, so that element must stay
    // where it is for as long as the action is used.
    if (held) action->held_targets.push_back(&s);
    return s;
  }

  // The items go through the same byte format and reader as the real table. The keys "1" and "0"
  // give id 1; at() throws if the reader produced no such record. The motion is moved out because
  // the table ends with this call.
  static act::motion_t motion_of(const std::vector<item_t>& items) {
    const std::vector<std::uint8_t> bytes = motion_test::document({{"1", "0", "ATTACK", items}});
    act::motion_table_t table;
    act::read_motions(table, bytes.data(), bytes.size());
    return std::move(table.at(1));
  }

  // Prepares and runs the motion's items; the trace without the timelines'
  // own waits. `timing` receives the record after the passes.
  lines_t play(const std::vector<item_t>& items, act::timing_t* timing = nullptr, bool has_followup = false) {
    const act::motion_t motion = motion_of(items);
    // The passes work on a copy, since prepare rewrites the points. Without a record from the
    // caller, the seven distinct points are used.
    act::timing_t t = timing ? *timing : motion_timing();
    presentation_rig_t rig;
    {
      act::run_context_t context(&rig.screen());
      act::stage_t stage(&rig.screen(), nullptr, nullptr);
      // Prepare comes first because run places groups by the points it leaves behind: a user move,
      // for instance, delays point 1 from 1.1 to 1.4 s.
      motion.prepare(context, *action, t, true);
      motion.run(stage, context, *action, t, has_followup);
    }
    EXPECT_TRUE(rig.run_until_idle(1.0 / 100.0));
    if (timing) *timing = t;
    lines_t out;
    for (const std::string& line : rig.trace) {
      // rfind with position 0 tests the prefix only. Waits that start at 0 are dropped whoever
      // queued them; waits a part queues later, such as "1700 wait(0.75)", stay in the trace.
      if (line.rfind("0 wait(", 0) != 0) out.push_back(line);
    }
    return out;
  }

  // The loops in several tests name their own variable row and hide this member; target() still
  // reads the member.
  ostrel::info::unitinf_t row = battle_test::unit_row(0x21000003);
  ostrel::info::skillinf_t skill{};
  std::shared_ptr<ostrel::battle::system_t> world;
  std::shared_ptr<battle_test::test_unit_t> user_unit;
  std::vector<std::shared_ptr<battle_test::test_unit_t>> units;
  std::unique_ptr<act::action_t> action;
};

struct part_row_t {
  const char* name;
  std::vector<item_t> items;
  // Runs after target 7 has been added and before the motion is prepared, so it can change
  // anything either pass reads.
  std::function<void(act::action_t&, act::subject_t&)> setup;
  lines_t lines;
};

// One row per part class (and the cases that change what a part pushes):
// the lines it traces, at point 3 unless it moves the user first. The rig
// steps by 1/100 s, so a wait's end shows one step early; the actors'
// commands end at once on the rig.
TEST_F(MotionParts, EachPartTracesItsCommands) {
  const auto none = [](act::action_t&, act::subject_t&) {};
  // The scale and dark rows show how waits follow from the arguments. A scale of duration 1.0 with
  // shrink time 0.25 waits 0.75, so its return is due at 2.45 and traces at 2440. Duration 0.5
  // with shrink time 0.75 would be negative and is held at 0. Dark passes on 1 less its level:
  // 0.25 becomes 0.75.
  const part_row_t rows[] = {
      {"se", {{at_point3}, {3LL, std::string("se001"), 0.5}}, none, {"1700 se(\"se001\",0.5)"}},
      {"se guarded, hostile user",
       {{at_point3}, {3LL, std::string("se001"), 0.5, true}},
       [](act::action_t& a, act::subject_t& t) {
         // The guarded part gives up both its sound and its volume here: "se001" at 0.5 turns into
         // "ef073" at 1.
         t.result_flag1 = true;
         a.user.kind_flags = 0x0100;
       },
       {"1700 se(\"ef073\",1)"}},
      {"se guarded, player",
       {{at_point3}, {3LL, std::string("se001"), 0.5, true}},
       [](act::action_t& a, act::subject_t& t) {
         // Three hits replace the sound only because the item's third argument is true. The row
         // after this one has the same hits without that argument and keeps "se001".
         t.hits = 3;
         a.user.kind_flags = 0x0001;
       },
       {"1700 se(\"sb022\",1)"}},
      {"se not guarded", {{at_point3}, {3LL, std::string("se001")}}, [](act::action_t&, act::subject_t& t) { t.hits = 3; },
       {"1700 se(\"se001\",1)"}},
      {"voice of the user", {{at_point3}, {15LL, 33LL}}, none, {"1700 voice(0x00000384,33,{})"}},
      {"voice of a target", {{at_point3}, {15LL, 34LL, 905LL}}, [](act::action_t&, act::subject_t& t) { t.data_id = 905; },
       {"1700 voice(0x00000389,34,{})"}},
      {"voice of a silenced user", {{at_point3}, {15LL, 33LL, 900LL}},
       [](act::action_t& a, act::subject_t&) { a.user.no_voice = true; }, {}},
      {"singly", {{at_point3}, {17LL, 5LL}, {17LL}}, none, {"1700 flash(5,(2,3,3,4),0x00000001,(2,3,3,4))"}},
      {"shake", {{at_point3}, {9LL, 2.0, 0.4}}, none, {"1700 make_shake_callback(2,0.4)"}},
      {"valets flash", {{at_point3}, {19LL}}, [](act::action_t& a, act::subject_t&) { a.valets = {11, 12}; },
       {"1700 make_flash_unit_callback(11,0x0000000B)", "1700 make_flash_unit_callback(11,0x0000000C)"}},
      {"alpha of the user", {{at_point3}, {18LL | 0x200000LL, 0.5, 1.0, 0.25, 0.25}}, none,
       {"1700 alpha(0x00000001,0.5,1,0.25,0.25)"}},
      {"scale of everyone",
       {{at_point3}, {21LL, 2.0, 1.0, -0.25, -0.25}},
       none,
       {"1700 scale(0x00000001,2,0.25)", "1700 wait(0.75)", "1700 scale(0x00000007,2,0.25)", "1700 wait(0.75)",
        "2440 scale(0x00000001,1,0.25)", "2440 scale(0x00000007,1,0.25)"}},
      {"scale shrinking longer than it lasts",
       {{at_point3}, {21LL | 0x200000LL, 2.0, 0.5, 0.1, 0.75}},
       none,
       {"1700 scale(0x00000001,2,0.10000000149011612)", "1700 wait(0)", "1700 scale(0x00000001,1,0.75)"}},
      {"dark", {{at_point3}, {24LL, 0.25, 0.5}}, none,
       {"1700 make_dark_callback(0.75,0)", "1700 wait(0.5)", "2190 make_dark_callback(0,0)"}},
      {"dark by default", {{at_point3}, {24LL}}, none,
       {"1700 make_dark_callback(0.5,0)", "1700 wait(0)", "1700 make_dark_callback(0,0)"}},
      {"end regard", {{at_point3}, {22LL}}, [](act::action_t&, act::subject_t& t) { t.kind_flags = 1; },
       {"1700 make_unfocus_callback()", "1700 camera_to_cell((5,3),(6,4),7,nan)"}},
      {"end regard without the player", {{at_point3}, {22LL}}, none, {}},
      {"resume music", {{at_point3}, {23LL, 2LL}, {23LL, 3LL}}, none, {"1700 make_resume_music_callback(1)"}},
      {"user move",
       {{14LL}},
       [](act::action_t& a, act::subject_t&) {
         a.user.kind_flags = 1;
         // Three cells from (2,3), at 0.1 s each, add 0.3 to point 1. The move thus lasts 1.1 +
         // 0.3 = 1.4 s, and the camera lines still trace at 0 because the rig ends the move at
         // once.
         a.user.area_after = {5, 3, 6, 4};
       },
       {"0 make_focus_callback(0x00000001)", "0 move2(0x00000001,(5,3),-1,1.4000000000000001,false)",
        "0 make_unfocus_callback()", "0 camera_follow(5,3,1,nan)"}},
      {"recipro to the origin", {{at_point3}, {20LL, 1LL, 0.1, 0.2, 0.3, 0.5}},
       [](act::action_t& a, act::subject_t&) { a.origin_area = {6, 6, 7, 7}; },
       {"1700 recipro(0x00000001,(2,3),(6.5,6),0.1,0.2,0.3)"}},
      {"recipro to the user's cell", {{at_point3}, {20LL, 0LL, 0.1, 0.2, 0.3, no_number, 1.0}}, none,
       {"1700 recipro(0x00000001,(2,3),(2,4),0.1,0.2,0.3)"}},
      {"blow", {{at_point3}, {16LL, 0.1}}, none, {"1700 move2(0x00000007,(5,3),-1,0.14500000029802323,false)"}},
      {"blow in place turns", {{at_point3}, {16LL, 0.1}},
       [](act::action_t&, act::subject_t& t) {
         // With no cell to cross there is no move2 line, and the part only turns the actor to the
         // direction in subject_id.
         t.area_after = t.area_before;
         t.subject_id = 6;
       },
       {"1700 with_actor(0x00000007,6,false,false)"}},
      {"warp mode 1",
       {{at_point3}, {12LL, 1LL}},
       [](act::action_t&, act::subject_t& t) { t.companions[9] = {{1, 1}, {8, 8}}; },
       {"1700 make_move_callback(0x00000009,(1,1))", "1700 make_move_callback(0x00000007,(4,3))",
        "1700 hit_effect(41,(4,3,5,4),[(0x00000007,(4,3,5,4))],none)", "1700 launch(0x00000007,0)"}},
      {"warp mode 2 of the player",
       {{at_point3}, {12LL, 2LL}, {12LL, 3LL}},
       [](act::action_t&, act::subject_t& t) {
         // This flag brings the unfocus and camera lines; the next row leaves it out and has
         // neither.
         t.kind_flags = 1;
         // The pair holds a companion's two cells: mode 1 in the row above puts it at the first,
         // (1,1), and mode 2 here at the second, (8,8). The mode 3 item adds no line.
         t.companions[9] = {{1, 1}, {8, 8}};
       },
       {"1700 make_unfocus_callback()", "1700 camera_to_cell((5,3),(6,4),7,nan)",
        "1700 make_move_callback(0x00000009,(8,8))", "1700 make_move_callback(0x00000007,(5,3))",
        "1700 subside(0x00000007,1)", "1700 wait(0.05)", "1740 hit_effect(41,(5,3,6,4),[(0x00000007,(5,3,6,4))],none)",
        "1740 hit_effect(40,(5,3,6,4),[(0x00000007,(5,3,6,4))],none)"}},
      {"warp mode 2 of another unit", {{at_point3}, {12LL, 2LL}}, none,
       {"1700 make_move_callback(0x00000007,(5,3))", "1700 subside(0x00000007,1)", "1700 wait(0.05)",
        "1740 hit_effect(41,(5,3,6,4),[(0x00000007,(5,3,6,4))],none)",
        "1740 hit_effect(40,(5,3,6,4),[(0x00000007,(5,3,6,4))],none)"}},
      {"hit mark graded", {{at_point3}, {4LL, 52LL}, {4LL}}, [](act::action_t&, act::subject_t& t) { t.hits = 3; },
       {"1700 flash(50,(2,3,3,4),0x00000007,(4,3,5,4))"}},
      {"hit mark with result flag", {{at_point3}, {4LL, 52LL}}, [](act::action_t&, act::subject_t& t) { t.result_flag1 = true; },
       {"1700 flash(51,(2,3,3,4),0x00000007,(4,3,5,4))"}},
      {"hit mark at the user", {{at_point3}, {4LL | 0x200000LL, 52LL}}, none,
       {"1700 hit_effect(52,(2,3,3,4),[(0x00000007,(2,3,3,4))],none)"}},
      {"effect at the targets", {{at_point3}, {5LL | 0x40000LL, 12LL, 0x220000F3LL, false}},
       [](act::action_t& a, act::subject_t&) { a.effect_options.words[1] = 4; },
       {"1700 effect(12,(2,3,3,4),2,[(4,3)],[(4,3)],[],none,(0,4,0))"}},
      {"effect held back by a blow", {{at_point3}, {5LL, 12LL}},
       [](act::action_t& a, act::subject_t&) {
         a.blow = std::make_unique<act::blow_record_t>();
         // A blow record of this kind on the action is enough to keep the effect part from tracing
         // anything.
         a.blow->kind = 3;
       },
       {}},
      {"damage and death",
       {{at_point3}, {2LL}},
       [](act::action_t&, act::subject_t& t) {
         // Adds motion 4 and the actor callback after the damage motion 8. The item names no
         // group, so the default 3 applies and both the turn and the motion appear. The closing
         // wait runs to point 5: 2.3 - 1.7 = 0.6.
         t.doa = 1;
         t.subject_id = 4;
       },
       {"1700 with_actor(0x00000007,4,false,false)", "1700 motion(0x00000007,8,live,null)",
        "1700 motion(0x00000007,4,live,null)", "1700 actor_callback(0x00000007,ref)",
        "1700 wait(0.5999999999999999)", "2290 callback(ref)"}},
      {"damage reveals a hidden target before the hit",
       {{0x100LL, 1.0}, {2LL, 0LL}},
       [](act::action_t&, act::subject_t& t) { t.ai_flag = true; },
       {"1000 wait(0.44999999999999996)", "1000 wait(1.2249999999999999)", "1000 wait(1.2999999999999998)",
        "1440 make_show_callback(0x00000007,{ref,false,false,-1})", "2220 callback(ref)", "2290 callback(ref)"}},
      {"damage turns only", {{at_point3}, {2LL, 2LL}},
       [](act::action_t&, act::subject_t& t) { t.subject_id = 3; },
       {"1700 with_actor(0x00000007,3,false,false)", "1700 wait(0.5999999999999999)", "2290 callback(ref)"}},
      {"damage of the user itself", {{at_point3}, {2LL, 1LL}},
       [](act::action_t&, act::subject_t& t) { t.serial = 1; },
       {"1700 damage_pose(0x00000001,0.5999999999999999,null)", "1700 wait(0.5999999999999999)",
        "1700 wait(0.5999999999999999)", "2290 proceed(0x00000001)", "2290 callback(ref)"}},
      {"damage with a pile-up",
       {{at_point3}, {2LL, 1LL}},
       [this](act::action_t&, act::subject_t& t) {
         // target() has just pushed target 7's unit, so units.back() is that same unit. The
         // pile-up is told apart in the trace by its serial 8 alone.
         auto p = std::make_shared<act::pileup_t>(*units.back(), -1, act::area_t{6, 3, 7, 4}, act::area_t{6, 3, 7, 4}, 0);
         p->serial = 8;
         // Set by hand, and kept because no blow part runs here to compute it. It lengthens the
         // closing wait from 0.6 to 0.6 + 0.2 = 0.8, so the last callback is due at 2.5 and traces
         // at 2490.
         p->crash_time = 0.2;
         p->trailing = std::make_unique<act::crash_record_t>();
         p->trailing->serial = 8;
         // Gives the piled-up unit the defeat lines: motion 4 and the actor callback for serial 8,
         // while target 7 gets motion 8 alone.
         p->trailing->defeat = 1;
         t.next = p;
       },
       {"1700 motion(0x00000007,8,live,null)", "1700 wait(0.26666666666666666)", "1700 wait(0.7999999999999998)",
        "1960 motion(0x00000008,8,live,null)", "1960 motion(0x00000008,4,live,null)",
        "1960 actor_callback(0x00000008,ref)", "2490 callback(ref)"}},
      {"hit marks of two grades", {{at_point3}, {4LL, 52LL}},
       [this](act::action_t& a, act::subject_t& t) {
         // One hit keeps the item's mark 52, while the three hits of the second target change it
         // to 50. Targets with different marks cannot share a hit_effect line, so two are
         // expected.
         t.hits = 1;
         target(8, {6, 3, 7, 4}, {6, 4, 7, 5}).hits = 3;
         (void)a;
       },
       {"1700 hit_effect(52,(2,3,3,4),[(0x00000007,(5,3,6,4))],none)",
        "1700 hit_effect(50,(2,3,3,4),[(0x00000008,(6,4,7,5))],none)"}},
  };
  for (const part_row_t& row : rows) {
    SCOPED_TRACE(row.name);
    // Every row starts from a new world and action, so nothing a setup changed reaches the next
    // row. gtest has already called this once before the loop; the first pass replaces those
    // objects.
    SetUp();
    act::subject_t& t = target(7, {4, 3, 5, 4}, {5, 3, 6, 4});
    row.setup(*action, t);
    EXPECT_EQ(play(row.items), row.lines);
    TearDown();
  }
}

}  // namespace

namespace {

// The steps' line: serial, cell, direction, out height (distance × scale),
// back height (lift × scale), rise, fall, hold, lean, warp, aim.
TEST_F(MotionParts, StepsScaleWithSizeAndEndAtTheirPoint) {
  // A target three cells wide scales both heights by the square root of 3: 1.0 gives 1.732 and 0.5
  // gives 0.866. The hold is the smaller of 3.1 and 2.3 + 0.25, less the start: 2.55 - 1.7 = 0.85.
  target(7, {4, 3, 7, 6}, {4, 3, 7, 6});
  // until 3: the smaller of point 7 and point 5 + 0.25, from point 3.
  EXPECT_EQ(play({{at_point3}, {1LL | 0x400000LL, 1.0, 0.5, 0.1, 0.2, 0.25, 3LL, 0.5}}),
            (lines_t{"1700 step(0x00000007,(4,3),6,1.7320507764816284,0.8660253882408142,0.1,0.2,0.8499999999999999,2,null,(0,0),"
                     "false)"}));
  // A diagonal user scales the lean by the cube root of 2; a step whose end
  // lies before its time holds 0.
  action->user.direction = 1;
  // Section 0x1000 counts from point 5, so the step starts at 2.3 + 2.0 = 4.3 s, later than every
  // point, and its hold would be negative. The lean -0.5 comes out as -2 for this size, and -2 ×
  // 1.26 = -2.52.
  EXPECT_EQ(play({{0x1000LL, 2.0}, {1LL | 0x400000LL, 1.0, 0.5, 0.1, 0.2, 0.25, 2LL, -0.5}}),
            (lines_t{"4310 step(0x00000007,(4,3),5,1.7320507764816284,0.8660253882408142,0.1,0.2,0,-2.5198421478271484,null,"
                     "(0,0),false)"}));
}

TEST_F(MotionParts, StepsTowardTheUserAimBetweenBoth) {
  target(7, {6, 3, 8, 5}, {6, 3, 8, 5});
  // The user's centre is (2.5,3.5) and the target is one cell larger each way, so the aim is
  // (2,3). Half of the way there from the target's cell (6,3) is the expected (4,3).
  action->user.area_after = {2, 3, 3, 4};
  // The aim is the user's centre less half the size difference; the hop
  // point lies at the lean's fraction from the target's centre.
  const lines_t lines = play({{at_point3}, {1LL | 0xC00000LL, 0.0, 0.0, 0.1, 0.1, 0.25, 1LL, 0.5}});
  // Stops the test on an empty trace, since the next check reads lines[0].
  ASSERT_EQ(lines.size(), 1u);
  // Only the end of the line is compared, so heights, times and hold are left unchecked here.
  EXPECT_NE(lines[0].find(",0.5,null,(4,3),true)"), std::string::npos) << lines[0];
}

TEST_F(MotionParts, UserMovePreparesTheWalk) {
  action->user.area_after = {5, 3, 6, 4};
  act::field_cursor_t none(nullptr, nullptr, 0);
  // The cursor has no arguments to read, so the part keeps its default fields.
  auto walk = act::make_part(14, none, 0);
  act::timing_t timing = motion_timing();
  act::run_context_t context(nullptr);
  walk->prepare(context, *action, 0.0, timing);
  // Three cells at 0.1 s each. Points 1, 3, 5, 6 and 7 move back by this 0.3 and point 4 stays.
  // Point 2 ends at 1.1, where point 1 was, and the added READY delay starts at 3.1, where point 7
  // was.
  EXPECT_DOUBLE_EQ(timing.move_time, 0.3);
  EXPECT_DOUBLE_EQ(timing.point1, 1.4);
  EXPECT_DOUBLE_EQ(timing.point2, 1.1);
  EXPECT_DOUBLE_EQ(timing.point3, 2.0);
  EXPECT_DOUBLE_EQ(timing.point4, 1.9);
  EXPECT_DOUBLE_EQ(timing.point5, 2.6);
  EXPECT_DOUBLE_EQ(timing.point6, 3.2);
  EXPECT_DOUBLE_EQ(timing.point7, 3.4);
  // The delay is read through the pointer below, so its absence must end the test here.
  ASSERT_TRUE(timing.delay);
  EXPECT_DOUBLE_EQ(timing.delay->duration, 0.3);
  EXPECT_DOUBLE_EQ(timing.delay->start, 3.1);
  EXPECT_EQ(std::string(timing.delay->motion.view()), "READY");
  // No walk: the record stays as it was.
  action->user.area_after = action->user.area_before;
  act::timing_t still = motion_timing();
  walk->prepare(context, *action, 0.0, still);
  // Compared exactly, because a user that stays put must leave the value untouched and not merely
  // close.
  EXPECT_EQ(still.point1, 1.1);
  EXPECT_FALSE(still.delay);
}

TEST_F(MotionParts, KnockBackTimesItsLegs) {
  act::field_cursor_t none(nullptr, nullptr, 0);
  auto part = act::make_part(16, none, 0);
  // The cast is to a reference, so a factory that made another class throws here. blow refers into
  // part, which must stay alive for the rest of the test.
  auto& blow = dynamic_cast<act::blow_t&>(*part);
  blow.per_cell = 0.2;
  blow.cube_root = true;
  // With cube_root set, the distance 8 counts as its cube root 2: 2 × 0.2 = 0.4, plus 0.9 × 0.05 =
  // 0.045. The second argument 8 in the next check leaves that last term out.
  EXPECT_DOUBLE_EQ(blow.leg_time(8.0, 3), 2 * 0.2 + 0.9f * 0.05);
  EXPECT_DOUBLE_EQ(blow.leg_time(8.0, 8), 0.4);
  // Switched back so that the four cells of the flight below count as four.
  blow.cube_root = false;

  // A target flying 4 cells east crashes into P one cell on.
  act::subject_t& t = target(7, {2, 5, 3, 6}, {6, 5, 7, 6});
  auto p = std::make_shared<act::pileup_t>(*units.back(), -1, act::area_t{3, 5, 4, 6}, act::area_t{5, 5, 6, 6}, 0);
  p->serial = 8;
  t.next = p;
  act::timing_t timing = motion_timing();
  act::run_context_t context(nullptr);
  blow.prepare(context, *action, 1.7, timing);
  // The plain flight time, 0.8 s. The 0.045 that leg_time adds shows up only in the trace, as
  // 0.845.
  const double duration = 4 * 0.2;
  // R / S in single precision: 1 / (9 + 1).
  const double fraction = static_cast<double>(1.0f / 10.0f);
  EXPECT_DOUBLE_EQ(p->duration, duration);
  EXPECT_DOUBLE_EQ(p->fraction, fraction);
  EXPECT_DOUBLE_EQ(p->crash_time, duration * fraction);
  // In numbers: 0.8 × 0.1 = 0.08 for the crash, plus the pause 0.15, less 0.8 × 0.05 = 0.04, gives
  // 0.19. The run below waits that long, so P's leg traces at 1890.
  EXPECT_DOUBLE_EQ(p->next_start, duration * fraction + 0.15 - duration * 0.05);
  // Points 6 and 7 both move back by the crash time and the pause, 0.08 + 0.15 = 0.23, to 3.13 and
  // 3.33.
  EXPECT_DOUBLE_EQ(timing.point6, 2.9 + duration * fraction + 0.15);
  EXPECT_DOUBLE_EQ(timing.point7, 3.1 + duration * fraction + 0.15);

  // The run: the target's leg at once, P's behind the crash sound.
  EXPECT_EQ(play({{at_point3}, {16LL, 0.2}, {3LL}}),
            (lines_t{"1700 move2(0x00000007,(6,5),-1,0.845000010728836,false)", "1700 wait(0.1900000011920929)",
                     "1700 se(\"\",1)", "1890 make_sound_callback(\"sb005\",1)",
                     "1890 move2(0x00000008,(5,5),-1,0.4450000047683716,false)"}));
}

TEST_F(MotionParts, AStoppedFlightBouncesBack) {
  act::subject_t& t = target(7, {2, 5, 3, 6}, {2, 5, 3, 6});
  t.crash_record = std::make_unique<act::crash_record_t>();
  // With a stopping crash the target does not travel. It turns to direction 2 and makes a step2
  // whose times are 0.05 × 0.9 = 0.045 and 0.15 + 0.045 = 0.195.
  t.crash_record->stops = true;
  t.subject_id = 2;
  EXPECT_EQ(play({{at_point3}, {16LL, 0.2, true}}),
            (lines_t{"1700 with_actor(0x00000007,2,false,false)",
                     "1700 step2(0x00000007,(2,5),2,2,nan,0.04499999880790711,0.1,0.1949999988079071,0.8999999761581421,(0,0),false)"}));
}

// A facade whose effects take fixed times.
class timed_effects_t : public ostrel::test::facade_double_t {
 public:
  ostrel::Interface::effect_timing_t effect_timing(std::int32_t, const ostrel::Interface::rect_t&, float,
                                                   float) override {
    // The same answer for any effect, area or scale, so a test can work out the points by hand;
    // only the third value varies, through r1.
    return {0.0, 0.4, r1, 1.5};
  }
  double r1 = 0.0;
};

TEST_F(MotionParts, EffectMovesTheHitToItsImpact) {
  struct row_t {
    double time;
    double r1;
    double point5;
  };
  const row_t rows[] = {{0.2, 0.3, -0.3}, {0.0, 0.3, 0.8}, {0.2, -0.3, 0.3}, {0.0, -0.3, 0.3}};
  act::field_cursor_t none(nullptr, nullptr, 0);
  auto effect = act::make_part(5, none, 0);
  for (const row_t& row : rows) {
    // The sums 0.5, 0.3, -0.1 and -0.3 all differ, so one number is enough to name the failing
    // row.
    SCOPED_TRACE(row.time + row.r1);
    timed_effects_t facade;
    facade.r1 = row.r1;
    // The context keeps using the facade, which is declared first and so outlives it.
    act::run_context_t context(&facade);
    act::timing_t timing = motion_timing();
    effect->prepare(context, *action, row.time, timing);
    // The impact lies 0.4 s after the part's own start: 0.6 for a start at 0.2.
    EXPECT_DOUBLE_EQ(timing.point3, row.time + 0.4);
    EXPECT_DOUBLE_EQ(timing.point5, row.point5);
    // The latest end among these rows is 0.2 + 1.5 = 1.7, before point 6, so neither end point
    // moves.
    EXPECT_DOUBLE_EQ(timing.point6, 2.9);
    EXPECT_DOUBLE_EQ(timing.point7, 3.1);
  }
  // A late effect pushes the end of the hit and of the presentation.
  timed_effects_t facade;
  act::run_context_t context(&facade);
  act::timing_t timing = motion_timing();
  // The effect ends at 1.8 + 1.5 = 3.3, later than both 2.9 and 3.1, so both points are raised to
  // it.
  effect->prepare(context, *action, 1.8, timing);
  EXPECT_DOUBLE_EQ(timing.point6, 3.3);
  EXPECT_DOUBLE_EQ(timing.point7, 3.3);
}

// Alpha and scale parts: whom the flag bits select.
TEST_F(MotionParts, FadesAndScalesSelectByFlagBits) {
  struct row_t {
    std::uint32_t flags;
    bool user, first_group, second_group;
  };
  // With neither bit 21 nor bit 22 everyone is chosen, and bit 16 alone changes nothing. Bit 22
  // alone takes the first group without the user, bit 16 beside it adds the second, and bit 21
  // chooses the user.
  const row_t rows[] = {
      {0, true, true, true},
      {0x10000, true, true, true},
      {0x410000, false, true, true},
      {0x400000, false, true, false},
      {0x200000, true, false, false},
      {0x610000, true, true, true},
  };
  for (const row_t& row : rows) {
    SCOPED_TRACE(row.flags);
    for (std::uint32_t type : {18u, 21u}) {
      act::field_cursor_t none(nullptr, nullptr, row.flags);
      auto part = act::make_part(type, none, row.flags);
      // The two classes are handled apart, each through its own selection member. The copy s stays
      // valid after the part is gone.
      const act::selection_t s = type == 18 ? dynamic_cast<act::alpha_t&>(*part).selection
                                            : dynamic_cast<act::scale_t&>(*part).selection;
      EXPECT_EQ(s.on_user, row.user);
      EXPECT_EQ(s.on_targets, row.first_group);
      EXPECT_EQ(s.on_hit_targets, row.second_group);
    }
  }
  // Hit twice and unmarked: the second group; marked or hit once: the first.
  target(7, {4, 3, 5, 4}, {4, 3, 5, 4}).hits = 2;
  act::subject_t& marked = target(8, {5, 3, 6, 4}, {5, 3, 6, 4});
  marked.hits = 2;
  // Two hits alone would put target 8 in the second group with target 7; this mark moves it to the
  // first.
  marked.result_flag2 = true;
  action->hit_level = 2;  // bit 16 also picks the strong-hit list
  EXPECT_EQ(play({{at_point3}, {18LL | 0x410000LL, 0.5}}), (lines_t{"1700 alpha(0x00000007,0.5,0,0,0)",
                                                                     "1700 alpha(0x00000008,0.5,0,0,0)"}));
  // Without bit 16 only the first group is left, so target 7 drops out, and the part now sits in
  // the list that does not depend on the hit level.
  EXPECT_EQ(play({{at_point3}, {18LL | 0x400000LL, 0.5}}), (lines_t{"1700 alpha(0x00000008,0.5,0,0,0)"}));
}

// The run pass: groups at their times on both timelines, the origins for
// time 0 and below, and the passes' lists chosen by the action.
TEST_F(MotionParts, RunPassPlacesGroupsOnTheTimelines) {
  // Time -0.25 is held at 0, and "c" comes before "a" because its key sorts first. Section 0x300
  // at 0.4 gives 1.1 + (0.4 - 1.1) × 0 = 1.1; "e" still precedes "d" since 0x200 sorts before
  // 0x300.
  const lines_t lines = play({{3LL, std::string("a")},
                              {0x100LL, 0.5},
                              {3LL, std::string("b")},
                              {0x100LL, -0.25},
                              {3LL, std::string("c")},
                              {0x300LL, 0.4},
                              {3LL, std::string("d")},
                              {0x200LL, 0.0},
                              {3LL, std::string("e")},
                              {0x100LL, 0.0},
                              {3LL | 0x10000LL, std::string("strong")},
                              {3LL | 0x20000LL, std::string("weak")},
                              {3LL | 0x80000LL, std::string("moved")},
                              {3LL | 0x100000LL, std::string("stood")}});
  // Lists in turn (always, weak hits, a user that stood), sections and times
  // ascending; 0x300 at 0.4 resolves to point 1 like 0x200 at 0 and shares
  // its nodes.
  EXPECT_EQ(lines, (lines_t{"0 se(\"c\",1)", "0 se(\"a\",1)", "0 se(\"weak\",1)", "0 se(\"stood\",1)",
                            "500 se(\"b\",1)", "1100 se(\"e\",1)", "1100 se(\"d\",1)"}));
  action->hit_level = 2;
  // One cell away from (2,3), so the user now counts as moved. Together with hit level 2 this
  // swaps both choices of list made in the first run.
  action->user.area_after = {3, 3, 4, 4};
  const lines_t strong = play({{3LL | 0x10000LL, std::string("strong")},
                               {3LL | 0x20000LL, std::string("weak")},
                               {3LL | 0x80000LL, std::string("moved")},
                               {3LL | 0x100000LL, std::string("stood")}});
  EXPECT_EQ(strong, (lines_t{"0 se(\"strong\",1)", "0 se(\"moved\",1)"}));
}

// The prepare pass folds the motion's end into the timing record.
TEST_F(MotionParts, PreparePassFoldsTheEnd) {
  struct row_t {
    const char* name;
    std::vector<item_t> items;
    std::int32_t hit_level;
    double point5, point6, point7;
  };
  // An end at 3.5 raises points 5, 6 and 7 where it applies in full, and an end of 2.0 lies before
  // all three and changes none. Flag 0x10000 at hit level 0 lets the end reach point 6 only, while
  // 0x20000 at level 2 raises all three.
  const row_t rows[] = {
      {"no end item", {{3LL}}, 0, 2.3, 2.9, 3.1},
      {"end at 3.5", {{0x100LL, 3.5}, {0x80LL}}, 0, 3.5, 3.5, 3.5},
      {"end before point 6", {{0x100LL, 2.0}, {0x80LL}}, 0, 2.3, 2.9, 3.1},
      {"weak-hit end", {{0x100LL, 3.5}, {0x80LL | 0x10000LL}}, 0, 2.3, 3.5, 3.1},
      {"weak-hit end, strong hit", {{0x100LL, 3.5}, {0x80LL | 0x20000LL}}, 2, 3.5, 3.5, 3.5},
      {"end at the start", {{0LL}, {0x80LL}, {0x2000LL}}, 0, 2.3, 2.9, 3.1},
  };
  for (const row_t& row : rows) {
    SCOPED_TRACE(row.name);
    // All rows share one action, so the level is set each time; otherwise the 2 of one row would
    // carry over into the next.
    action->hit_level = row.hit_level;
    act::timing_t timing = motion_timing();
    const act::motion_t motion = motion_of(row.items);
    act::run_context_t context(nullptr);
    // Only prepare runs, with no facade behind the context, and it changes timing in place; the
    // checks below read the result.
    motion.prepare(context, *action, timing, false);
    EXPECT_DOUBLE_EQ(timing.point5, row.point5);
    EXPECT_DOUBLE_EQ(timing.point6, row.point6);
    EXPECT_DOUBLE_EQ(timing.point7, row.point7);
  }
}

}  // namespace
