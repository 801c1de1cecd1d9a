/*
 * Checks the operations of the battle interface against a facade double that writes calls into a
 * journal as text. Commands are pushed into the facade's container and stepped once, while queries
 * answer straight away with empty values. The remaining tests take smaller pieces by themselves: a
 * position function that follows an anchor, a cockpit that has no core to put overlays in, and the
 * value that moves gradually towards a target. The journal's text is compared exactly, so a change
 * in how an argument is printed fails here as surely as a change in behaviour.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "interface/cockpit.h"
#include "interface/implement.h"
#include "tests/support/facade_double.h"
#include "tests/support/presentation_rig.h"

namespace {

namespace itf = ostrel::Interface;
using ostrel::test::facade_double_t;
using op_t = std::function<itf::handle_t(itf::implement_t&)>;

// One operation and the exact line it must leave. The operation takes the facade as an argument,
// so the table is built once and each row can still run on a facade of its own.
struct row_t {
  op_t op;
  const char* line;
};

// Every operation the orders call traces one line when its command runs,
// and ends at once, until its owner gives it a body.
TEST(PendingOperations, EachCommandTracesOneLineAndEndsAtOnce) {
  // Kept alive for the whole test, so weak owners made from it print as "live". Rows that pass the
  // token itself print "ref", and null pointers print "null".
  auto token = std::make_shared<int>(0);
  const std::weak_ptr<void> owner = token;
  const itf::rect_t area{1, 2, 3, 4};
  const itf::hit_target_t targets[] = {{0x20000002u, {5, 5, 6, 6}}};
  // Passed to step by address, so it has to outlive the rows. With it the line ends in
  // "(1.5,2.5),true"; step2, which is given none, ends in "(0,0),false".
  const std::pair<float, float> hop{1.5f, 2.5f};
  // The lambdas capture the locals above by reference, which is sound because those are declared
  // first and live longer than the table. Unit ids print as eight hexadecimal digits, so 7 is
  // 0x00000007, while plain numbers print without trailing zeros, so 2.0f is 2. A new operation
  // needs a row with its arguments in the order they are printed.
  const row_t rows[] = {
      {[](itf::implement_t& f) { return f.fly(7, {1, 2}, 0.5); }, "fly(0x00000007,(1,2),0.5)"},
      {[](itf::implement_t& f) { return f.run(7, {1, 2}, 0.25); }, "run(0x00000007,(1,2),0.25)"},
      {[](itf::implement_t& f) { return f.toss(7, 2.0f, 0.5, 1.0); }, "toss(0x00000007,2,0.5,1)"},
      {[](itf::implement_t& f) { return f.subside(7, 0.5); }, "subside(0x00000007,0.5)"},
      {[](itf::implement_t& f) { return f.drop(7, 0.5); }, "drop(0x00000007,0.5)"},
      {[&](itf::implement_t& f) { return f.blur(7, owner); }, "blur(0x00000007,live)"},
      {[&](itf::implement_t& f) { return f.hiscale(7, owner, 4.0f, 2.0f); }, "hiscale(0x00000007,live,4,2)"},
      {[&](itf::implement_t& f) { return f.step(7, {3, 3}, 2, 1.0f, 0.5f, 0.2, 0.1, 0.3, 1.0f, nullptr, &hop); },
       "step(0x00000007,(3,3),2,1,0.5,0.2,0.1,0.3,1,null,(1.5,2.5),true)"},
      {[](itf::implement_t& f) { return f.step2(7, {3, 3}, 2, 1.0f, 0.5f, 0.2, 0.1, 0.3, 1.0f, nullptr); },
       "step2(0x00000007,(3,3),2,1,0.5,0.2,0.1,0.3,1,(0,0),false)"},
      {[](itf::implement_t& f) { return f.move2(7, {1, 1}, 4, 0.5, true); }, "move2(0x00000007,(1,1),4,0.5,true)"},
      {[](itf::implement_t& f) { return f.recipro(7, {1, 1}, {2.5f, 1.0f}, 0.1, 0.2, 0.3); },
       "recipro(0x00000007,(1,1),(2.5,1),0.1,0.2,0.3)"},
      {[](itf::implement_t& f) { return f.dynamic(7, 1, 2, 3, 8, 0, 5.0f, 1.5); },
       "dynamic(0x00000007,1,2,3,0x00000008,0,5,1.5)"},
      {[&](itf::implement_t& f) { return f.unit_wait(7, owner); }, "unit_wait(0x00000007,live)"},
      {[](itf::implement_t& f) { return f.turn(7, 3, true, false); }, "turn(0x00000007,3,true,false)"},
      {[](itf::implement_t& f) { return f.move(7, {4, 5}); }, "move(0x00000007,(4,5))"},
      {[](itf::implement_t& f) { return f.move_height(7, {4, 5}, 1.5f); }, "move_height(0x00000007,(4,5),1.5)"},
      {[](itf::implement_t& f) { return f.move_point(7, {4.5f, 5.0f}, 0.0f); }, "move_point(0x00000007,(4.5,5),0)"},
      {[](itf::implement_t& f) { return f.set_height(7, 2.0f); }, "set_height(0x00000007,2)"},
      {[](itf::implement_t& f) { return f.scale(7, 1.5f, 0.5); }, "scale(0x00000007,1.5,0.5)"},
      {[](itf::implement_t& f) { return f.alpha(7, 1, 0, 0.5, 0.25); }, "alpha(0x00000007,1,0,0.5,0.25)"},
      {[](itf::implement_t& f) { return f.modify(7, 12, 1.0f, 3); }, "modify(0x00000007,12,1,3)"},
      {[](itf::implement_t& f) { return f.begin_hug(7, 8, true); }, "begin_hug(0x00000007,0x00000008,true)"},
      {[](itf::implement_t& f) { return f.rehug(7, 8); }, "rehug(0x00000007,0x00000008)"},
      {[](itf::implement_t& f) { return f.end_hug(7); }, "end_hug(0x00000007)"},
      {[](itf::implement_t& f) { return f.aura(7, {3, 0.5f}, true); }, "aura(0x00000007,(3,0.5),true)"},
      {[](itf::implement_t& f) { return f.actor_condition(7, {1, 2}, {{4, 1.0f}}); },
       "actor_condition(0x00000007,[1,2],[(4,1)])"},
      {[](itf::implement_t& f) { return f.footer(7, "name"); }, "footer(0x00000007,\"name\")"},
      {[](itf::implement_t& f) { return f.footer_hp(7, 2, 50.0, 25.0); }, "footer_hp(0x00000007,2,50,25)"},
      {[](itf::implement_t& f) { return f.footer_text_hp(7, "x", 1, 9.0, 3.0); },
       "footer_text_hp(0x00000007,\"x\",1,9,3)"},
      {[](itf::implement_t& f) { return f.ignite(7, true, false); }, "ignite(0x00000007,true,false)"},
      {[&](itf::implement_t& f) { return f.hide_footer_gauges(owner); }, "hide_footer_gauges(live)"},
      {[](itf::implement_t& f) { return f.add_actor_callback(nullptr); }, "add_actor_callback(null)"},
      {[](itf::implement_t& f) { return f.remove_actor(7); }, "remove_actor(0x00000007)"},
      {[](itf::implement_t& f) { return f.voice(7, 14, {8}); }, "voice(0x00000007,14,{0x00000008})"},
      {[](itf::implement_t& f) { return f.speak(std::make_shared<itf::voice_list_t>(itf::voice_list_t{{5, 0, 14}}), {}); },
       "speak([(5,0,14)],{})"},
      {[](itf::implement_t& f) { return f.speak_list({{5, 0, 12}}, {}); }, "speak_list([(5,0,12)],{})"},
      {[&](itf::implement_t& f) { return f.hide(7, owner, true, false, -1); }, "hide(0x00000007,live,true,false,-1)"},
      {[&](itf::implement_t& f) { return f.show(7, owner, false, true, 2); }, "show(0x00000007,live,false,true,2)"},
      {[](itf::implement_t& f) { return f.dead(7, true); }, "dead(0x00000007,true)"},
      {[](itf::implement_t& f) { return f.erase(7, 2); }, "erase(0x00000007,2)"},
      {[](itf::implement_t& f) { return f.reset_marker({7}); }, "reset_marker({0x00000007})"},
      {[&](itf::implement_t& f) { return f.hide_marker(7, owner); }, "hide_marker(0x00000007,live)"},
      {[](itf::implement_t& f) { return f.marker_blind(true); }, "marker_blind(true)"},
      {[&](itf::implement_t& f) { return f.motion(7, 5, owner, nullptr); }, "motion(0x00000007,5,live,null)"},
      {[](itf::implement_t& f) { return f.pose(7, "DAMAGE", false, nullptr, 0.5); },
       "pose(0x00000007,\"DAMAGE\",false,null,0.5)"},
      {[](itf::implement_t& f) { return f.damage_pose(7, 0.5, nullptr); }, "damage_pose(0x00000007,0.5,null)"},
      {[](itf::implement_t& f) { return f.proceed(7); }, "proceed(0x00000007)"},
      {[](itf::implement_t& f) { return f.hold(7, std::make_shared<itf::warp_t>(), nullptr); },
       "hold(0x00000007,ref,null)"},
      {[&](itf::implement_t& f) { return f.attach(7, token); }, "attach(0x00000007,ref)"},
      {[&](itf::implement_t& f) { return f.add_move_token(7, owner); }, "add_move_token(0x00000007,live)"},
      {[](itf::implement_t& f) { return f.make_aura_callback(7, 3, 0.5f, true); },
       "make_aura_callback(0x00000007,3,0.5,true)"},
      {[](itf::implement_t& f) { return f.make_show_callback(7, {}); }, "make_show_callback(0x00000007,{null,false,false,0})"},
      {[&](itf::implement_t& f) { return f.actor_callback(7, token); }, "actor_callback(0x00000007,ref)"},
      {[&](itf::implement_t& f) { return f.hit_effect(11, area, targets, {}); },
       "hit_effect(11,(1,2,3,4),[(0x20000002,(5,5,6,6))],none)"},
      {[&](itf::implement_t& f) { return f.flash(25, area, 7, area); }, "flash(25,(1,2,3,4),0x00000007,(1,2,3,4))"},
      {[](itf::implement_t& f) { return f.make_flash_unit_callback(25, 7); },
       "make_flash_unit_callback(25,0x00000007)"},
      {[&](itf::implement_t& f) { return f.effect(4, area, 2, {{1.5f, 1.5f}}, {}, {{1, 1}}, {}); },
       "effect(4,(1,2,3,4),2,[(1.5,1.5)],[],[(1,1)],none,(0,0,0))"},
      {[&](itf::implement_t& f) { return f.pop_subject(area, 7); }, "pop_subject((1,2,3,4),0x00000007)"},
      {[&](itf::implement_t& f) { return f.pop_levelup(area, 7, 2, true); },
       "pop_levelup((1,2,3,4),0x00000007,2,true)"},
      {[&](itf::implement_t& f) { return f.pop_hp(area, 7, -12.0, true); }, "pop_hp((1,2,3,4),0x00000007,-12,true)"},
      {[&](itf::implement_t& f) { return f.pop_value(area, area, 7, 3.0, false); },
       "pop_value((1,2,3,4),(1,2,3,4),0x00000007,3,false)"},
      {[](itf::implement_t& f) { return f.change_level(5); }, "change_level(5)"},
      {[](itf::implement_t& f) { return f.change_face(9); }, "change_face(9)"},
      {[](itf::implement_t& f) { return f.mp_flash(2); }, "mp_flash(2)"},
      {[](itf::implement_t& f) { return f.settle_valet_cockpit(); }, "settle_valet_cockpit()"},
      {[](itf::implement_t& f) { return f.change_valet_level(7, 3); }, "change_valet_level(0x00000007,3)"},
      {[](itf::implement_t& f) { return f.change_valet_level_by_id(4, 3); }, "change_valet_level_by_id(4,3)"},
      {[](itf::implement_t& f) { return f.dark(1, 0.5f); }, "dark(1,0.5)"},
      {[](itf::implement_t& f) { return f.miasma(2, true); }, "miasma(2,true)"},
      {[](itf::implement_t& f) { return f.pop_item(33, {2, 3}, false); }, "pop_item(33,(2,3),false)"},
      {[](itf::implement_t& f) { return f.pop_kotodama(6, {2, 3}); }, "pop_kotodama(6,(2,3))"},
      {[](itf::implement_t& f) { return f.pop_youkon({2, 3}); }, "pop_youkon((2,3))"},
      {[](itf::implement_t& f) { return f.pop_capture(12, {2, 3}); }, "pop_capture(12,(2,3))"},
      {[](itf::implement_t& f) { return f.touch_radar({5, -1}); }, "touch_radar([5,-1])"},
      {[](itf::implement_t& f) { return f.reset_radar_pings(1); }, "reset_radar_pings(1)"},
      {[](itf::implement_t& f) { return f.make_dp_callback(3.0); }, "make_dp_callback(3)"},
      {[](itf::implement_t& f) { return f.make_marker_blind_callback(false); }, "make_marker_blind_callback(false)"},
      {[](itf::implement_t& f) { return f.set_detect_value(4); }, "set_detect_value(4)"},
      {[](itf::implement_t& f) { return f.make_resume_music_callback(2); }, "make_resume_music_callback(2)"},
      {[](itf::implement_t& f) { return f.make_sound_callback("ef093", 0.5f); }, "make_sound_callback(\"ef093\",0.5)"},
      {[&](itf::implement_t& f) { return f.make_push_weak_callback(owner); }, "make_push_weak_callback(live)"},
  };
  for (const row_t& row : rows) {
    // A new facade for each row keeps the journals apart, so a line or a command left by one
    // operation cannot be taken for another's.
    facade_double_t facade;
    facade.container()->push(row.op(facade));
    // A single frame must be enough for the command to start, trace its line and end; the idle
    // check fails if it is still waiting.
    facade.advance(1.0 / 60.0);
    EXPECT_TRUE(facade.idle()) << row.line;
    // The whole journal is compared, so a second line from the same command fails as well as a
    // wrong one.
    EXPECT_EQ(facade.journal, std::vector<std::string>{row.line});
  }
}

TEST(PendingOperations, QueriesNoteTheirLineAndAnswerNothing) {
  facade_double_t facade;
  // Queries are called directly, with no command and no step of time, and their lines are in the
  // journal as soon as they return.
  const itf::extent_t extent = facade.motion_speeds(7);
  EXPECT_EQ(extent.width + extent.height, 0.0f);
  EXPECT_EQ(facade.motion_duration(7, "RUN2"), 0.0);
  // Without a figure to ask, the timing is empty: no length and no points. Callers have to cope
  // with a length of zero.
  const itf::implement_t::motion_timing_t& timing = facade.puppet_query(7, "ATTACK");
  EXPECT_EQ(timing.length, 0.0);
  EXPECT_FALSE(timing.has_points);
  EXPECT_EQ(facade.puppet_of(0x21000001, "ATTACK").h_time, 0.0);
  EXPECT_FALSE(facade.is_hidden(7));
  EXPECT_FALSE(facade.figure_size()) << "every hit mark takes the default size";
  EXPECT_FALSE(facade.figure_anchor(7)) << "no actor, no part to follow";
  // The anchor query leaves no line, so the list ends with figure_size although figure_anchor was
  // called after it. Note too that puppet_of prints its id in decimal: 0x21000001 is 553648129.
  EXPECT_EQ(facade.journal, (std::vector<std::string>{"motion_speeds(0x00000007)", "motion_duration(0x00000007,\"RUN2\")",
                                                      "puppet_query(0x00000007,\"ATTACK\")",
                                                      "puppet_of(553648129,\"ATTACK\")", "is_hidden(0x00000007)",
                                                      "figure_size()"}));
}

TEST(AnchorFollow, ThePositionFollowsTheAnchorAndReplacesThePreviousOne) {
  // Starts with a function that gives 9, 9, 9, so that the later result of 1, 2, 3 proves it was
  // replaced and not added to.
  itf::implement_t::adjuster_t position = [](D3DXVECTOR3& at) { at = D3DXVECTOR3(9, 9, 9); };
  auto anchor = std::make_shared<test_support::fake_locater_t>(D3DXVECTOR3(1, 2, 3));
  std::weak_ptr<test_support::fake_locater_t> held = anchor;
  itf::follow_anchor(position, anchor);
  // Drops the test's own reference. From here on the anchor lives only through the position
  // function, which the weak pointer can confirm.
  anchor.reset();
  ASSERT_FALSE(held.expired());  // the function keeps the anchor
  D3DXVECTOR3 at(0, 0, 0);
  position(at);
  EXPECT_EQ(at, D3DXVECTOR3(1, 2, 3));
  // A null anchor also replaces the function, and with it goes the last reference to the old
  // anchor. The new function can still be called and leaves the position as it was.
  itf::follow_anchor(position, nullptr);
  EXPECT_TRUE(held.expired());
  // 4, 4, 4 differs from what both earlier functions would write, so either of them still being in
  // place would show.
  at = D3DXVECTOR3(4, 4, 4);
  position(at);
  EXPECT_EQ(at, D3DXVECTOR3(4, 4, 4));
}

TEST(Cockpit, WithoutACoreAnswersNoDarknessAndMakesNoOverlay) {
  facade_double_t facade;
  // This cockpit has no core, so the requests below have nowhere to put an overlay. They must
  // return quietly, and the state read back must be the default one.
  itf::cockpit_t& cockpit = facade.cockpit();
  cockpit.dark(1, 0.5f);
  const itf::dark_state_t dark = cockpit.dark_state();
  EXPECT_FALSE(dark.applied);
  // The slot is -1 and not 0, because 0 is a slot a light can really use.
  EXPECT_EQ(dark.light_slot, -1);
  EXPECT_EQ(dark.ambient, 0u);
  cockpit.scope(1, std::make_shared<int>(0), true);
  cockpit.loss(true, true);
  cockpit.alert(true);
  cockpit.miasma(1, true);
  EXPECT_FALSE(cockpit.scope_overlay() || cockpit.loss_overlay() || cockpit.dark_overlay() ||
               cockpit.alert_overlay() || cockpit.miasma_overlay());
  // 1 is the fully shown HUD, so drawing code that reads this without an overlay leaves the panels
  // visible, even after the loss asked for above.
  EXPECT_EQ(cockpit.loss_value(), 1.0);
  // No panel was added for 7. The call passes by returning normally, since there is nothing to
  // check afterwards.
  cockpit.remove_valet(7);
}

TEST(FollowValue, JumpsFirstThenFollowsTheTarget) {
  itf::follow_value_t value;
  // Not a number marks a value that has not been set yet. It equals nothing, itself included, so
  // it has to be tested with isnan.
  EXPECT_TRUE(std::isnan(value.current));
  // The result tells whether the shown number changed. The first set has nothing to move from, so
  // it takes the value at once and does not start moving.
  EXPECT_TRUE(value.set(0, false));  // first value: jumps
  EXPECT_FALSE(value.moving);
  // A later set changes the target alone: the shown number stays at 0 for now, so the answer is
  // false while moving becomes true.
  EXPECT_FALSE(value.set(100, false));
  EXPECT_TRUE(value.moving);
  EXPECT_TRUE(value.step(1.0 / 30.0));
  // A step covers distance^0.75 x 15 x dt. Here 100^0.75 is 31.62 and 15 / 30 is 0.5, which makes
  // 15.81. The pace drops as the target gets near.
  EXPECT_NEAR(value.current, std::pow(100.0, 0.75) * 0.5, 1e-9);  // 15.81
  // Put within 1 of the target by hand. The formula alone would add about 0.46 and reach 99.56;
  // the snap makes it land on exactly 100, so the movement comes to an end.
  value.current = 99.1;
  EXPECT_TRUE(value.step(1.0 / 30.0));  // within 1: snaps
  EXPECT_EQ(value.current, 100.0);
  EXPECT_FALSE(value.moving);
  // At rest a step changes nothing and says so, which lets a caller skip redrawing.
  EXPECT_FALSE(value.step(1.0 / 30.0));
}

TEST(FollowValue, ImmediateArrivesOnTheNextStepAndSmallMovesStayQuiet) {
  itf::follow_value_t value;
  value.set(10, false);
  // Immediate puts the shown number at the target in the call itself, before a step is taken.
  EXPECT_TRUE(value.set(50, true));
  EXPECT_EQ(value.current, 50.0);
  // One more step still reports a change and then clears moving, so a caller that reacts to step
  // alone also learns of the jump.
  EXPECT_TRUE(value.step(0.01));
  EXPECT_FALSE(value.moving);
  // The distance is 10: 10^0.75 is 5.62, and times 15 x 0.001 that is about 0.08. The value goes
  // from 50 to 50.08, the whole number shown is still 50, and so the step answers false although
  // it is still moving.
  value.set(60, false);
  EXPECT_FALSE(value.step(0.001));  // 60^... tiny move: the shown integer stays
  EXPECT_TRUE(value.moving);
}

}  // namespace
