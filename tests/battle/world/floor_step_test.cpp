// The floor step after a move and the floor objects it triggers: the order in
// which objects are handled, the pick-up, traps that go off, are avoided or
// absorbed, and the questions of falls and exits.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "battle/act/action.h"
#include "battle/btSystem.h"
#include "battle/log_serial.h"
#include "battle/logic/action.h"
#include "battle/logic/pick_up.h"
#include "battle/logic/use/use_entries.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit_memory.h"
#include "battle/world/main_node.h"
#include "core/frame_input.h"
#include "core/input_info.h"
#include "data/btText.h"
#include "data/game_sections.h"
#include "data/passives.h"
#include "tests/battle/support/main_node_fixture.h"
#include "tests/support/bt_config.h"
#include "tests/support/bt_texts.h"
#include "tests/support/facade_double.h"
#include "tests/support/fld_tables.h"
#include "tests/support/rules_double.h"

namespace {

using ostrel::battle::main_t;
using point_t = ostrel::stratum::point_t;
using lines_t = std::vector<std::string>;

// A player whose passives the test sets (kind, factor, first argument).
class step_player_t : public ostrel::battle::unit::player_unit_t {
 public:
  using player_unit_t::player_unit_t;
  ostrel::data::passive_map_ptr passives() const override { return table; }
  void add_passive(std::int32_t kind, float factor = 0.0f, std::int32_t argument = 0) {
    auto& row = rows.emplace_back();
    row.owner_id = data_id();
    row.kind = kind;
    row.factor = factor;
    row.args[0] = argument;
    table->emplace(kind, std::make_pair(ostrel::data::passive_t{row.owner_id, 0, &row}, 1u));
    free_caches();
  }
  ostrel::data::passive_map_ptr table = std::make_shared<ostrel::data::passive_map_t>();
  std::deque<ostrel::info::passiveinf_t> rows;
};

// The fields of a floor object's row the step reads.
ostrel::info::unitinf_t step_object_row(std::int32_t id, std::int32_t kind, std::int32_t effect = 0,
                                   std::uint8_t flags = 0) {
  ostrel::info::unitinf_t row = battle_test::unit_row(id, kind);
  row.weapon_mask = effect;  // byte 20: the effect type
  row.pad70[1] = flags;      // byte 71: the flag byte
  return row;
}

class FloorStep : public battle_test::MainNodeTest<step_player_t> {
 protected:
  void SetUp() override {
    MainNodeTest::SetUp();
    test_support::put_texts({{2, 143, {"lies"}},
                             {2, 145, {"trap3"}},
                             {2, 146, {"trap4"}},
                             {2, 15, {"picked"}},
                             {2, 150, {"avoided"}},
                             {2, 149, {"absorbed"}},
                             {2, 299, {"frozen"}},
                             {2, 176, {"exit"}},
                             {0, 34, {"leave?"}},
                             {0, 35, {"yes, leave"}},
                             {0, 38, {"go down?"}},
                             {0, 39, {"yes, go down"}},
                             {0, 42, {"fall into %s?"}},
                             {0, 43, {"fall"}}});
    test_support::put_config({{30, 0.0}});
    ostrel::data::game_sections().items.get_for_update().items.clear();
  }
  void TearDown() override {
    ostrel::input_info::frame_input().step({});
    ostrel::input_info::frame_input().step({});
    MainNodeTest::TearDown();
  }

