// A battle screen with stand-in actors on a scene core driven by injected
// steps, for the tests of the actor operations, motions, fades and speech.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/has_3d.h"
#include "core/pre_shared.h"
#include "core/script_queue.h"
#include "interface/actor.h"
#include "interface/battle_screen.h"
#include "puppet/playing.h"
#include "puppet/puppet.h"
#include "tests/core/core_fixture.h"
#include "tests/support/presentation_rig.h"
#include "tests/support/temp_roots.h"

namespace actor_ops_test {

namespace I = ostrel::Interface;

class ActorOps : public core_test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ASSERT_TRUE(test_support::write_stand_in_figures());
    test_support::forget_actor_table();
    make_screen();
  }
  void TearDown() override {
    screen.reset();
    core.reset();
    CoreTest::TearDown();
  }
  // A new core and screen; `adjust` may change the setup first.
  void make_screen(const std::function<void(I::battle_screen_t::setup_t&)>& adjust = {}) {
    screen.reset();
    core = ostrel::pre_shared::make_pre_shared<ostrel::core::core_t>(&holder, &queue);
    I::battle_screen_t::setup_t setup;
    setup.core = core.get();
    setup.holder = &holder;
    setup.point_to_world = [](float x, float y, float h) { return D3DXVECTOR3(x * 5.0f, h, y * 5.0f); };
    setup.cell_number = [](I::cell_t c) { return c.x + c.y * 10; };
    if (adjust) adjust(setup);
    screen = I::make_battle_screen(setup);
    screen->set_trace([this](double, const std::string& line) { trace.push_back(line); });
  }
  // One running step of the core (a paused one with running false).
  void step(double dt, bool running = true) {
    ostrel::inputter::state_t state;
    state.dt = dt;
    state.input_dt = dt;
    state.process_enabled = running;
    state.on_top = true;
    core->advance_nodes().advance_all(state);
  }
  // Pushes the node onto the first container and takes one step of dt.
  void run(const I::handle_t& node, double dt = 0.0) {
    screen->actor_container()->push(node);
    step(dt);
  }
  std::shared_ptr<I::actor_t> add(std::uint32_t serial, std::int32_t row = test_support::stand_in_id) {
    return add_kind(serial, 0, 1, 2, row);
  }
  // An actor of a marker kind on a cell.
  std::shared_ptr<I::actor_t> add_kind(std::uint32_t serial, std::int32_t kind, std::int32_t x, std::int32_t y,
                                       std::int32_t row = test_support::stand_in_id) {
    auto made = std::make_shared<I::unit_actor_init_t>();
    made->serial = serial;
    made->actor_id = row;
    made->x = x;
    made->y = y;
    made->fourth_flag = 1;
    made->actor_kind = kind;
    return screen->make_actor(made);
  }
  // The stand-in's row and more (before any actor is made).
  static void rows(std::vector<I::actorinf_t> more) {
    more.insert(more.begin(), test_support::stand_in_row());
    ASSERT_TRUE(test_support::write_btActor(more));
    test_support::forget_actor_table();
  }
  static ostrel::puppet::implement_t& figure(const I::actor_t& a) { return **a.puppet; }
  // The figure's live requests of the motion.
  static int live_requests(const I::actor_t& a, const char* name) {
    int count = 0;
    for (const auto& weak : figure(a).requests) {
      auto live = weak.lock();
      if (live && live->name == name) ++count;
    }
    return count;
  }

  test_support::temp_roots_t roots_;
  ostrel::core::has_3d_t holder;
  ostrel::core::script_queue_t queue;
  std::shared_ptr<ostrel::core::core_t> core;
  std::shared_ptr<I::battle_screen_t> screen;
  std::vector<std::string> trace;
};

}  // namespace actor_ops_test
