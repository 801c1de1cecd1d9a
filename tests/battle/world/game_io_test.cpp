/*
 * Sets up a small battle world and checks what io_t answers and changes in it. A typical test
 * places a player, fills sections and table rows, makes an io_t, calls it, and then reads the
 * return value, node->last_action, the stored data or the facade's journal. In these tests a use
 * that is taken returns 6 and a refused one returns -1. The main node has to be in the world
 * before the io_t is made, because a use or an equip records its turn there. Tests that want the
 * queued commands or the on_done callback alone take the node out first.
 */
#include "battle/world/game_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/show_log.h"
#include "battle/act/suborders.h"
#include "battle/log_serial.h"
#include "battle/logic/pick_up.h"
#include "battle/logic/use/use_engine.h"
#include "battle/logic/use/use_entries.h"
#include "battle/logic/use_context.h"
#include "battle/unit/object.h"
#include "battle/unit/unit_memory.h"
#include "battle/world/main_node.h"
#include "core/nodes.h"
#include "data/dropped.h"
#include "data/game_sections.h"
#include "data/item.h"
#include "data/status_record.h"
#include "scenario/message/SystemSwitches.h"
#include "tests/battle/support/order_parts.h"
#include "tests/battle/support/rule_fixture.h"
#include "tests/battle/world/game_io_fixture.h"
#include "tests/support/facade_double.h"
#include "tests/support/log_capture.h"

