// The floor population's script functions without a running battle world:
// every one answers false (or 0) and changes nothing.
#include <string>

#include "tests/script/api/api_fixture.h"

namespace script_test {
namespace {

class BattlePopulateFunctions : public ApiHost {};

TEST_F(BattlePopulateFunctions, WithoutABattleWorldNothingIsAdded) {
  const char* const calls[] = {
      "_BTL_AddInitialEnemy(0, 0/0)", "_BTL_AddInitialRescueEnemy(5)", "BTL_AddInitialStop()",
      "BTL_AddInitialTrap_()",        "BTL_AddInitialTrap_(true)",      "BTL_AddInitialItem()",
  };
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    EXPECT_EQ(Eval(std::string("return ") + call), "false");
  }
  EXPECT_EQ(Eval("return _BTL_AddAnyUnit(0, 0, 0x26000001, 4, 1, 0, 0, 0)"), "0");
  EXPECT_EQ(Eval("return _BTL_AddAnyUnit(0, 0, 0x26000001, 4, 1, 0)"), "0") << "the last two may be left out";
}

}  // namespace
}  // namespace script_test
