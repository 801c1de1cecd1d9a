/*
 * Moves units about on a drawn floor and checks walks, dashes, push chains, swaps and the factory
 * that makes such actions from a row's code. A test draws the floor, places units at its letters,
 * builds a use from a skill row and runs the action's before or after step directly. It then reads
 * the units' cells and HP, the order's records and its log. Facing 0 is north, 2 is east and 6 is
 * west, and a cell is (column, row) counted from the top left corner.
 */
#include "battle/logic/effects/moves/movement_actions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/suborders.h"
#include "battle/logic/effects/arrivals/combine_action.h"
#include "battle/logic/effects/moves/swap_actions.h"
#include "battle/logic/effects/resources/unit_effect_actions.h"
#include "battle/logic/use/action_factory.h"
#include "battle/logic/use_context.h"
#include "tests/battle/support/order_parts.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;
using ostrel::stratum::point_t;

using rule_test::log_lines_with;

class Movement : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    // Tests count log lines by a fragment of these words. 254 and 255 share theirs, so either one
    // counts as "knocked back", while 258 says "knocked on" and stays out of that count.
    texts({{2, 254, {"<unit> is knocked back"}},
           {2, 255, {"<unit> is knocked back"}},
           {2, 256, {"bumps into <unit>"}},
           {2, 257, {"<unit> hits the wall"}},
           {2, 258, {"<unit> is knocked on"}},
           {2, 23, {"<unit> takes <num>"}},
           {2, 279, {"<unit> cannot use <skill>"}}});
    // With these rates at 0.1 a collision costs a unit of 100 maximum HP 10 HP, which gives the 90
    // and 80 in the push cases.
    config({{65, 0.1}, {66, 0.1}, {67, 0.1}, {68, 0.1}});
  }

  // A use of the row by the unit: its order, its user's snapshot and the
  // action of the row.
  struct use_t {
    // The action is given the address of the order, so a use_t has to stay where it was built;
    // knock() therefore hands it out by pointer.
    use_t(ostrel::battle::system_t& world, const std::shared_ptr<ostrel::battle::unit::unit_t>& user,
          const ostrel::info::skillinf_t& row)
        : order(world, *user, row, nullptr, 0, false), status(user) {
      order.origin_area = user->area;
      action = make_action(&order, status, context, row, nullptr);
    }
    act::action_t order;
    unit_status_t status;
    const ostrel::info::skillinf_t* no_row = nullptr;
    use_context_t context{no_row, 0, nullptr, 0};
    // Declared last, so it is destroyed before the order, snapshot and context it was made from.
    std::unique_ptr<action_t> action;
  };

  // Knocks the targets back: each gets its record with the hit state given.
  std::unique_ptr<use_t> knock(const std::shared_ptr<ostrel::battle::unit::unit_t>& user,
                               const std::vector<std::shared_ptr<ostrel::battle::unit::unit_t>>& targets,
                               std::int32_t p1, std::int32_t p0 = 0) {
    const auto& row = skill(0x10000030).code(21).param(0, p0).param(1, p1).row;
    auto use = std::make_unique<use_t>(*world, user, row);
    // The snapshots are owned here and the list only points at them, so they end with this
    // function. Checks after a knock must read the units and the order's records instead.
    std::vector<std::unique_ptr<unit_status_t>> statuses;
    status_list_t list;
    for (const auto& t : targets) {
      // No hit roll runs here, so the record is marked as hit by hand. Records and list are filled
      // in the same order, one entry for each target.
      use->order.targets.emplace_back(*t).hits = hit_hit;
      statuses.push_back(std::make_unique<unit_status_t>(t));
      list.push_back(statuses.back().get());
    }
    // A cast to a reference throws std::bad_cast when the action lacks this step, so a wrong class
    // from the factory fails the test instead of passing unnoticed.
    dynamic_cast<has_global_after_compute_t&>(*use->action).global_after_compute(list, 2);
    return use;
  }
};