namespace {

using namespace game_io_test;
using ostrel::battle::io_t;
using ostrel::data::item_t;
using test_support::fld_record_t;

TEST_F(GameIo, MakingOneCountsTheShowLogSerialOn) {
  // The serial is a global that runs on from test to test, so only the difference counts: two
  // interfaces made, two steps on.
  const std::uint64_t before = ostrel::battle::logic::show_log_serial;
  io_t first(*world);
  io_t second(*world);
  EXPECT_EQ(ostrel::battle::logic::show_log_serial, before + 2);
  // The interface holds the main node that the world had when it was made. Tests that want none
  // therefore reset world->main_node before making their io_t.
  EXPECT_EQ(first.main, node.get());
  EXPECT_EQ(first.system, world.get());
}

// The floor has a player's cell, but no player unit stands on it until with_player() is called.
// The stored values are all non-zero, so a neutral answer can be told from one read out of the
// sections.
TEST_F(GameIo, WithoutAPlayerEveryBattleBodyAnswersNeutrallyOrAsTheDataBody) {
  ostrel::data::status_section().get_for_update().hit_points = 37.0;
  ostrel::data::status_section().get_for_update().magic_points = 5;
  ostrel::data::set_ivalue(14, 9);
  belongings() = {stack(herb, 2)};
  io_t io(*world);
  ostrel::data::io_t data;
  EXPECT_TRUE(io.in_dungeon());
  EXPECT_TRUE(io.object_underfoot().items.empty());
  EXPECT_FALSE(io.player_has_kind_37());
  EXPECT_FALSE(io.player_has_kind_107());
  // Without a player the stored 37 comes back in the second place, where a battle with a player
  // gives the maximum, and the first place is zero.
  EXPECT_EQ(io.player_hit_points(), std::make_pair(0.0, 37.0));
  // The second number is the stored 5 and not the 9 of variable 14, which serves as the maximum
  // only when there is a player.
  EXPECT_EQ(io.player_magic_points(), std::make_pair(0, 5));
  EXPECT_EQ(io.player_base_params(), data.player_base_params());
  EXPECT_EQ(io.passive_param_bonus({1, 2, 3, 4}), data.passive_param_bonus({1, 2, 3, 4}));
  EXPECT_TRUE(io.player_skill_list().empty());
  EXPECT_TRUE(io.hit_table_entries().empty());
  EXPECT_EQ(io.player_cells(), nullptr);
  EXPECT_FALSE(io.has_active_player());
  EXPECT_FALSE(io.valet_can_join(0x21000001));
  EXPECT_FALSE(io.dungeon_set_check(row(plain_skill)));
  EXPECT_FALSE(io.hit_table_check(row(plain_skill)));
  EXPECT_FALSE(io.skill_usable(&belongings()[0]));
  EXPECT_EQ(io.item_use_state(0), 0);
  EXPECT_FALSE(io.can_use_item(0));
  EXPECT_EQ(io.run_use(row(plain_skill), state), -1);
  EXPECT_EQ(io.run_use_2(row(plain_skill), state), -1);
  EXPECT_EQ(io.use_turn(row(plain_skill), 0, state), -1);
  EXPECT_EQ(io.use_item_turn(row(plain_skill), 0, state), -1);
  EXPECT_EQ(io.use_item(0, state, nullptr, nullptr), -1);
  EXPECT_EQ(io.use_item_turn_2(0, 0, state), -1);
  const item_t floor_item = stack(herb, 1);
  EXPECT_EQ(io.use_skill(&floor_item, state, nullptr, nullptr), -1);
  EXPECT_EQ(io.use_skill_turn(&floor_item, 0, state), -1);
  EXPECT_EQ(io.find_floor_item(floor_item), nullptr);
  EXPECT_EQ(io.equip_message(), 0);
  // Finishing an equip answers 6 even here. With a player, result 2 would queue a whole series of
  // commands; the empty journal below shows that nothing was queued.
  EXPECT_EQ(io.finish_equip(*facade->container(), 2, state, ring), 6);
  EXPECT_TRUE(ops().empty());
  EXPECT_EQ(belongings().size(), 1u);
  EXPECT_EQ(node->last_action, ostrel::battle::main_t::last_action_t{});
}

// Goes from an empty floor to one with a valet, since several answers depend on who is present.
// The name moves from the second text of the row to the fourth once the valet is among the world's
// units.
TEST_F(GameIo, WithAPlayerTheFloorAnswersTheListsAndNames) {
  const auto player = with_player();
  texts({{1, summoned, {"", "Imp", "", "Imp at hand"}}});
  io_t io(*world);
  EXPECT_TRUE(io.has_active_player());
  EXPECT_EQ(io.player_skill_list().size(), player->skill_list().entries.size());
  EXPECT_NE(io.player_cells(), nullptr);
  EXPECT_TRUE(io.valet_ids_present().empty());
  EXPECT_STREQ(io.name_text(summoned, nullptr).c_str(), "Imp");

  ostrel::battle::unit::valet_args_t args;
  // Only the unit part of the valet's arguments is filled, by assigning through the base class.
  // The fields that valet_args_t adds keep their defaults.
  static_cast<ostrel::battle::unit::unit_args_t&>(args) = world_unit_args(&unit_row(summoned), cell_of('v'), 0x02);
  const auto valet = world->make_valet_unit(args);
  world->units[static_cast<std::int32_t>(valet->serial)] = valet;
  EXPECT_EQ(io.valet_ids_present(), std::vector<std::int32_t>{valet->valet_id});
  EXPECT_EQ(io.valet_count_present(), 1);
  EXPECT_STREQ(io.name_text(summoned, nullptr).c_str(), "Imp at hand");

  // The companion list needs a stored entry as well as the unit on the floor. The entry it returns
  // is compared by address, so it has to point into the map itself and not at a copy.
  ostrel::data::unit_entry_map()[valet->valet_id].id = valet->valet_id;
  const auto companions = io.companion_list();
  ASSERT_EQ(companions.size(), 1u);
  EXPECT_EQ(companions[0].id, valet->valet_id);
  EXPECT_EQ(companions[0].unit_id, valet->valet_id);
  EXPECT_EQ(companions[0].entry, &ostrel::data::unit_entry_map()[valet->valet_id]);
  EXPECT_EQ(companions[0].present, io.unit_present(valet->valet_id));
}

// Each passive is checked before and after it is given, on the same io_t. This shows that the
// interface reads the player anew at each call and keeps no answer from its making.
TEST_F(GameIo, WithAPlayerThePassivesFlagsAndCallsAnswerFromTheBattle) {
  with_player();
  io_t io(*world);
  EXPECT_FALSE(io.player_has_kind_37());
  EXPECT_FALSE(io.player_has_kind_107());
  EXPECT_FALSE(io.hit_table_check(row(plain_skill)));
  player_passive(37);
  player_passive(107);
  EXPECT_TRUE(io.player_has_kind_37());
  EXPECT_TRUE(io.player_has_kind_107());

  EXPECT_FALSE(io.dungeon_context_flag());
  // The dungeon context is set through free functions and does not belong to this world, so it is
  // reset by hand as soon as it has been read.
  ostrel::info::set_dungeon_context(1, 1, 0, true);
  EXPECT_TRUE(io.dungeon_context_flag());
  ostrel::info::reset_dungeon_context();

  // A valet may be called when its row is a valet's and it is stored.
  constexpr std::int32_t valet_id = 0x21000500;
  ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, {fld_record_t(76).i32(0, valet_id).i32(12, 1)}));
  // Tables already loaded would still answer with the old rows. Unloading them makes the next
  // lookup read the row just put in place.
  ostrel::info::unload_master_tables();
  EXPECT_FALSE(io.valet_can_join(valet_id));
  ostrel::data::unit_entry_map()[valet_id].id = valet_id;
  EXPECT_TRUE(io.valet_can_join(valet_id));

  // The hook changes the stored belongings themselves, and only for a player with passive 143. The
  // first call has to leave the stack unidentified, or the second would prove nothing.
  belongings() = {stack(herb, 2, item_t::kUnidentified)};
  io.player_hook();
  EXPECT_FALSE(belongings()[0].identified());
  player_passive(143);
  io.player_hook();
  EXPECT_TRUE(belongings()[0].identified());
}

