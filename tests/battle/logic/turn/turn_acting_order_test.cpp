/*
 * Checks in which order units act, what an AI turn records about its actor, and who gets an extra
 * action. The fixture draws a room with a corridor, installs the rules double and makes the
 * player, from whom distances are measured. Tests add units through npc, which enters them in the
 * world, and then sort a list of weak pointers or call the comparison directly. The group number
 * picks the rule: the tests pass 2 for enemies and 0 for valets. The later tests call ai_turn and
 * extra_action_filter on a single unit and read the results from the turn context or the
 * second-chance list.
 */
#include "battle/logic/turn/turn_acting_order.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "battle/unit/enemy_unit.h"
#include "battle/unit/object.h"
#include "battle/unit/unit_memory.h"
#include "tests/battle/support/range_docs.h"
#include "tests/battle/support/rule_fixture.h"
#include "tests/support/rules_double.h"

namespace {

using namespace ostrel::battle::logic;
using ostrel::stratum::point_t;
using unit_ptr = std::shared_ptr<ostrel::battle::unit::unit_t>;

using rule_test::place_at;

class ActingOrder : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    // A room of five cells (x 1 to 5) and a corridor east of it.
    floor("############\n"
          "#1pab1.....#\n"
          "############\n");
    rules = std::make_shared<ostrel::test::rules_double_t>();
    ostrel::test::rules_double_t::install(*world, rules);
    player = player_unit('p');
  }
  // An AI-driven unit of the type word at the cell, with its own row of the
  // kind number.
  std::shared_ptr<battle_test::test_npc_t> npc(std::uint32_t type, point_t cell, std::int32_t kind = 12,
                                               std::int32_t dir = 0) {
    // A new row number for each unit, from 0x200 up, so that setting the kind of one leaves the
    // others alone.
    auto& row = unit_row(0x200 + static_cast<std::int32_t>(rows_made_++));
    row.kind = kind;
    auto u = std::make_shared<battle_test::test_npc_t>(world_unit_args(&row, cell, type));
    u->dir = dir;
    world->units[static_cast<std::int32_t>(u->serial)] = u;
    return u;
  }
  std::vector<std::uint32_t> sorted(std::vector<unit_ptr> units, std::int32_t group) {
    std::vector<std::weak_ptr<ostrel::battle::unit::unit_t>> list(units.begin(), units.end());
    sort_acting_list(list, group, *world, player);
    std::vector<std::uint32_t> out;
    // A unit that is gone shows as 0, which keeps its place in the result visible.
    for (const auto& w : list) out.push_back(w.expired() ? 0u : w.lock()->serial);
    return out;
  }

  std::shared_ptr<ostrel::test::rules_double_t> rules;
  std::shared_ptr<ostrel::battle::unit::player_unit_t> player;
  std::size_t rows_made_ = 0;
  // A deque, because passives point at these rows and adding another must not move them.
  std::deque<ostrel::info::passiveinf_t> rows_;
};

TEST_F(ActingOrder, EnemiesComeByHostileBitKindCorridorFacingAndDistance) {
  struct case_t {
    const char* name;
    std::uint32_t type_a, type_b;
    std::int32_t kind_a, kind_b;
    point_t cell_a, cell_b;
    std::int32_t dir;
    // a before b, b before a.
    bool a_first, b_first;
  };
  // Each pair is compared both ways, and false both ways means equal. In the second case a is
  // further from the player, at x 9 against 7, and still comes first by its smaller kind. In the
  // last case the player stands at x 2, so the distances are 8 and 5 and b comes first, although
  // the two are not neighbours.
  const case_t cases[] = {
      {"hostile bit 0 first", rule_test::boss, 0x0100, 12, 12, {7, 1}, {9, 1}, 0, false, true},
      {"smaller kind first", rule_test::boss, rule_test::boss, 3, 5, {9, 1}, {7, 1}, 0, true, false},
      {"corridor facing east: the one further east", rule_test::enemy, rule_test::enemy, 12, 12, {8, 1}, {7, 1}, 2,
       true, false},
      {"corridor facing west: the one further west", rule_test::enemy, rule_test::enemy, 12, 12, {8, 1}, {7, 1}, 6,
       false, true},
      {"corridor facing a diagonal: equal", rule_test::enemy, rule_test::enemy, 12, 12, {8, 1}, {7, 1}, 1, false,
       false},
      {"not neighbours: equal", rule_test::enemy, rule_test::enemy, 12, 12, {10, 1}, {7, 1}, 2, false, false},
      {"kind 1: nearer the player first", rule_test::enemy, rule_test::enemy, 1, 1, {10, 1}, {7, 1}, 2, false, true},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = npc(c.type_a, c.cell_a, c.kind_a, c.dir);
    auto b = npc(c.type_b, c.cell_b, c.kind_b, c.dir);
    enemy_before before(*world, player);
    EXPECT_EQ(before(a, b), c.a_first);
    EXPECT_EQ(before(b, a), c.b_first);
    // Taken out of the world so that the next case finds only its own pair in the corridor.
    world->units.erase(static_cast<std::int32_t>(a->serial));
    world->units.erase(static_cast<std::int32_t>(b->serial));
  }
}