TEST_F(Movement, AWalkFacingAWallPlansNothing) {
  floor("#####\n#1a1#\n#####\n");
  auto a = unit('a', rule_test::enemy);
  // North of (2, 1) is the wall in row 0, so not even the first of the three steps can be taken.
  a->dir = 0;
  use_t use(*world, a, skill(0x10000031).code(51).param(0, 3).row);
  status_list_t none;
  EXPECT_FALSE(dynamic_cast<has_global_before_compute_t&>(*use.action).global_before_compute(none));
  EXPECT_EQ(use.status.marks, nullptr);
  EXPECT_EQ(a->cell(), cell_of('a'));
}

// A walk has two stages: the before step only writes start and distance to the user's marks, and
// the unit keeps its cell until execute_walk() moves it.
TEST_F(Movement, AWalkLeavesItsRecordAndPutsThePartyBack) {
  floor("########\n#1a1111#\n########\n");
  auto a = unit('a', rule_test::player);
  a->dir = 2;
  use_t use(*world, a, skill(0x10000031).code(51).param(0, 3).row);
  status_list_t none;
  EXPECT_TRUE(dynamic_cast<has_global_before_compute_t&>(*use.action).global_before_compute(none));
  ASSERT_NE(use.status.marks, nullptr);
  EXPECT_EQ(use.status.marks->distance, 3);
  EXPECT_EQ(use.status.marks->start, cell_of('a'));
  EXPECT_EQ(a->cell(), cell_of('a')) << "the use carries the walk out at its end";
  execute_walk(*a, *use.status.marks);
  // Three steps east from column 2: 2 + 3 = 5.
  EXPECT_EQ(a->cell(), (point_t{5, 1}));
}

TEST_F(Movement, ADashStopsOneCellBeforeTheUnitTheUseSummoned) {
  floor("#########\n#1a11111#\n#########\n");
  auto a = unit('a', rule_test::enemy);
  a->dir = 2;
  use_t use(*world, a, skill(0x10000032).code(20).param(0, 6).param(1, 1).row);
  // The rectangle excludes its far edges, so it is the single cell (6, 1). The floor is open up to
  // column 7 and no unit stands there, so it is this area that ends the dash in column 5.
  use.order.origin_area = {6, 1, 7, 2};
  status_list_t none;
  dynamic_cast<has_global_before_compute_t&>(*use.action).global_before_compute(none);
  // Unlike the walk, the dash has already moved the unit when the before step returns.
  EXPECT_EQ(a->cell(), (point_t{5, 1}));
  EXPECT_EQ(use.order.dash_area, a->area);
  ASSERT_EQ(use.order.suborders.size(), 1u);
  EXPECT_NE(dynamic_cast<act::dash_actor_t*>(use.order.suborders.front().get()), nullptr);
}

TEST_F(Movement, AHeldUserCannotDash) {
  floor("######\n#1ah1#\n######\n");
  auto a = unit('a', rule_test::enemy);
  auto h = unit('h', rule_test::player);
  ostrel::battle::unit::make_hug(*a, *h);
  // The cell to the west, (1, 1), is free, so it is the hug and not the floor that stops the dash.
  a->dir = 6;
  use_t use(*world, a, skill(0x10000032).code(20).param(0, 2).row);
  status_list_t none;
  EXPECT_FALSE(dynamic_cast<has_global_before_compute_t&>(*use.action).global_before_compute(none));
  EXPECT_EQ(a->cell(), cell_of('a'));
  EXPECT_EQ(log_lines_with(use.order, "cannot use"), 1u);
}

