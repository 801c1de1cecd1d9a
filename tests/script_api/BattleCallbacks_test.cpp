// Scripts the battle calls while it works inside its world (the stage rank
// of a boss's skills, whether a kotodama is open before a reward) may not
// release or replace that world, nor reset the game data it stands on: the
// engine would go on in freed memory.
#include <gtest/gtest.h>

#include <functional>

#include "battle/rewards/defeat_rolls.h"
#include "battle/rewards/kotodama.h"
#include "tests/script_api/running_battle_fixture.h"
#include "tests/support/log_capture.h"

namespace script_test {
namespace {

class BattleCallbacks : public RunningBattle {};

TEST_F(BattleCallbacks, ACallbackCannotReleaseOrReplaceTheWorldItRunsIn) {
  items_test::put_texts({{1, static_cast<std::int32_t>(ostrel::battle::make_kotodama_id(50, 1)), {"Kana"}}});
  struct case_t {
    const char* name;
    const char* callback;
    std::function<void(ostrel::battle::system_t&)> ask;
    const char* refusal;
    const char* answer;  // what the refused call gave the script
  };
  const case_t cases[] = {
      {"stage rank, release", "function BTL_GetStageRank() answer = _BTL_Release() return 3 end",
       [](ostrel::battle::system_t& w) { EXPECT_EQ(w.stage_rank(), 3); }, "_BTL_Release: refused", "nil"},
      {"stage rank, initialize", "function BTL_GetStageRank() answer = _BTL_Initialize() return 3 end",
       [](ostrel::battle::system_t& w) { EXPECT_EQ(w.stage_rank(), 3); }, "_BTL_Initialize: refused", "false"},
      {"kotodama, release", "function BTL_GetOpenedKotodama() answer = _BTL_Release() return 0 end",
       [](ostrel::battle::system_t& w) { EXPECT_NE(ostrel::battle::offer_kotodama(w, 57, true), 0u); },
       "_BTL_Release: refused", "nil"},
      {"kotodama, initialize", "function BTL_GetOpenedKotodama() answer = _BTL_Initialize() return 0 end",
       [](ostrel::battle::system_t& w) { EXPECT_NE(ostrel::battle::offer_kotodama(w, 57, true), 0u); },
       "_BTL_Initialize: refused", "false"},
      // A new game's data would release the world and unload the tables its
      // rows point into.
      {"stage rank, game data reset",
       "function BTL_GetStageRank() answer = _InitVar(true) _FromStartScript() return 3 end",
       [](ostrel::battle::system_t& w) { EXPECT_EQ(w.stage_rank(), 3); }, "_InitVar: refused", "nil"},
      {"stage rank, load", "function BTL_GetStageRank() answer = _LoadGameData(0, false) return 3 end",
       [](ostrel::battle::system_t& w) { EXPECT_EQ(w.stage_rank(), 3); }, "LoadGameData: refused", "nil"},
      {"kotodama, game data reset", "function BTL_GetOpenedKotodama() answer = _InitVar(true) return 0 end",
       [](ostrel::battle::system_t& w) {
         EXPECT_NE(ostrel::battle::offer_kotodama(w, 57, true), 0u);
         // The reward's next step reads the world again.
         EXPECT_GE(ostrel::battle::roll_youkon(w, true, false), 0);
       },
       "_InitVar: refused", "nil"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    world->stage_rank_cache = 0;
    world->boss_kotodama = true;
    Eval(c.callback);
    test_support::log_capture_t log;
    c.ask(*world);
    EXPECT_EQ(ostrel::battle::running_system(), world) << "the world stands";
    EXPECT_NE(log.text().find(c.refusal), std::string::npos) << log.text();
    Expect({{"return tostring(answer)", c.answer}});
  }
  // Outside the call the scripts may release the world again.
  Eval("BTL_GetStageRank = nil");
  Eval("_BTL_Release()");
  EXPECT_EQ(ostrel::battle::running_system(), nullptr);
  Expect({{"return _BTL_Initialize() and _BTL_LoadStratum()", "true"}});
  world = ostrel::battle::running_system();
}

}  // namespace
}  // namespace script_test