TEST_F(ActingOrder, InThePlayersRoomTheEnemyThatCanStrikeComesFirst) {
  // The pattern covers the eight cells around the unit. From a at x 3 it reaches the player at x
  // 2; from b at x 4 it falls one cell short.
  battle_test::range_doc_t()
      .pattern(0x220000F1, 1, 0, {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}})
      .put();
  auto far = npc(rule_test::enemy, cell_of('b'));
  auto near = npc(rule_test::enemy, cell_of('a'));
  EXPECT_EQ(strike_threat(*world, *near), 1);
  EXPECT_EQ(strike_threat(*world, *far), 0);
  // The list goes in with far in front, so an unsorted list would fail.
  EXPECT_EQ(sorted({far, near}, 2), (std::vector<std::uint32_t>{near->serial, far->serial}));
}

TEST_F(ActingOrder, KindOneTiesGoToTheUnitNearerAnotherUnit) {
  auto lone = npc(rule_test::enemy, {7, 1}, 1);
  auto grouped = npc(rule_test::enemy, {7, 1}, 1);
  place_at(*lone, {3, 1});   // distance 1 from the player on one side...
  place_at(*grouped, {1, 1});  // ...and on the other, beside nobody but it
  // This valet shares the cell of grouped, at distance 0, while lone has nobody closer than the
  // player at distance 1; that breaks the tie.
  auto neighbour = npc(rule_test::valet, {1, 1});
  place_at(*neighbour, {1, 1});
  EXPECT_EQ(sorted({lone, grouped}, 2), (std::vector<std::uint32_t>{grouped->serial, lone->serial}));
}

TEST_F(ActingOrder, ValetsOnAnOccupiedCellFirstThenByRankUnlistedLast) {
  auto unlisted = npc(rule_test::valet, {7, 1});
  auto second = npc(rule_test::valet, {8, 1});
  auto first = npc(rule_test::valet, {9, 1});
  auto held_back = npc(rule_test::valet, {10, 1});
  auto stacked = npc(rule_test::valet, cell_of('p'));
  // The first number is the rank, lower first, and the flag outweighs it: held_back has rank 0 but
  // ends up behind even the unlisted unit. stacked has the worst rank, 9, and still leads because
  // it stands on the player's cell.
  world->unit_order_map[static_cast<std::int32_t>(first->serial)] = {1, false};
  world->unit_order_map[static_cast<std::int32_t>(second->serial)] = {2, false};
  world->unit_order_map[static_cast<std::int32_t>(held_back->serial)] = {0, true};
  world->unit_order_map[static_cast<std::int32_t>(stacked->serial)] = {9, false};
  std::weak_ptr<ostrel::battle::unit::unit_t> gone;
  {
    auto temporary = npc(rule_test::valet, {6, 1});
    gone = temporary;
    // The world and the local pointer both own the unit; it takes this erase and the end of the
    // block for the weak pointer to expire.
    world->units.erase(static_cast<std::int32_t>(temporary->serial));
  }
  std::vector<std::weak_ptr<ostrel::battle::unit::unit_t>> list{gone, unlisted, second, first, held_back, stacked};
  sort_acting_list(list, 0, *world, player);
  std::vector<std::uint32_t> order;
  for (const auto& w : list) order.push_back(w.expired() ? 0u : w.lock()->serial);
  EXPECT_EQ(order, (std::vector<std::uint32_t>{stacked->serial, first->serial, second->serial, unlisted->serial,
                                               held_back->serial, 0u}));
}

