// A dungeon run driven from Lua as a scenario drives it: initialise, build
// the floor, place the player, run, let the main node see a few frames, win
// and release; the battle screen's journal is kept as a golden.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "battle/btSystem.h"
#include "battle/world/main_node.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/object.h"
#include "battle/stratum/rogue_map.h"
#include "battle/unit/player_unit.h"
#include "core/process.h"
#include "core/process_wrapper.h"
#include "data/game_sections.h"
#include "data/shared_operations.h"
#include "interface/describe.h"
#include "script_api/BattleOwnFunctions.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/data/items_fixture.h"
#include "tests/script_api/data_api_fixture.h"
#include "tests/script_api/running_battle_fixture.h"
#include "tests/support/facade_double.h"
#include "tests/support/golden.h"
#include "tests/support/log_capture.h"

namespace script_test {
namespace {

using ostrel::process::stepping::wrapper;

// Exercises the battle functions on a generated floor with a single room, from a host without a
// world up to a full run. This fixture starts with no world, and its tests create one with
// _BTL_Initialize and then build the floor with _BTL_LoadStratum; units can be placed after that.
// The second fixture further down starts with a running battle and covers enemies, carried and
// dropped items, preloading and music. Script positions are grid cells less 2 on both axes, which
// the expected numbers rely on throughout.
class BattleFunctions : public DataApi {
 protected:
  void SetUp() override {
    DataApi::SetUp();
    ASSERT_NO_FATAL_FAILURE(PrepareOneRoomFloor(screen));
  }
  void TearDown() override {
    // The release runs while the Lua state that Eval needs still exists, so it has to come before
    // the base tear-down.
    Eval("_BTL_Release()");
    // The grid size is kept outside the world and would otherwise carry over into the next test.
    ostrel::stratum::set_grid_size(0, 0);
    DataApi::TearDown();
  }
  // One frame: the screen's commands, then the battle's own step.
  void Frame() {
    screen->advance(0.5);
    // The body is null while no battle exists, for example after _BTL_Release.
    if (wrapper().body) wrapper().body->Update(0.5);
  }

