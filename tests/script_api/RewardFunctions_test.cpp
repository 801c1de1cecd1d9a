// The reward script functions: without a running battle they do nothing and
// the reward answers 0; on a running battle the pop-ups appear at the active
// player's cell and the reward hands back the kotodama grade.
#include <gtest/gtest.h>

#include <algorithm>

#include "battle/rewards/kotodama.h"
#include "interface/battle_screen.h"
#include "battle/world/main_node.h"
#include "tests/script_api/running_battle_fixture.h"

namespace script_test {
namespace {

// Runs the reward functions as small Lua chunks through Eval and Expect and compares their answers
// as text. This first fixture has no battle. RewardFunctionsInBattle below adds a world and a
// screen whose journal records the commands it runs, so its tests clear the journal, run a chunk,
// run the screen and then read the lines. The last two tests go further: one swaps in the battle's
// own screen and reads its trace, the other builds a main node and lets it end the floor.
class RewardFunctions : public DataApi {};

TEST_F(RewardFunctions, WithoutABattleNothingHappens) {
  Expect({
      {"return _BTL_AddRewardItem(1, 2, 4, 1.0, 57)", "0"},
      {"return _BTL_PopupKotodama(123, 2, true)", ""},
      {"return _BTL_PopupKotodama(123, 0)", ""},
      {"return _BTL_PopupYoukon(3)", ""},
      {"return BTL_AddedSummons()", ""},
      {"return _BTL_ReserveWinEvent()", "false"},
  });
  // A string where a number belongs is a script error even without a battle. rfind from position 0
  // answers 0 only when the text starts with ERROR.
  EXPECT_EQ(Eval("return _BTL_PopupYoukon('x')").rfind("ERROR", 0), 0u);
}

class RewardFunctionsInBattle : public RunningBattle {
 protected:
  // The pop-ups of the chunk (a command may run as soon as it is queued).
  std::vector<std::string> Popups(const char* code) {
    screen->journal.clear();
    // The chunk must return nothing and raise no error.
    EXPECT_EQ(Eval(code), "");
    // Commands still queued reach the journal only here, so the lines are collected afterwards.
    screen->run();
    std::vector<std::string> lines;
    for (const std::string& line : screen->journal)
      if (line.find("popup") != std::string::npos) lines.push_back(line);
    return lines;
  }
};

TEST_F(RewardFunctionsInBattle, PopupsNeedAnActivePlayerAndAppearAtItsCell) {
  // This has to come before PlacePlayer, while the battle has no active player.
  EXPECT_TRUE(Popups("_BTL_PopupKotodama(123, 2) _BTL_PopupYoukon(3)").empty()) << "no active player";

  PlacePlayer({room.x0 + 1, room.y0 + 2});
  const std::string cell = "(" + std::to_string(room.x0 + 1) + "," + std::to_string(room.y0 + 2) + ")";
  // The script passes 123 and 2, but the id is expected from 120 and 2: the last digit of the
  // first argument is dropped and the grade comes from the second.
  const auto kotodama = static_cast<std::int32_t>(ostrel::battle::make_kotodama_id(120, 2));
  struct case_t {
    const char* code;
    // Empty where nothing may appear: 0.5 counts as little as 0, and 0/0 is NaN in Lua.
    std::vector<std::string> popups;
  } cases[] = {
      {"_BTL_PopupKotodama(123, 2)", {"make_kotodama_popup_callback(" + std::to_string(kotodama) + "," + cell + ")"}},
      {"_BTL_PopupKotodama(123, 0)", {}},
      {"_BTL_PopupKotodama(123, 0.5)", {}},
      {"_BTL_PopupYoukon(3)", {"make_youkon_popup_callback(3," + cell + ")"}},
      {"_BTL_PopupYoukon(0.5)", {}},
      {"_BTL_PopupYoukon(0/0)", {}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Popups(c.code), c.popups);
  }
}

TEST_F(RewardFunctionsInBattle, TheRewardAnswersTheKotodamaGradeToTheScript) {
  items_test::put_texts({{1, static_cast<std::int32_t>(ostrel::battle::make_kotodama_id(50, 1)), {"Kana"}}});
  world->boss_kotodama = true;
  // The stub stands for the script's own function: it keeps the argument in asked and returns
  // opened. Both are Lua globals, so later chunks can read and change them.
  Eval("opened = 0 function BTL_GetOpenedKotodama(b) asked = b return opened end");
  // The order of the rows matters. The second row's call fills asked for the third, which shows
  // that the script is asked with 50, without the grade. The last row sets opened to 1, and the
  // same reward then answers 0 instead of grade 1.
  Expect({
      {"return _BTL_AddRewardItem(0x80000000, 0x80000000, 9, 0, 0)", "0"},
      {"return _BTL_AddRewardItem(1, 2, 4, 0, 57)", "1"},
      {"return asked", "50"},
      {"opened = 1 return _BTL_AddRewardItem(1, 2, 4, 0, 57)", "0"},
  });
}

// On the battle screen a world makes for itself, the pop-ups the scripts
// ask for show over the player's cell.
TEST_F(RewardFunctionsInBattle, ThePopupsShowOnTheBattleScreen) {
  Eval("_BTL_Release()");
  ostrel::battle::set_facade_maker(nullptr);
  Expect({{"return _BTL_Initialize() and _BTL_LoadStratum()", "true"}});
  // The fixture's pointer belonged to the released battle, so it is fetched again before any use.
  world = ostrel::battle::running_system();
  ASSERT_NE(world, nullptr);
  ASSERT_TRUE(dynamic_cast<ostrel::Interface::battle_screen_t*>(world->facade.get()));
  std::vector<std::string> trace;
  world->facade->set_trace([&trace](double, const std::string& line) { trace.push_back(line); });
  PlacePlayer({room.x0 + 1, room.y0 + 2});
  // Counted after the player is placed, so that only what the pop-ups add makes the difference of
  // 2.
  const std::size_t before = world->registry().size();

  EXPECT_EQ(Eval("_BTL_PopupKotodama(123, 2) _BTL_PopupYoukon(3)"), "");
  ostrel::inputter::state_t state;
  state.dt = 1.0 / 60.0;
  state.process_enabled = state.on_top = true;
  world->advance_nodes().advance_all(state);
  const std::string cell = "(" + std::to_string(room.x0 + 1) + "," + std::to_string(room.y0 + 2) + ")";
  const auto kotodama = static_cast<std::int32_t>(ostrel::battle::make_kotodama_id(120, 2));
  EXPECT_NE(std::find(trace.begin(), trace.end(), "pop_kotodama(" + std::to_string(kotodama) + "," + cell + ")"),
            trace.end())
      << testing::PrintToString(trace);
  // This line carries the cell alone, so the 3 passed by the script is not checked here.
  EXPECT_NE(std::find(trace.begin(), trace.end(), "pop_youkon(" + cell + ")"), trace.end());
  EXPECT_EQ(world->registry().size(), before + 2) << "both pictures rise over the cell";
}

// The reserved win is raised by the main node at the next player phase, once
// no hostile unit is left on the floor.
TEST_F(RewardFunctionsInBattle, AReservedWinRaisesTheWinEventAtTheNextPlayerPhase) {
  PlacePlayer({room.x0, room.y0});
  world->main_values[0] = world->pc_turn;
  world->main_values[1] = world->en_turn;
  const std::shared_ptr<ostrel::battle::main_t> node =
      ostrel::battle::make_main(*world, world->shared_from_this(), world->main_values);
  world->main_node = node;
  // Commands left from building the node are run and cleared first, so the journal read at the end
  // belongs to the reserved win.
  screen->run();
  screen->journal.clear();
  ostrel::inputter::state_t state;
  state.window_active = state.input_enabled = state.on_top = state.input_ready = true;

  Expect({{"return _BTL_ReserveWinEvent()", "true"}});
  // The reservation is held as 2, and check_floor_end sets it back to 0 when it raises the event.
  EXPECT_EQ(world->win_state, 2);
  node->check_floor_end(state);
  EXPECT_EQ(world->win_state, 0);
  screen->run();
  bool raised = false;
  // Only the start of the line is compared, which leaves the event's further arguments open.
  for (const std::string& line : screen->journal) raised = raised || line.rfind("call_script(\"win_event\"", 0) == 0;
  EXPECT_TRUE(raised) << testing::PrintToString(screen->journal);
}

}  // namespace
}  // namespace script_test
