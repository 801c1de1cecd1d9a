/*
 * Moves units about a small floor and checks which orders come out, in which sequence, and what
 * state they leave behind. The fixture draws two rooms joined by a corridor, and the tests pass
 * its cells to the player update, npc step, pick-up and move functions. State carries over between
 * calls: the player's holder, marker mode and mark set and the enemy's hide token decide what the
 * next call emits. The calls inside a test therefore can't be reordered, and the order list is
 * cleared between steps so that a comparison sees only new orders.
 */
#include "battle/logic/range/range_order_scopes.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "battle/act/log_order.h"
#include "battle/act/orders.h"
#include "battle/logic/context_stack.h"
#include "battle/stratum/grid.h"
#include "battle/unit/unit_memory.h"
#include "battle/unit/valet_unit.h"
#include "battle/world/main_node.h"
#include "tests/battle/support/rule_fixture.h"
#include "tests/support/rules_double.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;
using ostrel::stratum::grid_no;

// Moves a unit's area by dx cells.
void shift(ostrel::battle::unit::unit_t& u, std::int32_t dx) {
  // Both edges move together, so the area keeps its width. Nothing else is told: no order is made
  // and no snapshot changes, so the code under test has to discover the move by itself.
  u.area.x0 += dx;
  u.area.x1 += dx;
}

// The kinds of the orders, by their record's name without the namespace.
std::vector<std::string> kinds(const orders_t& orders) {
  // One name per order, in the same sequence, so that index i here is orders[i]; the tests lean on
  // this when they static_cast an order after comparing kinds. Entries are dereferenced and must
  // not be null. A type the chain doesn't know yields its implementation-defined type name, which
  // still breaks a comparison instead of vanishing.
  std::vector<std::string> out;
  for (const auto& o : orders) {
    const act::order_t& order = *o;
    // The first cast that succeeds names the order, so a record type derived from another has to
    // be asked before its base.
    if (dynamic_cast<const act::scope_t*>(&order)) out.push_back("scope");
    else if (dynamic_cast<const act::discard_t*>(&order)) out.push_back("discard");
    else if (dynamic_cast<const act::marker_blind_t*>(&order)) out.push_back("marker_blind");
    else if (dynamic_cast<const act::marker_t*>(&order)) out.push_back("marker");
    else if (dynamic_cast<const act::hides_t*>(&order)) out.push_back("hides");
    else if (dynamic_cast<const act::pop_item_t*>(&order)) out.push_back("pop_item");
    else if (dynamic_cast<const act::del_unit_actor_t*>(&order)) out.push_back("del_unit_actor");
    else if (dynamic_cast<const act::se_speak_t*>(&order)) out.push_back("se_speak");
    else if (dynamic_cast<const act::log_t*>(&order)) out.push_back("log");
    else if (dynamic_cast<const act::change_aura_t*>(&order)) out.push_back("change_aura");
    else out.push_back(typeid(order).name());
  }
  return out;
}

// Counting columns from 0 with the wall, 'a' is (2, 1) in room 1, the corridor is (4, 1) and (5,
// 1), and 'b' is (7, 1) in room 2.
class OrderScopes : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    // Room 1, a corridor, room 2.
    floor("##########\n"
          "#1a1..2b2#\n"
          "##########\n");
    rules = std::make_shared<ostrel::test::rules_double_t>();
    ostrel::test::rules_double_t::install(*world, rules);
  }
  // The picture is read in points while the functions under test take grid numbers.
  grid_no at(ostrel::stratum::point_t p) const { return ostrel::stratum::to_grid_no(p); }

  std::shared_ptr<ostrel::test::rules_double_t> rules;
};