  std::shared_ptr<ostrel::test::facade_double_t> screen = std::make_shared<ostrel::test::facade_double_t>();
  ostrel::info::unitinf_t player_row = battle_test::unit_row(0x00000001);
};

TEST_F(BattleFunctions, ARunFromInitialisationToRelease) {
  // This run presents on the battle screen itself, whose trace is the golden.
  ostrel::battle::set_facade_maker(nullptr);
  Expect({
      {"return BTL_IsActive()", "false"},
      {"return _BTL_Run()", "false"},
      {"return _BTL_Initialize()", "true"},
      {"return BTL_IsVisible() or BTL_IsActive()", "false"},
      {"return _BTL_LoadStratum()", "true"},
  });
  ostrel::battle::system_t* world = ostrel::battle::running_system();
  ASSERT_NE(world, nullptr);
  std::string text;
  // The trace writes into the local string by reference, so text must live as long as the facade
  // can still trace. The world is released further down, before text goes out of scope.
  world->facade->set_trace([&text](double, const std::string& line) { text += line + "\n"; });
  // The player stands in the first room (placed as the placement does it).
  const ostrel::stratum::rect_t room = world->stratum.floor->room_rect(0);
  static const std::uint32_t table[4] = {1, 2, 3, 4};
  auto player = world->make_player_unit(ostrel::battle::unit::unit_args_new(
      world, world->stratum_cell, &player_row, {room.x0, room.y0}, 4, 0x01, table));
  // Units are looked up by serial, so the key has to be the unit's own serial.
  world->units[static_cast<std::int32_t>(player->serial)] = player;
  // Drops the test's own reference and leaves the unit to the world; otherwise it would outlive
  // the release below.
  player.reset();

  // The steps build on each other: BTL_Initialized alone leaves the battle inactive, and it counts
  // as active here once it has been run and made visible.
  Expect({
      {"BTL_Initialized() return BTL_IsActive()", "false"},
      {"return _BTL_Run()", "true"},
      {"BTL_SetVisible(true) return BTL_IsVisible() and BTL_IsActive()", "true"},
  });
  EXPECT_EQ(GetTopProcess(), wrapper().body);
  // The turns as the battle input records them once it has caught up.
  world->main_values[0] = world->pc_turn;
  world->main_values[1] = world->en_turn;
  for (int i = 0; i < 8; ++i) Frame();
  // The main node is held weakly by the world, so lock gives null if the run did not create it.
  const auto node = world->main_node.lock();
  ASSERT_NE(node, nullptr) << "the run made the main node";
  EXPECT_TRUE(node->player_phase);

  // A win is requested by hand; one frame has to take it up and put the state back to 0.
  world->win_state = 2;
  Frame();
  EXPECT_EQ(world->win_state, 0);
  EXPECT_EQ(Eval("_BTL_SetActive(false, true) return BTL_IsActive()"), "false");
  Eval("_BTL_Release()");
  // The release also empties the process wrapper, and BTL_IsVisible then answers false instead of
  // failing.
  EXPECT_EQ(wrapper().body, nullptr);
  EXPECT_EQ(Eval("return BTL_IsVisible()"), "false");

  test_support::expect_golden("tests/script_api/golden/battle_run.txt", text);
}

TEST_F(BattleFunctions, TheLooksAnswerFalseWithoutAWorldAndCheckTheirArguments) {
  Expect({
      {"return _BTL_LookPlayer(1)", "false"},
      {"return _BTL_LookBoss(1, 0, 0, 0)", "false"},
      {"return BTL_FinishAsSoonAsPossible()", "false"},
      {"return BTL_IsRainFloor()", "false"},
  });
  // Arguments are checked even when there is no world, so a short call is an error and not a plain
  // false.
  EXPECT_NE(Eval("return _BTL_LookBoss(1)").find("error in function '_BTL_LookBoss'"), std::string::npos);
  EXPECT_NE(Eval("return _BTL_SetActive(true)").find("error in function '_BTL_SetActive'"), std::string::npos);
}

// The player's cell in script positions, its direction and the enemy count:
// none, -1 and 0 without a world or a player, then the running world's.
TEST_F(BattleFunctions, ThePlayersCellAndTheEnemiesAsTheScriptsReadThem) {
  // Joins five answers into one text: x, z, direction, enemy count and the stopped state.
  const char* reads = "return table.concat({BTL_GetPlayerX(), BTL_GetPlayerZ(), BTL_GetPlayerDir(), "
                      "BTL_GetEnemyCount(), tostring(BTL_IsStopTheWorld())}, ' ')";
  const std::string nothing = "-2147483648 -2147483648 -1 0 false";
  EXPECT_EQ(Eval(reads), nothing);
  Expect({{"return _BTL_Initialize() and _BTL_LoadStratum()", "true"}});
  // A world without a player gives the same answers as no world at all.
  EXPECT_EQ(Eval(reads), nothing);
  ostrel::battle::system_t* world = ostrel::battle::running_system();
  ASSERT_NE(world, nullptr);
  const ostrel::stratum::rect_t room = world->stratum.floor->room_rect(0);
  static const std::uint32_t table[4] = {1, 2, 3, 4};
  auto player = world->make_player_unit(ostrel::battle::unit::unit_args_new(
      world, world->stratum_cell, &player_row, {room.x0 + 1, room.y0}, 6, 0x01, table));
  world->units[static_cast<std::int32_t>(player->serial)] = player;
  // Two units with a hostile byte (the second as a fallen one would be) and
  // one without.
  const ostrel::info::unitinf_t enemy_row = battle_test::unit_row(0x00000003);
  // All three are built as player units, which shows that the count goes by the type's second byte
  // and not by the class: 0x0100 and 0x0200 count, 0x0000 does not.
  for (const std::uint32_t type : {0x0100u, 0x0200u, 0x0000u}) {
    auto unit = world->make_player_unit(ostrel::battle::unit::unit_args_new(
        world, world->stratum_cell, &enemy_row, {room.x0, room.y0}, 0, type, table));
    world->units[static_cast<std::int32_t>(unit->serial)] = unit;
  }
  // The presence of this object is what BTL_IsStopTheWorld reports; nothing in it has to be filled
  // in.
  world->state.stop_the_world = std::make_unique<ostrel::battle::system_t::state_t::stop_the_world_t>();
  // The player's cell (x0 + 1, y0) less 2 on each axis is (x0 - 1, y0 - 2); 6 is its direction and
  // 2 the number of hostile units.
  EXPECT_EQ(Eval(reads), std::to_string(room.x0 - 1) + " " + std::to_string(room.y0 - 2) + " 6 2 true");
  EXPECT_NE(Eval("return BTL_GetPlayerX(1)").find("error in function 'BTL_GetPlayerX'"), std::string::npos);
}

TEST_F(BattleFunctions, PlacementAndRestoreWithoutAWorld) {
  // 0/0 is NaN in Lua and still a number, so the second call passes the argument check and answers
  // false.
  Expect({
      {"return _BTL_SetPlayer(0, 0, 4)", "false"},
      {"return _BTL_SetPlayer(0/0, 0/0, -1)", "false"},
      {"return BTL_HasRestore()", "false"},
      {"return BTL_RestoreData()", "false"},
  });
  struct bad_call_t {
    const char* call;
    const char* report;
  };
  // Both a missing and a surplus argument are refused; for a surplus one the report names its
  // position and type.
  const bad_call_t bad[] = {
      {"return _BTL_SetPlayer(0, 0)", "error in function '_BTL_SetPlayer'."},
      {"return BTL_RestoreData(1)", "error in function 'BTL_RestoreData'.\n     argument #1 is 'number'"},
      {"return BTL_HasRestore(true)", "error in function 'BTL_HasRestore'.\n     argument #1 is 'boolean'"},
  };
  for (const bad_call_t& b : bad) EXPECT_NE(Eval(b.call).find(b.report), std::string::npos) << b.call;

  // Damaged held bytes are taken and refused; no battle world is left.
  ostrel::data::game_sections().battle = {1, 2, 3};
  Expect({
      {"return BTL_HasRestore()", "true"},
      {"return BTL_RestoreData()", "false"},
      {"return BTL_HasRestore()", "false"},
  });
  // BTL_RestoreData may need a world to restore into, so the failure must not leave one running.
  EXPECT_EQ(ostrel::battle::running_system(), nullptr);
}

TEST_F(BattleFunctions, SpecialStopsReadTheirTableOnTheRunningWorld) {
  script_api::BindBattleOwnFunctions(L());
  Expect({{"return _BTL_Initialize() and _BTL_LoadStratum()", "true"}});
  // A capture of its own hides the fixture's log, so the text searched below starts here.
  test_support::log_capture_t log;
  // select('#') counts the results: 0 means that nothing was returned, which a nil would not give.
  // The wrong entries 2 and 3 are reported in the log without raising an error.
  EXPECT_EQ(Eval("return select('#', BTL_AddInitialStopSp({50, {}, 'x'}))"), "0");
  EXPECT_NE(log.text().find("BTL_AddInitialStopSp: empty x[2]"), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("BTL_AddInitialStopSp: unknown x[3]"), std::string::npos) << log.text();
}

TEST_F(BattleFunctions, AFloorProfilePastTheGeneratorsBoundsIsRefusedAtOnce) {
  // A room record of a thousand by a thousand coarse cells would generate
  // for hours; the floor build fails with the generator's error instead.
  test_support::fld_record_t room = battle_test::room_record(1);
  // Offsets 4 and 8 hold the room's two side lengths in coarse cells.
  room.i32(4, 1000);
  room.i32(8, 1000);
  ASSERT_TRUE(test_support::put_fld_table("btRoom", 68, {room}));
  test_support::log_capture_t log;
  // The steady clock cannot be set back, so the measured time is not disturbed by a change of the
  // system time.
  const auto started = std::chrono::steady_clock::now();
  Expect({{"return _BTL_Initialize() and _BTL_LoadStratum()", "false"}});
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  // The false above could have other causes; the generator's own message proves that the bounds
  // check answered.
  EXPECT_NE(log.text().find(ROGUE::split_rect_error), std::string::npos) << log.text();
}

constexpr std::int32_t kBattleHerb = 0x06000001;  // a stack of up to 20
// The second argument is the count: the item carried by an enemy later in this file has count 3.
const std::string kMakeBattleHerb = "return _DAT_MakeItem(" + std::to_string(kBattleHerb) + ", 3, 0, 16)";
fld_record_t HerbRow() { return std::move(items_test::unit_row(kBattleHerb, 6).i32(16, 1).i32(24, 20)); }

TEST_F(BattleFunctions, UnitsItemsPuppetsAndMusicWaitForAWorld) {
  PutUnits({HerbRow()});
  Expect({{kMakeBattleHerb, "true"}});
  auto& dungeon = ostrel::data::dungeon_section();
  // Encoding sets bytes_valid to 1 and a change to the run record sets it to 0. Finding it still 1
  // at the end shows that no call touched the record.
  dungeon.encode();
  Expect({
      {"return BTL_IsStayEnemy()", "false"},
      {"return _BTL_AddSelectItem(0, 0)", "false"},
      {"return _BTL_CarryEnemy(1)", "false"},
      {"return select('#', BTL_PreLoad(" + std::to_string(kBattleHerb) + "))", "0"},
      {"return select('#', _BTL_StoreMusicNo(7))", "0"},
      {"return DAT_HasSelectItem()", "true"},
  });
  EXPECT_EQ(dungeon.get().music_number, 0);
  EXPECT_EQ(dungeon.bytes_valid, 1u) << "nothing was changed";
  for (const char* bad : {"_BTL_AddSelectItem(1)", "_BTL_CarryEnemy()", "BTL_PreLoad(1, 2)", "_BTL_StoreMusicNo('x')",
                          "BTL_IsStayEnemy(1)"}) {
    // Cuts the call at its bracket, so "BTL_PreLoad(1, 2)" gives the name "BTL_PreLoad" expected
    // in the report.
    const std::string name = std::string(bad).substr(0, std::string(bad).find('('));
    EXPECT_NE(Eval(std::string("return ") + bad).find("error in function '" + name + "'"), std::string::npos) << bad;
  }
}

// After _BTL_Initialize there is a world but no floor, so both a free search (NaN) and a named
// cell have to fail without adding an object.
TEST_F(BattleFunctions, AnItemFindsNoPlaceBeforeTheFloorIsBuilt) {
  PutUnits({HerbRow()});
  test_support::log_capture_t log;
  Expect({
      {"return _BTL_Initialize()", "true"},
      {kMakeBattleHerb, "true"},
      {"return _BTL_AddSelectItem(QuietNaN, QuietNaN)", "false"},
      {"return _BTL_AddSelectItem(3, 3)", "false"},
  });
  EXPECT_NE(log.text().find("_BTL_AddSelectItem: (3, 3) is no floor cell"), std::string::npos) << log.text();
  EXPECT_TRUE(ostrel::battle::running_system()->cell_index.entries().empty());
}

// Starts from a battle that is already running and adds the herb's row, so that kMakeBattleHerb
// can make the item.
class BattleFunctionsInBattle : public RunningBattle {
 protected:
  void SetUp() override {
    RunningBattle::SetUp();
    PutUnits({HerbRow()});
  }
  // An enemy with the hostile byte and hit points in the room's corner.
  std::shared_ptr<ostrel::battle::unit::enemy_unit_t> AddEnemy(std::uint32_t hostile, double hp) {
    static const std::uint32_t table[4] = {1, 2, 3, 4};
    ostrel::battle::unit::enemy_args_t args;
    // Assigns just the common part of the arguments; the fields that enemy_args_t adds keep their
    // defaults. The hostile byte is shifted into bits 8 to 15, so 0x02 becomes 0x0200.
    static_cast<ostrel::battle::unit::unit_args_t&>(args) = ostrel::battle::unit::unit_args_new(
        world, world->stratum_cell, &enemy_row, {room.x0, room.y0}, 4, hostile << 8, table);
    auto enemy = ostrel::battle::system_t::make_enemy_unit(args);
    // Hit points are set after the unit is made, so the value given here replaces what the row
    // brought.
    enemy->race_data().hp = hp;
    world->units[static_cast<std::int32_t>(enemy->serial)] = enemy;
    return enemy;
  }
  // The floor items of the world as "x,z id" in script positions.
  std::vector<std::string> FloorItems() {
    std::vector<std::string> out;
    for (const auto& entry : world->cell_index.entries()) {
      // The index can hold other kinds of objects; the cast gives null for them and they are
      // passed over.
      const auto* item = dynamic_cast<const ostrel::battle::unit::litem_t*>(entry.object.get());
      if (item)
        out.push_back(std::to_string(item->cell().x - 2) + "," + std::to_string(item->cell().y - 2) + " " +
                      std::to_string(item->item.id));
    }
    return out;
  }

