// The battle actors on a scene core driven by injected steps: the registry
// of the battle screen, the actor itself, its timed effects, hugs and
// take-along holders, the camera follow and the shared geometry.
#include "interface/actor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "core/core.h"
#include "core/has_3d.h"
#include "core/pre_shared.h"
#include "core/script_queue.h"
#include "effect/effect.h"
#include "interface/actor_holders.h"
#include "interface/actor_hug.h"
#include "interface/battle_screen.h"
#include "interface/geometry.h"
#include "puppet/effect_part.h"
#include "puppet/puppet.h"
#include "tests/core/core_fixture.h"
#include "tests/support/presentation_rig.h"
#include "tests/support/temp_roots.h"

namespace {

namespace I = ostrel::Interface;
constexpr float pi = std::numbers::pi_v<float>;

// Each test builds its own holder, queue, core and battle screen, then drives time by hand through
// step(). Actors come from the screen, so a test that wants one destroyed has to drop both the
// registry's reference and its own.
class Actors : public core_test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // A fatal assertion here keeps the test body from running, but TearDown still runs; resetting
    // the null screen and core is then harmless.
    ASSERT_TRUE(test_support::write_stand_in_figures());
    // Dropped after the files are written, so that the next look-up reads this test's rows and not
    // ones cached by an earlier test.
    test_support::forget_actor_table();
    core = ostrel::pre_shared::make_pre_shared<ostrel::core::core_t>(&holder, &queue);
    I::battle_screen_t::setup_t setup;
    setup.core = core.get();
    setup.holder = &holder;
    // One cell is five world units: cell (1, 2) stands at (5, 0, 10). The third argument is
    // ignored, so the floor is flat at height 0.
    setup.point_to_world = [](float x, float y, float) { return D3DXVECTOR3(x * 5.0f, 0.0f, y * 5.0f); };
    // Ten cells make a row, so cell (1, 2) has the number 1 + 2 * 10 = 21.
    setup.cell_number = [](I::cell_t c) { return c.x + c.y * 10; };
    screen = I::make_battle_screen(setup);
  }
  // The screen was set up with raw pointers to the core and the holder, so it has to go before the
  // core does. Dropping the core first would leave the screen with a dangling pointer during its
  // own destruction.
  void TearDown() override {
    screen.reset();
    core.reset();
    CoreTest::TearDown();
  }
  // Runs one pass over the core's nodes with dt in seconds. Tests also pass 0.0, which lets nodes
  // notice expired owners or move the camera target without any time going by.
  void step(double dt) {
    ostrel::inputter::state_t state;
    state.dt = dt;
    state.process_enabled = true;
    core->advance_nodes().advance_all(state);
  }
  // The result is shared and still unused, so a test can change its fields before handing it to
  // make_actor. The default cell (1, 2) gives the ground point (5, 0, 10) that other tests build
  // on.
  std::shared_ptr<I::unit_actor_init_t> init(std::uint32_t serial, std::int32_t row = test_support::stand_in_id) {
    auto made = std::make_shared<I::unit_actor_init_t>();
    made->serial = serial;
    made->actor_id = row;
    made->x = 1;
    made->y = 2;
    made->fourth_flag = 1;
    return made;
  }
  // The caller gets a second strong reference next to the registry's, so erase_actor alone does
  // not destroy an actor a test still holds.
  std::shared_ptr<I::actor_t> add(std::uint32_t serial) { return screen->make_actor(init(serial)); }
  // The stand-in's row and more (before any actor is made).
  static void rows(std::vector<I::actorinf_t> more) {
    more.insert(more.begin(), test_support::stand_in_row());
    // A fatal assertion returns from this helper only; the calling test carries on with its next
    // statement.
    ASSERT_TRUE(test_support::write_btActor(more));
    test_support::forget_actor_table();
  }
  ostrel::core::scene_t& scene() { return *holder.impl->scene; }

  // Declared first and therefore destroyed last of these members, after the screen, the core and
  // the holder.
  test_support::temp_roots_t roots_;
  ostrel::core::has_3d_t holder;
  ostrel::core::script_queue_t queue;
  std::shared_ptr<ostrel::core::core_t> core;
  std::shared_ptr<I::battle_screen_t> screen;
};

// ---- the registry ------------------------------------------------------------------------------

