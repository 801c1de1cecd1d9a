/*
 * Checks the order in which valets act. That order is a map sorted by a key of held-back flag and
 * number, with a second map from a valet's serial to its key. The fixture builds valets in a fresh
 * world and adds them to its units but not to the act order; the tests register them and read the
 * map's keys back. The map holds its own copies of the keys, so a number changed on a valet counts
 * only once the order is renumbered.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "battle/btSystem.h"
#include "battle/unit/valet_unit.h"
#include "tests/battle/support/battle_fixture.h"

namespace {

using ostrel::battle::act_key_t;
using ostrel::battle::unit::valet_unit_t;

class ValetOrder : public battle_test::BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    world = ostrel::battle::make_system(false, false);
  }
  void TearDown() override {
    valets.clear();
    world.reset();
    BattleTest::TearDown();
  }
  std::shared_ptr<valet_unit_t> valet(std::uint32_t order, bool held_back, std::int32_t id = 0) {
    // Without an id the row takes 0x21000100 plus the number of rows before the push: the first
    // valet gets 0x21000100, the second 0x21000101.
    rows.push_back(battle_test::unit_row(id != 0 ? id : 0x21000100 + static_cast<std::int32_t>(rows.size())));
    static const std::uint32_t table[4] = {1, 2, 3, 4};
    ostrel::battle::unit::valet_args_t args;
    static_cast<ostrel::battle::unit::unit_args_t&>(args) =
        ostrel::battle::unit::unit_args_new(world.get(), world->stratum_cell, &rows.back(), {2, 2}, 4, 0x02, table);
    args.order = order;
    args.held_back = held_back;
    auto u = world->make_valet_unit(args);
    world->units[static_cast<std::int32_t>(u->serial)] = u;
    valets.push_back(u);
    return u;
  }
  std::vector<act_key_t> keys() const {
    std::vector<act_key_t> out;
    for (const auto& [key, weak] : world->acting_units) out.push_back(key);
    return out;
  }

  std::shared_ptr<ostrel::battle::system_t> world;
  // A deque, because a valet's arguments take the address of its row: push_back leaves earlier
  // elements where they are, while a vector could move them.
  std::deque<ostrel::info::unitinf_t> rows;
  std::vector<std::shared_ptr<valet_unit_t>> valets;
};

TEST_F(ValetOrder, KeysOrderHeldBackLastAndNumbersUnsigned) {
  EXPECT_LT((act_key_t{1, false}), (act_key_t{0, true}));
  EXPECT_LT((act_key_t{5, false}), (act_key_t{0xFFFFFFFFu, false}));
  // As signed numbers 0xFFFFFFFF would be -1 and sort before 3.
  EXPECT_FALSE((act_key_t{0xFFFFFFFFu, true}) < (act_key_t{3, true}));
}

TEST_F(ValetOrder, AnEqualKeyGoesAfterTheGreatestAndEveryIndexKnowsTheValet) {
  auto a = valet(5, false, 0x21000201);
  auto b = valet(5, false, 0x21000202);
  world->register_in_act_order(a);
  world->register_in_act_order(b);
  EXPECT_EQ(b->order, 6u);
  EXPECT_EQ(keys(), (std::vector<act_key_t>{{5, false}, {6, false}}));
  EXPECT_EQ(world->unit_order_map.at(static_cast<std::int32_t>(b->serial)), (act_key_t{6, false}));
  EXPECT_EQ(world->find_unit(0x21000202, false), b);
  EXPECT_EQ(world->objects_by_serial.at(static_cast<std::int32_t>(a->serial)).lock(), a);
  // Registering again changes nothing.
  world->register_in_act_order(b);
  EXPECT_EQ(world->acting_units.size(), 2u);
  EXPECT_EQ(world->acting_walks, 0);
}

TEST_F(ValetOrder, ARestoredListRegistersInKeyOrderWithoutClashes) {
  auto a = valet(3, true);
  auto b = valet(1, false);
  auto c = valet(1, false);
  // By key the valets come as b, c, a. The 1 of c is already taken by b, so c gets 2; a is held
  // back and keeps 3 at the end. The null entry is skipped.
  world->register_valets({a, b, nullptr, c});
  EXPECT_EQ(keys(), (std::vector<act_key_t>{{1, false}, {2, false}, {3, true}}));
  EXPECT_EQ(b->order, 1u);
  EXPECT_EQ(c->order, 2u);
  EXPECT_EQ(world->first_acting_unit(false), b);
}

TEST_F(ValetOrder, RenumberingMovesALoweredKeyAndLeavesIncreasingKeysAlone) {
  auto a = valet(1, false);
  auto b = valet(2, false);
  auto c = valet(3, false);
  world->register_valets({a, b, c});
  world->renumber_act_order();
  EXPECT_EQ(keys(), (std::vector<act_key_t>{{1, false}, {2, false}, {3, false}}));
  // The map still files c under 3. By the present numbers a and c clash at 1, so c moves to 2, and
  // that in turn pushes b from 2 to 3.
  c->order = 1;  // lowered in place
  world->renumber_act_order();
  EXPECT_EQ(a->order, 1u);
  EXPECT_EQ(c->order, 2u);
  EXPECT_EQ(b->order, 3u);
  EXPECT_EQ(world->next_acting_unit(*a, false), c);
  EXPECT_EQ(world->unit_order_map.at(static_cast<std::int32_t>(b->serial)), (act_key_t{3, false}));
}

TEST_F(ValetOrder, ASingleValetIsNeverRenumbered) {
  auto a = valet(7, true);
  world->add_to_act_order(a);
  // With one entry there is nothing to put in order, so the map keeps the key 7 although the valet
  // now says 0.
  a->order = 0;
  world->renumber_act_order();
  EXPECT_EQ(keys(), (std::vector<act_key_t>{{7, true}}));
}

}  // namespace