TEST_F(GameIo, TheHpGaugeIsRefreshedOnlyWithAPlayer) {
  io_t io(*world);
  io.refresh_player_hp();
  EXPECT_TRUE(ops().empty());
  const auto player = with_player();
  ostrel::data::status_section().get_for_update().hit_points = 0.5;
  io.refresh_player_hp();
  // Commands sit in a queue until the facade runs, and ops() runs it before reading the journal.
  // The full line with its arguments can be looked at only after that.
  const auto seen = ops();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), "change_hp");
  // ops() cuts off the arguments, so the value is read from the journal line itself. The line must
  // begin with a 0, so a stored 0.5 is not shown as 1.
  EXPECT_EQ(facade->journal.back().find("change_hp(0"), 0u) << facade->journal.back();
}

TEST_F(GameIo, HitPointsAreShownWithinZeroAndTheMaximum) {
  const auto player = with_player();
  io_t io(*world);
  const double max = player->max_hp();
  // One stored value lies below 1, one is in range and one is above the maximum. So 0.5 is shown
  // as 0, 1 stays 1, and the maximum plus 100 is cut to the maximum.
  const std::map<double, double> cases = {{0.5, 0.0}, {1.0, 1.0}, {max + 100.0, max}};
  for (const auto& [stored, shown] : cases) {
    ostrel::data::status_section().get_for_update().hit_points = stored;
    EXPECT_EQ(io.player_hit_points(), std::make_pair(shown, max)) << stored;
  }
}

// The maximum is the game variable at index 14, which exists only in a section of at least fifteen
// entries. With ten entries it counts as 0 and cuts the stored 4 to 0; once the variable is 3, the
// same 4 is shown as 3.
TEST_F(GameIo, WithFewerThanFifteenGameVariablesTheMagicMaximumIsZero) {
  with_player();
  ostrel::data::status_section().get_for_update().magic_points = 4;
  ostrel::data::ivalue_section().resize(10);
  io_t io(*world);
  EXPECT_EQ(io.player_magic_points(), std::make_pair(0, 0));
  ostrel::data::set_ivalue(14, 3);
  EXPECT_EQ(io.player_magic_points(), std::make_pair(3, 3));
}

// Saving is allowed when flag 1 is set or the battle has not disabled it. All but one of the four
// combinations are tried: neither, disabled alone, and both together.
TEST_F(GameIo, SavingIsAllowedBySystemFlagOneEvenWhenTheBattleDisabledIt) {
  Script::SetSystemFlag(1, false);
  io_t io(*world);
  EXPECT_TRUE(io.battle_flag_clear());
  world->save_disabled = true;
  EXPECT_FALSE(io.battle_flag_clear());
  Script::SetSystemFlag(1, true);
  EXPECT_TRUE(io.battle_flag_clear());
  EXPECT_TRUE(io.is_ready());
  // A recorded loss makes the interface not ready even while flag 1 still allows saving, so the
  // two questions are answered independently.
  world->state.loss = std::make_unique<std::int32_t>(3);
  EXPECT_FALSE(io.is_ready());
}