TEST_F(Actors, TheRecentSlotsAnswerRepeatedLookUpsAndSwapOnTheSecond) {
  // Adding puts the new serial in front, so adding 1 and then 2 leaves {2, 1}. Finding the second
  // slot's serial swaps the pair, and finding the first slot's leaves it alone.
  auto a = add(1);
  auto b = add(2);
  EXPECT_EQ(screen->recent_ids(), (std::pair<std::uint32_t, std::uint32_t>{2, 1}));
  EXPECT_EQ(screen->actor(1), a);
  EXPECT_EQ(screen->recent_ids(), (std::pair<std::uint32_t, std::uint32_t>{1, 2})) << "A, B, A swaps them";
  EXPECT_EQ(screen->actor(1), a);
  EXPECT_EQ(screen->recent_ids(), (std::pair<std::uint32_t, std::uint32_t>{1, 2}));
  // Adding 3 to {1, 2} pushes out 2 and leaves {3, 1}. The look-up of 2 then misses both slots,
  // goes to the map and comes back in front, which gives {2, 3}.
  auto c = add(3);
  EXPECT_EQ(screen->actor(2), b) << "found in the map";
  EXPECT_EQ(screen->recent_ids(), (std::pair<std::uint32_t, std::uint32_t>{2, 3}));
  EXPECT_EQ(screen->actor(0), nullptr);
  // Look-ups do not count, whether they hit a slot, the map or nothing: three actors were made, so
  // the number is 3.
  EXPECT_EQ(screen->actor_additions(), 3);
}

