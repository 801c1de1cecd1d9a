/*
 * Exercises how the world keeps track of its units: who the active player is, the act order of
 * valets, party chains, cell queries, trap triggers and the factories. The fixture builds a fresh
 * room for each test, and its helpers do what the factories leave to their callers, which is
 * entering a unit in the world's map and, for a valet, in the act order. The map and the act order
 * are separate, so a unit can leave one and still have an entry in the other. Several tests set
 * the hit points of a registered unit to see which queries pass over the dead.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "battle/btSystem.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit_memory.h"
#include "battle/unit/valet_unit.h"
#include "data/game_sections.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/presentation_rig.h"

namespace {

using ostrel::battle::unit::player_unit_t;
using ostrel::battle::unit::unit_t;
using ostrel::battle::unit::valet_unit_t;

class UnitRegistry : public battle_test::FloorTest {
 protected:
  void SetUp() override {
    FloorTest::SetUp();
    build_room(8, 6);
  }
  void TearDown() override {
    FloorTest::TearDown();
  }
  ostrel::battle::unit::unit_args_t args(const ostrel::info::unitinf_t* row, ostrel::stratum::point_t cell,
                                         std::uint32_t type) {
    return world_unit_args(row, cell, type);
  }
  // Enters the new unit under its serial, since make_player_unit does not. Calling it twice leaves
  // two players in the map, both built on player_row, so a change to that row has to be made
  // before the call that should see it.
  std::shared_ptr<player_unit_t> player(ostrel::stratum::point_t cell = {2, 2}) {
    auto p = world->make_player_unit(args(&player_row, cell, 0x01));
    world->units[static_cast<std::int32_t>(p->serial)] = p;
    return p;
  }
  // A valet filed in the act order.
  std::shared_ptr<valet_unit_t> valet(ostrel::stratum::point_t cell, std::uint32_t order) {
    // Each valet gets its own row and id: the first 0x21000300, the next 0x21000301.
    rows.push_back(battle_test::unit_row(0x21000300 + static_cast<std::int32_t>(rows.size())));
    ostrel::battle::unit::valet_args_t a;
    static_cast<ostrel::battle::unit::unit_args_t&>(a) = args(&rows.back(), cell, 0x02);
    a.order = order;
    auto v = world->make_valet_unit(a);
    world->units[static_cast<std::int32_t>(v->serial)] = v;
    world->add_to_act_order(v);
    return v;
  }
  // Erases the map entry only. An act order entry stays behind and expires once the last shared
  // pointer to the unit is gone, so a test that wants it expired must reset its own pointer too.
  void remove(const std::shared_ptr<unit_t>& u) { world->units.erase(static_cast<std::int32_t>(u->serial)); }

  ostrel::info::unitinf_t player_row = battle_test::unit_row(0x00000001);
  // A deque, because push_back leaves earlier elements where they are; units are built from
  // pointers to these rows, and a vector could move them when it grows.
  std::deque<ostrel::info::unitinf_t> rows;
};

TEST_F(UnitRegistry, TheActivePlayerFollowsAReplacedPlayerUnit) {
  EXPECT_EQ(world->active_player(), nullptr);
  // Without a player the serial is 0, not an error.
  EXPECT_EQ(world->active_player_serial(), 0);
  auto first = player();
  EXPECT_TRUE(first->pc);  // the factory made the player's memory
  EXPECT_EQ(world->active_player(), first);
  auto second = player({3, 3});
  // Both players are registered up to this point. Removing the first and dropping the test's
  // pointer to it leaves the second as the only candidate.
  remove(first);
  first.reset();
  EXPECT_EQ(world->active_player(), second);
  EXPECT_EQ(world->active_player_serial(), static_cast<std::int32_t>(second->serial));
}

TEST_F(UnitRegistry, NeighboursInActOrderEndAtTheLastAndGoBackToThePlayer) {
  auto p = player();
  auto a = valet({3, 2}, 1);
  auto b = valet({4, 2}, 2);
  // The player comes before the valet of the lowest order, but the link is one way:
  // next_acting_unit from the player gives null, as the act order holds the valets alone.
  EXPECT_EQ(world->previous_acting_unit(*a, false), p);
  EXPECT_EQ(world->previous_acting_unit(*b, false), a);
  EXPECT_EQ(world->next_acting_unit(*a, false), b);
  EXPECT_EQ(world->next_acting_unit(*b, false), nullptr);
  EXPECT_EQ(world->next_acting_unit(*p, false), nullptr);
  // From here b is registered but dead. Calls with true pass over it, while unit_exists with false
  // still finds it.
  b->set_hp(0.0, false);
  EXPECT_EQ(world->next_acting_unit(*a, true), nullptr);
  EXPECT_EQ(world->count_alive_acting(), 1);
  EXPECT_TRUE(world->any_unit_left(true));
  EXPECT_EQ(world->collect_acting_units().size(), 1u);
  EXPECT_FALSE(world->unit_exists(b->valet_id, true));
  EXPECT_TRUE(world->unit_exists(b->valet_id, false));
  EXPECT_EQ(world->find_unit(b->valet_id, true), nullptr);
  // Id 0 finds no unit even when the dead are counted.
  EXPECT_FALSE(world->unit_exists(0, false));
  a->set_hp(0.0, false);
  // With both valets dead there is no living acting unit to return, so the player is the fallback.
  EXPECT_EQ(world->first_alive_or_player(), p);
  EXPECT_FALSE(world->has_living_acting_unit());
}

TEST_F(UnitRegistry, OnlyTheOutermostWalkErasesExpiredEntries) {
  auto a = valet({3, 2}, 1);
  auto b = valet({4, 2}, 2);
  remove(b);
  b.reset();
  // Starts at 0 so that the check for 2 also fails if the callback never runs.
  std::size_t inside = 0;
  world->each_acting_unit(
      [&](const std::shared_ptr<unit_t>&) {
        // The nested walk ends while the outer one is still going. It must leave b's expired entry
        // in place, since erasing there would shift the list under the outer walk; the size drops
        // from 2 to 1 only when the outer walk ends.
        world->each_acting_unit([](const std::shared_ptr<unit_t>&) {}, false);
        inside = world->acting_units.size();
      },
      false);
  EXPECT_EQ(inside, 2u);
  EXPECT_EQ(world->acting_units.size(), 1u);
  // The count of running walks has to return to 0, or no later walk would be the outermost.
  EXPECT_EQ(world->acting_walks, 0);
}

TEST_F(UnitRegistry, ActOrderKeysOfPlayerValetAndStranger) {
  auto p = player();
  auto a = valet({3, 2}, 4);
  auto stranger = make_unit(&player_row, {5, 5}, 0x0100, world.get());
  // The player's key is 0xFFFFFFFF, a valet's is the order it was given, here 4, and a unit that
  // is neither gets 2147483647, the largest signed 32-bit value.
  EXPECT_EQ(world->act_order_key(*p), (ostrel::battle::act_key_t{0xFFFFFFFFu, false}));
  EXPECT_EQ(world->act_order_key(*a), (ostrel::battle::act_key_t{4, false}));
  EXPECT_EQ(world->act_order_key(*stranger), (ostrel::battle::act_key_t{2147483647u, false}));
}

TEST_F(UnitRegistry, MarkedCellsAndBossCells) {
  auto marked_row = battle_test::unit_row(0x3F7, 2);
  ostrel::battle::unit::object_args_t a;
  a.system = world.get();
  a.data = &marked_row;
  world->cell_index.add(world->make_lower(a, {3, 3}));
  EXPECT_TRUE(world->any_cell_marked({3, 3, 4, 4}));
  EXPECT_FALSE(world->any_cell_marked({4, 4, 5, 5}));
  // Spans columns -2 to 3, so the marked cell (3, 3) is inside; the columns left of the grid must
  // be passed over rather than looked up.
  EXPECT_TRUE(world->any_cell_marked({-2, 2, 4, 4}));  // partly outside the grid
  EXPECT_EQ(world->marked_cells().size(), 1u);

  auto boss_row = battle_test::unit_row(0x21000400);
  // Sets the boss bit by its byte offset in the row. It has to be set before the unit is built
  // from the row and queried.
  reinterpret_cast<unsigned char*>(&boss_row)[70] = 0x02;
  auto boss = make_unit(&boss_row, {4, 5}, 0x0200, world.get());
  world->units[static_cast<std::int32_t>(boss->serial)] = boss;
  ASSERT_EQ(world->boss_cells().size(), 1u);
  EXPECT_EQ(world->boss_cells()[0], ostrel::stratum::to_grid_no({4, 5}));
}

TEST_F(UnitRegistry, ThePlayerReactsOnlyWithTheRowFlagAndWhileStanding) {
  reinterpret_cast<unsigned char*>(&player_row)[70] = 0x20;
  auto p = player();
  // Ten hit points keep the player standing for the first event.
  ostrel::data::status_section().get_for_update().hit_points = 10.0;
  using entry_t = std::tuple<std::uint32_t, std::int32_t, std::int32_t>;
  EXPECT_EQ(world->player_event(3), (std::vector<entry_t>{{1u, 0, 3}}));
  // Half a hit point is above zero, yet event 3 no longer gets a reaction, while event 16 still
  // does.
  p->set_hp(0.5, false);
  EXPECT_TRUE(world->player_event(3).empty());
  EXPECT_EQ(world->player_event(16).size(), 1u);
}

TEST_F(UnitRegistry, DroppingOtherPlayersKeepsTheGivenOneAndRemovesTheOthersActors) {
  auto kept = player();
  auto other = player({3, 3});
  auto a = valet({4, 2}, 1);
  std::vector<std::uint32_t> removed;
  // The callback receives the serial of each dropped player. The valet is not a player, so it
  // stays, and two units are left: kept and a.
  world->drop_other_players(*kept, [&removed](std::uint32_t serial) { removed.push_back(serial); });
  EXPECT_EQ(removed, (std::vector<std::uint32_t>{other->serial}));
  EXPECT_EQ(world->units.size(), 2u);
  EXPECT_TRUE(world->units.count(static_cast<std::int32_t>(kept->serial)));
}

TEST_F(UnitRegistry, ChainRunsAreTheAdjacentPartyMembers) {
  // Diagonal neighbours count as adjacent: (2, 2) and (3, 3) link p with a, (5, 3) and (6, 4) link
  // b with c. The gap between x = 3 and x = 5 splits the party into two runs.
  auto p = player({2, 2});
  auto a = valet({3, 3}, 1);
  auto b = valet({5, 3}, 2);  // two cells from a
  auto c = valet({6, 4}, 3);
  std::pair<std::vector<std::shared_ptr<unit_t>>, std::int32_t> run;
  b->chain_run(run);
  EXPECT_EQ(run.first, (std::vector<std::shared_ptr<unit_t>>{b, c}));
  EXPECT_EQ(run.second, 0);
  // The same pair is passed again, so chain_run has to replace the old members, not append to
  // them. Its second value is the caller's place in the run: 0 for b above, 1 for a here.
  a->chain_run(run);
  EXPECT_EQ(run.first, (std::vector<std::shared_ptr<unit_t>>{p, a}));
  EXPECT_EQ(run.second, 1);
  std::shared_ptr<unit_t> previous;
  a->chain_previous(previous, true);
  EXPECT_EQ(previous, p);
  // The player heads the chain.
  p->chain_run(run);
  EXPECT_EQ(run.first, (std::vector<std::shared_ptr<unit_t>>{p, a}));
  EXPECT_EQ(run.second, 0);
  // previous still holds p from the earlier call; the head of the chain must overwrite it with
  // null.
  p->chain_previous(previous, true);
  EXPECT_EQ(previous, nullptr);
  std::shared_ptr<unit_t> next;
  p->chain_next(next, true);
  EXPECT_EQ(next, a);
}

// A screen whose only actor is the player's stand-in.
class actor_lists_facade_t : public ostrel::test::facade_double_t {
 public:
  std::shared_ptr<ostrel::Interface::actor_t> actor(std::uint32_t serial) override {
    return held && serial == held->unit_id ? held : nullptr;
  }
  std::shared_ptr<ostrel::Interface::actor_t> held;
};

TEST_F(UnitRegistry, ThePlayersFlushHandsItsScopeHolderBeforeItsOwnItem) {
  const auto facade = std::make_shared<actor_lists_facade_t>();
  ostrel::battle::set_facade_maker([facade](ostrel::battle::system_t&) { return facade; });
  // The room is built again after the new maker is set, so that the world used below takes this
  // facade.
  build_room(8, 6);
  auto p = player();
  facade->held = test_support::stand_in_actor(p->serial);
  ASSERT_TRUE(facade->held);
  // Collects raw addresses in order on each call, so the test can compare both identity and
  // sequence.
  const auto holds = [&facade] {
    std::vector<const void*> out;
    for (const auto& h : facade->held->holds) out.push_back(h.get());
    return out;
  };
  p->flush_to_actor();
  EXPECT_TRUE(holds().empty()) << "nothing pending";
  p->get_pc().entry_cell = std::make_shared<std::uint32_t>(7);
  p->pending = std::make_shared<ostrel::Interface::callback_t>(nullptr);
  p->flush_to_actor();
  // The addresses are read from the player after the flush, so it must still own both objects;
  // handing them to the actor shares them and does not move them out.
  EXPECT_EQ(holds(), (std::vector<const void*>{p->get_pc().entry_cell.get(), p->pending.get()}))
      << "the actor holds them for as long as it lives";
}

TEST_F(UnitRegistry, FactoriesOnlyBuildTheirCallersEnterTheUnits) {
  ostrel::battle::unit::enemy_args_t e;
  auto enemy_row = battle_test::unit_row(500);
  static_cast<ostrel::battle::unit::unit_args_t&>(e) = args(&enemy_row, {5, 4}, 0x0100);
  auto enemy = world->make_enemy_unit(e);
  ASSERT_TRUE(enemy);
  // shared_from_this works only on an object already owned by a shared pointer, so this shows the
  // factory returns a properly owned unit.
  EXPECT_EQ(enemy->shared_from_this(), enemy);
  EXPECT_TRUE(world->units.empty());
  // Compares addresses: the log must be the base part of the unit's own AI memory, not a copy.
  EXPECT_EQ(&enemy->get_log(), static_cast<ostrel::battle::logic::log_t*>(&enemy->get_ai()));
  ostrel::battle::unit::object_args_t o;
  o.system = world.get();
  o.data = &enemy_row;
  auto trap = world->make_ltrap(o, {3, 3}, 4, true, 2);
  EXPECT_EQ(trap->lt, (ostrel::stratum::point_t{3, 3}));
  EXPECT_EQ(trap->no, 4);
  EXPECT_TRUE(trap->ext);
  EXPECT_EQ(trap->rem, 2);
  EXPECT_EQ(world->cell_index.entries().size(), 0u);
}

TEST_F(UnitRegistry, ThePendingTrapTriggerTakesTheStateOfHighestPriority) {
  auto trap_row = battle_test::unit_row(600);
  trap_row.weapon_mask = 2;  // the word that marks a trap's row
  auto other_row = battle_test::unit_row(601);
  // Three also contains the bit of two, so this decoy is passed by only if the walk compares the
  // whole word and does not test one bit.
  other_row.weapon_mask = 3;
  ostrel::battle::unit::object_args_t o;
  o.system = world.get();
  std::int32_t x = 2;
  // Each object takes the next cell of row 3. The longest case has two decoys and four traps,
  // filling x = 2 to 7, the last column of the room.
  auto add = [&](const ostrel::info::unitinf_t* row, std::uint32_t no) {
    o.data = row;
    o.serial = ostrel::battle::unit::make_serial(counter);
    auto trap = world->make_ltrap(o, {x++, 3}, static_cast<std::int32_t>(no), false, 1);
    world->cell_index.add(trap);
    return trap;
  };
  struct case_t {
    const char* name;
    std::vector<std::uint32_t> states;
    int picked;  // index into states, -1 none
  };
  // The cases fix the priority. 0x80000003, 0x80000005 and 0x80000007 end the walk at the first
  // one met; 0x80000002 replaces whatever was picked before; 0x80000001 replaces nothing but
  // another 0x80000001. In the first case the walk picks 0x80000002, moves on to 0x80000003 and
  // stops, so index 1 wins and 0x80000005 is never looked at.
  const case_t cases[] = {
      {"0x80000003 stops the walk", {0x80000002u, 0x80000003u, 0x80000005u}, 1},
      {"0x80000005 stops the walk", {0x80000001u, 0x80000005u, 0x80000007u}, 1},
      {"0x80000007 stops the walk", {0x80000007u, 0x80000002u}, 0},
      {"a later 0x80000002 replaces", {0x80000002u, 0x80000001u, 0x80000002u}, 2},
      {"0x80000001 does not replace 0x80000002", {0x80000002u, 0x80000001u}, 0},
      {"0x80000002 replaces 0x80000001", {0x80000001u, 0x80000002u}, 1},
      {"a later 0x80000001 replaces", {0x80000001u, 0x80000001u}, 1},
      {"other states are skipped", {0u, 0x80000004u, 0x80000006u, 0x80000000u}, -1},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    world->cell_index.clear();
    x = 2;
    // Objects the walk passes by though their state would stop it: a trap
    // whose row is no trap's, and a plain floor object of a trap's row.
    add(&other_row, 0x80000003u);
    // add left the shared arguments pointing at other_row, so both the row and the serial are set
    // anew.
    o.data = &trap_row;
    o.serial = ostrel::battle::unit::make_serial(counter);
    world->cell_index.add(std::make_shared<ostrel::battle::unit::lower_t>(o, ostrel::stratum::point_t{x++, 3}));
    std::vector<std::shared_ptr<ostrel::battle::unit::ltrap_t>> traps;
    // traps runs parallel to states and leaves out the two decoys, which lets picked index either
    // list.
    for (const std::uint32_t no : c.states) traps.push_back(add(&trap_row, no));

    // Every field differs from its default, so a field that was reset instead of carried through
    // would show.
    const ostrel::battle::trap_trigger_t start{7, 11, 13, true};
    const ostrel::battle::pending_trap_t pick = world->pending_trap_trigger(start);
    const ostrel::battle::pending_trap_t short_pick = world->pending_trap_trigger();
    if (c.picked < 0) {
      EXPECT_EQ(pick.trap, nullptr);
      EXPECT_EQ(pick.trigger.kind, 7);
      EXPECT_EQ(pick.trigger.state, 11);
      EXPECT_EQ(short_pick.trap, nullptr);
      EXPECT_EQ(short_pick.trigger.kind, -1);
      EXPECT_EQ(short_pick.trigger.state, 0);
    } else {
      const auto& trap = traps[static_cast<std::size_t>(c.picked)];
      EXPECT_EQ(pick.trap, trap);
      EXPECT_EQ(pick.trigger.kind, 4);
      EXPECT_EQ(pick.trigger.state, trap->no);
      EXPECT_EQ(short_pick.trap, trap);
      EXPECT_EQ(short_pick.trigger.kind, 4);
      EXPECT_EQ(short_pick.trigger.state, trap->no);
      EXPECT_EQ(short_pick.trigger.value, 0);
      EXPECT_FALSE(short_pick.trigger.flag);
    }
    EXPECT_EQ(pick.trigger.value, 13) << "the third value and the flag come back as given";
    EXPECT_TRUE(pick.trigger.flag);
  }
}

TEST_F(UnitRegistry, ShowingAUnitGoesToTheFacade) {
  const auto facade = std::make_shared<ostrel::test::facade_double_t>();
  ostrel::battle::set_facade_maker([facade](ostrel::battle::system_t&) { return facade; });
  build_room(8, 6);
  auto p = player();
  world->show_unit(*p);
  char line[32];
  // The journal writes the serial as eight upper-case hex digits; the line takes 21 characters and
  // fits the buffer.
  std::snprintf(line, sizeof line, "show(0x%08X,none)", p->serial);
  EXPECT_EQ(facade->journal, (std::vector<std::string>{line}));
}

}  // namespace

namespace {

TEST_F(UnitRegistry, AlertingTheEnemiesMarksEveryEnemyMemoryAndNoOtherUnit) {
  auto p = player();
  auto v = valet({3, 2}, 1);
  auto enemy_row = battle_test::unit_row(500);
  std::vector<std::shared_ptr<ostrel::battle::unit::enemy_unit_t>> enemies;
  for (const ostrel::stratum::point_t cell : {ostrel::stratum::point_t{5, 4}, ostrel::stratum::point_t{6, 4}}) {
    ostrel::battle::unit::enemy_args_t e;
    static_cast<ostrel::battle::unit::unit_args_t&>(e) = args(&enemy_row, cell, 0x0100);
    enemies.push_back(world->make_enemy_unit(e));
    // alert_enemies reaches enemies through the world's map, so both must be entered before the
    // call.
    world->units[static_cast<std::int32_t>(enemies.back()->serial)] = enemies.back();
  }
  world->alert_enemies();
  for (const auto& enemy : enemies) EXPECT_TRUE(enemy->get_ai().alerted);
  // The valet's memory has the same field, which makes it the control: a walk over all units would
  // set it too.
  EXPECT_FALSE(v->get_ai().alerted);
}

}  // namespace