TEST_F(GameIo, UnderfootListsItemsAndSkipsATrapWithItsOwnFlagSet) {
  with_player();
  ostrel::battle::unit::object_args_t args;
  args.system = world.get();
  args.serial = 800;
  ostrel::info::unitinf_t& trap_row = unit_row(0x23000001);
  args.data = &trap_row;
  // The trap is made with its ext flag set, which hides it from the underfoot list. It goes into
  // the cell index but not into world->units, so the search has to go by cell.
  auto trap = world->make_ltrap(args, cell_of('p'), 1, true, 0);
  world->cell_index.add(trap);
  // Laid after the trap, because lying() ends by refreshing the cell index and the trap was added
  // without a refresh of its own.
  lying(stack(herb, 3));
  io_t io(*world);
  auto found = io.object_underfoot();
  ASSERT_EQ(found.items.size(), 1u);
  EXPECT_EQ(found.items[0].id, herb);
  EXPECT_TRUE(found.records.empty());
  // Clearing the flag on the object is enough: the index is not rebuilt, and the next call already
  // lists the trap by the address of its row.
  trap->ext = false;
  found = io.object_underfoot();
  ASSERT_EQ(found.records.size(), 1u);
  EXPECT_EQ(found.records[0], &trap_row);
  EXPECT_EQ(io.find_floor_trap(&trap_row), trap);
}

// Three ways lead to an empty caption: a null id, a row whose value is 0, and an id without a row.
// Only the row with value 12 is formatted, and its caption ends in two spaces.
TEST_F(GameIo, TheDeviltryCaptionIsEmptyForNoIdOrAZeroValue) {
  texts({{0, 184, {"Lv%d"}}});
  io_t io(*world);
  const std::int32_t zero = 0x10000020, twelve = 0x10000021, absent = 0x10000022;
  EXPECT_STREQ(io.id_text(nullptr).c_str(), "");
  EXPECT_STREQ(io.id_text(&zero).c_str(), "");
  EXPECT_STREQ(io.id_text(&absent).c_str(), "");
  EXPECT_STREQ(io.id_text(&twelve).c_str(), "Lv12  ");
  // A caption text that asks for more than it is given shows nothing.
  texts({{0, 184, {"Lv%d %s"}}});
  test_support::log_capture_t log;
  EXPECT_STREQ(io.id_text(&twelve).c_str(), "");
}

// Both items have a skill row, so it is the kind in the unit table that decides: the stone of kind
// 5 gives 0 and the herb of kind 6 gives 1. An index outside the list, such as 2, -1 or 7 here, is
// refused and logged instead of being read.
TEST_F(GameIo, AnEntryOfKindFiveIsNotApplicableEvenWithASkillRow) {
  with_player();
  belongings() = {stack(stone, 1), stack(herb, 1)};
  io_t io(*world);
  EXPECT_EQ(io.item_use_state(0), 0);
  EXPECT_EQ(io.item_use_state(1), 1);
  EXPECT_TRUE(io.can_use_item(1));
  test_support::log_capture_t log;
  EXPECT_EQ(io.item_use_state(2), 0);
  EXPECT_EQ(io.use_item(-1, state, nullptr, nullptr), -1);
  EXPECT_EQ(io.use_item_turn_2(7, 0, state), -1);
  EXPECT_NE(log.text().find("outside the list"), std::string::npos);
}

TEST_F(GameIo, AFloorItemIsFoundExactlyBeforeAnInterchangeableOne) {
  with_player();
  // The stack with the other count is laid first, so a search that took the first herb it met
  // would fail. Asking for 2 must find the exact stack; asking for 7 has no exact match and falls
  // back to this one.
  const auto other_count = lying(stack(herb, 5));
  const auto same = lying(stack(herb, 2));
  io_t io(*world);
  EXPECT_EQ(io.find_floor_item(stack(herb, 2)), same);
  EXPECT_EQ(io.find_floor_item(stack(herb, 7)), other_count);
  EXPECT_EQ(io.find_floor_item(stack(scroll, 2)), nullptr);
}

