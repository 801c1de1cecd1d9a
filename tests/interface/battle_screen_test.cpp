// The battle screen on a scene core driven by injected steps: its trace, the
// script events, the fast-forward hold, the camera and light commands, the
// time stop, the scene's fast-forward and the music.
#include "interface/battle_screen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "core/has_3d.h"
#include "core/pre_shared.h"
#include "core/script_queue.h"
#include "data/game_sections.h"
#include "effect/effect.h"
#include "interface/actor.h"
#include "interface/actor_holders.h"
#include "interface/auras.h"
#include "scenario/state/ScriptVariables.h"
#include "tests/core/core_fixture.h"
#include "tests/support/presentation_rig.h"
#include "tests/support/temp_roots.h"

namespace {

namespace I = ostrel::Interface;
using I::handle_t;
using lines_t = std::vector<std::string>;
constexpr float screen_nan_f = std::numeric_limits<float>::quiet_NaN();

// The colour-inversion values an actor holds, oldest first.
std::vector<bool> inverted(const I::actor_t& actor) {
  std::vector<bool> out;
  if (auto holder = actor.invert_color.lock()) {
    for (const auto& item : holder->items) out.push_back(std::get<1>(item.second));
  }
  return out;
}

class BattleScreen : public core_test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    core = ostrel::pre_shared::make_pre_shared<ostrel::core::core_t>(&holder, &queue);
    I::battle_screen_t::setup_t setup;
    setup.core = core.get();
    setup.holder = &holder;
    setup.skip_enable = &skip_enable;
    setup.point_to_world = [](float x, float y, float height) {
      return D3DXVECTOR3(x * 5.0f, std::isnan(height) ? 0.0f : height, y * 5.0f);
    };
    screen = std::make_shared<I::battle_screen_t>(setup);
    ASSERT_TRUE(test_support::write_stand_in_figures());
    test_support::forget_actor_table();
    core->advance_nodes().push(std::static_pointer_cast<ostrel::advancer::node_t>(screen));
    screen->set_trace([this](double at, const std::string& line) {
      trace.push_back(std::to_string(static_cast<int>(std::lround(at * 1000))) + " " + line);
    });
  }
  void TearDown() override {
    screen.reset();
    core.reset();
    CoreTest::TearDown();
  }
  // One step of the core's advancers.
  void step(double dt, bool running = true, bool on_top = true) {
    ostrel::inputter::state_t state;
    state.dt = dt;
    state.process_enabled = running;
    state.on_top = on_top;
    core->advance_nodes().advance_all(state);
  }
  ostrel::core::scene_t& scene() { return *holder.impl->scene; }
  // A stand-in actor registered for the unit.
  std::shared_ptr<I::actor_t> add_actor(std::uint32_t serial, bool role = true) {
    auto init = std::make_shared<I::unit_actor_init_t>();
    init->serial = serial;
    init->actor_id = test_support::stand_in_id;
    init->fourth_flag = role ? 1 : 0;
    return screen->make_actor(init);
  }

  ostrel::core::has_3d_t holder;
  ostrel::core::script_queue_t queue;
  std::uint32_t skip_enable = 0;
  std::shared_ptr<ostrel::core::core_t> core;
  test_support::temp_roots_t roots_;
  std::shared_ptr<I::battle_screen_t> screen;
  lines_t trace;
};

TEST_F(BattleScreen, AChainTracesEachNodeWithTheTimeItStarts) {
  screen->push_chain(nullptr, {screen->se("", 1.0), screen->wait(0.5), screen->make_shake_callback(0.0f, 0.0),
                               screen->wait(0.25), screen->set_detect_flags(3)});
  EXPECT_EQ(trace, (lines_t{"0 se(\"\",1)", "0 wait(0.5)"}));
  for (int i = 0; i < 4; ++i) step(0.25);
  // The second wait starts in the pass the first ends in, and that pass's
  // step counts for it whole.
  EXPECT_EQ(trace, (lines_t{"0 se(\"\",1)", "0 wait(0.5)", "500 make_shake_callback(0,0)", "500 wait(0.25)",
                            "500 set_detect_flags(3)"}));
  EXPECT_EQ(screen->detect_flags(), 3);
  // Without a sink nothing is written and the nodes still run.
  screen->set_trace(nullptr);
  screen->container()->push(screen->set_detect_flags(5));
  EXPECT_EQ(screen->detect_flags(), 5);
  EXPECT_EQ(trace.size(), 5u);
}