// The cell is passed in, not read from the unit: the player's area stays at 'a' while the calls
// place it in room 1, the corridor and room 2. The second corridor cell finds a holder already on
// the player and adds nothing.
TEST_F(OrderScopes, RoomToCorridorToRoomMakesOneScopeThenOneDiscard) {
  auto player = player_unit('a');
  const pass_limit_t pass{0, false};
  orders_t orders;
  update_player_after_step(orders, *player, at(cell_of('a')), pass, false, false);
  EXPECT_EQ(kinds(orders), (std::vector<std::string>{"marker_blind"})) << "the room's marker mode, nothing else";
  orders.clear();
  update_player_after_step(orders, *player, at({4, 1}), pass, false, false);
  update_player_after_step(orders, *player, at({5, 1}), pass, false, false);
  ASSERT_EQ(kinds(orders), (std::vector<std::string>{"scope"})) << "one holder for the whole corridor";
  // The scope order refers to the holder weakly, hence the lock below. This copy keeps the holder
  // comparable after the player has let go of it.
  const auto holder = player->get_pc().entry_cell;
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(static_cast<const act::scope_t&>(*orders[0]).scope_target.lock(), holder);
  orders.clear();
  update_player_after_step(orders, *player, at(cell_of('b')), pass, false, false);
  ASSERT_EQ(kinds(orders), (std::vector<std::string>{"discard"}));
  EXPECT_EQ(player->get_pc().entry_cell, nullptr);
  const auto& discard = static_cast<const act::discard_t&>(*orders[0]);
  // Just the holder: no unit was hidden, so there is no hide token to release with it.
  ASSERT_EQ(discard.objects.size(), 1u);
  EXPECT_EQ(discard.objects[0], holder);
}

// The cell is (4, 1) in all three calls, so no step is behind these orders. The second call
// changes the pass value from 3 to 5 and gets a scope carrying 5; the third repeats the second's
// arguments and must get nothing.
TEST_F(OrderScopes, APassValueChangeDropsTheHolderAndMakesANewOne) {
  auto player = player_unit('a');
  orders_t orders;
  update_player_after_step(orders, *player, at({4, 1}), {3, true}, false, false);
  orders.clear();
  update_player_after_step(orders, *player, at({4, 1}), {5, true}, true, false);
  // The new scope precedes the discard, so carrying the orders out in turn leaves no gap without a
  // holder.
  ASSERT_EQ(kinds(orders), (std::vector<std::string>{"scope", "discard"})) << "a new holder, the old one dropped";
  EXPECT_EQ(static_cast<const act::scope_t&>(*orders[0]).scope_id, 5);
  EXPECT_TRUE(static_cast<const act::scope_t&>(*orders[0]).scope_visible) << "with the user";
  orders.clear();
  update_player_after_step(orders, *player, at({4, 1}), {5, true}, true, false);
  EXPECT_TRUE(orders.empty());
}

// The calls build on one another: hide, stay hidden, show again, go blind. The enemy's hide_token
// is the memory of being hidden. Once set, it keeps the second call from emitting hides again.
TEST_F(OrderScopes, TheScopesSightBecomesHidesDiscardsAndMarkers) {
  auto player = player_unit('a');
  auto enemy = unit('b');
  orders_t orders;
  // In the corridor the far enemy goes out of sight.
  update_player_after_step(orders, *player, at({4, 1}), {0, false}, false, false);
  EXPECT_EQ(kinds(orders), (std::vector<std::string>{"scope", "hides", "marker_blind", "marker"}));
  ASSERT_NE(enemy->hide_token, nullptr);
  EXPECT_EQ(static_cast<const act::hides_t&>(*orders[1]).entries.at(0).token.lock(), enemy->hide_token);
  EXPECT_FALSE(static_cast<const act::marker_blind_t&>(*orders[2]).blind) << "sighted";
  orders.clear();
  update_player_after_step(orders, *player, at({5, 1}), {0, false}, false, false);
  EXPECT_EQ(kinds(orders), (std::vector<std::string>{"marker"})) << "hidden once; a recorded batch always marks";
  // In its room the enemy is shown again, the holder and its token released
  // by one discard, and it carries a marker.
  orders.clear();
  const auto token = enemy->hide_token;
  update_player_after_step(orders, *player, at(cell_of('b')), {0, false}, false, false);
  ASSERT_EQ(kinds(orders), (std::vector<std::string>{"discard", "marker"}));
  EXPECT_EQ(enemy->hide_token, nullptr);
  EXPECT_EQ(static_cast<const act::discard_t&>(*orders[0]).objects.size(), 2u);
  EXPECT_EQ(static_cast<const act::marker_t&>(*orders[1]).markers, (std::set<std::uint32_t>{enemy->serial}));
  // The same serial is signed in the player's set and unsigned in the order, hence the cast.
  EXPECT_EQ(player->get_pc().mark_set, (std::set<std::int32_t>{static_cast<std::int32_t>(enemy->serial)}));
  // Blind, the player's mode turns to 1 with one blind marker.
  orders.clear();
  update_player_after_step(orders, *player, at(cell_of('b')), {0, true}, false, false);
  // Searches instead of comparing the whole list, which leaves open what other orders accompany
  // the blind marker.
  const auto blind = std::find_if(orders.begin(), orders.end(), [](const auto& o) {
    return dynamic_cast<const act::marker_blind_t*>(o.get()) != nullptr;
  });
  ASSERT_NE(blind, orders.end());
  EXPECT_TRUE(static_cast<const act::marker_blind_t&>(**blind).blind);
  EXPECT_EQ(player->get_pc().mark_word, 1);
}