TEST_F(GameIo, AUseAsATurnRecordsKindFourAndTakesTheInput) {
  const auto player = with_player();
  io_t io(*world);
  state.input_ready = true;
  // use_turn makes a turn even of a row marked as instant. It also consumes the input: input_ready
  // goes in as true and must come back false.
  EXPECT_EQ(io.use_turn(row(instant_skill), 0, state), 6);
  EXPECT_EQ(node->last_action, (ostrel::battle::main_t::last_action_t{ostrel::battle::main_t::ACTION_KIND::use, 0}));
  EXPECT_FALSE(state.input_ready);
}

TEST_F(GameIo, FloorItemsAndSkillsOnABelongingsItemAreHandedToTheBattle) {
  with_player();
  belongings() = {stack(herb, 2)};
  io_t io(*world);
  const item_t absent = stack(herb, 9, item_t::kIdentified);
  // No herb lies on the floor yet, so the use is refused. After the stack of 5 is laid, the same
  // call with a count of 9 succeeds, because a stack that differs only in count is accepted.
  EXPECT_EQ(io.use_skill(&absent, state, nullptr, nullptr), -1);
  lying(stack(herb, 5, item_t::kIdentified));
  const std::vector<std::pair<std::string, std::function<std::int32_t()>>> uses = {
      {"floor item", [&] { return io.use_skill(&absent, state, nullptr, nullptr); }},
      {"floor item as a turn", [&] { return io.use_skill_turn(&absent, 0, state); }},
      {"belongings item as a turn", [&] { return io.use_item_turn_2(0, 0, state); }},
      {"skill on an item", [&] { return io.use_item_turn(row(plain_skill), 0, state); }},
  };
  for (const auto& [name, use] : uses) {
    SCOPED_TRACE(name);
    // Cleared before each use, so that the record read afterwards comes from this use and not from
    // the one before.
    node->last_action = {};
    EXPECT_EQ(use(), 6);
    EXPECT_EQ(node->last_action, (ostrel::battle::main_t::last_action_t{ostrel::battle::main_t::ACTION_KIND::use, 0}));
  }
  test_support::log_capture_t log;
  // The belongings have a single entry, so index 3 is refused with -1 although the skill itself is
  // usable.
  EXPECT_EQ(io.use_item_turn(row(plain_skill), 3, state), -1);
}

TEST_F(GameIo, AnInstantRowWithASecondRowBecomesATurn) {
  const auto player = with_player();
  io_t io(*world);
  ostrel::battle::logic::use_context_t use(row(instant_skill), 0, nullptr, 0);
  // A second row turns the instant use into a turn. The last action cannot show the difference,
  // since an instant use records the same one; the serial can.
  use.replacement = row(plain_skill);
  // Read after the io_t is made, because making one counts the serial on too and would hide
  // whether the turn did.
  const std::uint64_t before = ostrel::battle::logic::show_log_serial;
  io.enter_use(*player, state, use);
  EXPECT_EQ(node->last_action, (ostrel::battle::main_t::last_action_t{ostrel::battle::main_t::ACTION_KIND::use, 0}));
  // A turn counts the show-log serial on.
  EXPECT_GT(ostrel::battle::logic::show_log_serial, before);
}

// Both uses return 6 and the first already records its action, so only pc_turn tells them apart.
// It stays put while the player can still act and goes up by one when the use leaves the player
// unable to.
TEST_F(GameIo, AnInstantUseRunsAtOnceAndCountsATurnOnlyWhenThePlayerCannotActAfterwards) {
  const auto player = with_player();
  io_t io(*world);
  const std::uint32_t turn = world->pc_turn;
  EXPECT_EQ(io.run_use_2(row(instant_skill), state), 6);
  EXPECT_EQ(node->last_action, (ostrel::battle::main_t::last_action_t{ostrel::battle::main_t::ACTION_KIND::use, 0}));
  EXPECT_EQ(world->pc_turn, turn);
  // A restriction that forbids every action leaves the player unable to act.
  player_passive(25, 0xFFFF);
  EXPECT_EQ(io.run_use(row(instant_skill), state), 6);
  EXPECT_EQ(world->pc_turn, turn + 1);
}