TEST_F(ActingOrder, AnAiTurnThatPushesThePlayerOntoATrapStopsTheTurnEvenWhenItPassed) {
  // An enemy whose think pushes the player onto the trap at a and passes.
  class pusher_t : public ostrel::battle::unit::enemy_unit_t {
   public:
    using enemy_unit_t::enemy_unit_t;
    std::optional<std::int32_t> scripted_think(orders_t&) override {
      place_at(*pushed, to);
      return -1;
    }
    ostrel::battle::unit::unit_t* pushed = nullptr;
    point_t to{};
  };
  ostrel::battle::unit::enemy_args_t a;
  // Assigns only the base part of the arguments; what enemy_args_t adds to it stays as it was
  // constructed.
  static_cast<ostrel::battle::unit::unit_args_t&>(a) = world_unit_args(&unit_row(0x280), cell_of('b'), rule_test::enemy);
  auto enemy = std::make_shared<pusher_t>(a);
  world->units[static_cast<std::int32_t>(enemy->serial)] = enemy;
  enemy->pushed = player.get();
  enemy->to = cell_of('a');
  const ostrel::battle::unit::object_args_t args{world.get(), 0, &unit_row(0x300), nullptr};
  // The trap must lie at a before the turn runs, since the think moves the player there and the
  // stop depends on finding it.
  ASSERT_TRUE(world->cell_index.add(world->make_ltrap(args, cell_of('a'), 0, false, 1)));
  orders_t orders;
  turn_context_t turn(*world, orders);
  turn.player = player;
  // The -1 of the think comes back as the result. Passing still uses up the turn and enters the
  // enemy in acted and current_actor; only last_actor stays empty.
  EXPECT_EQ(ai_turn(turn, enemy, 0, 1, true, true), -1);
  EXPECT_TRUE(turn.stop);
  EXPECT_TRUE(enemy->get_ai().turn_used);
  EXPECT_TRUE(enemy->get_ai().held);
  EXPECT_TRUE(turn.acted.contains(enemy->serial));
  EXPECT_EQ(turn.current_actor, enemy);
  EXPECT_EQ(turn.last_actor, nullptr) << "a unit that passed is not the last actor";
}

TEST_F(ActingOrder, TheExtraActionFilterSendsANegativeStateToTheSecondChanceList) {
  struct case_t {
    const char* name;
    bool with_passive;
    std::int32_t argument;
    bool taken, second_chance;
  };
  const case_t cases[] = {
      {"no extra action", false, 0, false, false},
      {"a positive state takes the extra action", true, 0, true, false},
      {"a negative state gets a second chance", true, 1, false, true},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    auto valet = npc(rule_test::valet, {7, 1});
    if (c.with_passive) {
      // An argument of 0 lets the filter take the unit at once; 1 makes it answer false and put
      // the unit on the list. Without the passive it answers false and the list stays empty, so
      // the return value alone does not tell the two apart.
      ostrel::info::passiveinf_t& row = rows_.emplace_back();
      row.owner_id = valet->data_id();
      row.kind = 27;
      row.args[0] = c.argument;
      valet->passive_table->emplace(27, std::make_pair(ostrel::data::passive_t{row.owner_id, 0, &row}, 1u));
      valet->free_caches();
    }
    std::vector<std::weak_ptr<ostrel::battle::unit::unit_t>> second_chance;
    EXPECT_EQ(extra_action_filter(second_chance, valet), c.taken);
    EXPECT_EQ(second_chance.size(), c.second_chance ? 1u : 0u);
  }
}

}  // namespace