TEST_F(BattleScreen, AScriptEventQueuesAndWaitAdvEndsOnAForegroundStepOnceTheQueueIsEmpty) {
  handle_t h = screen->container()->push(screen->call_script("win_event", {}, {}));
  handle_t adv = h->push(screen->wait_adv());
  ASSERT_EQ(queue.pending(), 1u);
  step(0.1);
  EXPECT_FALSE(adv->finished());
  queue.run();  // the runner takes the event (its label call starts nothing)
  EXPECT_EQ(surroundings.only("call ").size(), 1u);
  EXPECT_EQ(queue.pending(), 0u);
  step(0.1, true, false);  // another process is on top
  EXPECT_FALSE(adv->finished());
  step(0.1);
  EXPECT_TRUE(adv->finished());
}

TEST_F(BattleScreen, WaitDriveCallsItsFunctionOnceTheFirstContainerIsIdle) {
  int calls = 0;
  handle_t busy = screen->actor_container()->push(screen->wait(0.25));
  screen->container()->push(screen->wait_drive([&] { ++calls; }));
  screen->container()->push(screen->wait_drive({}));  // still waits, then goes
  step(0.1);
  EXPECT_EQ(calls, 0);
  step(0.2);  // the wait ends in this pass, after the watchers were asked
  EXPECT_EQ(calls, 0);
  step(0.1);
  EXPECT_EQ(calls, 1);
  step(0.1);
  EXPECT_EQ(calls, 1) << "once only";
  // Reached while the first container is already idle: the next pass calls it.
  screen->container()->push(screen->wait_drive([&] { ++calls; }));
  EXPECT_EQ(calls, 1);
  step(0.1);
  EXPECT_EQ(calls, 2);
}

TEST_F(BattleScreen, ACallbackLetsGoOfItsReferenceWhenDrivenWhileItsHandleLives) {
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> watched = token;
  handle_t node = screen->callback(std::shared_ptr<void>(std::move(token)));
  EXPECT_FALSE(watched.expired());
  screen->container()->push(node);
  EXPECT_TRUE(watched.expired());
  EXPECT_TRUE(node->finished());
}

TEST_F(BattleScreen, PushWeakHoldsFastForwardBackUnlessTheSkipIsEnabled) {
  auto object = std::make_shared<int>(0);
  auto& maker = core->state_maker();
  maker.boost_blockers.clear();
  screen->container()->push(screen->push_weak(object));
  EXPECT_TRUE(maker.boost_blocked());
  object.reset();
  EXPECT_FALSE(maker.boost_blocked());
  skip_enable = 1;
  object = std::make_shared<int>(0);
  screen->container()->push(screen->push_weak(object));
  EXPECT_FALSE(maker.boost_blocked());
}

TEST_F(BattleScreen, TheSoundNodeKeepsItsOwnCopyOfTheName) {
  std::string name = "se001";
  handle_t node = screen->sound(name.c_str(), 1.0);
  name.assign(64, 'x');  // the caller's text changes before the node runs
  screen->container()->push(node);
  EXPECT_EQ(trace, lines_t{"0 se(\"se001\",1)"});
}