  std::shared_ptr<ostrel::battle::unit::litem_t> lay_item(point_t cell, std::int32_t id, std::int32_t holder = 0) {
    ostrel::data::item_t item;
    item.id = id;
    item.flags = ostrel::data::item_t::kSingle;
    item.holder = holder;
    ostrel::battle::unit::object_args_t args{world.get(), ostrel::battle::unit::make_serial(counter), &item_row,
                                             nullptr};
    auto object = world->make_litem(args, cell, item);
    world->cell_index.add(object);
    return object;
  }
  std::shared_ptr<ostrel::battle::unit::ltrap_t> lay_trap(point_t cell, const ostrel::info::unitinf_t& row,
                                                        std::int32_t no = 0) {
    ostrel::battle::unit::object_args_t args{world.get(), ostrel::battle::unit::make_serial(counter), &row, nullptr};
    auto object = world->make_ltrap(args, cell, no, false, ostrel::battle::unit::ltrap_t::no_count);
    world->cell_index.add(object);
    return object;
  }
  bool on_floor(const ostrel::battle::unit::object_t& object) {
    world->cell_index.refresh();
    return std::any_of(world->cell_index.entries().begin(), world->cell_index.entries().end(),
                       [&object](const auto& e) { return e.object.get() == &object; });
  }
  // The step from phase 0 to its end, the presentation played between calls.
  void run_step() {
    node->step_state = 0;
    for (int i = 0; i < 50 && node->step_state < 4; ++i) {
      node->run_floor_step(state);
      screen->run();
    }
  }
  // The log lines and sounds the step showed, in order (a sound as its
  // name).
  lines_t shown() const {
    lines_t out;
    for (const std::string& line : screen->journal) {
      if (line.rfind("log(", 0) == 0) {
        for (const char* text : {"lies", "trap3", "trap4", "picked", "avoided", "absorbed", "frozen", "exit"})
          if (line.find(std::string("\"") + text + "\"") != std::string::npos) out.push_back(text);
      }
      if (line.rfind("sound(", 0) == 0) out.push_back(quoted(line));
    }
    return out;
  }
  static std::string quoted(const std::string& line) {
    const std::size_t open = line.find('"');
    if (open == std::string::npos) return line;
    return line.substr(open + 1, line.find('"', open + 1) - open - 1);
  }
  std::int32_t count_sounds(const std::string& name) const {
    return static_cast<std::int32_t>(std::count_if(screen->journal.begin(), screen->journal.end(), [&](const std::string& l) {
      return l.rfind("sound(", 0) == 0 && quoted(l) == name;
    }));
  }
  std::int32_t belongings() const {
    return static_cast<std::int32_t>(ostrel::data::game_sections().items.get().items.size());
  }

  // Two skill rows: the trap's id, whose type makes no action, and the id
  // after it, a walk of two cells that carries the player east.
  void trap_skills(std::int32_t id) {
    test_support::fld_record_t still(88), walk(88);
    still.i32(0, id).i32(28, 10);
    // Flag byte 4 bit 2: the row takes on a trap's target without a hit.
    walk.i32(0, id + 1).i32(28, 51).i32(32, 2).u8(84, 0x04);
    EXPECT_TRUE(test_support::put_fld_table("btSkill", 88, {still, walk}));
    player->dir = 2;
  }