  ostrel::info::unitinf_t enemy_row = battle_test::unit_row(0x00000003, 1);
};

TEST_F(BattleFunctionsInBattle, EnemiesStayUntilTheFirstTurnIsOverThenWhileOneStands) {
  struct case_t {
    const char* name;
    std::uint32_t turn;
    std::vector<std::pair<std::uint32_t, double>> enemies;  // hostile byte, hit points
    const char* expected;
  };
  // On turn 1 the answer is true whatever stands there. Later it takes a unit with a hostile byte
  // and enough hit points: 0.5 is too few, 1.0 is enough.
  const case_t cases[] = {
      {"the first turn, no enemy", 1, {}, "true"},
      {"the first turn, a fallen enemy", 1, {{0x01, 0.0}}, "true"},
      {"later, no enemy", 2, {}, "false"},
      {"later, only fallen or nearly fallen enemies", 5, {{0x01, 0.0}, {0x02, 0.5}}, "false"},
      {"later, a standing unit without a hostile byte", 5, {{0x00, 10.0}}, "false"},
      {"later, a standing enemy", 5, {{0x01, 0.0}, {0x02, 1.0}}, "true"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the units of the case before, which would otherwise count in this one.
    world->units.clear();
    world->pc_turn = c.turn;
    for (const auto& [hostile, hp] : c.enemies) AddEnemy(hostile, hp);
    EXPECT_EQ(Eval("return BTL_IsStayEnemy()"), c.expected);
  }
}

TEST_F(BattleFunctionsInBattle, AnEnemyCarriesTheTargetItemOnlyWhileItHasRoom) {
  const auto plain = AddEnemy(0x01, 10.0);
  const auto boss = AddEnemy(0x02, 10.0);
  // The player is needed as a unit that exists but is no enemy, to be refused by its serial below.
  PlacePlayer({room.x0 + 1, room.y0});
  const std::string player = std::to_string(world->active_player()->serial);
  const auto carry = [](const std::shared_ptr<ostrel::battle::unit::enemy_unit_t>& enemy) {
    return "return _BTL_CarryEnemy(" + std::to_string(enemy->serial) + ")";
  };
  Expect({{carry(plain), "false"}});
  EXPECT_TRUE(plain->race_data().carried.empty()) << "no target item, no change";

  // The two refused calls leave the item selected, so plain can still take it. Success hands it
  // over and ends the selection.
  Expect({
      {kMakeBattleHerb, "true"},
      {"return _BTL_CarryEnemy(99999)", "false"},  // no such unit
      {"return _BTL_CarryEnemy(" + player + ")", "false"},  // no enemy
      {carry(plain), "true"},
      {"return DAT_HasSelectItem()", "false"},
  });
  ASSERT_EQ(plain->race_data().carried.size(), 1u);
  EXPECT_EQ(plain->race_data().carried.front().id, kBattleHerb);
  EXPECT_EQ(plain->race_data().carried.front().count, 3);

  // One that already carries takes no second item, unless its hostile byte
  // has bit 0x02; a refused item stays selected.
  Expect({{kMakeBattleHerb, "true"}, {carry(plain), "false"}, {"return DAT_HasSelectItem()", "true"}});
  EXPECT_EQ(plain->race_data().carried.size(), 1u);
  // The first herb boss takes is the one plain just refused. With bit 0x02 in its hostile byte it
  // then accepts a second.
  Expect({{carry(boss), "true"}, {kMakeBattleHerb, "true"}, {carry(boss), "true"}});
  EXPECT_EQ(boss->race_data().carried.size(), 2u);
}

TEST_F(BattleFunctionsInBattle, TheTargetItemIsPutOnTheFloor) {
  // The room cell (x0 + 2, y0 + 1) in script positions.
  const std::int32_t x = room.x0;
  const std::int32_t z = room.y0 - 1;
  const std::string at = std::to_string(x) + ", " + std::to_string(z);
  Expect({{"return _BTL_AddSelectItem(" + at + ")", "false"}});  // nothing selected
  test_support::log_capture_t log;
  // One item is made but two are put down: unlike _BTL_CarryEnemy, placing leaves the item
  // selected. (-2, -2) is grid cell (0, 0). A NaN coordinate asks for a search instead of a named
  // cell.
  Expect({
      {kMakeBattleHerb, "true"},
      {"return _BTL_AddSelectItem(" + at + ")", "true"},
      {"return _BTL_AddSelectItem(-2, -2)", "false"},  // the grid's corner is wall
      {"return _BTL_AddSelectItem(QuietNaN, " + std::to_string(z) + ")", "true"},
      {"return DAT_HasSelectItem()", "true"},
  });
  EXPECT_NE(log.text().find("_BTL_AddSelectItem: (-2, -2) is no floor cell"), std::string::npos) << log.text();
  const std::vector<std::string> items = FloorItems();
  ASSERT_EQ(items.size(), 2u);
  const std::string named = std::to_string(x) + "," + std::to_string(z) + " " + std::to_string(kBattleHerb);
  // Exactly one item lies on the named cell, so the search must have chosen a different one for
  // the second.
  EXPECT_EQ(std::count(items.begin(), items.end(), named), 1) << "the named cell, and another one";
  for (const auto& entry : world->cell_index.entries()) {
    const ostrel::stratum::grid_no cell = ostrel::stratum::to_grid_no(entry.object->cell());
    EXPECT_GE(world->stratum.model->room_of(cell), 0) << "the search takes room cells";
  }
}

TEST_F(BattleFunctionsInBattle, PreloadingTakesTheRowsActor) {
  constexpr std::int32_t kAliased = 0x01000007;
  // The aliased row names 0x01000002 at offset 8, and that id is preloaded in place of its own.
  PutUnits({HerbRow(), std::move(items_test::unit_row(kAliased, 1).i32(8, 0x01000002))});
  screen->journal.clear();
  for (const std::int32_t id : {kBattleHerb, kAliased, 0x01000099}) Eval("BTL_PreLoad(" + std::to_string(id) + ")");
  // Three calls leave two entries: the herb under its own id and the alias under the id it names.
  // 0x01000099 has no row and is passed over without an entry.
  EXPECT_EQ(screen->journal, (std::vector<std::string>{ostrel::Interface::describe("preload", kBattleHerb),
                                                       ostrel::Interface::describe("preload", 0x01000002)}));
}

TEST_F(BattleFunctionsInBattle, TheMusicNumberIsTruncatedAndMarksTheRunChanged) {
  auto& dungeon = ostrel::data::dungeon_section();
  // The fraction is cut towards zero, so -3.7 becomes -3 where rounding down would give -4. NaN is
  // stored as INT32_MIN.
  const std::pair<const char*, std::int32_t> cases[] = {{"12.9", 12}, {"-3.7", -3}, {"0", 0}, {"QuietNaN", INT32_MIN}};
  for (const auto& [number, stored] : cases) {
    SCOPED_TRACE(number);
    // Encoding again in each pass sets bytes_valid back to 1; without it the mark left by the
    // first case would satisfy the later ones.
    dungeon.encode();
    Eval(std::string("_BTL_StoreMusicNo(") + number + ")");
    EXPECT_EQ(dungeon.get().music_number, stored);
    EXPECT_EQ(dungeon.bytes_valid, 0u);
  }
}

}  // namespace
}  // namespace script_test
