// The reward script functions without a running battle: no effect, and the
// reward answers 0.
#include "tests/script/api/data_api_fixture.h"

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

}  // namespace
}  // namespace script_test