  ostrel::info::unitinf_t item_row = step_object_row(0x06000001, 6);
};

// Two items and a kind-4 trap: the items come first, the one passed over
// (farther away) before the one underfoot; the one passed over stays, the one
// underfoot is taken, and the trap passed over goes off.
TEST_F(FloorStep, ItemsBeforeTrapsAndOnlyTheStoppingCellIsPickedUp) {
  const auto trap_row = step_object_row(0x04000001, 4, 1, 0x02);
  const point_t passed{4, 3};
  auto trap = lay_trap(passed, trap_row);
  auto far_item = lay_item(passed, 0x06000001);
  auto near_item = lay_item({4, 4}, 0x06000002);
  node->contacts.emplace_back(ostrel::stratum::rect_t{4, 3, 5, 4}, false);
  run_step();
  EXPECT_EQ(shown(), (lines_t{"lies", "sb050", "picked", "trap4"}));
  EXPECT_TRUE(on_floor(*far_item));
  EXPECT_FALSE(on_floor(*near_item));
  EXPECT_FALSE(on_floor(*trap)) << "it went off and was removed";
  EXPECT_EQ(belongings(), 1);
  EXPECT_EQ(node->step_state, 4);
  EXPECT_TRUE(node->turns_recorded());
}

// End to end: the player's move onto an item and a kind-4 trap; the turn's
// step takes the item, then sets the trap off.
TEST_F(FloorStep, AMoveOntoAnItemAndATrapPlaysTheStep) {
  const auto trap_row = step_object_row(0x04000007, 4, 1, 0x02);
  auto item = lay_item({5, 4}, 0x06000001);
  auto trap = lay_trap({5, 4}, trap_row);
  ASSERT_TRUE(node->action_request(state, {1, 2}));
  EXPECT_EQ(player->cell(), (point_t{5, 4}));
  EXPECT_EQ(node->step_state, 0) << "every turn starts the step";
  EXPECT_FALSE(node->turns_recorded());
  screen->run();
  screen->journal.clear();
  for (int i = 0; i < 50 && node->step_state < 4; ++i) {
    node->run_floor_step(state);
    screen->run();
  }
  EXPECT_EQ(shown(), (lines_t{"sb050", "picked", "trap4"}));
  EXPECT_FALSE(on_floor(*item));
  EXPECT_FALSE(on_floor(*trap));
  EXPECT_TRUE(node->turns_recorded()) << "the player may act again";
}

// What is passed over: items stay, a kind-3 trap stays quiet, kinds 4 and 5
// go off (their row removes them when they do).
TEST_F(FloorStep, WhatGoesOffWhenPassedOver) {
  const struct {
    const char* name;
    std::int32_t kind;
    bool goes_off;
  } cases[] = {{"kind 3", 3, false}, {"kind 4", 4, true}, {"kind 5", 5, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    world->cell_index.clear();
    world->last_player_cell = -1;
    const auto row = step_object_row(0x04000002, c.kind, 1, 0x02);
    auto trap = lay_trap({4, 3}, row);
    node->contacts.emplace_back(ostrel::stratum::rect_t{4, 3, 5, 4}, false);
    run_step();
    EXPECT_EQ(on_floor(*trap), !c.goes_off);
  }
}

// Holding the key on top of the bindings (Ctrl) leaves an item underfoot
// lying, in the step and in the automatic pick-up; an equipped single item is
// never taken.
TEST_F(FloorStep, HeldKeyOrEquippedItemStaysOnTheFloor) {
  ostrel::input_info::reading_t held;
  held.keys[29] = true;
  ostrel::input_info::frame_input().step(held);
  auto item = lay_item({4, 4}, 0x06000001);
  run_step();
  EXPECT_TRUE(on_floor(*item));
  world->last_player_cell = -1;
  const ostrel::battle::logic::pick_up_t automatic = ostrel::battle::logic::auto_pick_up(*world, *player);
  EXPECT_TRUE(automatic.picked.empty());
  EXPECT_EQ(automatic.left.size(), 1u);
  EXPECT_FALSE(automatic.stop);
  ostrel::input_info::frame_input().step({});
  ostrel::input_info::frame_input().step({});

  world->cell_index.clear();
  world->last_player_cell = -1;
  auto worn = lay_item({4, 4}, 0x06000003, 7);
  run_step();
  EXPECT_TRUE(on_floor(*worn));
  world->last_player_cell = -1;
  EXPECT_EQ(ostrel::battle::logic::auto_pick_up(*world, *player).left.size(), 1u);
  EXPECT_EQ(belongings(), 0);
}

// The cell handled last is not examined again when the player arrives there
// anew; another cell is.
TEST_F(FloorStep, TheSameCellIsExaminedOnce) {
  run_step();
  auto item = lay_item({4, 4}, 0x06000001);
  run_step();
  EXPECT_TRUE(on_floor(*item));
  player->move_to({5, 4});
  lay_item({5, 4}, 0x06000002);
  run_step();
  EXPECT_EQ(belongings(), 1);
}

// A kind-4 trap's avoidance: constant 30 at 1.0 always avoids (text 150); at
// 0 it always goes off, unless a negative passive-13 sum avoids it.
TEST_F(FloorStep, AvoidanceByTheConstantAndPassive13) {
  const auto fall_row = step_object_row(0x04000003, 4, 3);
  const struct {
    const char* name;
    double constant;
    float bias;
    bool goes_off;
  } cases[] = {
      {"constant 1.0", 1.0, 0.0f, false},
      {"constant 0", 0.0, 0.0f, true},
      {"constant 0, passive 13 at -1", 0.0, -1.0f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::put_config({{30, c.constant}});
    player->table->clear();
    if (c.bias != 0.0f) player->add_passive(13, c.bias);
    screen->journal.clear();
    auto trap = lay_trap({4, 4}, fall_row);
    main_t::step_context_t context;
    const main_t::step_result result = node->trigger_floor_object(*trap, *player, context);
    screen->run();
    const bool launched = count_sounds("sc183") == 1;
    EXPECT_EQ(launched, c.goes_off);
    EXPECT_EQ(!result.box.expired(), c.goes_off) << "the fall asks only when it went off";
    EXPECT_EQ(context.messages == lines_t{"avoided"}, !c.goes_off);
  }
}

// Passive 70 names a protective item: a stack of 3 becomes 2 and absorbs the
// trap; a stack of 1 is used up.
TEST_F(FloorStep, AProtectiveItemAbsorbsTheTrap) {
  constexpr std::int32_t kCharm = 0x07000001;
  player->add_passive(70, 0.0f, kCharm);
  const auto fall_row = step_object_row(0x04000004, 3, 3);
  for (const std::int32_t count : {3, 1}) {
    SCOPED_TRACE(count);
    auto& items = ostrel::data::game_sections().items.get_for_update().items;
    items.clear();
    ostrel::data::item_t charm;
    charm.id = kCharm;
    charm.count = count;
    items.push_back(charm);
    auto trap = lay_trap({4, 4}, fall_row);
    main_t::step_context_t context;
    const main_t::step_result result = node->trigger_floor_object(*trap, *player, context);
    EXPECT_TRUE(result.box.expired()) << "absorbed: no fall";
    EXPECT_EQ(context.messages, lines_t{"absorbed"});
    const auto& after = ostrel::data::game_sections().items.get().items;
    if (count == 3) {
      ASSERT_EQ(after.size(), 1u);
      EXPECT_EQ(after[0].count, 2);
    } else {
      EXPECT_TRUE(after.empty());
    }
  }
}

// Effect type 5 does nothing at all; a frozen battle only sounds and logs
// for kinds 4 and 5, while a kind-3 trap still acts.
TEST_F(FloorStep, NothingTrapsAndTheFrozenBattle) {
  const auto nothing_row = step_object_row(0x04000005, 4, 5);
  auto nothing = lay_trap({4, 4}, nothing_row);
  main_t::step_context_t context;
  const main_t::step_result none = node->trigger_floor_object(*nothing, *player, context);
  screen->run();
  EXPECT_TRUE(screen->journal.empty());
  EXPECT_TRUE(context.messages.empty());
  EXPECT_FALSE(none.frozen_only);

  world->frozen = true;
  for (const std::int32_t kind : {4, 5, 3}) {
    SCOPED_TRACE(kind);
    screen->journal.clear();
    const auto row = step_object_row(0x04000006, kind, 3);
    auto trap = lay_trap({4, 4}, row);
    main_t::step_context_t frozen;
    const main_t::step_result result = node->trigger_floor_object(*trap, *player, frozen);
    screen->run();
    EXPECT_EQ(result.frozen_only, kind != 3);
    EXPECT_EQ(frozen.messages == lines_t{"frozen"}, kind != 3);
    EXPECT_EQ(count_sounds("se001"), kind != 3 ? 1 : 0);
  }
  world->frozen = false;
}

// An exit asks by its way out: 0x80000008 with texts 0/38 and 0/39. Yes ends
// the run with result 4 and that way out; no leaves the player standing.
TEST_F(FloorStep, TheExitQuestionAndItsAnswers) {
  const auto exit_row = step_object_row(0x05000001, 9, 2);
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    ostrel::data::result_section().result = -1;
    screen->journal.clear();
    auto stairs = lay_trap({4, 4}, exit_row, static_cast<std::int32_t>(0x80000008u));
    main_t::step_context_t context;
    const main_t::step_result result = node->trigger_floor_object(*stairs, *player, context);
    ASSERT_FALSE(result.box.expired());
    EXPECT_EQ(context.messages, lines_t{"exit"});
    EXPECT_EQ(std::count_if(screen->journal.begin(), screen->journal.end(),
                            [](const std::string& l) {
                              return l.rfind("query_msgbox(\"go down?\",\"yes, go down\"", 0) == 0;
                            }),
              1);
    screen->answers.push_back(yes);
    screen->advance(0.0);
    if (yes) {
      EXPECT_EQ(ostrel::data::result_section().result, 4);
      EXPECT_EQ(static_cast<std::uint32_t>(ostrel::data::result_section().value), 0x80000008u);
    } else {
      EXPECT_EQ(ostrel::data::result_section().result, -1);
    }
  }
}

// A trap's own skill runs as the trap's use on the player: the trap is the
// use's trap link and the source of its values, the player its target; the
// use counts one log serial. Without the fired flag the player is passed
// over; a use that moved the player answers -1.
TEST_F(FloorStep, ATrapsSkillIsTheTrapsUseOnThePlayer) {
  constexpr std::int32_t kTrap = 0x04000010;
  trap_skills(kTrap);
  const auto row = step_object_row(kTrap, 3, 1);
  auto trap = lay_trap({4, 4}, row);
  const struct {
    const char* name;
    bool fired;
    bool carried;
    std::int32_t result;
    bool forced_miss;
  } cases[] = {
      {"fired", true, false, 1, false},
      {"not fired", false, false, 1, true},
      {"carried away", true, true, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    player->move_to({4, 4});
    player->dir = 2;
    const ostrel::info::skillinf_t* skill =
        ostrel::fld_t<ostrel::info::skillinf_t>::instance().find(c.carried ? kTrap + 1 : kTrap);
    ASSERT_NE(skill, nullptr);
    const std::uint64_t serial = ostrel::battle::logic::show_log_serial;
    const ostrel::battle::logic::object_use_t use =
        ostrel::battle::logic::run_object_use(trap->serial, trap->data, *skill, c.fired, player);
    EXPECT_EQ(use.result, c.result);
    EXPECT_EQ(ostrel::battle::logic::show_log_serial, serial + 1);
    ASSERT_EQ(use.orders.size(), 1u);
    const auto* order = dynamic_cast<const ostrel::battle::act::action_t*>(use.orders.front().get());
    ASSERT_NE(order, nullptr);
    ASSERT_EQ(order->targets.size(), 1u);
    EXPECT_EQ(order->targets.front().serial, player->serial);
    EXPECT_EQ(order->targets.front().forced_miss, c.forced_miss);
    // A target passed over keeps the state "not affected"; one that reached
    // the computes has another.
    const bool computed = order->targets.front().hits != ostrel::battle::logic::hit_not_affected;
    EXPECT_EQ(computed, c.fired) << "an unfired trap computes nothing";
  }
}

// A trap that carries the player away restarts the step: the objects left
// on the old cell are dropped, and the step collects anew where the player
// stands.
TEST_F(FloorStep, ATrapThatMovesThePlayerRestartsTheStep) {
  constexpr std::int32_t kTrap = 0x04000011;
  trap_skills(kTrap - 1);
  const auto carrier_row = step_object_row(kTrap, 4, 1);
  const auto pit_row = step_object_row(0x04000012, 3, 5, 0x02);
  auto carrier = lay_trap({4, 4}, carrier_row);
  auto left = lay_trap({4, 4}, pit_row);
  auto there = lay_item({6, 4}, 0x06000001);
  run_step();
  EXPECT_EQ(player->cell(), (point_t{6, 4}));
  EXPECT_TRUE(on_floor(*left)) << "dropped with the rest of the old cell";
  EXPECT_FALSE(on_floor(*there)) << "picked up where the trap left the player";
  EXPECT_EQ(belongings(), 1);
  EXPECT_EQ(shown(), (lines_t{"trap4", "ef228", "sb050", "picked"})) << "the trap's use shows its cells";
  EXPECT_EQ(node->step_state, 4);
}

// A trap's presentation id plays its attack presentation on the player
// before the rest of its chain; without one nothing of it shows.
TEST_F(FloorStep, ATrapsPresentationIsAnAttackPresentationOnThePlayer) {
  for (const std::int32_t presentation : {0, 0x10000077}) {
    SCOPED_TRACE(presentation);
    screen->journal.clear();
    auto row = step_object_row(0x04000013, 3);
    row.stack_limit = presentation;  // byte 24: the presentation skill id
    auto trap = lay_trap({4, 4}, row);
    main_t::step_context_t context;
    const main_t::step_result result = node->trigger_floor_object(*trap, *player, context);
    screen->run();
    const lines_t actors = lines_of("with_actor");
    EXPECT_EQ(!actors.empty(), presentation != 0);
    EXPECT_EQ(result.node != nullptr, presentation != 0);
  }
}

// Once the round's turn has played out the step refreshes the round: the
// memories' per-turn state is cleared and both sides' turn ends are armed
// for the next round.
TEST_F(FloorStep, TheStepAfterARoundArmsTheNextRoundsTurnEnds) {
  world->first_turn_flag = world->second_turn_flag = false;
  player->get_pc().moved = true;
  run_step();
  EXPECT_TRUE(world->first_turn_flag);
  EXPECT_TRUE(world->second_turn_flag);
  EXPECT_FALSE(player->get_pc().moved);
}

}  // namespace

namespace {

// Phase 2 of the step: a player whose turn acts by itself (a resting turn,
// kept only with passive 28) lets the turn pass unless its held flag is set
// (kept only with passive 27); the residua of vanished units age once.
TEST_F(FloorStep, AnAutomaticTurnPassesUnlessTheHeldFlagIsSet) {
  player->add_passive(27);
  player->add_passive(28);
  struct case_t {
    std::int32_t rest;
    bool held;
    bool passes;
  };
  for (const case_t& c : {case_t{0, false, false}, case_t{1, false, true}, case_t{1, true, false}}) {
    SCOPED_TRACE(::testing::Message() << c.rest << " " << c.held);
    player->get_log().rest_phase = c.rest;
    player->get_pc().slow_phase = c.held;
    const auto before = world->pc_turn;
    screen->journal.clear();
    node->step_state = 2;
    node->run_floor_step(state);
    EXPECT_EQ(world->pc_turn != before, c.passes);
  }
}

}  // namespace
