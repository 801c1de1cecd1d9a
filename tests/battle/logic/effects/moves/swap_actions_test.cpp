/*
 * Exchanges the cells of a user and its target, and places a player's companions on offered cells,
 * checking where everyone ends up. The exchange tests run the action's compute through one helper,
 * then read cells, facings and the dash suborders left in the order. The companion tests mostly
 * call the planner directly, which fills a map from unit serial to planned cell and facing and
 * leaves the units where they stood. The floor has to be drawn before units are placed, because a
 * letter's cell comes from the picture.
 */
#include "battle/logic/effects/moves/swap_actions.h"

#include <gtest/gtest.h>

#include <vector>

#include "battle/act/action.h"
#include "battle/act/suborders.h"
#include "battle/logic/use/action_factory.h"
#include "battle/logic/use_context.h"
#include "battle/unit/hug.h"
#include "battle/unit/valet_unit.h"
#include "data/dungeon_record.h"
#include "data/game_sections.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;
namespace unit = ostrel::battle::unit;
using ostrel::stratum::point_t;

class Exchange : public rule_test::RuleTest {
 protected:
  // The swap of the user with the target: the compute's answer and the order.
  struct swap_run_t {
    bool result = false;
    std::unique_ptr<act::action_t> order;
  };
  swap_run_t swap(const std::shared_ptr<unit::unit_t>& user, const std::shared_ptr<unit::unit_t>& target,
                  std::int32_t p0 = 0, std::int32_t p1 = 1) {
    const auto& row = skill(0x10000050).code(49).param(0, p0).param(1, p1).row;
    swap_run_t run;
    // The order is on the heap, so the address given to the action stays the same when the run is
    // returned. The action and both snapshots end with this function; only the order and the
    // answer outlive it.
    run.order = std::make_unique<act::action_t>(*world, *user, row, nullptr, 0, false);
    unit_status_t status(user);
    unit_status_t other(target);
    const ostrel::info::skillinf_t* no_row = nullptr;
    use_context_t context{no_row, 0, nullptr, 0};
    auto action = make_action(run.order.get(), status, context, row, nullptr);
    act::subject_t& subject = run.order->targets.emplace_back(*target);
    run.result = action->compute(subject, other);
    return run;
  }
  std::size_t dashes(const act::action_t& order) {
    std::size_t n = 0;
    // The cast gives null for suborders of other kinds, so these add 0.
    for (const auto& s : order.suborders) n += dynamic_cast<act::dash_actor_t*>(s.get()) ? 1 : 0;
    return n;
  }
  std::shared_ptr<battle_test::test_unit_t> wide(char letter, std::int32_t size) {
    row_size(unit_row(0x100 + letter), size);
    auto u = unit(letter, rule_test::enemy);
    u->size = size;
    // The size is set after the unit was placed, so it is moved to its own cell to be placed again
    // with the larger square. That square reaches east and south from the cell.
    u->move_to(u->cell());
    return u;
  }
};

TEST_F(Exchange, OneCellEastTradesCellsAndTurnsTheTargetAround) {
  floor("######\n#1ab1#\n######\n");
  auto a = unit('a', rule_test::valet);
  auto b = unit('b', rule_test::enemy);
  a->dir = 4;
  // The user moves east and ends facing 2, whatever it faced before; the target gets the opposite
  // facing, 6. Two units move, but the order holds one dash.
  const auto run = swap(a, b);
  EXPECT_TRUE(run.result);
  EXPECT_EQ(a->cell(), cell_of('b'));
  EXPECT_EQ(b->cell(), cell_of('a'));
  EXPECT_EQ(a->dir, 2);
  EXPECT_EQ(b->dir, 6);
  EXPECT_EQ(dashes(*run.order), 1u);
  EXPECT_EQ(run.order->targets.front().area_after, b->area);
}