// With 0.0 only the kind of the target becomes known; with 1.0 the stone, which was not aimed at,
// becomes known too.
TEST_F(GameIo, ConstantSeventySixDecidesWhetherTheWholeBelongingsAreIdentified) {
  for (const double chance : {0.0, 1.0}) {
    SCOPED_TRACE(chance);
    config({{76, chance}});
    with_player();
    belongings() = {stack(scroll, 1), stack(herb, 2, item_t::kUnidentified),
                    stack(stone, 1, item_t::kUnidentified)};
    io_t io(*world);
    // A copy, because the use removes the scroll from the belongings while it still holds the
    // pointer to its target.
    const item_t target = belongings()[1];
    EXPECT_EQ(io.use_item(0, state, nullptr, &target), 6);
    // The scroll is used up by its turn; the target's kind is identified
    // before the turn in any case.
    const auto entry = [this](std::int32_t id) {
      // Looked up by id, since the entries move up when the scroll at index 0 is gone.
      return *std::find_if(belongings().begin(), belongings().end(), [id](const item_t& e) { return e.id == id; });
    };
    EXPECT_EQ(belongings().size(), 2u);
    EXPECT_TRUE(entry(herb).identified());
    EXPECT_EQ(entry(stone).identified(), chance >= 1.0);
    // The next round places a player on the same cell again, so the old units go, and with them
    // the cached pointer to the active player.
    world->units.clear();
    world->active_player_cache.reset();
  }
}

// Calls enter_item_use directly and then plays its on_done callback on an order made by hand, so
// that the log lines and floor labels can be read from the order's suborders.
TEST_F(GameIo, AnIdentifyingUseLogsEachIdentifiedItemAndTheWholeBelongings) {
  config({{76, 1.0}});
  texts({{2, 130, {"<item> is known"}}, {2, 313, {"All is known"}}, {1, herb, {"Herb"}}});
  const auto player = with_player();
  belongings() = {stack(scroll, 1), stack(herb, 2, item_t::kUnidentified), stack(stone, 1, item_t::kUnidentified)};
  // Without the main node the turn does not run, and the use keeps the
  // callback it was given for the turn's presentation.
  const auto on_floor = lying(stack(herb, 3, item_t::kUnidentified));
  world->main_node.reset();
  io_t io(*world);
  ostrel::battle::logic::use_context_t use(0, row(scroll), 0);
  const item_t target = belongings()[1];
  io.enter_item_use(*player, belongings()[0], use, state, nullptr, &target);
  ASSERT_TRUE(use.on_done);
  EXPECT_EQ(use.owned.size(), 1u);
  auto order = std::make_shared<ostrel::battle::act::action_t>(*world, *player, *row(scroll), nullptr, 0, false);
  use.on_done(order);
  const std::vector<std::string> lines = rule_test::log_texts(*order);
  // Three item lines come first, starting with the target, and the line for the whole belongings
  // closes the list.
  ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines);
  EXPECT_NE(lines[0].find("Herb"), std::string::npos);
  EXPECT_EQ(lines[3], "All is known");
  // A lying stack of a kind now known is known too, and its label on the
  // floor takes its new name.
  EXPECT_TRUE(on_floor->item.identified());
  std::vector<std::pair<std::uint32_t, std::string>> labels;
  // The order holds log lines as well as labels. The cast gives null for the other kinds of
  // suborder, so only the labels are gathered.
  for (const auto& sub : order->suborders)
    if (const auto* label = dynamic_cast<const ostrel::battle::act::footer_so*>(sub.get()))
      labels.emplace_back(label->serial, label->text.c_str());
  // Exactly one label is expected, for the one stack on the floor. Its text is compared with the
  // name the object has now, after it was identified.
  EXPECT_EQ(labels, (std::vector<std::pair<std::uint32_t, std::string>>{
                        {on_floor->serial, std::string(on_floor->display_name().c_str())}}));
}

