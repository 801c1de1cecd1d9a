/*
 * Checks how traps grow back on a floor while the player holds the regrowth passive. The fixture
 * fills the tables, makes the floor and places the player; a test then adds the passive, sets the
 * world's turn and calls push_trap_regrowth. The state between calls is the dungeon record's
 * regrowth_turn, the next turn on which growth is due, so the calls within a test build on each
 * other.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "battle/act/order.h"
#include "battle/logic/turn/turn_upkeep.h"
#include "battle/unit/object.h"
#include "data/dungeon_record.h"
#include "data/game_sections.h"
#include "tests/battle/populate/populate_fixture.h"

namespace {

using namespace populate_test;
namespace logic = ostrel::battle::logic;

constexpr std::int32_t kGrowingTrap = 0x01000002;

// The player's regrowth passive lets the floor's traps grow back toward the
// entries' ceiling, at most b a time, every a turns of the player's advance.
class TrapRegrowth : public PopulateTest {
 protected:
  void SetUp() override {
    PopulateTest::SetUp();
    // The tables have to be filled first: the floor is made with the number 1001 put here, and the
    // player's row is looked up in btUnit.
    ASSERT_TRUE(test_support::put_fld_table("btFloor", 168, {floor_row(1001, 0, 0)}));
    ASSERT_TRUE(test_support::put_fld_table(
        "btUnit", 76, {populate_test::unit_record(kGrowingTrap, 3), populate_test::unit_record(0x100)}));
    ASSERT_TRUE(test_support::put_fld_table("btDropped", 36, {drop(kGrowingTrap, 10)}));
    make_floor(6, 6, 1001);
    player = place(ostrel::fld_t<ostrel::info::unitinf_t>::instance().find(0x100), {2, 2});
  }
  // A regrowth entry: every `wait` turns, up to `most` traps, toward `ceiling`.
  void regrowth(std::int32_t wait, std::int32_t most, std::int32_t ceiling) {
    ostrel::info::passiveinf_t& row = rows.emplace_back();
    row.owner_id = player->data_id();
    row.kind = 14;
    row.args[0] = wait;
    row.args[1] = most;
    row.args[2] = ceiling;
    // The passive keeps a pointer to the row, which is why rows is a deque: adding at its end does
    // not move earlier rows. The caches are freed so that an answer worked out before does not
    // hide the new passive.
    player->passive_table->emplace(14, std::make_pair(ostrel::data::passive_t{row.owner_id, 0, &row}, 1u));
    player->free_caches();
  }
  std::size_t traps() const {
    std::size_t n = 0;
    for (const auto& entry : world->cell_index.entries())
      n += dynamic_cast<const ostrel::battle::unit::ltrap_t*>(entry.object.get()) != nullptr;
    return n;
  }
  // Gives a reference into the record, so a test can set the due turn as well as read it.
  std::int32_t& next_turn() { return ostrel::data::dungeon_section().get().regrowth_turn; }

  std::shared_ptr<battle_test::test_unit_t> player;
  std::deque<ostrel::info::passiveinf_t> rows;
  logic::orders_t orders;
};

TEST_F(TrapRegrowth, TrapsGrowBackTowardTheCeilingOnceTheWaitHasRunOut) {
  // Wait 3, at most 2, ceiling 3. Turn 10 grows two traps and sets the due turn to 10 + 3 = 13.
  regrowth(3, 2, 3);
  world->ex_turn = 10;
  logic::push_trap_regrowth(*world, *player, orders, nullptr);
  EXPECT_EQ(traps(), 2u) << "at most two at a time";
  EXPECT_EQ(next_turn(), 13);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_NE(dynamic_cast<ostrel::battle::act::discard_t*>(orders[0].get()), nullptr) << "the placement token";

  orders.clear();
  world->ex_turn = 12;
  logic::push_trap_regrowth(*world, *player, orders, nullptr);
  EXPECT_EQ(traps(), 2u) << "the wait has not run out";
  EXPECT_TRUE(orders.empty());

  // The due turn itself counts as run out. Two traps stand, so only 3 - 2 = 1 grows although two
  // are allowed.
  world->ex_turn = 13;
  logic::push_trap_regrowth(*world, *player, orders, nullptr);
  EXPECT_EQ(traps(), 3u) << "one more reaches the ceiling";
  EXPECT_EQ(next_turn(), 16);

  orders.clear();
  world->ex_turn = 16;
  logic::push_trap_regrowth(*world, *player, orders, nullptr);
  EXPECT_EQ(traps(), 3u) << "at the ceiling nothing grows";
  EXPECT_TRUE(orders.empty());
  EXPECT_EQ(next_turn(), 19) << "the wait starts again";
}

TEST_F(TrapRegrowth, WithoutThePassiveTheWaitIsCleared) {
  // No passive was added in this test. If the 40 were kept, a passive gained later would have to
  // wait for that turn.
  next_turn() = 40;
  logic::push_trap_regrowth(*world, *player, orders, nullptr);
  EXPECT_EQ(next_turn(), 0);
  EXPECT_EQ(traps(), 0u);
  EXPECT_TRUE(orders.empty());
}

}  // namespace