TEST_F(Actors, ARemovedActorIsUnseenWhileHeldAndLeavesItsResiduumOnce) {
  auto a = add(1);
  a->set_base_position(D3DXVECTOR3(1.0f, 0.0f, 2.0f));
  screen->erase_actor(0);  // nothing at all
  // The registry lets go here while the test's reference keeps the actor alive. That separates the
  // two effects: hiding happens at the erase, the residuum is written at the destruction.
  screen->erase_actor(1);
  EXPECT_EQ(screen->actor(1), nullptr) << "held by the test, but no longer registered";
  EXPECT_EQ((*a->puppet)->alpha_mods->back().lock().get() != nullptr, true);
  EXPECT_EQ(*(*a->puppet)->alpha_mods->back().lock(), 0.0) << "invisible at once";
  EXPECT_EQ(screen->informer(1), nullptr) << "no residuum while the actor lives";
  // The last reference goes here, and only now can the informer answer from what the actor left
  // behind.
  a.reset();
  const I::action_informer_t* left = screen->informer(1);
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(*left->drawn_position(), D3DXVECTOR3(1.0f, 0.0f, 2.0f));
  // The unit comes back and goes again: its first residuum stays.
  auto again = add(1);
  again->set_base_position(D3DXVECTOR3(9.0f, 0.0f, 9.0f));
  // The opposite order from before: the registry now holds the last reference, so the actor is
  // destroyed inside erase_actor. The earlier residuum at (1, 0, 2) must win over the new point
  // (9, 0, 9).
  again.reset();
  screen->erase_actor(1);
  EXPECT_EQ(*screen->informer(1)->drawn_position(), D3DXVECTOR3(1.0f, 0.0f, 2.0f));
  EXPECT_EQ(screen->informer(77), nullptr) << "never shown";
  // A unit that has neither an actor nor a residuum is reported at the origin, so callers of
  // actor_position cannot tell it from one standing there.
  EXPECT_EQ(screen->actor_position(77), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

// A residuum grows older with each of the player's moves and is forgotten
// at the third; one left later keeps its own age.
TEST_F(Actors, AResiduumIsForgottenAtItsThirdAge) {
  for (const std::uint32_t serial : {1u, 2u}) {
    // The test's reference is dropped at once, which makes the erase below destroy the actor and
    // write its residuum.
    add(serial).reset();
    screen->erase_actor(serial);
    // Ageing once between the two gives unit 1 a head start: it enters the shared ageing at 1
    // while unit 2 enters at 0. The following calls take them to 2 and 1, then 3 and 2, then unit
    // 2 to 3.
    if (serial == 1) screen->age_residua();
  }
  screen->age_residua();
  EXPECT_NE(screen->informer(1), nullptr) << "age 2";
  screen->age_residua();
  EXPECT_EQ(screen->informer(1), nullptr) << "age 3: forgotten";
  EXPECT_NE(screen->informer(2), nullptr) << "age 2";
  screen->age_residua();
  EXPECT_EQ(screen->informer(2), nullptr);
}

TEST_F(Actors, AddingIsRefusedWithoutAUnitOrARowAndReplacesAnEarlierActor) {
  // Three separate refusals: no init at all, serial 0, which stands for no unit, and an actor id
  // without a row in the table.
  EXPECT_EQ(screen->make_actor(nullptr), nullptr);
  EXPECT_EQ(screen->make_actor(init(0)), nullptr);
  EXPECT_EQ(screen->make_actor(init(5, 12345)), nullptr);
  auto first = add(5);
  auto second = add(5);
  EXPECT_EQ(screen->actor(5), second);
  // A count of 1 means the test holds the sole strong reference, so neither the map nor the recent
  // slots still keep the replaced actor.
  EXPECT_EQ(first.use_count(), 1) << "the registry let go of the first";
  // Placement: the cell's world point, its floor number, no facing.
  EXPECT_EQ(second->base_position, D3DXVECTOR3(5.0f, 0.0f, 10.0f));
  EXPECT_EQ(second->cell_index, 21);
}

TEST_F(Actors, TheExtentAndTheThreeTimingQueries) {
  add(1);
  // The width is in world units, not cells: 5 is one cell wide. An unknown serial gives an extent
  // of zero instead of failing.
  const I::extent_t extent = screen->motion_speeds(1);
  EXPECT_FLOAT_EQ(extent.width, 5.0f);
  EXPECT_FLOAT_EQ(extent.height, 2.0f);
  EXPECT_EQ(screen->motion_speeds(9).width, 0.0f);
  EXPECT_DOUBLE_EQ(screen->motion_duration(1, "ATTACK"), 0.8);
  // An unknown motion name and an unknown unit both give 0, so a duration of 0 does not tell which
  // of the two was missing.
  EXPECT_DOUBLE_EQ(screen->motion_duration(1, "NOPE"), 0.0);
  EXPECT_DOUBLE_EQ(screen->motion_duration(9, "ATTACK"), 0.0);
  const auto& timing = screen->puppet_query(1, "ATTACK");
  EXPECT_DOUBLE_EQ(timing.l_time, 0.2);
  EXPECT_DOUBLE_EQ(timing.h_time, 0.4);
  EXPECT_DOUBLE_EQ(timing.d_time, 0.6);
  EXPECT_EQ(screen->puppet_query(9, "ATTACK").length, 0.0);
  // This query takes an actor id, not a serial, and needs no actor on the screen. An id without a
  // row gives zero times.
  const auto aside = screen->puppet_of(test_support::stand_in_id, "ATTACK");
  EXPECT_DOUBLE_EQ(aside.h_time, 0.4);
  EXPECT_EQ(screen->puppet_of(12345, "ATTACK").h_time, 0.0);
}

TEST_F(Actors, NaNWidthsAndHeightsGiveOneCellAndOneUnit) {
  auto row = test_support::stand_in_row(901);
  // NaN marks a size the row leaves open. The width falls back to one cell, 5 world units, and the
  // height to 1 unit.
  row.width = std::nanf("");
  row.height = std::nanf("");
  rows({row});
  screen->make_actor(init(4, 901));
  const I::extent_t extent = screen->motion_speeds(4);
  EXPECT_EQ(extent.width, 5.0f);
  EXPECT_EQ(extent.height, 1.0f);
}

TEST_F(Actors, PreloadingLoadsOnceAndShowsNothing) {
  screen->preload(test_support::stand_in_id);
  screen->preload(test_support::stand_in_id);
  // A failed preload must not count as loaded, and it must not register an actor either.
  screen->preload(12345);  // no row: tried again later
  EXPECT_EQ(screen->actors().size(), 0u);
}

TEST_F(Actors, CommandsRemoveActorsAndCancelMoveTime) {
  auto a = add(1);
  a->carry_over = 0.25;
  // Checked right after the push, with no step between, so these callbacks have to do their work
  // when they are pushed.
  screen->container()->push(screen->make_cancel_move_time_callback());
  EXPECT_EQ(a->carry_over, 0.0);
  // Pushing this callback takes unit 1 out of the registry; the test's own reference keeps the
  // actor object itself alive.
  screen->container()->push(screen->make_callback(1));
  EXPECT_EQ(screen->actor(1), nullptr);
  screen->container()->push(screen->add_actor(init(2)));
  EXPECT_NE(screen->actor(2), nullptr);
}

TEST_F(Actors, PopUpsRunForUnitsWithAndWithoutActorsAndLeaveTheEffectGroup) {
  add(1);
  const I::rect_t area{1, 2, 1, 2};
  // A global shared with other effect code. It is set to a known value here so that the check at
  // the end can show that the pop-ups put it back.
  EffectSpawnGroup2 = 0;
  // Unit 1 has an actor and unit 5 has none. Both must finish on the push, or a pop-up for an
  // undrawn unit would hold up whatever waits for it.
  for (std::uint32_t serial : {1u, 5u}) {
    for (auto node : {screen->pop_subject(area, serial), screen->pop_levelup(area, serial, 3, false),
                      screen->pop_hp(area, serial, -12.7, false),
                      screen->pop_value(area, {3, 2, 3, 2}, serial, 4, true)}) {
      screen->container()->push(node);
      EXPECT_TRUE(node->finished());
    }
  }
  EXPECT_EQ(EffectSpawnGroup2, 0);
}

// ---- the actor -----------------------------------------------------------------------------------

TEST_F(Actors, ConstructionPlacesLargeUnitsAndLeavesNaNPlacementsAlone) {
  auto big = init(3);
  // The middle of a 3 by 3 area lies one cell from its corner cell, and one cell is 5 units, hence
  // the offset of 5 along x and -5 along z.
  big->area_size = 3;
  // INT_MIN is the integer form of a missing coordinate. Were it used as a number, the actor would
  // land billions of units away; instead the ground point stays at the origin.
  big->x = INT_MIN;
  auto a = screen->make_actor(big);
  EXPECT_EQ(a->offset, D3DXVECTOR3(5.0f, 0.0f, -5.0f));
  EXPECT_EQ(a->base_position, D3DXVECTOR3(0.0f, 0.0f, 0.0f)) << "a NaN coordinate: not placed";
  // Setting the ground point it already has marks no move.
  a->moved_mark = std::make_shared<bool>(false);
  a->set_base_position(a->base_position);
  EXPECT_FALSE(*a->moved_mark);
  a->set_base_position(D3DXVECTOR3(1.0f, 0.0f, 1.0f));
  EXPECT_TRUE(*a->moved_mark);
  // The figure stands at the ground point plus the offset: 1 + 5 = 6 along x and 1 - 5 = -4 along
  // z.
  EXPECT_EQ((*a->puppet)->base_position, D3DXVECTOR3(6.0f, 0.0f, -4.0f));
}

TEST_F(Actors, AFixedFacingRowFacesOneOfThirteenRandomYaws) {
  auto row = test_support::stand_in_row(902);
  row.flags = I::actorinf_t::fixed_facing;
  rows({row});
  std::set<int> seen;
  // Thirteen yaws are possible, 210 to 330 degrees in steps of 10. Sixty draws make it practically
  // certain that more than five of them turn up, so the random choice does not make the test
  // unsteady.
  for (int i = 0; i < 60; ++i) {
    auto made = init(10 + i, 902);
    // 8 lies past the eight real directions 0 to 7 and means that none is given.
    made->direction = 8;
    auto a = screen->make_actor(made);
    const float degrees = a->yaw_offset * 180.0f / pi;
    // The yaw is kept in radians, so the degrees come back slightly off; rounding lets the set
    // compare whole numbers.
    const int r = static_cast<int>(std::lround(degrees));
    EXPECT_TRUE(r >= 210 && r <= 330 && r % 10 == 0) << degrees;
    EXPECT_FLOAT_EQ(a->facing, a->yaw_offset);
    seen.insert(r);
  }
  EXPECT_GT(seen.size(), 5u);
  // Without the flag and without a direction the part keeps its own facing.
  auto plain = init(99);
  plain->direction = 8;
  EXPECT_EQ(screen->make_actor(plain)->yaw_offset, 0.0f);
}

TEST_F(Actors, AnEffectRowShowsItsEffectThroughAnEffectPart) {
  auto row = test_support::stand_in_row(903);
  row.kind = 'E';
  row.number = 57;
  row.scale = 2.0f;
  row.effect_a = 1.5f;
  rows({row});
  auto made = init(7, 903);
  made->scale = 1.5f;
  auto a = screen->make_actor(made);
  ASSERT_TRUE(a && a->puppet);
  const auto& impl = **a->puppet;
  EXPECT_EQ(impl.kind, 'E');
  // 3 is the row's scale of 2 times one factor of 1.5. With both 1.5 values, the init's and
  // effect_a, it would be 4.5, so only one of them enters the figure's scale.
  EXPECT_FLOAT_EQ(impl.puppet_scale, 3.0f);
  // The cast gives null for a part of another kind, so the assertion below checks the type before
  // pending() is called.
  auto* part = dynamic_cast<ostrel::puppet::effect_t*>(impl.holder.get());
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->pending(), 57) << "made once the figure is placed visibly";
}

TEST(MotionState, CodesNameTheirPoses) {
  // Codes 1 and 9 name poses, while the codes next to that range, 0 and 10, and a negative one
  // give an empty name instead of reading past a table.
  EXPECT_EQ(std::string(I::motion_state(9).view()), "RUN");
  EXPECT_EQ(std::string(I::motion_state(1).view()), "STAND");
  EXPECT_TRUE(I::motion_state(0).empty());
  EXPECT_TRUE(I::motion_state(10).empty());
  EXPECT_TRUE(I::motion_state(-1).empty());
}

TEST_F(Actors, ChangingAppearanceKeepsAurasFacingPlaceAndFades) {
  std::vector<std::int32_t> asked;
  // Makers that only note the kind they are asked for, so the test sees which auras are requested
  // and in what order. Kind 7 gets one as well but is never asked for.
  for (std::int32_t kind : {1, 5, 7}) {
    I::set_aura_maker(kind, [&asked](I::actor_t&, std::int32_t k, float) {
      asked.push_back(k);
      return std::make_shared<I::aura_t>();
    });
  }
  auto row = test_support::stand_in_row(903);
  row.flags = I::actorinf_t::aura_1;
  rows({row, test_support::stand_in_row(904)});
  auto made = init(1, 903);
  made->mode = 5;
  made->actor_kind = 12;
  auto a = screen->make_actor(made);
  // The init's mode asks for its aura first, then the row's flag asks for kind 1.
  EXPECT_EQ(asked, (std::vector<std::int32_t>{5, 1}));
  a->set_base_position(D3DXVECTOR3(3.0f, 0.0f, 4.0f));
  (*a->puppet)->holder->facing = 1.25f;
  auto fade = a->add_alpha_factor(0.5);
  const auto* old_puppet = a->puppet.get();
  // The new figure is built from another row, so ground point, facing, fades and auras have to be
  // carried over by hand. The new row has no aura flag, yet slot 1 stays filled, since it is kept
  // and not derived again.
  a->change_appearance(904, 2.0f, 9);
  EXPECT_NE(a->puppet.get(), old_puppet);
  EXPECT_EQ(a->definition_id, 904);
  EXPECT_EQ((*a->puppet)->base_position, D3DXVECTOR3(3.0f, 0.0f, 4.0f));
  EXPECT_EQ((*a->puppet)->holder->facing, 1.25f);
  ASSERT_TRUE((*a->puppet)->alpha_mods);
  // The figure holds fades by weak reference. Finding the same object, not just an equal value,
  // means that releasing the original fade still ends it on the new figure.
  EXPECT_EQ((*a->puppet)->alpha_mods->front().lock(), fade) << "the old figure's fade carries over";
  std::set<int> occupied;
  for (int i = 0; i < I::actor_t::aura_slots; ++i) {
    if (a->auras[static_cast<std::size_t>(i)]) occupied.insert(i);
  }
  EXPECT_EQ(occupied, (std::set<int>{1, 5}));
  EXPECT_EQ(a->scale_ratio, 2.0f);
  EXPECT_EQ(a->footer_kind, 9);
  a->change_appearance(904, 1.0f, 0);
  EXPECT_EQ(a->footer_kind, 12) << "kind 0 restores the initial footer kind";
  // The row is looked up before anything is replaced, so a bad id leaves the current figure in
  // place.
  a->change_appearance(12345, 1.0f, 3);
  EXPECT_EQ(a->definition_id, 904) << "no row: no change";
}

TEST_F(Actors, ScaleFactorsApplyUntilTheNextRefreshAfterRelease) {
  auto a = add(1);
  // The caller owns the factor and the actor merely watches it. Releasing it changes nothing by
  // itself; the next refresh drops the expired entry and works the scale out again, from 2 back to
  // 1.
  auto f = a->add_scale_factor(2.0f);
  EXPECT_EQ((*a->puppet)->scale_y, 2.0f);
  f.reset();
  EXPECT_EQ((*a->puppet)->scale_y, 2.0f);
  a->refresh_scale();
  EXPECT_EQ((*a->puppet)->scale_y, 1.0f);
  EXPECT_TRUE(a->scale_factors.empty());
}

// ---- timed effects -------------------------------------------------------------------------------

TEST_F(Actors, ScalingOverNoTimeSetsTheTargetAtTheFirstStep) {
  auto a = add(1);
  // A duration of 0 must not be divided by. The target is reached at the first step that follows,
  // not inside this call.
  a->scale(2.0f, 0.0);
  step(0.1);
  EXPECT_EQ(a->scale_anim, 2.0f);
  EXPECT_EQ((*a->puppet)->scale_y, 2.0f);
}

TEST_F(Actors, ATimedFadeGoesOutHoldsAndComesBack) {
  auto a = add(1);
  // The arguments are the lowest factor, the whole time, the first ramp and the last ramp. With 0,
  // 1, 0.25 and 0.25 the factor falls to 0 by 0.25 s, holds until 0.75 s and is back at 1 at 1 s.
  a->time_alpha(0.0, 1.0, 0.25, 0.25);
  // Looks up the newest factor on each call. The list holds weak references, so this may be used
  // only while a fade is live.
  const auto factor = [&a] { return *(*a->puppet)->alpha_mods->back().lock(); };
  step(0.0);
  EXPECT_EQ(factor(), 1.0) << "a step of no time changes nothing";
  step(0.25);
  EXPECT_EQ(factor(), 0.0);
  step(0.5);
  EXPECT_EQ(factor(), 0.0);
  step(0.25);
  EXPECT_EQ(factor(), 1.0);
  // The factor has reached 1 but is still owned by the timer; it takes this further step for the
  // timer to end and let go of it.
  step(0.1);
  EXPECT_TRUE((*a->puppet)->alpha_mods->back().expired()) << "released at the end";
  // Two live timers multiply: each owns its factor.
  a->time_alpha(0.5, 1.0, 0.25, 0.25);
  a->time_alpha(0.5, 1.0, 0.25, 0.25);
  step(0.25);
  (*a->puppet)->prepare();
  EXPECT_FLOAT_EQ((*a->puppet)->alpha, 0.25f);
  // Runs out both timers and then steps past their end, so that no old factor is left to mix with
  // the next fade.
  step(1.0);
  step(0.1);
  // Without a fade-in the factor stays 1, then comes back from alpha.
  a->time_alpha(0.5, 1.0, 0.0, 0.5);
  step(0.5);
  EXPECT_EQ(factor(), 1.0);
  step(0.25);
  EXPECT_DOUBLE_EQ(factor(), 0.75);
}

TEST_F(Actors, AFloatingActorBobsAroundItsPoint) {
  auto a = add(1);
  a->set_floating(true);
  // Both heights fit 1.1 - cos(t): 2.1 after pi seconds and 0.1 after two pi. The bob lives in the
  // offset, so moving the ground point below does not restart it.
  step(pi);
  EXPECT_FLOAT_EQ(a->offset.y, 2.1f);
  a->set_base_position(D3DXVECTOR3(10.0f, 0.0f, 0.0f));
  step(pi);
  EXPECT_NEAR(a->position.y, 0.1f, 1e-5f);
  EXPECT_EQ(a->position.x, 10.0f);
}

TEST_F(Actors, AnUnsellKeepsItsObjectForItsTime) {
  auto kept = std::make_shared<int>(1);
  std::weak_ptr<int> watched = kept;
  // The test moves its reference in, so the weak pointer shows exactly how long the timer keeps
  // the object. Two steps of 0.25 add up to 0.5 without rounding.
  I::make_unsell(*core, 0.5, std::move(kept));
  step(0.25);
  EXPECT_FALSE(watched.expired());
  step(0.25);
  EXPECT_TRUE(watched.expired());
}

// ---- hug ----------------------------------------------------------------------------------------

TEST_F(Actors, AHolderToTheEastCarriesTheHeldFigureBesideItself) {
  auto holder_actor = add(1);
  auto held = add(2);
  holder_actor->set_base_position(D3DXVECTOR3(10.0f, 0.0f, 0.0f));
  held->set_base_position(D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  held->begin_hug(*holder_actor, true);
  // The actor keeps its hug by weak reference. This strong one lets the test call prepare() by
  // itself and must be dropped before the final check.
  auto hug = held->hug.lock();
  ASSERT_TRUE(hug);
  EXPECT_TRUE(held->is_held());
  held->begin_hug(*holder_actor, false);
  EXPECT_EQ(held->hug.lock(), hug) << "the same holder keeps the first hug";
  // Preparing places the held figure without a step: 1.5 short of the holder along x, at 8.5, and
  // raised by 1.025. The facing of pi / 2 points toward +x, that is, toward the holder.
  hug->prepare();
  const D3DXVECTOR3 at = (*held->puppet)->base_position;
  EXPECT_NEAR(at.x, 10.0f - 1.5f, 1e-4f);
  EXPECT_NEAR(at.y, 1.025f, 1e-4f);
  EXPECT_NEAR(at.z, 0.75f, 1e-4f);
  EXPECT_NEAR((*held->puppet)->holder->facing, pi / 2.0f, 1e-5f);
  // The held actor's own moves do not reach the figure while held.
  held->set_base_position(D3DXVECTOR3(0.0f, 0.0f, 1.0f));
  EXPECT_NE((*held->puppet)->base_position, held->position);
  hug->end_hug(false);
  EXPECT_EQ(hug->state, I::actor_t::hug_t::carrying_back);
  hug->end_hug(false);
  EXPECT_EQ(hug->state, I::actor_t::hug_t::carrying_back) << "already carrying back: nothing";
  // Long enough for the carry back to finish. Preparing then sets the figure on the actor's own
  // position, and the step of no time takes the finished hug out of the core.
  step(0.3);
  hug->prepare();
  step(0.0);
  EXPECT_EQ((*held->puppet)->base_position, held->position);
  hug.reset();
  EXPECT_TRUE(held->hug.expired()) << "removed at the advance after the carry back";
}

TEST_F(Actors, AHugKeepsTheFigureAtTheLastPlaceOfADestroyedHolder) {
  auto holder_actor = add(1);
  auto held = add(2);
  holder_actor->set_base_position(D3DXVECTOR3(10.0f, 0.0f, 0.0f));
  held->begin_hug(*holder_actor, true);
  auto hug = held->hug.lock();
  hug->prepare();
  const D3DXVECTOR3 before = (*held->puppet)->base_position;
  // Both references must go, the registry's here and the test's on the next line, or the holder
  // would live on and the hug would simply keep reading its position.
  screen->erase_actor(1);
  holder_actor.reset();
  hug->prepare();
  const D3DXVECTOR3 after = (*held->puppet)->base_position;
  EXPECT_NEAR(after.x, before.x, 1e-5f);
  EXPECT_NEAR(after.y, before.y, 1e-5f);
  EXPECT_NEAR(after.z, before.z, 1e-5f);
}

// ---- take-along holders -------------------------------------------------------------------------

TEST_F(Actors, TwoOwnersOfOneInversion) {
  auto a = add(1);
  auto owner_a = std::make_shared<int>(1);
  auto owner_b = std::make_shared<int>(2);
  // Each call stores the owner with its flag. The newest item whose owner is still alive decides,
  // so the order of the calls matters and an owner's end hands the decision to an older one.
  a->take_along(owner_a, true);
  a->take_along(owner_b, true);
  EXPECT_TRUE((*a->puppet)->inverted());
  owner_a.reset();
  step(0.0);
  EXPECT_TRUE((*a->puppet)->inverted()) << "B's flag is the newest live one";
  auto holder = a->invert_color.lock();
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->items.size(), 2u) << "A's item stays while B's lives";
  // A later owner with false ends the inversion while it lives.
  auto owner_c = std::make_shared<int>(3);
  // C is now the newest and says false, so the inversion ends although B, which says true, is
  // still alive.
  a->take_along(owner_c, false);
  EXPECT_FALSE((*a->puppet)->inverted());
  owner_b.reset();
  owner_c.reset();
  // The test's own strong reference has to go as well, or the holder would outlive its last item
  // and the check for its removal would fail.
  holder.reset();
  step(0.0);
  EXPECT_TRUE(a->invert_color.expired()) << "empty: gone at the next step";
  EXPECT_TRUE(a->stop_passive.expired());
}

TEST_F(Actors, AnActorWithoutAFigureGetsRealTokensWhenItChangesAppearance) {
  // No row: no figure, and the owners' items hold empty tokens.
  auto a = ostrel::pre_shared::make_pre_shared<I::actor_t>(screen.get(), screen->actor_scene(),
                                                           std::weak_ptr<I::residua_t>(), *init(1),
                                                           I::actor_placement_t{});
  ASSERT_FALSE(a->puppet);
  auto owner = std::make_shared<int>(1);
  auto gone = std::make_shared<int>(2);
  a->take_along(gone, true);
  a->take_along(owner, true);
  // There is no figure to take a token from, but the items are stored all the same, which is what
  // lets them be applied again later.
  EXPECT_EQ(std::get<0>(a->invert_color.lock()->items.back().second), nullptr);
  EXPECT_EQ(a->stop_passive.lock()->items.back().second, nullptr);
  gone.reset();
  // Gaining a figure applies the stored items to it. One of the two owners has expired by now, so
  // one item remains, and that one gets a real token.
  a->change_appearance(test_support::stand_in_id, 1.0f, 0);
  ASSERT_TRUE(a->puppet);
  EXPECT_TRUE((*a->puppet)->inverted());
  EXPECT_EQ(a->invert_color.lock()->items.size(), 1u) << "the re-apply erases expired owners";
  EXPECT_NE(a->stop_passive.lock()->items.front().second, nullptr);
}

// ---- camera follow -------------------------------------------------------------------------------

TEST_F(Actors, TheFollowGlidesByDistanceAndStopsForAHold) {
  struct case_t {
    float away;
    float factor;
  };
  *scene().shared_camera = ostrel::graphic::raw_camera_t{D3DXVECTOR3(2.0f, 2.0f, 2.0f), 0.0f, 0.0f, 0.0f};
  // The rows fit the distance divided by 2.5 and kept between 0.25 and 1: 10 gives 1, 1.25 gives
  // 0.5, and 0.05 would give 0.02 and is raised to 0.25. The smoothing is that factor times 2.
  for (const case_t& c : {case_t{10.0f, 1.0f}, case_t{1.25f, 0.5f}, case_t{0.05f, 0.25f}}) {
    SCOPED_TRACE(c.away);
    auto a = add(1);
    a->set_base_position(D3DXVECTOR3(c.away, 0.0f, 0.0f));
    scene().camera.target = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    screen->follow(1);
    // The lock state is -1 while the camera glides after its actor, 1 once it is fixed on it, and
    // 0 during a hold.
    EXPECT_EQ(screen->lock_state(), -1);
    step(0.0);
    EXPECT_EQ(scene().target_camera.target, a->position);
    EXPECT_FLOAT_EQ(scene().smoothing[0], 2.0f * c.factor);
    // Clears unit 1 for the next row, which adds it afresh.
    screen->erase_actor(1);
  }
  auto a = add(1);
  a->set_base_position(D3DXVECTOR3(3.0f, 0.0f, 0.0f));
  screen->follow(1);
  auto hold = std::make_shared<int>(0);
  screen->camera_holds().push_back(hold);
  // A point the follow would not pick by itself, so an unchanged target shows that the step wrote
  // nothing.
  scene().target_camera.target = D3DXVECTOR3(-1.0f, -1.0f, -1.0f);
  step(0.0);
  EXPECT_EQ(scene().target_camera.target, D3DXVECTOR3(-1.0f, -1.0f, -1.0f)) << "held: no change";
  EXPECT_EQ(screen->lock_state(), 0);
  // The list of holds does not keep them alive. Once the owner lets go, the next step resumes the
  // follow without another call to follow().
  hold.reset();
  step(0.0);
  EXPECT_EQ(scene().target_camera.target, a->position);
  // Following a unit without an actor keeps the camera where it is.
  screen->follow(42);
  EXPECT_FALSE(screen->followed());
}

TEST_F(Actors, AnActorAtTheLookPointFixesTheCameraAndAMovingOneIsLed) {
  auto a = add(1);
  // The look point already lies on the actor, so follow() fixes the camera at once instead of
  // gliding.
  scene().camera.target = a->position;
  screen->follow(1);
  EXPECT_EQ(screen->lock_state(), 1);
  // Another scene shares the camera record: fixing this one's camera gives
  // it a copy of its own and leaves the other's untouched.
  const std::shared_ptr<ostrel::graphic::raw_camera_t> other = scene().shared_camera;
  other->distance = 7.0f;
  a->set_base_position(D3DXVECTOR3(50.0f, 0.0f, 0.0f));
  // A live move token together with a changed position would make a gliding camera look ahead. The
  // fixed one must ignore both and set its smoothing to 0, so that it sticks to the actor.
  auto move = std::make_shared<int>(0);
  a->move_tokens.push_back(move);
  step(0.0);
  EXPECT_EQ(scene().target_camera.target, a->position) << "fixed: no look-ahead";
  EXPECT_EQ(scene().smoothing[0], 0.0f);
  ASSERT_TRUE(scene().shared_camera);
  EXPECT_NE(scene().shared_camera, other);
  EXPECT_EQ(scene().shared_camera->distance, 7.0f);
  // Writing through this scene's record must not show in the other one. That holds because the
  // record was copied, distance 7 included, when the camera was fixed.
  scene().shared_camera->distance = 3.0f;
  EXPECT_EQ(other->distance, 7.0f);
  // Gliding: a move toward +x leads by 2.5 in that direction.
  screen->make_unfocus_callback();
  auto b = add(2);
  // Far from the new actor, so this follow starts by gliding and the look-ahead can apply.
  scene().camera.target = D3DXVECTOR3(-100.0f, 0.0f, 0.0f);
  screen->follow(2);
  b->move_tokens.push_back(move);
  // The lead's direction comes from the change in position, here +x, and its length is 2.5 however
  // short the move was.
  b->set_base_position(b->base_position + D3DXVECTOR3(1.0f, 0.0f, 0.0f));
  step(0.0);
  const D3DXVECTOR3 t = scene().target_camera.target;
  EXPECT_NEAR(t.x, b->position.x + 2.5f, 1e-4f);
  EXPECT_NEAR(t.z, b->position.z, 1e-4f);
  move.reset();
  step(0.0);
  EXPECT_EQ(scene().target_camera.target, b->position) << "no live move: no lead";
}

// ---- the command base and geometry ------------------------------------------------------------

TEST(ActorGeometry, DirectionPointsLerpAndSharedScales) {
  // A yaw of pi / 2 points along +x and a yaw of 0 along +z. The third value is the length, so a
  // length of 0 gives the origin whatever the angles are.
  const D3DXVECTOR3 east = I::direction_point({pi / 2.0f, 0.0f, 2.5f});
  EXPECT_NEAR(east.x, 2.5f, 1e-5f);
  EXPECT_NEAR(east.y, 0.0f, 1e-5f);
  EXPECT_NEAR(east.z, 0.0f, 1e-5f);
  EXPECT_EQ(I::direction_point({1.0f, 2.0f, 0.0f}), D3DXVECTOR3(0.0f, 0.0f, 0.0f));
  const D3DXVECTOR3 p(1.0f, 2.0f, 3.0f);
  // A NaN share between two equal points has to give that point, not NaN coordinates.
  EXPECT_EQ(I::lerp_point(std::nanf(""), p, p), p);
  EXPECT_EQ(I::lerp_point(0.5f, p, D3DXVECTOR3(3.0f, 2.0f, 1.0f)), D3DXVECTOR3(2.0f, 2.0f, 2.0f));
  // The unit scale is one shared matrix, so two calls return the same pointer. Other scales get a
  // matrix of their own each time, even for equal values.
  EXPECT_EQ(I::scale_matrix(1.0f, 1.0f), I::scale_matrix(1.0f, 1.0f));
  auto a = I::scale_matrix(1.0f, 2.0f);
  EXPECT_NE(a, I::scale_matrix(1.0f, 2.0f));
  EXPECT_EQ(a->_22, 2.0f);
}

// Notes its start and stop in order and completes itself at its first step, so a test can read the
// whole life of a sustained command from the log.
struct recording_command_t : I::sustained_actor_command_t {
  using sustained_actor_command_t::sustained_actor_command_t;
  void start_with(I::actor_t& a) override { log.push_back("start " + std::to_string(a.unit_id)); }
  // The pointer is null when the command ends without an actor, so it has to be checked before
  // use, unlike the reference start_with receives.
  void stop_with(I::actor_t* a) override { log.push_back(a ? "stop " + std::to_string(a->unit_id) : "stop none"); }
  void step(const ostrel::inputter::state_t&) override { complete(); }
  std::vector<std::string> log;
};

TEST_F(Actors, ASustainedActorCommandFindsItsActorOrEndsAtOnce) {
  add(1);
  auto found = std::make_shared<recording_command_t>(screen.get(), 1);
  auto missing = std::make_shared<recording_command_t>(screen.get(), 2);
  screen->container()->push(found);
  // No actor has serial 2, so the command is over within the push. It gets its stop but no start,
  // and the stop must cope with null.
  screen->container()->push(missing);
  EXPECT_TRUE(missing->finished());
  EXPECT_EQ(missing->log, (std::vector<std::string>{"stop none"}));
  EXPECT_EQ(found->log, (std::vector<std::string>{"start 1"}));
  // The step completes the command, and completing it calls the stop with the actor that was
  // started.
  step(0.1);
  EXPECT_EQ(found->log, (std::vector<std::string>{"start 1", "stop 1"}));
}

}  // namespace