TEST_F(BattleScreen, CameraTargetsTakeTheirLagOrTheBaseLagAndIgnoreNaN) {
  *scene().shared_camera = ostrel::graphic::raw_camera_t{D3DXVECTOR3(2.0f, 3.0f, 4.0f), 5.0f, 6.0f, 7.0f};
  screen->container()->push(screen->make_camera_view_callback(screen_nan_f, screen_nan_f, 9.0f, 8.0f));
  screen->container()->push(screen->camera(1.0, 2.0, 3.0, 0, std::nan("")));
  EXPECT_EQ(scene().target_camera.target, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
  // The target's base factors, not the view's lag.
  EXPECT_EQ(scene().smoothing[0], 2.0f);
  EXPECT_EQ(scene().smoothing[2], 4.0f);
  EXPECT_EQ(scene().smoothing[5], 8.0f);
  screen->container()->push(screen->camera(5.0, std::nan(""), 5.0, 0, 0.0));
  EXPECT_EQ(scene().target_camera.target, D3DXVECTOR3(1.0f, 2.0f, 3.0f));
  screen->container()->push(screen->camera_to_point({2, 3}, 0, screen_nan_f, 1.0f));
  EXPECT_EQ(scene().target_camera.target, D3DXVECTOR3(10.0f, 0.0f, 15.0f));
  screen->container()->push(screen->camera_to_point({static_cast<std::int32_t>(0x80000000u), 3}, 0, 0.0f, 1.0f));
  EXPECT_EQ(scene().target_camera.target, D3DXVECTOR3(10.0f, 0.0f, 15.0f));
}

TEST_F(BattleScreen, AViewValueRestoresTheConfiguredDefaultOnceAfterAnOverride) {
  scene().target_camera.distance = 30.0f;
  const auto distance = [this](float value) {
    screen->container()->push(screen->make_camera_view_callback(screen_nan_f, screen_nan_f, value, 1.0f));
    return scene().target_camera.distance;
  };
  EXPECT_EQ(distance(12.0f), 12.0f);
  EXPECT_EQ(distance(screen_nan_f), 30.0f) << "a NaN after an override restores the default";
  scene().target_camera.distance = 44.0f;  // moved by someone else
  EXPECT_EQ(distance(screen_nan_f), 44.0f) << "a second NaN changes nothing";
  // The perspective follows the same rule.
  holder.impl->own_perspective().fov = 0.8f;
  screen->container()->push(screen->make_camera_perspective_callback(1.2f, screen_nan_f, screen_nan_f));
  EXPECT_FLOAT_EQ(scene().shared_perspective->fov, 1.2f);
  screen->container()->push(screen->make_camera_perspective_callback(screen_nan_f, screen_nan_f, screen_nan_f));
  EXPECT_FLOAT_EQ(scene().shared_perspective->fov, 0.8f);
}

// The standard view is the configured one while a look overrides it; its
// step is the holder's base lag of the angles; the movement token handed
// over is kept while it lives.
TEST_F(BattleScreen, TheCameraStandardAndTheMovementToken) {
  *scene().shared_camera = ostrel::graphic::raw_camera_t{D3DXVECTOR3(2.0f, 3.0f, 4.0f), 0.5f, 6.0f, 7.0f};
  scene().target_camera.yaw = 1.0f;
  scene().target_camera.pitch = 0.25f;
  scene().target_camera.distance = 30.0f;
  screen->container()->push(screen->make_camera_view_callback(screen_nan_f, screen_nan_f, 12.0f, 1.0f));
  const I::camera_standard_t standard = screen->camera_standard();
  EXPECT_EQ(standard.yaw, 1.0f);
  EXPECT_EQ(standard.pitch, 0.25f);
  EXPECT_EQ(standard.distance, 30.0f) << "the configured distance, not the look's";
  EXPECT_EQ(standard.step, 0.5f);

  auto token = std::make_shared<std::int32_t>(0);
  screen->container()->push(screen->hand_token(token));
  EXPECT_EQ(screen->movement_token().lock(), token);
  token.reset();
  EXPECT_TRUE(screen->movement_token().expired());
}

TEST_F(BattleScreen, ShakesFadeAndTheLargerOneShows) {
  screen->container()->push(screen->make_shake_callback(0.5f, 1.0));
  ostrel::inputter::state_t state;
  state.dt = 0.5;
  holder.impl->advance(state);
  EXPECT_FLOAT_EQ(scene().shake, 0.25f);
  screen->container()->push(screen->make_shake_callback(2.0f, 2.0));
  holder.impl->advance(state);
  EXPECT_FLOAT_EQ(scene().shake, 1.5f);
  EXPECT_EQ(scene().shakes.size(), 1u);  // the first ended after its second
}

TEST_F(BattleScreen, FocusUnfocusAnchorAndRecenter) {
  auto a = add_actor(7);
  a->set_base_position(D3DXVECTOR3(4.0f, 0.0f, 4.0f));
  screen->container()->push(screen->make_focus_callback(7));
  EXPECT_EQ(screen->followed(), a);
  EXPECT_EQ(screen->lock_state(), -1);  // the camera still looks elsewhere
  auto hold = std::make_shared<int>(0);
  screen->camera_holds().push_back(hold);
  EXPECT_FALSE(screen->is_following());
  hold.reset();
  EXPECT_TRUE(screen->is_following());
  screen->container()->push(screen->make_unfocus_callback());
  EXPECT_FALSE(screen->followed());
  // The recenter snaps to the anchor at once when nothing is followed.
  screen->container()->push(screen->anchor(7));
  screen->container()->push(screen->anchor(99));  // no actor: the anchor stays
  screen->container()->push(screen->make_recenter_callback());
  EXPECT_EQ(scene().target_camera.target, a->position);
  EXPECT_EQ(scene().smoothing[0], 0.0f);
  screen->container()->push(screen->make_focus_callback(99));
  EXPECT_FALSE(screen->followed());
}

TEST_F(BattleScreen, LightsFadeInStayWhileTheOwnerLivesAndFadeOut) {
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_POINT;
  light.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
  light.Position = {screen_nan_f, 2.0f, 3.0f};
  auto owner = std::make_shared<int>(0);
  screen->container()->push(screen->light(owner, light, 1.0, 0.5));
  const D3DLIGHT9& slot = scene().lights[0];
  EXPECT_EQ(slot.Type, D3DLIGHT_POINT);
  EXPECT_EQ(slot.Diffuse.r, 0.0f);
  EXPECT_EQ(slot.Position.x, 0.0f);  // a NaN position component is 0
  step(0.5);
  EXPECT_FLOAT_EQ(scene().lights[0].Diffuse.r, 0.5f);
  step(0.5);
  EXPECT_FLOAT_EQ(scene().lights[0].Diffuse.r, 1.0f);
  step(5.0);
  EXPECT_FLOAT_EQ(scene().lights[0].Diffuse.r, 1.0f);
  owner.reset();
  step(0.25);
  EXPECT_FLOAT_EQ(scene().lights[0].Diffuse.r, 0.5f);
  step(0.25);
  EXPECT_EQ(scene().lights[0].Type, 0) << "the slot is free again";
  // Fade-in 0 lights at once; an owner already gone fades out on its first
  // running step; fade-out 0 removes it on that step.
  auto gone = std::make_shared<int>(0);
  handle_t node = screen->light(gone, light, 0.0, 0.0);
  gone.reset();
  screen->container()->push(node);
  EXPECT_FLOAT_EQ(scene().lights[0].Diffuse.r, 1.0f);
  step(0.1);
  EXPECT_EQ(scene().lights[0].Type, 0);
  // A ninth light finds no slot.
  auto keep = std::make_shared<int>(0);
  for (int i = 0; i < 9; ++i) screen->container()->push(screen->light(keep, light, 0.0, 0.0));
  for (int i = 0; i < 8; ++i) EXPECT_EQ(scene().lights[i].Type, D3DLIGHT_POINT);
}

TEST_F(BattleScreen, ALightThatOutlivesTheSceneLeavesItAlone) {
  // The world's scene ends before its core lets go of the lights.
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse.r = 1.0f;
  auto owner = std::make_shared<int>(0);
  screen->container()->push(screen->light(owner, light, 0.0, 0.5));
  ASSERT_EQ(scene().lights[0].Type, D3DLIGHT_DIRECTIONAL);
  const std::weak_ptr<ostrel::core::has_3d_t::implement_t> ended = holder.impl;
  holder.impl.reset();
  EXPECT_TRUE(ended.expired()) << "the light keeps no hold on the scene";
  // The scene that follows is not the light's: fading out and going, the
  // light neither writes into it nor clears the slot it had.
  holder.impl = std::make_shared<ostrel::core::has_3d_t::implement_t>();
  D3DLIGHT9 own{};
  own.Type = D3DLIGHT_SPOT;
  scene().lights[0] = own;
  owner.reset();
  step(0.25);
  EXPECT_EQ(scene().lights[0].Type, D3DLIGHT_SPOT);
  EXPECT_EQ(scene().lights[0].Diffuse.r, 0.0f);
  step(0.5);
  screen.reset();
  core.reset();
  EXPECT_EQ(scene().lights[0].Type, D3DLIGHT_SPOT) << "its end leaves the slot alone";
}

TEST_F(BattleScreen, TheTimeStopLastsWhileAnyStateLivesAndTakesPartingActorsAlong) {
  auto part = add_actor(1);
  auto apart = add_actor(2, false);
  std::shared_ptr<void> first, second;
  screen->container()->push(screen->make_the_world_callback([&](std::shared_ptr<void> s) { first = std::move(s); }));
  ASSERT_TRUE(first);
  EXPECT_FALSE(scene().stop_token.expired());
  // The scene's passes draw inverted from now on.
  for (const auto& hook : holder.impl->render_hooks) EXPECT_TRUE(hook);
  EXPECT_EQ(inverted(*part), std::vector<bool>{true}) << "role actors take the state along";
  EXPECT_TRUE(inverted(*apart).empty());
  screen->container()->push(screen->make_the_world_callback([&](std::shared_ptr<void> s) { second = std::move(s); }));
  first.reset();
  EXPECT_FALSE(scene().stop_token.expired());
  // A new actor joins while the stop lasts; one that takes no part does not.
  auto joining = add_actor(3);
  EXPECT_EQ(screen->join_the_world(*apart), nullptr);
  EXPECT_EQ(inverted(*joining), std::vector<bool>{true});
  EXPECT_TRUE(inverted(*apart).empty());
  screen->container()->push(screen->freeze_actor(1, screen->world_state()));
  screen->container()->push(screen->freeze_actor(2, screen->world_state()));
  screen->container()->push(screen->freeze_actor(1, nullptr));
  screen->container()->push(screen->freeze_actor(50, screen->world_state()));
  EXPECT_EQ(inverted(*part), (std::vector<bool>{true, true, false}));
  EXPECT_TRUE(inverted(*apart).empty());
  // The actors hold the state only weakly: the receivers' copies decide.
  second.reset();
  EXPECT_TRUE(scene().stop_token.expired());
  EXPECT_TRUE(scene().inversion.expired());
  // Outside a time stop nothing is joined; an empty receiver stops nothing.
  auto late = add_actor(4);
  screen->join_the_world(*late);
  EXPECT_TRUE(inverted(*late).empty());
  screen->container()->push(screen->make_the_world_callback(nullptr));
  EXPECT_TRUE(scene().stop_token.expired());
}

// An aura that counts its steps and may add another as it runs.
struct counting_aura_t : I::aura_i {
  void update(double seconds) override {
    total += seconds;
    ++steps;
    if (on_step) on_step();
  }
  double total = 0;
  int steps = 0;
  std::function<void()> on_step;
};

TEST_F(BattleScreen, FastForwardMovesEveryRegisteredAuraOneSecondOnInOrder) {
  auto& list = I::aura_registry();
  auto dead = std::make_shared<counting_aura_t>();
  auto one = std::make_shared<counting_aura_t>();
  auto two = std::make_shared<counting_aura_t>();
  std::vector<std::string> order;
  one->on_step = [&] {
    order.push_back("one");
    // An aura added during a pass waits for the next pass.
    if (one->steps == 1) list.push_back(std::make_shared<counting_aura_t>());
  };
  two->on_step = [&] { order.push_back("two"); };
  list = {dead, one, two};
  dead.reset();
  const std::uint32_t mask = EffectUpdateMask;
  screen->container()->push(screen->fast_forward());
  EXPECT_EQ(one->steps, 30);
  EXPECT_NEAR(one->total, 1.0, 1e-9);
  EXPECT_EQ(two->steps, 30);
  EXPECT_EQ(order[0], "one");
  EXPECT_EQ(order[1], "two");
  EXPECT_EQ(list.size(), 2u) << "the dead entry and the expired newcomer are gone";
  EXPECT_EQ(EffectUpdateMask, mask);
}

TEST_F(BattleScreen, MusicKeepsTheNumberToResumeAndStopsOrResumes) {
  auto& sections = ostrel::data::game_sections();
  sections.dungeon.reset();
  // Resuming before any dungeon record exists only stops the music.
  screen->container()->push(screen->music(2));
  EXPECT_FALSE(sections.dungeon);
  Script::SetVar("MusicNo", 12);
  screen->container()->push(screen->music(0));
  ASSERT_TRUE(sections.dungeon);
  EXPECT_EQ(sections.dungeon->get().music_number, 12);
  EXPECT_EQ(sections.dungeon->bytes_valid, 0u);
  // With "MusicNo" 0 the kept number stays.
  Script::SetVar("MusicNo", 0);
  screen->container()->push(screen->music(0));
  EXPECT_EQ(sections.dungeon->get().music_number, 12);
  screen->container()->push(screen->music(7));  // no such mode: nothing
  EXPECT_EQ(trace.back(), "0 music(7)");
  sections.dungeon.reset();
}

TEST_F(BattleScreen, TeardownWithHandlesHeldLeavesThemInert) {
  handle_t waiting = screen->container()->push(screen->wait(1.0));
  handle_t later = screen->set_detect_flags(9);
  waiting->push(screen->callback([] {}));
  screen.reset();
  step(2.0);
  EXPECT_FALSE(waiting->finished());
  ostrel::advancer::container_t others;
  auto driver = ostrel::driver::make_driver(others, 0);
  driver->push(later);
  EXPECT_TRUE(later->finished());
}

}  // namespace
