// The capture and youkon notes of a turn reach a Lua battle script as its
// "capture" and "youkon" labels: each event's prepare step sets "BtlArg0" and
// "BtlArg1" before the label is entered, captures come before youkon, and
// the main node stays busy while the run's events live.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "battle/btSystem.h"
#include "battle/input/battle_input.h"
#include "battle/stratum/grid.h"
#include "battle/world/main_node.h"
#include "data/btText.h"
#include "data/dung2_record.h"
#include "data/game_sections.h"
#include "scenario/state/ScriptVariables.h"
#include "script/LuaScript.h"
#include "tests/script_api/running_battle_fixture.h"
#include "tests/support/bt_texts.h"

namespace script_test {
namespace {

// The screen keeps each script event, so the test can hand it to the script
// as the battle's queue does: the prepare step, then the label.
class event_screen_t : public ostrel::test::facade_double_t {
 public:
  ostrel::Interface::handle_t call_script(std::string event, function_t function, function_t second) override {
    events.emplace_back(event, function);
    return facade_double_t::call_script(std::move(event), std::move(function), std::move(second));
  }
  std::vector<std::pair<std::string, function_t>> events;
};

// A battle script that writes down, at each label it is entered at, the
// label and both arguments.
constexpr const char* kBattleScript =
    "got = {}\n"
    "local labels = { youkon = true, capture = true }\n"
    "function _btl_exist_(l) return labels[l] == true end\n"
    "function _btl_jump_(l)\n"
    "  got[#got + 1] = l .. ' ' .. GetVar('BtlArg0') .. ' ' .. GetVar('BtlArg1')\n"
    "end\n"
    "function _btl_loop_(l) return 'r' end\n";

class CaptureYoukonLabels : public RunningBattle {
 protected:
  CaptureYoukonLabels() { screen = events; }
  void SetUp() override {
    RunningBattle::SetUp();
    test_support::put_texts({{2, 263, {"one youkon"}}, {2, 264, {"<num> youkon"}}});
    File("btl", kBattleScript);
    world->main_values[0] = world->pc_turn;
    world->main_values[1] = world->en_turn;
    node = ostrel::battle::make_main(*world, world->shared_from_this(), world->main_values);
    world->main_node = node;
    screen->run();
    state.window_active = state.input_enabled = state.on_top = state.input_ready = true;
  }
  void TearDown() override {
    node.reset();
    RunningBattle::TearDown();
  }
  std::uint32_t cell(std::int32_t dx, std::int32_t dy) const {
    return static_cast<std::uint32_t>(ostrel::stratum::to_grid_no({room.x0 + dx, room.y0 + dy}));
  }
  // The node at rest: its step is over, and the idle moment raises a flow.
  void idle_moment() {
    node->step_state = 4;
    ostrel::battle::run_battle_input(*node, state);
    screen->run();
  }
  // Hands the queued events to the script, in order, and lets them go.
  void enter_labels() {
    for (const auto& [label, prepare] : events->events) {
      if (prepare) prepare();
      ASSERT_TRUE(LuaScript::Call(Path("btl").c_str(), label.c_str(), ": test:"));
    }
    events->events.clear();
    screen->run();
  }

  std::shared_ptr<event_screen_t> events = std::make_shared<event_screen_t>();
  std::shared_ptr<ostrel::battle::main_t> node;
  ostrel::inputter::state_t state;
};

TEST_F(CaptureYoukonLabels, TheScriptHearsCapturesThenYoukonWithTheirArguments) {
  world->capture_notes = {{0x01000101, cell(1, 1)}, {0x01000102, cell(2, 1)}};
  ostrel::data::dung2_section().word_queue = {cell(1, 1), cell(2, 2), cell(1, 1)};
  Script::SetVar("BtlArg1", 0);

  idle_moment();
  EXPECT_EQ(events->events.size(), 2u) << "the captures first";
  EXPECT_TRUE(node->is_busy()) << "the run's events hold the node";
  ASSERT_NO_FATAL_FAILURE(enter_labels());
  EXPECT_FALSE(node->is_busy()) << "the token died with its events";

  idle_moment();
  EXPECT_EQ(events->events.size(), 2u) << "then the youkon, one event per cell";
  EXPECT_TRUE(node->is_busy());
  ASSERT_NO_FATAL_FAILURE(enter_labels());
  EXPECT_FALSE(node->is_busy());

  const std::string first = std::to_string(0x01000101);
  const std::string second = std::to_string(0x01000102);
  EXPECT_EQ(Eval("return table.concat(got, ';')"),
            "capture " + first + " 0;capture " + second + " 0;youkon " + second + " 2;youkon " + second + " 1");
}

}  // namespace
}  // namespace script_test
