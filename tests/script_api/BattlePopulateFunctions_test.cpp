// The floor population's script functions: without a running battle world
// every one answers false (or 0) and changes nothing; on a running one they
// take script positions (grid positions minus 2).
#include <string>

#include "battle/unit/object.h"
#include "tests/script_api/api_fixture.h"
#include "tests/script_api/running_battle_fixture.h"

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
  EXPECT_EQ(Eval("return _BTL_AddAnyUnit(0x26000001, 0, 0, 4, 1, 0, 0, 0)"), "0");
  EXPECT_EQ(Eval("return _BTL_AddAnyUnit(0x26000001, 0, 0, 4, 1, 0)"), "0") << "the last two may be left out";
}

// A world made but no floor loaded has no cell to place into: the largest
// count ends at once.
TEST_F(BattlePopulateFunctions, AHugeCountWithoutAFloorEndsAtOnce) {
  ASSERT_EQ(Eval("return _BTL_Initialize()"), "true");
  EXPECT_EQ(Eval("return _BTL_AddInitialEnemy(1, 2147483647)"), "false");
  EXPECT_EQ(Eval("return _BTL_AddInitialEnemy(2, 2147483647)"), "false");
  Eval("_BTL_Release()");
}

class BattlePopulateFunctionsInBattle : public RunningBattle {};

TEST_F(BattlePopulateFunctionsInBattle, AnyUnitTakesItsIdThenItsScriptPosition) {
  constexpr std::int32_t kTrap = 0x01000005;
  PutUnits({fld_record_t(76).i32(0, kTrap).i32(12, 3).i32(16, 1).i32(20, 1)});
  const std::int32_t x = room.x0 + 1;
  const std::int32_t z = room.y0 + 2;
  const std::string call = "return _BTL_AddAnyUnit(" + std::to_string(kTrap) + ", " + std::to_string(x - 2) + ", " +
                           std::to_string(z - 2) + ", 4, 5, 0)";
  const std::string serial = Eval(call);
  ASSERT_NE(serial, "0");
  bool found = false;
  for (const auto& entry : world->cell_index.entries()) {
    if (!entry.object || std::to_string(entry.object->serial) != serial) continue;
    found = true;
    EXPECT_EQ(entry.object->cell(), (ostrel::stratum::point_t{x, z}));
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(Eval("return _BTL_AddAnyUnit(0x7777, 0, 0, 4, 5, 0)"), "0") << "no row";
}

}  // namespace
}  // namespace script_test