TEST_F(GameIo, ATwoItemUseLogsBothItemsInOneLine) {
  texts({{2, 134, {"<item> and <item2>"}}, {1, herb, {"Herb"}}, {1, stone, {"Stone"}}});
  const auto player = with_player();
  // The scroll's row now has 3 at offset 32 where the fixture put 1. This makes it a use that
  // takes two items, so the call below hands over a second pointer.
  ASSERT_TRUE(test_support::put_fld_table("btUnit", 76,
                                          {fld_record_t(76).i32(0, herb).i32(12, 6), fld_record_t(76).i32(0, scroll).i32(12, 6).i32(32, 3),
                                           fld_record_t(76).i32(0, stone).i32(12, 5)}));
  ostrel::info::unload_master_tables();
  world->main_node.reset();
  io_t io(*world);
  ostrel::battle::logic::use_context_t use(0, row(scroll), 0);
  const item_t first = stack(herb, 1, item_t::kIdentified), second = stack(stone, 1, item_t::kIdentified);
  const item_t used = stack(scroll, 1);
  io.enter_item_use(*player, used, use, state, &first, &second);
  ASSERT_TRUE(use.on_done);
  auto order = std::make_shared<ostrel::battle::act::action_t>(*world, *player, *row(scroll), nullptr, 0, false);
  use.on_done(order);
  // One suborder has to carry both names; two separate lines would fail here.
  ASSERT_EQ(order->suborders.size(), 1u);
  const auto* line = dynamic_cast<const ostrel::battle::act::show_log_t<0>*>(order->suborders[0].get());
  ASSERT_NE(line, nullptr);
  EXPECT_NE(std::string(line->text.c_str()).find("Herb"), std::string::npos) << line->text.c_str();
  EXPECT_NE(std::string(line->text.c_str()).find("Stone"), std::string::npos);
}

// identify_item is static and needs no world. It changes the item it is given and leaves a record
// with the identified flag in the map, under the item's id.
TEST_F(GameIo, IdentifyingRecordsTheItemUnderItsId) {
  io_t::identified_t map;
  item_t single;
  single.id = ring;
  single.flags = item_t::kSingle | item_t::kUnidentified;
  io_t::identify_item(map, single);
  EXPECT_TRUE(single.identified());
  ASSERT_EQ(map.count(ring), 1u);
  EXPECT_TRUE((map.find(ring)->second.flags & item_t::kIdentified) != 0);
}

// The result of the equip decides what is queued: nothing for 0, the gauge for 1, and for 2 the
// gauge followed by the log line and its presentation. The return value is 6 in all three cases.
TEST_F(GameIo, FinishEquipQueuesByResultAndEndsWithTheStillTurn) {
  with_player();
  texts({{2, 161, {"<unit> cannot"}}});
  const std::map<std::int32_t, std::vector<std::string>> cases = {
      {0, {}},
      {1, {"change_hp"}},
      {2, {"change_hp", "log", "flash", "motion", "wait", "callback"}},
  };
  for (const auto& [result, expected] : cases) {
    SCOPED_TRACE(result);
    // Without the main node only the equip's own commands are queued.
    world->main_node.reset();
    // The round before ended with a turn that may have left commands behind. They are run and
    // thrown away, so the journal holds only what this result queues.
    facade->run();
    facade->journal.clear();
    io_t quiet(*world);
    EXPECT_EQ(quiet.finish_equip(*facade->actor_container(), result, state, ring), 6);
    EXPECT_EQ(ops(), expected);
    // The test still holds the node, but the world does not, so no turn may reach it.
    EXPECT_EQ(node->last_action, ostrel::battle::main_t::last_action_t{});
    // With it the player's still turn follows.
    world->main_node = node;
    io_t io(*world);
    EXPECT_EQ(io.finish_equip(*facade->actor_container(), result, state, ring), 6);
    EXPECT_EQ(node->last_action, (ostrel::battle::main_t::last_action_t{ostrel::battle::main_t::ACTION_KIND::still, 0}));
    node->last_action = {};
  }
}

TEST_F(GameIo, AnItemWithPassive143IdentifiesTheBelongingsWhenEquipped) {
  const auto player = with_player();
  player_passive(143);
  // Ties passive 143 to the ring's id, which is the id handed to finish_equip. With result 0 the
  // herb stays unidentified; with result 1 it becomes known.
  ASSERT_TRUE(test_support::put_fld_table("btPassive", 48, {fld_record_t(48).i32(0, ring).i32(12, 143)}));
  ostrel::info::unload_master_tables();
  belongings() = {stack(herb, 2, item_t::kUnidentified)};
  io_t io(*world);
  io.finish_equip(*facade->actor_container(), 0, state, ring);
  EXPECT_FALSE(belongings()[0].identified());
  io.finish_equip(*facade->actor_container(), 1, state, ring);
  EXPECT_TRUE(belongings()[0].identified());
}