TEST_F(Exchange, TwoCellTargets) {
  const struct {
    const char* name;
    const char* picture;
    point_t user_to;
    point_t target_to;
  } cases[] = {
      {"east of the user: the user to its far end", "#######\n#1ab11#\n#11111#\n#######\n", {4, 1}, {2, 1}},
      {"west of the user: the user to its near end", "#######\n#b11a1#\n#11111#\n#######\n", {1, 1}, {2, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    floor(c.picture);
    auto a = unit('a', rule_test::valet);
    auto b = wide('b', 2);
    // In the western case b covers columns 1 and 2 while the picture has the user in column 4.
    // Moving it to column 3 makes the two adjacent.
    if (c.user_to.x == 1) a->move_to({3, 1});
    const auto run = swap(a, b);
    EXPECT_TRUE(run.result);
    // In the eastern case the pair fills columns 2 to 4. The target's square shifts to columns 2
    // and 3, which leaves column 4 for the user.
    EXPECT_EQ(a->cell(), c.user_to);
    EXPECT_EQ(b->cell(), c.target_to);
  }
}

TEST_F(Exchange, AFailedPlacementChangesNothing) {
  floor("#######\n#1ab11#\n#1c111#\n#######\n");
  auto a = unit('a', rule_test::valet);
  auto b = wide('b', 2);
  auto c = unit('c', rule_test::enemy);
  a->dir = 5;
  // The target's square would start at (2, 1) and cover (2, 2), where c stands. The exchange
  // fails, and the user's facing is kept along with both cells.
  const auto run = swap(a, b);
  EXPECT_FALSE(run.result);
  EXPECT_EQ(a->cell(), cell_of('a'));
  EXPECT_EQ(b->cell(), cell_of('b'));
  EXPECT_EQ(a->dir, 5);
}

TEST_F(Exchange, AnUnchangedCornerEmitsNoDashAndKeepsTheFacing) {
  floor("######\n#1b11#\n#11a1#\n######\n");
  // The square from (2, 1) covers (3, 2), the user's own cell. The user's cell comes out
  // unchanged, so there is no movement to show or to take a facing from, yet the exchange counts
  // as done.
  auto b = wide('b', 2);
  auto a = unit('a', rule_test::valet);
  a->dir = 7;
  const auto run = swap(a, b);
  EXPECT_TRUE(run.result);
  EXPECT_EQ(a->cell(), (point_t{3, 2}));
  EXPECT_EQ(a->dir, 7);
  EXPECT_EQ(dashes(*run.order), 0u);
}

class Repositioning : public rule_test::RuleTest {
 protected:
  std::shared_ptr<unit::valet_unit_t> valet(char letter) {
    unit::valet_args_t args;
    // Only the base part of the arguments is assigned; what valet_args_t adds keeps its initial
    // values.
    static_cast<unit::unit_args_t&>(args) =
        world_unit_args(&unit_row(0x300 + letter), cell_of(letter), rule_test::valet);
    auto v = world->make_valet_unit(args);
    // The valet is entered in the world's table by hand, which also keeps it alive when a test
    // drops the returned pointer.
    world->units[static_cast<std::int32_t>(v->serial)] = v;
    v->set_hp(10.0, false);
    return v;
  }
  // The parameter p1 picks the arrangement: the tests use 0 for placement in rows and 1 for
  // placement in columns.
  const ostrel::info::skillinf_t& row(std::int32_t p1) { return skill(0x10000060).code(55).param(0, 0x22000001).param(1, p1).row; }
};

TEST_F(Repositioning, WithoutAnActivePlayerNothingIsPlannedOrMoved) {
  floor("#######\n#1v111#\n#######\n");
  auto v = valet('v');
  // The valet has to be up, so that the missing player is what leaves it in place.
  ASSERT_GE(v->hp(), 1.0);
  act::action_t order(*world, *v, row(0), nullptr, 0, false);
  unit_status_t status(v);
  unit_status_t target(v);
  const ostrel::info::skillinf_t* no_row = nullptr;
  use_context_t context{no_row, 0, nullptr, 0};
  auto action = make_action(&order, status, context, row(0), nullptr);
  status_list_t none;
  EXPECT_FALSE(dynamic_cast<has_global_before_compute_t&>(*action).global_before_compute(none));
  act::subject_t& subject = order.targets.emplace_back(*v);
  // Without a plan the compute still answers true and leaves the unit alone.
  EXPECT_TRUE(action->compute(subject, target));
  EXPECT_EQ(v->cell(), cell_of('v'));
}

TEST_F(Repositioning, AnEmptyAreaPlansNothing) {
  floor("#######\n#1pv11#\n#######\n");
  auto p = player_unit('p');
  valet('v');
  placements_t out;
  // A player and a companion are present, so the empty cell list is what makes the plan fail.
  EXPECT_FALSE(repos_valet_plan(*world, *p, row(0), {}, out));
  EXPECT_TRUE(out.empty());
}

TEST_F(Repositioning, MoreCompanionsThanCellsLeaveTheRestAlone) {
  floor("#########\n#1vwx111#\n#1111p11#\n#1111111#\n#########\n");
  auto p = player_unit('p');
  p->dir = 0;
  auto v = valet('v');
  auto w = valet('w');
  auto x = valet('x');
  placements_t out;
  // Two cells for three companions: v gets (5, 3), directly south of the player who faces north,
  // and x gets no record at all.
  EXPECT_TRUE(repos_valet_plan(*world, *p, row(0), {{5, 3}, {4, 3}}, out));
  EXPECT_EQ(out.size(), 2u);
  EXPECT_EQ(out.count(static_cast<std::int32_t>(x->serial)), 0u);
  EXPECT_EQ(x->cell(), cell_of('x'));
  EXPECT_EQ(v->cell(), cell_of('v')) << "the planner puts everyone back";
  ASSERT_EQ(out.count(static_cast<std::int32_t>(v->serial)), 1u);
  const placement_record_t& first = out.at(static_cast<std::int32_t>(v->serial));
  EXPECT_EQ((point_t{first.x, first.y}), (point_t{5, 3})) << "straight behind the player first";
  EXPECT_EQ(first.dir, 0);
  EXPECT_FALSE(ostrel::data::dungeon_section().get().placement_map().empty()) << "the first plan saves the party";
}

TEST_F(Repositioning, AHeldCompanionIsNeverLifted) {
  floor("#########\n#1ve111#\n#1111p11#\n#1111111#\n#########\n");
  auto p = player_unit('p');
  auto v = valet('v');
  auto e = unit('e', rule_test::enemy);
  // A name before :: is looked up among namespaces and types only, so the fixture's unit()
  // function does not hide the namespace here.
  unit::make_hug(*v, *e);
  v->dir = 3;
  placements_t out;
  repos_valet_plan(*world, *p, row(0), {{5, 3}}, out);
  // The held companion still gets a record, but with its present cell and facing; the offered cell
  // (5, 3) is not given to it.
  ASSERT_EQ(out.count(static_cast<std::int32_t>(v->serial)), 1u);
  const placement_record_t& r = out.at(static_cast<std::int32_t>(v->serial));
  EXPECT_EQ((point_t{r.x, r.y}), cell_of('v'));
  EXPECT_EQ(r.dir, 3);
}

TEST_F(Repositioning, RowPlacementFacingNorthTakesBehindBeforeBeside) {
  floor("#########\n#1111111#\n#111p111#\n#1111111#\n#vw11111#\n#########\n");
  auto p = player_unit('p');
  p->dir = 0;
  auto v = valet('v');
  auto w = valet('w');
  placements_t out;
  // Beside the player (west and east) and behind it (south-west, south).
  repos_valet_plan(*world, *p, row(0), {{3, 2}, {5, 2}, {3, 3}, {4, 3}}, out);
  // The cells beside the player come first in the list, yet both companions go behind it, so the
  // order of the list does not decide.
  ASSERT_EQ(out.size(), 2u);
  const placement_record_t& first = out.at(static_cast<std::int32_t>(v->serial));
  const placement_record_t& second = out.at(static_cast<std::int32_t>(w->serial));
  EXPECT_EQ((point_t{first.x, first.y}), (point_t{4, 3})) << "straight behind";
  EXPECT_EQ((point_t{second.x, second.y}), (point_t{3, 3})) << "behind on the left";
}

TEST_F(Repositioning, ColumnPlacementPutsTheCompanionStraightAhead) {
  floor("#########\n#1111111#\n#111p111#\n#111v111#\n#########\n");
  auto p = player_unit('p');
  p->dir = 0;
  auto v = valet('v');
  placements_t out;
  // The companion starts behind the player at (4, 3), and the plan takes it to (4, 1), the cell in
  // front, rather than to (3, 1).
  repos_valet_plan(*world, *p, row(1), {{4, 1}, {3, 1}}, out);
  ASSERT_EQ(out.count(static_cast<std::int32_t>(v->serial)), 1u);
  const placement_record_t& r = out.at(static_cast<std::int32_t>(v->serial));
  EXPECT_EQ((point_t{r.x, r.y}), (point_t{4, 1}));
}

}  // namespace