// The push-chain cases on drawn floors: the user a pushes b east.
TEST_F(Movement, PushChains) {
  const std::int32_t int_max = std::numeric_limits<std::int32_t>::max();
  // A c_hp below 0 means that no unit c is placed, and c_to is then not read. A null line skips
  // the check of the log.
  const struct {
    const char* name;
    const char* picture;
    std::int32_t p1;
    bool blocker_unaffected;
    point_t b_to;
    double b_hp;
    double c_hp;
    point_t c_to;
    const char* line;
  } cases[] = {
      {"a first step into a wall damages the pushed unit only", "#####\n#1ab#\n#####\n", 1, false, {3, 1}, 90, -1,
       {0, 0}, "hits the wall"},
      {"a standing blocker is named and takes nothing", "######\n#1abc#\n######\n", 1, true, {3, 1}, 90, 100,
       {4, 1}, "bumps into"},
      {"a chain hands on the steps: both damaged, then the wall", "#######\n#1abc1#\n#######\n", 2, false, {4, 1},
       90, 80, {5, 1}, "hits the wall"},
      {"p1 = 0 pushes one cell", "#######\n#1ab11#\n#######\n", 0, false, {4, 1}, 100, -1, {0, 0}, nullptr},
      {"a huge count ends at the wall", "########\n#1ab111#\n########\n", int_max, false, {6, 1}, 90, -1, {0, 0},
       "hits the wall"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    floor(c.picture);
    auto& c_bits = reinterpret_cast<unsigned char*>(&unit_row(0x100 + 'c'))[0x46];
    // The bit is cleared as well as set, so a case does not depend on what the one before it left
    // in the row.
    c_bits = c.blocker_unaffected ? static_cast<unsigned char>(c_bits | 0x02) : static_cast<unsigned char>(c_bits & ~0x02);
    auto a = unit('a', rule_test::enemy);
    auto b = unit_with_max_hp('b', rule_test::player, 100);
    std::shared_ptr<rule_test::sized_unit_t> cu;
    if (c.c_hp >= 0) cu = unit_with_max_hp('c', rule_test::enemy, 100);
    const auto started = std::chrono::steady_clock::now();
    // In the chain case b at (3, 1) meets c at (4, 1) and both lose 10. The push passes to c,
    // which reaches (5, 1), hits the wall and loses 10 more, ending at 80. b ends in the freed
    // cell (4, 1) with 90.
    auto use = knock(a, {b}, c.p1);
    // The largest step count has to end at the wall, not after two billion rounds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(b->cell(), c.b_to);
    EXPECT_DOUBLE_EQ(b->hp(), c.b_hp);
    EXPECT_EQ(a->cell(), cell_of('a'));
    if (cu) {
      EXPECT_DOUBLE_EQ(cu->hp(), c.c_hp);
      EXPECT_EQ(cu->cell(), c.c_to);
    }
    if (c.line) {
      EXPECT_EQ(log_lines_with(use->order, c.line), 1u);
    }
    // The line appears once in each case, even where b cannot leave its cell.
    EXPECT_EQ(log_lines_with(use->order, "knocked back"), 1u);
    EXPECT_EQ(use->order.targets.front().area_after, b->area);
    EXPECT_EQ(use->order.targets.front().turn_dir, 6) << "facing back toward the push";
    if (c.c_hp >= 0 && !c.blocker_unaffected) {
      ASSERT_NE(use->order.targets.front().next, nullptr) << "the chain record";
      EXPECT_EQ(use->order.targets.front().next->serial, cu->serial);
    }
  }
}

TEST_F(Movement, AFallenTargetStandsDuringEverySimulationAndGetsItsHpBack) {
  floor("#######\n#1acb1#\n#######\n");
  auto a = unit('a', rule_test::enemy);
  auto c = unit_with_max_hp('c', rule_test::player, 100);
  auto b = unit_with_max_hp('b', rule_test::player, 100);
  b->hp_value = 0.0;
  // The fallen unit has 0 HP and is no longer in the world's table; the simulation gets it through
  // the map below, keyed by serial.
  world->units.erase(static_cast<std::int32_t>(b->serial));
  push_state_t state;
  const fallen_units_t fallen{{b->serial, b}};
  const auto& row = skill(0x10000033).code(21).param(1, 1).row;
  // c is pushed from (3, 1) into b at (4, 1). b has to act as a standing unit to be pushed on to
  // (5, 1), which frees its cell for c.
  push_simulation(c, row, *a, state, fallen);
  EXPECT_EQ(b->cell(), (point_t{5, 1})) << "the fallen unit was pushed on";
  EXPECT_EQ(c->cell(), (point_t{4, 1}));
  EXPECT_EQ(b->hp(), 0.0);
  // Whatever the simulation changed to let b stand is undone: its HP is 0 again and the table does
  // not hold it.
  EXPECT_EQ(world->units.count(static_cast<std::int32_t>(b->serial)), 0u);
  EXPECT_EQ(state.involved.size(), 2u);
}

TEST_F(Movement, CollisionDamageIsAtLeastOne) {
  floor("#####\n#1ab#\n#####\n");
  // Rates of 0 would make the wall cost nothing; the least damage of 1 still applies, so 100
  // becomes 99.
  config({{65, 0.0}, {66, 0.0}, {67, 0.0}, {68, 0.0}});
  auto a = unit('a', rule_test::enemy);
  auto b = unit_with_max_hp('b', rule_test::enemy, 100);
  knock(a, {b}, 1);
  EXPECT_DOUBLE_EQ(b->hp(), 99.0);
}

TEST_F(Movement, SwapTestAndItsCheck) {
  floor("######\n#1ab1#\n######\n");
  auto a = unit('a', rule_test::valet);
  auto b = unit('b', rule_test::enemy);
  EXPECT_TRUE(swap_allowed(*a, *b));
  EXPECT_EQ(swap_ai_check(*a, *b, skill(0x10000034).code(49).row, 0), ai_counted);
  // The cells are found by a trial placement, so the result says where the user would go while
  // both units keep their cells.
  const swap_cells_t cells = swap_cells(*a, *b);
  EXPECT_TRUE(cells.fits);
  EXPECT_EQ(cells.user, cell_of('b'));
  EXPECT_EQ(a->cell(), cell_of('a')) << "both are put back after the test";
  EXPECT_FALSE(swap_allowed(*a, *a));
  // With itself as target the unit may not swap, yet the check answers ai_usable, not ai_counted.
  EXPECT_EQ(swap_ai_check(*a, *a, skill(0x10000034).code(49).row, 0), ai_usable);
}

// The factory makes each class of these codes, with its AI check where it
// has one.
TEST_F(Movement, FactoryRows) {
  floor("#####\n#1a1#\n#####\n");
  auto a = unit('a', rule_test::player);
  unit_status_t status(a);
  const ostrel::info::skillinf_t* no_row = nullptr;
  use_context_t context{no_row, 0, nullptr, 0};
  // The flag checked tells whether the code also has an entry in the table of AI checks, which is
  // looked up apart from the factory. A new code may need both.
  const struct {
    std::int32_t code;
    bool (*is)(action_t*);
    bool checked;
  } cases[] = {
      {20, [](action_t* x) { return dynamic_cast<dash_t*>(x) != nullptr; }, false},
      {21, [](action_t* x) { return dynamic_cast<knockback_t*>(x) != nullptr; }, true},
      {22, [](action_t* x) { return dynamic_cast<combine_t*>(x) != nullptr; }, true},
      {34, [](action_t* x) { return dynamic_cast<sacrifice_t*>(x) != nullptr; }, false},
      {35, [](action_t* x) { return dynamic_cast<add_zone_t*>(x) != nullptr; }, false},
      {38, [](action_t* x) { return dynamic_cast<req_step_t*>(x) != nullptr; }, false},
      {42, [](action_t* x) { return dynamic_cast<absorb_t*>(x) != nullptr; }, false},
      {49, [](action_t* x) { return dynamic_cast<swap_t*>(x) != nullptr; }, true},
      {51, [](action_t* x) { return dynamic_cast<walk_t*>(x) != nullptr; }, false},
      {55, [](action_t* x) { return dynamic_cast<repos_valet_t*>(x) != nullptr; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // The order is null here, so making any of these actions must not depend on having one.
    auto action = make_action(nullptr, status, context, skill(0x10000040).code(c.code).row, nullptr);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(c.is(action.get()));
    EXPECT_EQ(ai_checks().find(c.code) != nullptr, c.checked);
  }
}

}  // namespace
