// The use's presentation on the battle screen: an order of a user and its
// targets on stand-in actors whose "ATTACK0" motion lasts 0.8 s with its
// points L at 0.2, H at 0.4 and D at 0.6 s, run once and stepped to the
// end with the time every node starts at.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/run_context.h"
#include "battle/btSystem.h"
#include "battle/options.h"
#include "tests/battle/act/attack_figures.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/presentation_rig.h"

namespace attack_test {

namespace act = ostrel::battle::act;
using lines_t = std::vector<std::string>;

class AttackRig : public battle_test::BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    test_support::forget_actor_table();
    ASSERT_TRUE(test_support::write_btActor({test_support::stand_in_row()}));
    ASSERT_TRUE(test_support::write_btPuppet(attack_test::attack_puppets()));
    world = ostrel::battle::make_system(false, false);
    user_unit = make_unit(&row, {2, 3}, 0x0100, world.get());
    user_unit->dir = 2;
    order = std::make_shared<act::action_t>(*world, *user_unit, skill, nullptr, 0, false);
    order->user.serial = 1;
    order->user.data_id = 900;
    order->user.ai_flag = false;
    order->user.area_before = order->user.area_after = {2, 3, 3, 4};
    order->origin_area = order->user.area_before;
    order->focus_serial = 0;
    act::presentation_serial = 0;
    act::warp_serial = 0;
    ostrel::battle::options::skip_enable = 1;
  }
  void TearDown() override {
    order.reset();
    world.reset();
    test_support::forget_actor_table();
    ostrel::battle::options::skip_enable = 0;
    BattleTest::TearDown();
  }

  // A stand-in actor for the serial at the cell.
  void actor(std::uint32_t serial, std::int32_t x = 4, std::int32_t y = 3) {
    auto init = std::make_shared<ostrel::Interface::unit_actor_init_t>();
    init->serial = serial;
    init->actor_id = test_support::stand_in_id;
    init->x = x;
    init->y = y;
    init->direction = 6;
    ASSERT_TRUE(rig.screen().make_actor(init));
  }

  // A target of the serial standing at the cell (it faces the user).
  act::subject_t& target(std::uint32_t serial, std::int32_t x = 3, std::int32_t y = 3, std::uint32_t kinds = 0x0100) {
    auto unit = make_unit(&row, {x, y}, kinds, world.get());
    units.push_back(unit);
    act::subject_t& s = order->targets.emplace_back(*unit);
    s.serial = serial;
    s.data_id = 901;
    s.kind_flags = kinds;
    s.ai_flag = false;
    s.area_before = s.area_after = {x, y, x + 1, y + 1};
    return s;
  }

  // Runs the order alone and steps to the end (10 ms steps); the trace
  // without the timelines' own waits.
  lines_t play(double dt = 1.0 / 100.0) {
    rig.trace.clear();
    base_ms = std::lround(rig.now() * 1000.0);
    {
      act::run_context_t context(&rig.screen());
      if (before_run) before_run(context);
      order->run(context);
      barrier = context.barrier;
      second_barrier = context.second_barrier;
      camera_pending = context.camera_pending;
    }
    EXPECT_TRUE(rig.run_until_idle(dt));
    lines_t out;
    for (const std::string& line : rig.trace) {
      const std::size_t space = line.find(' ');
      if (line.compare(space + 1, 5, "wait(") != 0) out.push_back(line);
    }
    return out;
  }
  // The start of the first line for the operation (ms after the run), -1
  // when none.
  long start(const std::string& op) const {
    const long at = rig.start_of(op);
    return at < 0 ? at : at - base_ms;
  }
  std::size_t count(const std::string& op) const { return rig.lines(op).size(); }

  ostrel::info::unitinf_t row = battle_test::unit_row(0x21000003);
  ostrel::info::skillinf_t skill{};
  std::shared_ptr<ostrel::battle::system_t> world;
  std::shared_ptr<battle_test::test_unit_t> user_unit;
  std::vector<std::shared_ptr<battle_test::test_unit_t>> units;
  std::shared_ptr<act::action_t> order;
  test_support::presentation_rig_t rig;
  act::handle_t barrier;
  act::handle_t second_barrier;
  bool camera_pending = false;
  // Called with the run context before the order runs.
  std::function<void(act::run_context_t&)> before_run;
  long base_ms = 0;
};

}  // namespace attack_test
