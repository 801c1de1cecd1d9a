// The reward script functions: without a running battle they do nothing and
// the reward answers 0; on a running battle the pop-ups appear at the active
// player's cell and the reward hands back the kotodama grade.
#include <gtest/gtest.h>

#include "battle/rewards/kotodama.h"
#include "tests/script/api/running_battle_fixture.h"

namespace script_test {
namespace {

class RewardFunctions : public DataApi {};

TEST_F(RewardFunctions, WithoutABattleNothingHappens) {
  Expect({
      {"return _BTL_AddRewardItem(1, 2, 4, 1.0, 57)", "0"},
      {"return _BTL_PopupKotodama(123, 2, true)", ""},
      {"return _BTL_PopupKotodama(123, 0)", ""},
      {"return _BTL_PopupYoukon(3)", ""},
      {"return BTL_AddedSummons()", ""},
  });
  EXPECT_EQ(Eval("return _BTL_PopupYoukon('x')").rfind("ERROR", 0), 0u);
}

class RewardFunctionsInBattle : public RunningBattle {
 protected:
  // The pop-ups of the chunk (a command may run as soon as it is queued).
  std::vector<std::string> Popups(const char* code) {
    screen->journal.clear();
    EXPECT_EQ(Eval(code), "");
    screen->run();
    std::vector<std::string> lines;
    for (const std::string& line : screen->journal)
      if (line.find("popup") != std::string::npos) lines.push_back(line);
    return lines;
  }
};

TEST_F(RewardFunctionsInBattle, PopupsNeedAnActivePlayerAndAppearAtItsCell) {
  EXPECT_TRUE(Popups("_BTL_PopupKotodama(123, 2) _BTL_PopupYoukon(3)").empty()) << "no active player";

  PlacePlayer({room.x0 + 1, room.y0 + 2});
  const std::string cell = "(" + std::to_string(room.x0 + 1) + "," + std::to_string(room.y0 + 2) + ")";
  const auto kotodama = static_cast<std::int32_t>(ostrel::battle::make_kotodama_id(120, 2));
  struct case_t {
    const char* code;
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
  Eval("opened = 0 function BTL_GetOpenedKotodama(b) asked = b return opened end");
  Expect({
      {"return _BTL_AddRewardItem(0x80000000, 0x80000000, 9, 0, 0)", "0"},
      {"return _BTL_AddRewardItem(1, 2, 4, 0, 57)", "1"},
      {"return asked", "50"},
      {"opened = 1 return _BTL_AddRewardItem(1, 2, 4, 0, 57)", "0"},
  });
}

}  // namespace
}  // namespace script_test
