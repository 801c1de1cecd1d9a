// The battle screen's actor commands: built in one allocation, silent for
// units without an actor, and the turns, moves, scaling and hugs they carry.
#include <climits>
#include <cmath>
#include <numbers>

#include "interface/actor_command.h"
#include "interface/actor_hug.h"
#include "interface/actor_table.h"
#include "puppet/holder.h"
#include "tests/interface/actor_ops_fixture.h"

namespace actor_ops_test {
namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();

// Neither unit 7 nor unit 0 has an actor. The commands must still finish, since a command that
// waited for its actor would hold up whatever is chained behind it.
TEST_F(ActorOps, ACommandWithoutAnActorFinishesSilentlyAndItsChainGoesOn) {
  int ran = 0;
  I::handle_t missing = screen->turn(7, 2, false, false);
  missing->push(screen->callback([&ran] { ++ran; }));
  I::handle_t unit_zero = screen->set_height(0, 3.0f);
  run(missing);
  run(unit_zero);
  EXPECT_TRUE(missing->finished());
  EXPECT_TRUE(unit_zero->finished());
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(trace, (std::vector<std::string>{"turn(0x00000007,2,false,false)", "callback(fn)",
                                             "set_height(0x00000000,3)"}))
      << "the default's trace lines, whether or not an actor was found";
}

TEST_F(ActorOps, ACommandIsOneAllocationThatKnowsItsSelfAndItsUnit) {
  // The action is empty and the command is never run; only its identity is tested.
  auto made = I::make_actor_command(screen.get(), 4, [](I::actor_t&) {});
  // weak_from_this() locks to the object only when a shared_ptr has taken ownership of it and set
  // its inner reference. Without that it would give null.
  EXPECT_EQ(made->weak_from_this().lock(), made) << "the driver's self reference is connected";
  EXPECT_EQ(made->unit, 4u);
  EXPECT_TRUE(I::is_actor_t(4)(*made));
  EXPECT_TRUE(I::is_actors_t(std::vector<std::uint32_t>{2, 4})(*made));
}

TEST_F(ActorOps, TurnSetsTheFacingAndTheFigureUnlessTheRowFixesIt) {
  I::actorinf_t fixed = test_support::stand_in_row(901);
  fixed.flags |= I::actorinf_t::fixed_facing;
  // The row must be written before the actors are made, because add(2, 901) looks it up.
  rows({fixed});
  auto free_turner = add(1);
  auto fixed_turner = add(2, 901);
  // Both actors start from values that no turn here produces, so an untouched 1 or 9 shows that
  // nothing was written.
  for (auto* a : {free_turner.get(), fixed_turner.get()}) {
    a->yaw_offset = 0.25f;
    a->facing = 1.0f;
    figure(*a).holder->facing = 9.0f;
  }
  run(screen->turn(1, 8, false, true));
  EXPECT_EQ(free_turner->facing, 1.0f) << "direction 8 is none";
  EXPECT_EQ(figure(*free_turner).holder->facing, 9.0f);
  // A direction counts eighths of a turn, so 2 is pi / 2. The figure gets the actor's facing plus
  // its yaw offset of 0.25.
  run(screen->turn(1, 2, false, false));
  EXPECT_FLOAT_EQ(free_turner->facing, pi / 2);
  EXPECT_FLOAT_EQ(figure(*free_turner).holder->facing, pi / 2 + 0.25f);
  // The actor itself still turns to pi; only its figure is held back by the row's flag.
  run(screen->with_actor(2, 4, false, false));
  EXPECT_FLOAT_EQ(fixed_turner->facing, pi);
  EXPECT_EQ(figure(*fixed_turner).holder->facing, 9.0f) << "the row fixes the figure's facing";
}

TEST_F(ActorOps, TheMovesAndTheirNoneCoordinates) {
  auto a = add(1);  // at cell (1, 2): world (5, 0, 10), index 21
  a->set_base_position(D3DXVECTOR3(5.0f, 7.0f, 10.0f));
  struct case_t {
    const char* what;
    I::handle_t node;
    D3DXVECTOR3 at;
    I::cell_t cell;
    std::int32_t index;
  };
  // The nodes are built together but run one by one, and each expected state includes what the
  // earlier cases left. For move_point, {2.5, 3.5} lands at (12.5, 1, 17.5), while the cell rounds
  // 2.5 down to 2 and 3.5 up to 4, giving index 2 + 4 * 10 = 42.
  const case_t cases[] = {
      {"a none cell leaves everything", screen->move(1, {INT_MIN, 3}), {5, 7, 10}, {1, 2}, 21},
      {"move keeps the height", screen->move(1, {3, 4}), {15, 7, 20}, {3, 4}, 43},
      {"set_height keeps the cell", screen->set_height(1, 2.0f), {15, 2, 20}, {3, 4}, 43},
      {"a NaN height changes nothing", screen->set_height(1, nan_f), {15, 2, 20}, {3, 4}, 43},
      {"move_height with NaN is the floor", screen->move_height(1, {0, 1}, nan_f), {0, 0, 5}, {0, 1}, 10},
      {"move_point rounds ties to even", screen->move_point(1, {2.5f, 3.5f}, 1.0f), {12.5f, 1, 17.5f}, {2, 4}, 42},
      {"a NaN point changes nothing", screen->move_point(1, {nan_f, 1.0f}, 1.0f), {12.5f, 1, 17.5f}, {2, 4}, 42},
      {"the old move form", screen->make_move_callback(1, {5, 5}), {25, 1, 25}, {5, 5}, 55},
      {"the old place form", screen->make_place_callback(1, 4.0), {25, 4, 25}, {5, 5}, 55},
  };
  for (const case_t& c : cases) {
    run(c.node);
    EXPECT_EQ(a->base_position, c.at) << c.what;
    EXPECT_EQ(a->cell, c.cell) << c.what;
    EXPECT_EQ(a->cell_index, c.index) << c.what;
  }
  EXPECT_EQ(figure(*a).base_position, a->position) << "the figure is placed";
}

TEST_F(ActorOps, ScaleAtOnceRefreshesOnlyAChangeAndAnimatesOverTime) {
  auto a = add(1);
  run(screen->scale(1, 1.5f, 0.0));
  EXPECT_EQ(a->scale_anim, 1.5f);
  EXPECT_EQ(figure(*a).scale_x, 1.5f);
  figure(*a).scale_x = 3.0f;  // a refresh would put it back
  run(screen->scale(1, 1.5f, 0.0));
  EXPECT_EQ(figure(*a).scale_x, 3.0f) << "the same scale is not refreshed";
  run(screen->scale(1, 2.0f, 0.5));
  // 40 steps of 1/60 s are about 0.67 s, enough to finish the 0.5 s animation, which must end on
  // exactly 2.
  for (int i = 0; i < 40; ++i) step(1.0 / 60.0);
  EXPECT_EQ(a->scale_anim, 2.0f);
}

TEST_F(ActorOps, HugsFindTheHolderAndRemovingGoesThroughTheRegistry) {
  auto held = add(1);
  auto holder_actor = add(2);
  // The held unit comes first and the holder second. No unit 99 exists, so no hug begins.
  run(screen->begin_hug(1, 99, false));
  EXPECT_FALSE(held->is_held()) << "no holder actor";
  // This form takes the holder first and the held unit second, the reverse of begin_hug.
  run(screen->make_begin_hug_callback(2, 1, true));
  EXPECT_TRUE(held->is_held());
  // Ending a hug does not drop it at once: the hug object lives on in its carrying_back state, and
  // the actor is removed while it is still there.
  run(screen->end_hug(1));
  ASSERT_NE(held->hug.lock(), nullptr);
  EXPECT_EQ(held->hug.lock()->state, I::actor_t::hug_t::carrying_back);
  run(screen->remove_actor(1));
  EXPECT_EQ(screen->actor(1), nullptr);
  auto init = std::make_shared<I::unit_actor_init_t>();
  init->serial = 3;
  init->actor_id = test_support::stand_in_id;
  run(screen->add_actor_callback(init));
  EXPECT_NE(screen->actor(3), nullptr);
}

}  // namespace
}  // namespace actor_ops_test