// An enemy that steps out of sight of the player in the corridor is hidden
// by the npc step; the player's other marks stay.
TEST_F(OrderScopes, AnNpcStepCollectsItsSightForThePlayer) {
  auto player = player_unit('a');
  auto enemy = unit('b');
  orders_t orders;
  update_player_after_step(orders, *player, at({4, 1}), {1, false}, false, false);
  ASSERT_NE(enemy->hide_token, nullptr);
  // Stands for an earlier mark. If the npc step rebuilt the set instead of adding to it, 4242
  // would be missing from the marker order below.
  player->get_pc().mark_set = {4242};
  // Here the areas count: the player goes from column 2 to 4 and the enemy from 7 to 5, making
  // them neighbours. Both shifts must come before the call, which receives the enemy's new cell
  // and then its old one.
  shift(*player, 2);
  shift(*enemy, -2);
  orders.clear();
  npc_moved_after_step(*world, orders, *enemy, at({5, 1}), at(cell_of('b')));
  EXPECT_EQ(enemy->hide_token, nullptr) << "near the player now";
  ASSERT_EQ(kinds(orders), (std::vector<std::string>{"discard", "marker"}));
  EXPECT_EQ(static_cast<const act::marker_t&>(*orders[1]).markers, (std::set<std::uint32_t>{4242u, enemy->serial}));
}

TEST_F(OrderScopes, TwoPickUpsGiveEightOrdersAndALeftItemOneLine) {
  auto player = player_unit('a');
  const auto node = ostrel::battle::make_main(*world, world, world->main_values);
  world->main_node = node;
  ostrel::battle::unit::object_args_t args{world.get(), 0, &unit_row(0x06000001), nullptr};
  std::vector<std::shared_ptr<ostrel::battle::unit::litem_t>> items;
  std::int32_t counter = 50;
  for (const std::int32_t id : {0x06000001, 0x06000002, 0x06000003}) {
    ostrel::data::item_t item;
    item.id = id;
    item.flags = ostrel::data::item_t::kSingle;
    // The third is equipped by someone: it stays on the floor.
    if (id == 0x06000003) item.holder = 1;
    args.serial = ostrel::battle::unit::make_serial(counter);
    items.push_back(world->make_litem(args, cell_of('a'), item));
    // emit_pickups gets no item list, so what lies under the player has to be found through the
    // world.
    world->cell_index.add(items.back());
  }
  orders_t orders;
  EXPECT_FALSE(emit_pickups(*world, orders, *player));
  // Each picked-up item gives four orders in a fixed sequence: indices 0 to 3 are the first
  // item's, 4 to 7 the second's, and 8 is the lone log line of the item left behind.
  EXPECT_EQ(kinds(orders), (std::vector<std::string>{"pop_item", "del_unit_actor", "se_speak", "log", "pop_item",
                                                     "del_unit_actor", "se_speak", "log", "log"}));
  EXPECT_EQ(static_cast<const act::del_unit_actor_t&>(*orders[1]).target, items[0]->serial);
  EXPECT_EQ(static_cast<const act::se_speak_t&>(*orders[2]).se_name, ostrel::basic_string_t("sb050"));
  // A blocking floor object handles no item.
  args.data = &unit_row(0x03000001);
  args.serial = ostrel::battle::unit::make_serial(counter);
  world->cell_index.add(world->make_ltrap(args, cell_of('a'), 0, false, 1));
  world->last_player_cell = -1;
  orders.clear();
  EXPECT_TRUE(emit_pickups(*world, orders, *player));
  EXPECT_TRUE(orders.empty());
  // The node was made with the world's own pointer and the world holds the node; letting go here
  // keeps the two from holding each other alive.
  world->main_node.reset();
}

