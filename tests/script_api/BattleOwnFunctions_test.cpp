// The battle's own script functions seen from Lua: registration once per
// state, the valet and youriki questions, the camp places and the no-ops.
#include "script_api/BattleOwnFunctions.h"

#include <memory>
#include <string>
#include <vector>

#include "camp/camp_service.h"
#include "camp/facilitator.h"
#include "camp/launch.h"
#include "camp/surroundings_service.h"
#include "camp/system.h"
#include "core/process.h"
#include "core/process_wrapper.h"
#include "core/util/lua_call.h"
#include "data/valets.h"
#include "data/youkon.h"
#include "scenario/Script.h"
#include "tests/script_api/data_api_fixture.h"
#include "tests/support/camp_fixture.h"
#include "tests/support/log_capture.h"

namespace script_test {
namespace {

constexpr std::int32_t kOwnValet = 0x01000101;
constexpr std::int32_t kOwnOther = 0x01000102;

// Base data comes first, then the tables, then the binding and two Lua helpers. The tests compare
// strings, so the helpers turn Lua results into text.
class BattleOwnFunctions : public DataApi {
 protected:
  void SetUp() override {
    DataApi::SetUp();
    PutLevels({0, 0, 100, 250});
    PutUnits({items_test::unit_row(kOwnValet, 1), items_test::unit_row(kOwnOther, 1)});
    items_test::put_config({{6, 5}, {7, 4}, {187, 3}, {188, 10}, {189, 7}, {190, 30}, {191, 9}});
    // Only kOwnValet gets a row in this table. kOwnOther has just a unit row, and adding it as a
    // valet still succeeds.
    fld_record_t master(128);
    master.i32(0, kOwnValet).i32(8, 0x10000022).i16(12, 32767).i16(14, 2);
    ASSERT_TRUE(test_support::put_fld_table("btMaster", 128, {master}));
    // Binding goes through the same marker that RegistrationRunsOncePerState checks, so a later
    // run_once on this state skips the function.
    ostrel::lua::run_once(L(), Script::kBindMarker, &script_api::BindBattleOwnFunctions);
    // all() counts with select('#'), so a nil result shows as "nil" and a call that returns
    // nothing gives "". list() walks with ipairs, stops at the first nil and adds braces, so an
    // empty table gives "{}" and cannot be mistaken for no result.
    Eval(
        "function all(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end "
        "return table.concat(t, ',') end "
        "function list(t) local o = {} for i, v in ipairs(t) do o[i] = tostring(v) end "
        "return '{' .. table.concat(o, ',') .. '}' end");
  }
  // The id in decimal, 16777473, because that is how tostring prints it on the Lua side.
  std::string v = std::to_string(kOwnValet);
};

TEST_F(BattleOwnFunctions, ConstantsAndNoOpsClearTheirArguments) {
  // An empty string here means no return values at all, so none of the passed arguments leak back
  // as results.
  Expect({
      {"return all(BTL_GetZakoLevel(1, 2, 3))", "0,0"},
      {"return all(BTL_ResetDisableZako(1, 2))", ""},
      {"return all(BTL_GetCannotImportItems('x'))", ""},
  });
}

TEST_F(BattleOwnFunctions, ValetsAreListedAddedAndAskedFor) {
  // The rows build on each other and must keep their order. The first add of an id answers true,
  // while the repeat still returns the id but with false. The later lists expect both valets in
  // the order they were added.
  Expect({
      {"return list(BTL_GetValets(0))", "{}"},
      {"return all(BTL_AddValet(0))", "0,false"},
      {"return all(BTL_AddValet(" + v + "))", v + ",true"},
      {"return all(BTL_AddValet(" + v + "))", v + ",false"},
      {"return all(BTL_AddValet(" + std::to_string(kOwnOther) + "))", std::to_string(kOwnOther) + ",true"},
      // Not in the unit table: no valet can be made.
      {"return all(BTL_AddValet(77))", "0,false"},
      {"return list(BTL_GetValets())", "{" + v + "," + std::to_string(kOwnOther) + "}"},
      {"return list(BTL_GetValets(" + v + "))", "{" + v + "}"},
      {"return list(BTL_GetValets(77))", "{}"},
      // A wrong type reads as the default.
      {"return list(BTL_GetValets({}))", "{" + v + "," + std::to_string(kOwnOther) + "}"},
  });
}

TEST_F(BattleOwnFunctions, BuildUpCostsLeaveOutTheFirstEntry) {
  // Asked before the valet exists, so the list is empty even though the unit has its table rows.
  EXPECT_EQ(Eval("return list(BTL_GetBuildUpCost(" + v + ", false))"), "{}");
  ASSERT_NE(ostrel::data::create_valet(kOwnValet, 1).record, nullptr);
  const std::vector<std::int32_t> costs = ostrel::data::valet_build_up_costs(kOwnValet, false);
  // With fewer than two costs the expected text would be "{}", the same as the answer for a
  // missing valet, and the comparison below would prove nothing.
  ASSERT_GE(costs.size(), 2u);
  std::string expected = "{";
  // Starts at index 1 to drop the first entry. Costs of 10, 20 and 30 would give "{20,30}", with
  // the comma written only from the second kept value on.
  for (std::size_t i = 1; i < costs.size(); ++i) expected += (i > 1 ? "," : "") + std::to_string(costs[i]);
  EXPECT_EQ(Eval("return list(BTL_GetBuildUpCost(" + v + ", false))"), expected + "}");
}

TEST_F(BattleOwnFunctions, YourikiRankStepsComeBackAsStatusTargetNeededCost) {
  ASSERT_NE(ostrel::data::create_valet(kOwnValet, 99).record, nullptr);
  const auto step = ostrel::data::youriki_rank_step_to(kOwnValet, 3);
  const std::string record = std::to_string(step.status) + "," + std::to_string(step.target) + "," +
                             std::to_string(step.needed) + "," + std::to_string(step.cost);
  // Setting rank 3 and adding 3 must give the same record because the valet's rank is 0. An id of
  // 0 or no arguments at all gives four zeros.
  Expect({
      {"return all(BTL_TrySetValetYourikiRank(" + v + ", 3))", record},
      {"return all(BTL_TryAddValetYourikiRank(" + v + ", 3))", record},
      {"return all(BTL_TrySetValetYourikiRank(0, 3))", "0,0,0,0"},
      {"return all(BTL_TryAddValetYourikiRank())", "0,0,0,0"},
  });
  // Only asked: the stored rank stays.
  EXPECT_EQ(ostrel::data::valet_youriki_rank(kOwnValet), 0);
  // Leaving out the count must equal a step of 1.
  const auto one = ostrel::data::youriki_rank_step_by(kOwnValet, 1);
  EXPECT_EQ(Eval("return all(BTL_TryAddValetYourikiRank(" + v + "))"),
            std::to_string(one.status) + "," + std::to_string(one.target) + "," + std::to_string(one.needed) +
                "," + std::to_string(one.cost));
}

// A camp launcher that notes each place with its goods and refuses the
// storage.
class launcher_double_t : public ostrel::camp::camp_service_t {
 public:
  bool launch(std::int32_t kind, const std::vector<std::int32_t>& goods) override {
    std::string line = std::to_string(kind) + ":";
    for (std::int32_t g : goods) line += std::to_string(g) + " ";
    calls.push_back(line);
    // Refusing kind 4 after noting it separates a launcher's refusal, which leaves a "4:" line,
    // from a kind that never reaches the launcher.
    return kind != 4;
  }
  std::vector<std::string> calls;
};

TEST_F(BattleOwnFunctions, CampPlacesGoToTheLauncherWithTheirGoods) {
  const auto camp = std::make_shared<launcher_double_t>();
  ostrel::camp::camp_service_slot().install(camp);
  // Entries that are not numbers are skipped and 6.7 is cut to 6, so the first call passes 5, 6
  // and 8. Kind 6 accepts a bare number, kind 3 drops its table, and a string in place of goods
  // counts as none.
  Expect({
      {"return _DAT_Camp(2, {5, 'x', 6.7, {}, 8})", "true"},
      {"return _DAT_Camp(6, 9)", "true"},
      {"return _DAT_Camp(3, {1, 2})", "true"},
      {"return _DAT_Camp(4)", "false"},
      {"return _DAT_Camp(2, 'shop')", "true"},
      {"return _DAT_Camp(8)", "false"},
      {"return _DAT_Camp(0)", "false"},
      {"return _DAT_Camp()", "false"},
  });
  // Eight calls leave five lines: kinds 8 and 0 and the call without a kind answer false before
  // the launcher is asked. Each good is followed by a space, hence the trailing ones.
  EXPECT_EQ(camp->calls, (std::vector<std::string>{"2:5 6 8 ", "6:9 ", "3:", "4:", "2:"}));
  ostrel::camp::camp_service_slot().install(nullptr);
  EXPECT_EQ(Eval("return _DAT_Camp(1)"), "false") << "no camp: nothing opens";
}

// The scenario's process, counting the steps it is given.
struct scenario_process_t : CProcess {
  scenario_process_t() : CProcess("Script") {}
  int Update(double) override {
    ++steps;
    return 1;
  }
  int steps = 0;
};

TEST_F(BattleOwnFunctions, CampPlacesOpenAsTheCampSceneAndReportWhenTheyClose) {
  ProcessList saved;
  // Sets the global process list aside so that lookups by name find only this test's processes. It
  // is swapped back at the end.
  saved.swap(ProcessVector);
  camp_test::put_camp_tables();
  ostrel::camp::use_standalone_surroundings();
  ostrel::camp::install_camp();
  const auto nodes = std::make_shared<camp_test::first_nodes_double_t>();
  ostrel::camp::first_nodes_slot().install(nodes);
  auto* scenario = new scenario_process_t;
  // The camp is expected to be gone only after a Draw that follows the closing of its menus. A
  // failed ASSERT leaves just this lambda, not the test.
  const auto close_camp = [&] {
    ASSERT_NE(ostrel::camp::running_camp(), nullptr);
    nodes->last.lock()->close_all();
    FindProcessByName("Camp")->Draw();
    ASSERT_EQ(ostrel::camp::running_camp(), nullptr);
  };
  const auto catalogue = [] {
    std::string out;
    auto* shop = dynamic_cast<ostrel::camp::shop_t*>(ostrel::camp::running_camp()->facilitator);
    if (!shop) return std::string("no shop");
    for (const auto* row : shop->catalogue.rows) out += std::to_string(row->id) + " ";
    return out;
  };

  // The scripts' camp keeps the scenario stepping and reports when it ends.
  EXPECT_EQ(Eval("return _DAT_Camp(1)"), "true");
  FindProcessByName("Camp")->Update(0.02);
  FindProcessByName("Camp")->Update(0.02);
  EXPECT_EQ(scenario->steps, 2);
  // The result is set before closing, since the script variable Result is read once the camp has
  // ended. The reference cast throws if another facilitator is running.
  dynamic_cast<ostrel::camp::camp_t&>(*ostrel::camp::running_camp()->facilitator).result = 1;
  close_camp();
  EXPECT_EQ(Script::GetVar("Result"), 1);

  // The shops take their goods from a table or a single number.
  EXPECT_EQ(Eval("return _DAT_Camp(2, {3, 'x', 5})"), "true");
  EXPECT_EQ(catalogue(), std::to_string(camp_test::kLineupItemB) + " " + std::to_string(camp_test::kLineupItemA) + " ");
  close_camp();
  EXPECT_EQ(Eval("return _DAT_Camp(6, " + std::to_string(camp_test::kLoneItem) + ")"), "true");
  // For kind 6 the number passed is itself the id of the single catalogue row.
  EXPECT_EQ(catalogue(), std::to_string(camp_test::kLoneItem) + " ");
  close_camp();
  // Each place is closed before the next one opens.
  for (const int kind : {3, 4, 5, 7}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(Eval("return _DAT_Camp(" + std::to_string(kind) + ")"), "true");
    close_camp();
  }
  EXPECT_EQ(scenario->steps, 2) << "only the scripts' camp keeps the scenario stepping";

  test_support::log_capture_t log;
  EXPECT_EQ(Eval("return _DAT_Camp(8)"), "false");
  EXPECT_NE(log.text().find("_DAT_Camp: no camp place of kind 8"), std::string::npos) << log.text();
  nodes->refuse = true;
  EXPECT_EQ(Eval("return _DAT_Camp(4)"), "false") << "a place without its first menu opens nothing";
  // The refused opening still leaves a Camp process in the list, and this Draw is what clears the
  // running camp.
  FindProcessByName("Camp")->Draw();
  EXPECT_EQ(ostrel::camp::running_camp(), nullptr);

  // The loop below ends only because deleting a process takes it out of ProcessVector, so the
  // scenario must go before the saved list returns.
  delete scenario;
  while (!ProcessVector.empty()) delete ProcessVector.back();
  saved.swap(ProcessVector);
}

TEST_F(BattleOwnFunctions, SpecialStopsWithoutABattleWorldReadNothing) {
  test_support::log_capture_t log;
  EXPECT_EQ(Eval("return all(BTL_AddInitialStopSp({50, {}}))"), "");
  EXPECT_EQ(Eval("return all(BTL_AddInitialStopSp())"), "");
  // Beyond returning nothing, the calls must not log a message under their name, even for a table
  // holding a wrong type or for no argument.
  EXPECT_EQ(log.text().find("BTL_AddInitialStopSp"), std::string::npos) << log.text();
}

TEST_F(BattleOwnFunctions, RegistrationRunsOncePerState) {
  int runs = 0;
  Script::ScenarioHooks().bind_to_global = [&](lua_State* L) {
    ++runs;
    script_api::BindBattleOwnFunctions(L);
  };
  // SetUp has already marked the current state, so it takes a fresh one for the counting hook to
  // run.
  Script::Shutdown();
  Script::Startup();
  EXPECT_EQ(runs, 1);
  // Shows that the hook's run really bound the functions in the new state.
  EXPECT_EQ(Eval("return type(BTL_AddValet)"), "function");
  // The same state again: the marker is there.
  ostrel::lua::run_once(L(), Script::kBindMarker, Script::ScenarioHooks().bind_to_global);
  EXPECT_EQ(runs, 1);
  // A new state lacks the marker.
  Script::Shutdown();
  Script::Startup();
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace script_test
