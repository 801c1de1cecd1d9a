// Units arriving on screen (as they stood when the rule ran), and the
// battle world's time stop kept by its record.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/act/orders.h"
#include "battle/act/run_context.h"
#include "battle/act/suborders.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/presentation_rig.h"

namespace {

namespace act = ostrel::battle::act;
using act::handle_t;
using lines_t = std::vector<std::string>;
using test_support::presentation_rig_t;

// Sets up a unit whose recorded place and present state differ, so a trace showing (2,3) and 6
// proves that the record was used and not the live unit.
class Arrivals : public battle_test::BattleTest {
 protected:
  // A unit that stood at (2, 3) facing 6 when the rule ran and has moved on.
  std::shared_ptr<battle_test::test_unit_t> moved_unit() {
    auto u = make_unit(&row, {2, 3});
    u->dir = 6;
    // Has to come before the move, since the place records the unit as it stands at this moment.
    place = act::unit_place_t(u);
    u->move_to({7, 7});
    u->dir = 1;
    return u;
  }
  ostrel::info::unitinf_t row = battle_test::unit_row(0x21000005);
  act::unit_place_t place;
};

// The actor is made where and how the unit stood; the unit is put back.
TEST_F(Arrivals, AnArrivingUnitAppearsInPlaceOrDropsIn) {
  auto u = moved_unit();
  const std::string added = "add_actor({0x20000001,0,0,1,(2,3),6,0})";
  const struct {
    std::int32_t appear;
    lines_t lines;
  } rows[] = {
      {0, {"0 " + added}},
      {1,
       {"0 " + added, "0 make_place_callback(0x20000001,10)", "0 subside(0x20000001,1)",
        "0 flash(41,(2,3,3,4),0x20000001,(2,3,3,4))"}},
  };
  for (const auto& r : rows) {
    presentation_rig_t rig;
    auto order = std::make_shared<act::add_unit_actor_t>();
    static_cast<act::base_add_unit_actor_t&>(*order).place = place;
    order->appear = r.appear;
    act::run_orders_now(&rig.screen(), {order});
    // Each trace line starts with its time in milliseconds; both orders here do all their work at
    // 0.
    ASSERT_TRUE(rig.run_until_idle(0.01));
    EXPECT_EQ(rig.trace, r.lines) << r.appear;
  }
  // Both runs made their actor from (2, 3), yet the unit is back where it was before them.
  EXPECT_EQ(u->area, (act::area_t{7, 7, 8, 8}));
  EXPECT_EQ(u->dir, 1);

  // With the unit gone, the place has nothing to put back: the order still runs to its end but
  // leaves no trace.
  u.reset();
  presentation_rig_t rig;
  auto gone = std::make_shared<act::add_unit_actor_t>();
  static_cast<act::base_add_unit_actor_t&>(*gone).place = place;
  act::run_orders_now(&rig.screen(), {gone});
  ASSERT_TRUE(rig.run_until_idle(0.01));
  EXPECT_TRUE(rig.trace.empty());
}

// The entrance styles at timing point 3 (0.5 s here); footer and
// conditions follow the creation; a live hidden token hides the new actor.
TEST_F(Arrivals, EntranceStylesOfANewUnitsActor) {
  auto u = moved_unit();
  auto hidden = std::make_shared<int>(0);
  const std::string added = "add_actor({0x20000001,0,0,1,(2,3),6,0})";
  const lines_t tail = {"footer_hp(0x20000001,20,30,0)", "actor_condition(0x20000001,[4],[])"};
  // Styles 2 and 3 play an effect first and add the actor after a wait; style 4 adds it hidden and
  // calls back after one second. The clock moves in steps of 10 ms, and a 0.2 s wait begun at 500
  // is over at 690, a 1 s wait at 1490.
  const struct {
    std::int32_t style;
    bool hidden;
    lines_t lines;
  } rows[] = {
      {0,
       true,
       {"500 discard_objects(1)", "500 " + added, "500 hide(0x20000001,live,true,false,-1)",
        "500 footer_hp(0x20000001,20,30,0)", "500 actor_condition(0x20000001,[4],[])"}},
      {1,
       false,
       {"500 " + added, "500 make_place_callback(0x20000001,10)", "500 discard_objects(1)", "500 subside(0x20000001,1)",
        "500 flash(41,(2,3,3,4),0x20000001,(2,3,3,4))", "500 footer_hp(0x20000001,20,30,0)",
        "500 actor_condition(0x20000001,[4],[])"}},
      {2,
       false,
       {"500 flash(35,(2,3,3,4),0x20000001,(2,3,3,4))", "500 discard_objects(1)", "500 wait(0.2)", "690 " + added,
        "690 footer_hp(0x20000001,20,30,0)", "690 actor_condition(0x20000001,[4],[])"}},
      {3,
       false,
       {"500 flash(32,(2,3,3,4),0x20000001,(2,3,3,4))", "500 discard_objects(1)", "500 wait(0.2)", "690 " + added,
        "690 footer_hp(0x20000001,20,30,0)", "690 actor_condition(0x20000001,[4],[])"}},
      {4,
       false,
       {"500 discard_objects(1)", "500 " + added, "500 hide(0x20000001,{ref,true,false,-1})", "500 wait(1)",
        "500 footer_hp(0x20000001,20,30,0)", "500 actor_condition(0x20000001,[4],[])", "1490 callback(ref)"}},
      {5,
       false,
       {"500 " + added, "500 pose(0x20000001,\"ENTRY\",true,null,0)", "500 footer_hp(0x20000001,20,30,0)",
        "500 actor_condition(0x20000001,[4],[])"}},
      {7,
       false,
       {"500 discard_objects(1)", "500 " + added, "500 footer_hp(0x20000001,20,30,0)",
        "500 actor_condition(0x20000001,[4],[])"}},
  };
  for (const auto& r : rows) {
    presentation_rig_t rig;
    auto kept = std::make_shared<int>(1);
    // Watches the kept object without holding it, so it can tell when the last owner has let go.
    std::weak_ptr<int> watched = kept;
    {
      // Timing, stage and sub-order all end with this block, before the rig's clock runs, so
      // whatever was scheduled must own what it needs and not point back at them.
      act::timing_t timing;
      timing.point3 = 0.5;
      act::stage_t stage(&rig.screen(), nullptr, nullptr);
      act::add_actor_t so;
      static_cast<act::base_add_unit_actor_t&>(so).place = place;
      so.serial = u->serial;
      so.hp = 20;
      so.max_hp = 30;
      so.conditions = {4};
      so.style = r.style;
      so.keep = {std::move(kept)};
      // Only the row for style 0 sets the token. It stays alive through the run, which the trace
      // shows as "live" in the hide call.
      if (r.hidden) so.hidden_token = hidden;
      so.run(rig.screen(), stage, timing);
      // The run takes the list over at once, so the kept object lives on with the scheduled work
      // and not with the sub-order.
      EXPECT_TRUE(so.keep.empty()) << r.style;
    }
    ASSERT_TRUE(rig.run_until_idle(0.01));
    lines_t got(rig.trace.begin() + 1, rig.trace.end());  // without the timeline's wait
    EXPECT_EQ(got, r.lines) << r.style;
    // Style 5 traces no discard_objects, but the kept object must be gone by the end there too.
    EXPECT_TRUE(watched.expired()) << r.style;
  }

  u.reset();
  presentation_rig_t rig;
  act::stage_t stage(&rig.screen(), nullptr, nullptr);
  act::add_actor_t gone;
  static_cast<act::base_add_unit_actor_t&>(gone).place = place;
  gone.run(rig.screen(), stage, act::timing_t{});
  // Checked on the stage without running the rig: for a unit that is gone nothing is scheduled in
  // the first place.
  EXPECT_TRUE(stage.second.points.empty());
}

// The time stop is kept by the world's record, not by the sub-order; a
// record cleared before the node runs lets the presentation go at once.
TEST_F(Arrivals, TheTimeStopLivesInTheWorldsRecord) {
  auto world = ostrel::battle::make_system(false, false);
  for (bool record : {true, false}) {
    // Each pass starts without a record. The second leaves it that way, as if it had been cleared
    // before the node ran.
    world->state.stop_the_world.reset();
    if (record) world->state.stop_the_world = std::make_unique<ostrel::battle::system_t::state_t::stop_the_world_t>();
    presentation_rig_t rig;
    {
      act::timing_t timing;
      timing.point6 = 0.25;
      act::stage_t stage(&rig.screen(), nullptr, nullptr);
      act::the_world_so so;
      // A plain pointer, so the world has to outlive the scheduled callback; it is made outside
      // the loop.
      so.world = world.get();
      so.run(rig.screen(), stage, timing);
    }
    ASSERT_TRUE(rig.run_until_idle(0.01));
    // Timing point 6 is 0.25 s, so the callback starts at 250 ms with or without a record.
    EXPECT_EQ(rig.start_of("make_the_world_callback"), 250);
    // With a record the presentation is still there once the rig is idle, because the record holds
    // its handle. Without one nothing holds it, and the screen reports null.
    EXPECT_EQ(rig.screen().world_state() != nullptr, record);
    if (record) {
      EXPECT_EQ(world->state.stop_the_world->handle, rig.screen().world_state());
    }
  }
  world->state.stop_the_world.reset();
}

}  // namespace