TEST_F(OrderScopes, MovedUnitsSkipAUnitThatCameBackAndListAnAddedOneAtItsOwnCell) {
  auto player = player_unit('a');
  auto goer = unit('b');
  auto returner = unit('b');
  position_snapshot_t snapshot;
  auto added = unit('b');
  units_added().push_back(added);
  // All the units exist by now, so the snapshot has each of them at its starting cell. As taking
  // it empties the added list, the unit must be pushed again below, or it would go unreported for
  // not having moved.
  snapshot.take(*world);
  EXPECT_TRUE(units_added().empty()) << "a snapshot empties the added list";
  units_added().push_back(added);
  shift(*goer, -1);
  // Column 7 to 6 and back to 7: only the end position is compared with the snapshot, so the
  // detour leaves no trace.
  shift(*returner, -1);
  shift(*returner, 1);
  const moved_units_t moved = collect_moved_units(snapshot);
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(moved.at(goer->serial).previous, at(cell_of('b')));
  EXPECT_EQ(moved.at(added->serial).previous, at(cell_of('b')));
  // Collecting has side effects: it also uses up the added list. A move is handed out once, and a
  // caller that needs it twice must keep the result.
  EXPECT_TRUE(collect_moved_units(snapshot).empty()) << "the snapshot took the new cells";
}

TEST_F(OrderScopes, OnlyAnNpcMovedEmitsThePlayersUpdateForTheTurnElseOwesIt) {
  auto player = player_unit('a');
  auto enemy = unit('b');
  for (const bool for_turn : {true, false}) {
    SCOPED_TRACE(for_turn);
    position_snapshot_t snapshot;
    snapshot.take(*world);
    // The enemy is reused: 7 to 6 in the first pass, back to 7 in the second. Each pass takes its
    // own snapshot first, so it sees one move of one cell.
    shift(*enemy, for_turn ? -1 : 1);
    orders_t orders;
    // Cleared so that the player's update leaves a visible trace: 2 if it ran, 0 if it did not.
    player->get_pc().mark_word = 0;
    // The result is 0 when the player's update ran inside the call, -1 when only an npc moved and
    // the update is still owed, and 1, further down, when the player itself moved.
    EXPECT_EQ(emit_moves(*world, orders, collect_moved_units(snapshot), for_turn), for_turn ? 0 : -1);
    EXPECT_EQ(player->get_pc().mark_word, for_turn ? 2 : 0) << "the update (sighted) ran only for the turn";
    EXPECT_FALSE(enemy->get_log().trail.empty());
  }
  position_snapshot_t snapshot;
  snapshot.take(*world);
  shift(*player, 1);
  orders_t orders;
  EXPECT_EQ(emit_moves(*world, orders, collect_moved_units(snapshot), false), 1);
  // The trail runs from newest to oldest: the cell just entered, then the one left.
  EXPECT_EQ(player->get_log().trail, (recent_t{static_cast<std::int32_t>(at({3, 1})), static_cast<std::int32_t>(at({2, 1}))}));
}

TEST_F(OrderScopes, AnNpcsMoveDropsTheStationaryCellsAndAValetRecordsItsLeadersCell) {
  auto player = player_unit('a');
  auto& fixed_row = unit_row(0x300);
  // Set before the unit is made from the row. This bit is what sets the two enemies apart, since
  // both stand at 'b' and are given the same two cells below.
  row_bits(fixed_row, 0x46, 0x02);
  auto walker = unit('b');
  auto fixed = unit('b', rule_test::enemy, &fixed_row);
  for (const bool stationary : {false, true}) {
    SCOPED_TRACE(stationary);
    // Called for its side effect of filling the cache; the result is not needed.
    world->boss_cells();
    ASSERT_NE(world->boss_cells_cache, nullptr);
    orders_t orders;
    npc_moved(*world, orders, stationary ? *fixed : *walker, at(cell_of('b')), at({6, 1}));
    EXPECT_EQ(world->boss_cells_cache == nullptr, stationary);
  }
  ostrel::battle::unit::valet_args_t args;
  // Assigns the base part only, leaving the valet's own fields at their defaults.
  static_cast<ostrel::battle::unit::unit_args_t&>(args) = world_unit_args(&unit_row(0x200), cell_of('b'), rule_test::valet);
  auto valet = world->make_valet_unit(args);
  world->units[static_cast<std::int32_t>(valet->serial)] = valet;
  // -1 is no cell, so the match below can only come from npc_moved.
  valet->get_ai().seen_cell = -1;
  orders_t orders;
  npc_moved(*world, orders, *valet, at(cell_of('b')), at({6, 1}));
  EXPECT_EQ(valet->get_ai().seen_cell, at(cell_of('a'))) << "no unit acts ahead of it: it follows the player";
}

}  // namespace
