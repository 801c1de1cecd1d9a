// The youkon, kotodama and capture notes become script events one distinct
// note at a time, in one chain, with the node busy while the run's token
// lives.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "battle/btSystem.h"
#include "battle/stratum/grid.h"
#include "battle/world/main_node.h"
#include "data/btText.h"
#include "data/game_sections.h"
#include "scenario/state/ScriptVariables.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/bt_texts.h"
#include "tests/support/facade_double.h"

namespace {

using ostrel::battle::main_t;
using lines_t = std::vector<std::string>;

// The screen keeps each event's prepare step, so the test can raise them.
class event_screen_t : public ostrel::test::facade_double_t {
 public:
  ostrel::Interface::handle_t call_script(std::string event, function_t function, function_t second) override {
    events.emplace_back(event, function);
    return facade_double_t::call_script(std::move(event), std::move(function), std::move(second));
  }
  std::vector<std::pair<std::string, function_t>> events;
};

class ScriptFlows : public battle_test::FloorTest {
 protected:
  void SetUp() override {
    FloorTest::SetUp();
    test_support::put_texts({{2, 263, {"one youkon"}}, {2, 264, {"<num> youkon"}}, {2, 262, {"kotodama"}}});
    ostrel::battle::set_facade_maker([this](ostrel::battle::system_t&) { return screen; });
    build_room(8, 6);
    world->main_values[0] = world->pc_turn;
    world->main_values[1] = world->en_turn;
    node = ostrel::battle::make_main(*world, world, world->main_values);
    world->main_node = node;
    screen->run();
    screen->journal.clear();
    auto& notes = ostrel::data::dung2_section();
    notes.word_queue.clear();
    notes.pairs.clear();
    world->capture_notes.clear();
  }
  void TearDown() override {
    node.reset();
    ostrel::data::text_t::instance().reset();
    FloorTest::TearDown();
  }
  std::uint32_t cell(std::int32_t x, std::int32_t y) const {
    return static_cast<std::uint32_t>(ostrel::stratum::to_grid_no({x, y}));
  }
  // Raises the queued events in order: each prepare step, then its pop-up
  // and log line as the screen shows them.
  std::vector<lines_t> raise_events() {
    screen->run();
    std::vector<lines_t> out;
    for (const auto& [event, prepare] : screen->events) {
      screen->journal.clear();
      if (prepare) prepare();
      screen->run();
      lines_t shown{event, "arg0=" + std::to_string(Script::GetVar("BtlArg0")),
                    "arg1=" + std::to_string(Script::GetVar("BtlArg1"))};
      for (const std::string& line : screen->journal)
        if (line.rfind("pop_", 0) == 0 || line.rfind("log(", 0) == 0) shown.push_back(line.substr(0, line.find('(')));
      for (const std::string& line : screen->journal)
        if (line.rfind("log(", 0) == 0) shown.push_back(line.substr(line.find('"')));
      out.push_back(shown);
    }
    screen->events.clear();
    return out;
  }

  std::shared_ptr<event_screen_t> screen = std::make_shared<event_screen_t>();
  std::shared_ptr<main_t> node;
};

// Youkon notes [c1, c2, c1, c1]: two events, c1 with three (text 264), then
// c2 with one (text 263).
TEST_F(ScriptFlows, YoukonNotesMergeByCell) {
  auto& notes = ostrel::data::dung2_section().word_queue;
  notes = {cell(3, 3), cell(5, 4), cell(3, 3), cell(3, 3)};
  Script::SetVar("BtlArg0", 77);
  ASSERT_TRUE(main_t::run_youkon_flow(*world));
  EXPECT_TRUE(notes.empty());
  EXPECT_TRUE(node->is_busy()) << "the run's token holds the node";
  const auto events = raise_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], (lines_t{"youkon", "arg0=77", "arg1=3", "pop_youkon", "log", "\"3 youkon\")"}));
  EXPECT_EQ(events[1], (lines_t{"youkon", "arg0=77", "arg1=1", "pop_youkon", "log", "\"one youkon\")"}));
  EXPECT_FALSE(main_t::run_youkon_flow(*world)) << "nothing left";
}

// Kotodama notes (k, c) twice: one event, with the id's low 16 bits and
// bits 20 to 23.
TEST_F(ScriptFlows, KotodamaArgumentsFromTheId) {
  const std::int32_t id = (3 << 20) | 5;
  ostrel::data::dung2_section().pairs = {{id, cell(4, 4)}, {id, cell(4, 4)}};
  ASSERT_TRUE(main_t::run_kotodama_flow(*world));
  const auto events = raise_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0][0], "kotodama");
  EXPECT_EQ(events[0][1], "arg0=5");
  EXPECT_EQ(events[0][2], "arg1=3");
}

// Two capture notes on different cells: two events, each behind its own
// 0-second wait, and no log line.
TEST_F(ScriptFlows, CapturesEachBehindAWait) {
  world->capture_notes = {{0x01000101, cell(3, 3)}, {0x01000102, cell(6, 5)}};
  ASSERT_TRUE(main_t::run_capture_flow(*world));
  screen->run();
  lines_t order;
  for (const std::string& line : screen->journal)
    if (line.rfind("wait(", 0) == 0 || line.rfind("call_script(", 0) == 0) order.push_back(line.substr(0, line.find('(')));
  EXPECT_EQ(order, (lines_t{"wait", "wait", "call_script", "wait", "call_script"}));
  const auto events = raise_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], (lines_t{"capture", "arg0=" + std::to_string(0x01000101), events[0][2], "pop_capture"}));
  EXPECT_EQ(events[1][1], "arg0=" + std::to_string(0x01000102));
}

// With captures and youkon pending, the idle moment raises the captures;
// the youkon wait for the next idle moment.
TEST_F(ScriptFlows, CapturesComeBeforeYoukon) {
  world->capture_notes = {{0x01000101, cell(3, 3)}};
  ostrel::data::dung2_section().word_queue = {cell(3, 3)};
  ostrel::inputter::state_t state;
  state.window_active = state.input_enabled = state.on_top = state.input_ready = true;
  node->step_state = 4;
  ostrel::battle::run_battle_input(*node, state);
  EXPECT_TRUE(world->capture_notes.empty());
  EXPECT_EQ(ostrel::data::dung2_section().word_queue.size(), 1u) << "waits for the next idle moment";
  EXPECT_EQ(screen->events.size(), 1u);
  raise_events();
  screen->run();
  EXPECT_FALSE(node->is_busy()) << "the token died with its events";
  ostrel::battle::run_battle_input(*node, state);
  EXPECT_TRUE(ostrel::data::dung2_section().word_queue.empty());
}

}  // namespace
