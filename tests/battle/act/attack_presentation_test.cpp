// The use's presentation on the battle screen, step by step: the opening
// camera, the turn and the skill flash, the timing record, the reactions,
// the defeats and the waits that hold later orders back. The user's motion
// "ATTACK0" puts the timing points at 0.2 (1), 0.4 (3), 0.6 (4, 5) and
// 0.8 s (6, 7) after the opening.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/motion_table.h"
#include "battle/act/run_context.h"
#include "tests/battle/act/attack_rig.h"
#include "tests/battle/act/motion_docs.h"
#include "battle/stratum/grid.h"
#include "core/driver/driver.h"

namespace {

namespace act = ostrel::battle::act;
using attack_test::AttackRig;
using attack_test::lines_t;

void set_bit(ostrel::info::skillinf_t& row, std::size_t offset, std::uint8_t mask) {
  reinterpret_cast<unsigned char*>(&row)[offset] |= mask;
}

// Keeps a copy of the timing record the sub-orders are run with.
struct record_timing_t : act::suborder_t {
  explicit record_timing_t(act::timing_t* out) : out(out) {}
  void run(ostrel::Interface::interface_t&, act::stage_t&, const act::timing_t& timing) override { *out = timing; }
  act::timing_t* out;
};

class AttackPresentation : public AttackRig {
 protected:
  void SetUp() override {
    AttackRig::SetUp();
    actor(1, 2, 3);
  }
  // The timing record the sub-orders see.
  act::timing_t& record() {
    order->suborders.push_back(std::make_unique<record_timing_t>(&timing));
    return timing;
  }
  act::timing_t timing;
};

constexpr std::int32_t no_value = act::no_value;

// "btMotion" with the records given as (motion number, name) for the
// stand-in's data id 900.
void write_motions(const std::vector<std::pair<std::int32_t, std::string>>& records) {
  std::vector<motion_test::record_t> list;
  for (const auto& [number, name] : records) list.push_back({std::to_string(number), "900", name, {}});
  ASSERT_TRUE(test_support::write_btMotion(motion_test::document(list)));
}

// A use without a motion of its own: the actor's "ATTACK0" gives the times,
// nothing is prepared and the serial stays.
TEST_F(AttackPresentation, WithoutAMotionTheUserPlaysAttack0) {
  target(2);
  record();
  const lines_t lines = play();
  EXPECT_EQ(order->serial, 0);
  EXPECT_EQ(start("pose(0x00000001,\"ATTACK0\",false,null,0.8)"), 10);
  EXPECT_EQ(start("with_actor(0x00000001,2,true,false)"), 10);
  EXPECT_DOUBLE_EQ(timing.point1, 0.2);
  EXPECT_DOUBLE_EQ(timing.point2, 0.0);
  EXPECT_DOUBLE_EQ(timing.point3, 0.4);
  EXPECT_DOUBLE_EQ(timing.point4, 0.6);
  EXPECT_DOUBLE_EQ(timing.point5, 0.6);
  EXPECT_DOUBLE_EQ(timing.point6, 0.8);
  EXPECT_DOUBLE_EQ(timing.point7, 0.8);
  EXPECT_DOUBLE_EQ(timing.lead, 0.6);
  EXPECT_DOUBLE_EQ(timing.gap, 0.2);
  // The user's and the target's actors wait for the end at point 7.
  EXPECT_EQ(count("unit_wait("), 2u);
  EXPECT_EQ(start("callback(ref)"), 10);  // the start's watch of the second timeline
  EXPECT_EQ(rig.lines("callback(ref)").back(), "800 callback(ref)");
  EXPECT_EQ(count("log("), 0u);
}

TEST_F(AttackPresentation, AFoundMotionIsPreparedAndCountsASerial) {
  write_motions({{0x23000001, "ATTACK0"}});
  order->motion_number = 0x23000001;
  act::presentation_serial = -1;
  target(2);
  record();
  play();
  EXPECT_EQ(order->serial, 1);  // the counter skips 0
  // The battle cry of a plain attack at point 2.
  EXPECT_EQ(start("voice(0x00000384,5,{})"), 10);
}

struct opening_row_t {
  const char* name;
  std::uint32_t user_kinds;
  std::vector<std::pair<std::size_t, std::uint8_t>> shown_bits;
  bool camera_move;
  bool hold;
  long pose_at;
  const char* first_camera;
  bool pending;
};

// Where the opening leaves the user's swing: the player's unit never
// pauses, a framed opening always pauses 0.3 s, a skill flash 0.75 s.
TEST_F(AttackPresentation, TheOpeningPausesByCase) {
  const opening_row_t rows[] = {
      {"player", 0x0001, {{0x56, 0x02}}, true, false, 10, "camera_to_cell((2,3),(3,4),1,nan)", false},
      {"framed", 0x0100, {{0x56, 0x02}}, true, false, 300, "camera_to_cell((2,3),(3,4),1,1)", true},
      {"framed, no camera move", 0x0100, {{0x56, 0x02}}, false, false, 300, "make_unfocus_callback()", true},
      {"flash 10 despite 0x55/0x02", 0x0100, {{0x55, 0x04}, {0x55, 0x02}}, true, false, 750, "flash(10,", false},
      {"flash 11", 0x0100, {{0x51, 0x10}}, true, false, 750, "flash(11,", false},
      {"no flash 11 with 0x55/0x02", 0x0100, {{0x55, 0x01}, {0x55, 0x02}}, true, false, 10, "", false},
      {"no flash while held", 0x0100, {{0x55, 0x04}}, true, true, 10, "", false},
  };
  for (const opening_row_t& r : rows) {
    SCOPED_TRACE(r.name);
    order = std::make_shared<act::action_t>(*world, *user_unit, skill, nullptr, 0, false);
    order->user.serial = 1;
    order->user.data_id = 900;
    order->user.ai_flag = false;
    order->user.kind_flags = r.user_kinds;
    order->camera_move = r.camera_move;
    for (const auto& [offset, mask] : r.shown_bits) set_bit(order->skill, offset, mask);
    target(2);
    before_run = [&r](act::run_context_t& context) {
      if (r.hold) context.hold_token = std::make_shared<std::int32_t>(0);
    };
    play();
    EXPECT_EQ(start("pose(0x00000001,\"ATTACK0\""), r.pose_at);
    if (*r.first_camera) {
      EXPECT_GE(start(r.first_camera), 0);
    }
    EXPECT_EQ(count("flash("), std::string(r.first_camera).rfind("flash(", 0) == 0 ? 1u : 0u);
    EXPECT_EQ(camera_pending, r.pending);
  }
}

TEST_F(AttackPresentation, APendingReturnIsPlayedBeforeTheUseAndPauses) {
  target(2);
  {
    act::run_context_t context(&rig.screen());
    context.camera_pending = true;
    context.camera_param = 7;
    order->run(context);
    EXPECT_FALSE(context.camera_pending);
  }
  ASSERT_TRUE(rig.run_until_idle(1.0 / 100.0));
  EXPECT_EQ(start("camera_to_cell("), 10);
  EXPECT_EQ(start("pose(0x00000001,\"ATTACK0\""), 300);
}

TEST_F(AttackPresentation, AFramedOpeningLooksAtTheSphereOfEveryone) {
  set_bit(order->skill, 0x56, 0x02);
  set_bit(order->skill, 0x57, 0x20);
  actor(2, 4, 3);
  target(2, 4, 3);
  play();
  // The centre of (2, 3) and (4, 3), half the figures' height up.
  EXPECT_EQ(start("camera_follow(3,3,0,1)"), 10);
  // Only the return to the focus, once the use has played.
  EXPECT_GT(start("camera_to_cell("), 800);
}

TEST_F(AttackPresentation, ASkippedMotionDoesNotTurnAndPlaysItsSoundAtOnce) {
  order->motion_number = 0x23000005;
  target(2);
  record();
  play();
  EXPECT_EQ(count("with_actor("), 0u);
  EXPECT_EQ(start("se(\"ef014\",1)"), 10);
  EXPECT_EQ(timing.point1 + timing.point3 + timing.point6 + timing.point7, 0.0);
  // The hit point stays just above the impact.
  EXPECT_EQ(timing.point5, std::nextafter(0.0, 1.0));
}

// A blow's follow-up motion: the flight of a unit blown one cell or less
// takes 0.17 s whatever its factor.
TEST_F(AttackPresentation, AFollowUpTimesTheFlight) {
  write_motions({{0x23000001, "ATTACK0"}, {0x23000003, "DASH"}});
  order->motion_number = 0x23000001;
  order->blow = std::make_unique<act::blow_record_t>();
  order->blow->unit = 2;
  order->blow->distance = 1.0f;
  order->blow->flight_factor = 100.0f;
  target(2);
  record();
  play();
  EXPECT_EQ(start("pose(0x00000001,\"DASH\",false,null,0.5)"), 10);
  EXPECT_DOUBLE_EQ(timing.point2, 0.2);
  EXPECT_DOUBLE_EQ(timing.point1, 0.37);
  EXPECT_DOUBLE_EQ(timing.point3, 0.37);
  EXPECT_DOUBLE_EQ(timing.move_time, 0.17);
  EXPECT_DOUBLE_EQ(timing.point6, 0.5);
  EXPECT_DOUBLE_EQ(timing.point7, 0.5);
  // point5 - point3 + point2
  EXPECT_DOUBLE_EQ(timing.lead, 0.2);
  EXPECT_EQ(count("flash("), 0u);  // a blow has no skill flash
}

// The motion ends before its hit and even before its impact: the hit point
// is pulled back to the end, then lifted just above the impact.
TEST_F(AttackPresentation, AHitPointAfterTheEndIsPulledBackAndKeptAboveTheImpact) {
  write_motions({{0x23000001, "LATE"}});
  order->motion_number = 0x23000001;
  target(2);
  record();
  play();
  EXPECT_DOUBLE_EQ(timing.point3, 0.5);
  EXPECT_EQ(timing.point5, std::nextafter(0.5, 1.0));
  EXPECT_EQ(timing.point4, timing.point5);
}

struct miss_row_t {
  const char* name;
  bool no_voice;
  std::int32_t hits;
  bool quiet;
  bool speaks;
};

// A use that showed nothing on any target makes a user whose row allows it
// speak kind 3 at point 6.
TEST_F(AttackPresentation, ACompleteMissMakesTheUserSpeak) {
  ostrel::info::unitinf_t speaking = battle_test::unit_row(900);
  speaking.pad70[0] = 0x20;
  const miss_row_t rows[] = {
      {"plain miss", false, 0, false, true},
      {"mute user", true, 0, false, false},
      {"hit twice", false, 2, false, false},
      {"quiet target", false, 1, true, false},
  };
  for (const miss_row_t& r : rows) {
    SCOPED_TRACE(r.name);
    rig.trace.clear();
    order->targets.clear();
    order->held_targets.clear();
    order->user.data = &speaking;
    order->user.no_voice = r.no_voice;
    act::subject_t& t = target(2);
    t.hits = r.hits;
    t.quiet = r.quiet;
    t.no_voice = true;
    play();
    const long at = start("speak_list([(900,0,3)]");
    EXPECT_EQ(at, r.speaks ? 800 : -1);
  }
}

// Two defeated companions: their lines follow each other at point 4 (the
// late one at point 7), their deaths start beside the lines.
TEST_F(AttackPresentation, DefeatedCompanionsAreLoggedInListOrder) {
  act::subject_t& a = target(2, 3, 3, 0x0002);
  a.doa = 1;
  act::subject_t& b = target(3, 4, 3, 0x0002);
  b.doa = 1;
  act::subject_t& c = target(4, 5, 3, 0x0002);
  c.doa = 1;
  c.crash_record = std::make_unique<act::crash_record_t>();
  c.crash_record->serial = 9;
  play();
  ASSERT_EQ(order->defeats.size(), 3u);
  EXPECT_FALSE(order->defeats[0].late);
  EXPECT_TRUE(order->defeats[2].late);
  const lines_t logs = rig.lines("log(");
  ASSERT_EQ(logs.size(), 3u);
  EXPECT_EQ(logs[0].substr(0, 4), "600 ");
  EXPECT_EQ(logs[1].substr(0, 4), "600 ");
  EXPECT_EQ(logs[2].substr(0, 4), "800 ");
  // Silent deaths: no script event, each death motion starts at point 4.
  EXPECT_TRUE(rig.screen().script_events.empty());
  EXPECT_EQ(start("motion(0x00000002,5"), 600);
  EXPECT_EQ(start("motion(0x00000003,5"), 600);
}

struct defeat_row_t {
  const char* name;
  std::int32_t doa;
  std::int32_t reason;
  std::int32_t data_id;
  std::size_t logs;
  long motion_at;
  long sound_at;
  long flash_at;
};

TEST_F(AttackPresentation, AnEnemysDefeatByItsKind) {
  const defeat_row_t rows[] = {
      {"killed", 1, 0, 901, 1, 600, -1, -1},
      // Point 4 of the first timeline, without a line.
      {"removed", 1, 2, 901, 0, 600, -1, -1},
      {"vanishes at once", no_value, 0, 901, 0, -1, -1, -1},
      {"the special unit", 1, 0, 1011, 1, 600, 600, 700},
  };
  for (const defeat_row_t& r : rows) {
    SCOPED_TRACE(r.name);
    rig.trace.clear();
    rig.screen().script_events.clear();
    order->targets.clear();
    order->defeats.clear();
    act::subject_t& t = target(2);
    t.doa = r.doa;
    t.dead_reason = r.reason;
    t.data_id = r.data_id;
    play();
    EXPECT_EQ(count("log("), r.logs);
    EXPECT_EQ(start("motion(0x00000002,5"), r.motion_at);
    EXPECT_EQ(start("se("), r.sound_at);
    EXPECT_EQ(start("flash(45,"), r.flash_at);
    EXPECT_EQ(count("speak_list("), 0u);
  }
}

// A hostile unit's defeat by the player makes the player speak kind 2.
TEST_F(AttackPresentation, AHostileDownMakesThePlayerSpeak) {
  ostrel::info::unitinf_t speaking = battle_test::unit_row(900);
  speaking.pad70[0] = 0x20;
  order->user.data = &speaking;
  order->user.kind_flags = 0x0001;
  target(2).doa = 1;
  play();
  EXPECT_EQ(start("speak_list([(900,0,2)]"), 800);
}

TEST_F(AttackPresentation, ADefeatedPlayerFallsAtTheEnd) {
  act::subject_t& player = target(2, 3, 3, 0x0001);
  player.doa = 1;
  play();
  EXPECT_EQ(start("log("), 600);
  EXPECT_EQ(start("motion(0x00000002,5,live,null)"), 800);
  EXPECT_EQ(start("actor_callback(0x00000002,ref)"), 800);
}

TEST_F(AttackPresentation, WithoutSkipTheSkipTokenEndsAfterTheHit) {
  ostrel::battle::options::skip_enable = 0;
  target(2);
  play();
  EXPECT_EQ(start("push_weak(ref)"), 10);
  // max(point5, point7) + 0.2 on the second timeline.
  EXPECT_EQ(rig.lines("callback(ref)").size(), 3u);
  EXPECT_EQ(rig.lines("callback(ref)")[2], "1000 callback(ref)");
}

TEST_F(AttackPresentation, TheBarrierHoldsUntilTheEndAndTheStrongHitsLonger) {
  order->voice_flags = 0x02;  // keeps the hit point behind the end
  write_motions({{0x23000001, "LONG"}});
  order->motion_number = 0x23000001;
  target(2).hits = 2;
  target(3).hits = 2;
  target(4).result_flag2 = true;
  record();
  play();
  ASSERT_EQ(order->held_targets.size(), 2u);
  ASSERT_GT(timing.point5, timing.point7);
  // The user and three targets, then the two held ones again.
  EXPECT_EQ(count("unit_wait("), 6u);
  auto* stopper = dynamic_cast<ostrel::driver::stopper_t*>(barrier.get());
  ASSERT_NE(stopper, nullptr);
  EXPECT_EQ(stopper->watched.size(), 4u + 1u + 3u);
  for (const auto& w : stopper->watched) EXPECT_TRUE(w.expired());
}

TEST_F(AttackPresentation, HeldTargetsAreNotHeldLongerWhenTheHitEndsWithTheMotion) {
  target(2).hits = 2;
  play();
  EXPECT_EQ(count("unit_wait("), 2u);
}

// A warping use: its second barrier ends 0.005 s after the lead, well
// before point 7.
TEST_F(AttackPresentation, AWarpEndsTheSecondBarrierJustAfterTheLead) {
  order->user.kind_flags = 0x0001;
  order->warp = std::make_shared<ostrel::Interface::warp_t>();
  order->warp->unit = 1;
  target(2);
  record();
  play(1.0 / 1000.0);
  EXPECT_EQ(order->warp->sequence, 0);
  EXPECT_EQ(act::warp_serial, 1);
  ASSERT_TRUE(second_barrier);
  EXPECT_EQ(start("callback(null)"), 605);
  EXPECT_GE(start("hold("), 0);
  EXPECT_GE(start("watch2("), 0);
}

TEST_F(AttackPresentation, TheSecondBarrierOfAPlayerWaitsForTheEnd) {
  order->user.kind_flags = 0x0001;
  target(2);
  play();
  ASSERT_TRUE(second_barrier);
  EXPECT_EQ(start("callback(null)"), 1000);  // max(point7, lead + 0.4)
}

TEST_F(AttackPresentation, ALingeringUseHoldsEveryoneBeyondTheEnd) {
  order->linger = 0.5;
  target(2);
  play();
  EXPECT_EQ(start("odd("), 10);
  EXPECT_EQ(rig.lines("callback(ref)").back(), "1300 callback(ref)");
}

TEST_F(AttackPresentation, TheCellsFlashAtTheImpactWithTheirSound) {
  order->cells[ostrel::stratum::to_grid_no({4, 5})];
  target(2);
  play();
  EXPECT_EQ(start("hit_effect(80,"), 400);
  EXPECT_EQ(start("se(\"ef228\",1)"), 400);
}

}  // namespace