TEST_F(GameIo, TheEquipMessageFallsBackToPassive59WhenPassive58sConditionsFail) {
  const auto player = with_player();
  io_t io(*world);
  EXPECT_EQ(io.equip_message(), 0);
  // player_passive gives back a const row, so the cast is needed to set the condition in args[1]
  // that this player does not meet. The 171 of passive 58 is then passed over, and the 172 of
  // passive 59 is returned as an integer.
  ostrel::info::passiveinf_t& conditional = const_cast<ostrel::info::passiveinf_t&>(player_passive(58, 1, 171.0f));
  conditional.args[1] = 1;
  player_passive(59, 0, 172.0f);
  EXPECT_EQ(io.equip_message(), 172);
}

// Works on a list of its own and not on the stored belongings, as a pickup hands its items over
// before they are stored.
TEST_F(GameIo, PickedUpItemsAreIdentifiedOnlyWithPassive144) {
  const auto player = with_player();
  std::vector<item_t> items = {stack(herb, 1, item_t::kUnidentified)};
  ostrel::battle::identify_on_pickup(*player, items);
  EXPECT_FALSE(items[0].identified());
  player_passive(144);
  ostrel::battle::identify_on_pickup(*player, items);
  EXPECT_TRUE(items[0].identified());
}

// The dungeon's members and the active valets have to be the same set. No extra record, a missing
// valet and one too many all fail, while the plain skill passes without any of this.
TEST_F(GameIo, ThePartySkillNeedsEveryActiveValetAndNoOther) {
  with_player();
  io_t io(*world);
  const auto* party = row(party_skill);
  EXPECT_TRUE(io.dungeon_set_check(row(plain_skill)));
  EXPECT_FALSE(io.dungeon_set_check(party));
  auto& record = ostrel::data::dungeon_section().get_for_update();
  record.extra = std::make_unique<ostrel::data::dungeon_extra_t>();
  record.extra->members = {0x21000001};
  ostrel::data::game_sections().avalet.get_for_update() = {0x21000001, 0x21000002};
  EXPECT_FALSE(io.dungeon_set_check(party));
  record.extra->members = {0x21000001, 0x21000002, 0x21000003};
  EXPECT_FALSE(io.dungeon_set_check(party));
  record.extra->members = {0x21000001, 0x21000002};
  EXPECT_TRUE(io.dungeon_set_check(party));
}

TEST_F(GameIo, TheFollowUpOfAUseAsksTheInterfaceWhetherTheRowMayBeUsedAgain) {
  const auto player = with_player();
  ostrel::data::status_section().get_for_update().hit_points = player->max_hp();
  auto target = unit('p', rule_test::enemy);
  passive(*target, 102, 0, 1.0f);
  ostrel::battle::logic::unit_status_t user(player);
  ostrel::battle::logic::unit_status_t hit(target);
  // The flag is set by hand, since no hit is played out before the decision is asked for.
  hit.flags[ostrel::battle::logic::note_260] = 1;
  std::vector<ostrel::battle::logic::unit_status_t*> targets = {&hit};
  const auto* party = row(party_skill);
  ostrel::battle::logic::use_context_t use(party, 0, nullptr, 0);
  const std::uint64_t before = ostrel::battle::logic::show_log_serial;
  EXPECT_EQ(ostrel::battle::logic::follow_up_decision(use, user, targets, *party), 0);
  // The decision makes an io_t of its own to ask, and this shows as one step of the serial.
  EXPECT_EQ(ostrel::battle::logic::show_log_serial, before + 1);
  auto& record = ostrel::data::dungeon_section().get_for_update();
  // A record without members is enough here, because this test stores no active valets; the answer
  // goes from 0 to 1.
  record.extra = std::make_unique<ostrel::data::dungeon_extra_t>();
  EXPECT_EQ(ostrel::battle::logic::follow_up_decision(use, user, targets, *party), 1);
}

// Reading the flag also takes it: without passive 27 the answer is false, and slow_phase is
// cleared all the same.
TEST_F(GameIo, TheHeldFlagIsClearedWithoutPassive27) {
  const auto player = with_player();
  player->get_pc().slow_phase = true;
  EXPECT_FALSE(ostrel::battle::take_held_flag(*player));
  EXPECT_FALSE(player->get_pc().slow_phase);
}

}  // namespace
