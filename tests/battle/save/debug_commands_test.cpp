/*
 * Types debug words into run_debug_commands and checks what each leaves behind: the battle result,
 * changed world or player state, sounds, the log report and facade calls. The fixture's type()
 * appends to one buffer that lasts the whole test and wraps it in a fresh input, so text that was
 * not consumed is still there on the next call. The result section and the ivalues persist between
 * calls too, so cases reset them before typing. Throughout, se003 goes with a refused command, and
 * a checked return of true goes with a battle result having been set.
 */
#include "battle/save/debug_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "battle/act/order.h"
#include "battle/input/input_tests.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "data/dropped.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_rows.h"
#include "data/status_record.h"
#include "interface/describe.h"
#include "scenario/state/SystemFlags.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/service_doubles.h"
#include "tests/support/fld_tables.h"
#include "tests/support/log_capture.h"
#include "tests/support/rules_double.h"

namespace {

using namespace ostrel::battle;

// Sounds and node removals are recorded here through callbacks instead of being carried out. The
// input is a member so that a test can still read what the check wrote to it, such as unconsumed,
// after type() has returned.
class DebugCommands : public battle_test::FacadeFloorTest {
 protected:
  void SetUp() override {
    FacadeFloorTest::SetUp();
    // Floors 11 and 6011 exist; their rows name level 5 and floor 12.
    ASSERT_TRUE(test_support::put_fld_table(
        "btFloor", 168,
        {test_support::fld_record_t(168).i32(0, 11).i32(4, 5).i32(8, 0x25000001).i32(12, 12),
         test_support::fld_record_t(168).i32(0, 6011).i32(4, 5).i32(8, 0x25000002).i32(12, 12)}));
    // The setters take a byte offset first, and offset 0 holds the id that find_unit_row looks up:
    // 1 for the units and players below, 600 for the objects laid in the win test.
    ASSERT_TRUE(test_support::put_fld_table(
        "btUnit", 76,
        {test_support::fld_record_t(76).i32(0, 1).i32(12, 12).i32(16, 1).f32(44, 30.0f),
         test_support::fld_record_t(76).i32(0, 600).i32(12, 4).i32(20, 2)}));
    build_room(6, 6);
  }
  void TearDown() override {
    // The dungeon context is set through a free function and does not belong to the fixture, so
    // without this reset a kind chosen by one test could carry over into the next.
    ostrel::info::reset_dungeon_context();
    FacadeFloorTest::TearDown();
  }
  // Types the text with the Apps key held (or not) and runs the check.
  bool type(const std::string& text, bool apps = true) {
    typed += text;
    input = debug_input_t{};
    // The check edits this buffer in place: a recognised word empties it, including any characters
    // before the word, while an unfinished one stays so that later characters can complete it.
    input.typed = &typed;
    input.apps_held = apps;
    input.play_se = [this](const char* name) { sounds.push_back(name); };
    input.remove_node = [this] { ++removed; };
    return run_debug_commands(*world, input);
  }
  // Returns a reference, so assigning {} clears the shared section itself. A cleared result reads
  // -1, which is how the tests see that no ending was set.
  ostrel::data::result_record_t& result() { return ostrel::data::result_section(); }

  std::string typed;
  debug_input_t input;
  std::vector<std::string> sounds;
  int removed = 0;
};

// The typed number is one higher than the floor id: 12 leads to 11 in dungeon kind 0 and to 6011
// in kind 3. A refused jump still consumes its text, but it leaves the result at -1 and plays
// se003.
TEST_F(DebugCommands, FloorJumpsGoToTheTypedFloorOfTheDungeonsBlock) {
  struct case_t {
    const char* name;
    std::int32_t kind, maze_level;
    std::uint32_t floor_word;
    const char* text;
    bool jumped;
    std::int32_t target;
  };
  // "xx12F" shows that leading characters and letter case do not matter. The table has no row for
  // 40f, the boss case differs from the first only in the upper half of the floor word, and the
  // twenty nines exceed even 64 bits, so the number must be refused without wrapping round to a
  // real floor.
  const case_t cases[] = {
      {"normal dungeon", 0, 0, 0x00000003, "xx12F", true, 11},
      {"dungeon kind 3", 3, 1, 0x00000003, "12f", true, 6011},
      {"no such floor", 0, 0, 0x00000003, "40f", false, 0},
      {"a boss floor refuses", 0, 0, 0x00030003, "12f", false, 0},
      {"too large a number", 0, 0, 0x00000003, "99999999999999999999f", false, 0},
      {"another dungeon kind", 2, 1, 0x00000003, "12f", false, 0},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::info::set_dungeon_context(c.kind, c.maze_level, 0, false);
    world->floor_record.floor_word = c.floor_word;
    result() = {};
    ostrel::data::set_ivalue(33, 0);
    sounds.clear();
    removed = 0;
    // A new capture for each pass keeps the report at the very start of the text, which the
    // six-character prefix check relies on.
    test_support::log_capture_t log;
    EXPECT_EQ(type(c.text), c.jumped);
    EXPECT_TRUE(typed.empty());
    if (c.jumped) {
      EXPECT_EQ(ostrel::data::ivalue(33), c.target);
      EXPECT_EQ(result().result, 4);
      EXPECT_EQ(result().value, static_cast<std::int32_t>(0x80000001u));
      EXPECT_EQ(removed, 1);
      EXPECT_EQ(sounds, std::vector<std::string>{"se001"});
      EXPECT_EQ(log.text().substr(0, 6), "@12F\r\n");
      EXPECT_NE(log.text().find("before\tserial:"), std::string::npos);
      EXPECT_NE(log.text().find("after serial:" + std::to_string(c.target) + " floor:12 level:5 type:normal\r\n\r\n"),
                std::string::npos);
    } else {
      EXPECT_EQ(result().result, -1);
      EXPECT_EQ(sounds, std::vector<std::string>{"se003"});
    }
  }
  sounds.clear();
  // Unlike 40f, which is recognised and then refused aloud, 0f is not taken as a command at all:
  // no sound plays and the input is flagged as unconsumed.
  EXPECT_FALSE(type("0f")) << "0f is no floor jump";
  EXPECT_TRUE(sounds.empty());
  EXPECT_TRUE(input.unconsumed);
}

TEST_F(DebugCommands, EndingWordsSetTheBattleResult) {
  struct case_t {
    const char* word;
    std::int32_t code;
    std::int32_t value;
    const char* report;
  };
  const case_t cases[] = {{"ESC", 1, 0, "@ESC\t"},
                          {"out", 2, 0, "@OUT\t"},
                          {"next", 4, static_cast<std::int32_t>(0x80000001u), "@NEXT\t"},
                          {"lose", 3, static_cast<std::int32_t>(0x80000001u), "@LOSE\t"}};
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.word);
    // Needed before each word, because a result left by the previous one would block the next
    // command, as the last expectation in this loop shows.
    result() = {};
    removed = 0;
    test_support::log_capture_t log;
    EXPECT_TRUE(type(c.word));
    EXPECT_EQ(result().result, c.code);
    EXPECT_EQ(result().value, c.value);
    EXPECT_FALSE(input.unconsumed);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(log.text().substr(0, std::string(c.report).size()), c.report);
    EXPECT_FALSE(type("out")) << "no command while a result is set";
    typed.clear();
  }
}

// The same two letters are tried before and after the debug flag is set. At first they just sit in
// the buffer; lvu, typed with the Apps key, sets the flag, and from then on uu runs without the
// key.
TEST_F(DebugCommands, WordsWithoutTheAppsKeyWaitForTheDebugFlag) {
  EXPECT_FALSE(type("uu", false));
  EXPECT_FALSE(world->state.debug_flag);
  EXPECT_EQ(typed, "uu") << "not a command yet";
  typed.clear();
  test_support::log_capture_t log;
  type("lvu");
  EXPECT_TRUE(world->state.debug_flag);
  EXPECT_NE(log.text().find("@LVU\t"), std::string::npos);
  log.clear();
  type("uu", false);
  EXPECT_NE(log.text().find("@UU\t"), std::string::npos);
  EXPECT_TRUE(typed.empty());
}

// Follows the flag word through its toggles: opm turns 0x02 into 0 and then 0 into all ones, and
// rmap flips bit 0 alone, giving 0xFFFFFFFE. Switching off plays se002 and switching on plays
// se001.
TEST_F(DebugCommands, RevealTogglesSaveAndTheMagicPointLimit) {
  world->state.fixed4 = 0x02;
  type("opm");
  EXPECT_EQ(world->state.fixed4, 0u) << "a non-zero word is cleared";
  type("opm");
  EXPECT_EQ(world->state.fixed4, 0xFFFFFFFFu);
  type("rmap");
  EXPECT_EQ(world->state.fixed4, 0xFFFFFFFEu);
  EXPECT_EQ(sounds, (std::vector<std::string>{"se002", "se001", "se002"}));
  // Each toggle shows the scope over the new flag word, then refreshes the reveal.
  const auto scope = std::find(facade->journal.rbegin(), facade->journal.rend(),
                               ostrel::Interface::describe("scope", world->state.combined));
  // The search runs backwards, so the previous reverse iterator is the entry written just after
  // the scope line. Both checks must hold before that entry may be read: the line has to exist and
  // must not be the last one.
  ASSERT_NE(scope, facade->journal.rend());
  ASSERT_NE(scope, facade->journal.rbegin());
  EXPECT_EQ(*std::prev(scope), "reveal(false)");

  sounds.clear();
  type("save");
  EXPECT_FALSE(Script::GetSystemFlag(1));
  // The system flag reads false after both attempts, so the sounds tell them apart: se002 for the
  // first and se003 once saving is disabled.
  world->save_disabled = true;
  type("save");
  EXPECT_FALSE(Script::GetSystemFlag(1));
  EXPECT_EQ(sounds, (std::vector<std::string>{"se002", "se003"}));

  // The value goes 3, 2, 2, 4: the second spdn stays at the floor of 2, and spup then climbs from
  // there.
  ostrel::data::set_ivalue(14, 3);
  type("spdn");
  type("spdn");
  EXPECT_EQ(ostrel::data::ivalue(14), 2) << "never below 2";
  type("spup");
  EXPECT_EQ(ostrel::data::ivalue(14), 4);
}

// Covers three outcomes of one word: refusal with neither enemy nor exit, defeat of the enemies
// with the battle going on (false), and leaving through an exit (true).
TEST_F(DebugCommands, WinTakesTheWayOutOrDefeatsTheEnemies) {
  EXPECT_FALSE(type("win"));
  EXPECT_EQ(sounds, std::vector<std::string>{"se003"}) << "nothing to defeat";
  // An enemy falls; a boss (type bit 9) and a valet stay.
  auto enemy = make_unit(ostrel::data::find_unit_row(1), {1, 1}, 0x0100, world.get());
  auto boss = make_unit(ostrel::data::find_unit_row(1), {2, 1}, 0x0300, world.get());
  auto valet = make_unit(ostrel::data::find_unit_row(1), {3, 1}, 0x0002, world.get());
  for (const auto& u : {enemy, boss, valet}) {
    u->hp_value = 5.0;
    // The map is keyed by the serial as a signed number, so the lookups below need the same cast.
    world->units[static_cast<std::int32_t>(u->serial)] = u;
  }
  sounds.clear();
  // Emptied so that the later non-empty check can be met only by calls that this win makes.
  facade->journal.clear();
  EXPECT_FALSE(type("win"));
  EXPECT_EQ(sounds, std::vector<std::string>{"se001"});
  EXPECT_EQ(world->units.count(static_cast<std::int32_t>(enemy->serial)), 0u);
  EXPECT_EQ(enemy->hp(), 0.0);
  EXPECT_EQ(world->units.count(static_cast<std::int32_t>(boss->serial)), 1u);
  EXPECT_EQ(world->units.count(static_cast<std::int32_t>(valet->serial)), 1u);
  EXPECT_FALSE(facade->journal.empty()) << "the fall's orders play at once";
  sounds.clear();
  // The order matters: the expected value is the middle entry, so neither taking the first object
  // nor letting the last one win would pass.
  for (const std::uint32_t no : {0x80000001u, 0x80000005u, 0x80000002u}) {
    ostrel::battle::unit::object_args_t a;
    a.system = world.get();
    a.data = ostrel::data::find_unit_row(600);
    a.serial = ostrel::battle::unit::make_serial(counter);
    world->cell_index.add(std::make_shared<ostrel::battle::unit::ltrap_t>(
        a, ostrel::stratum::point_t{3, 3}, static_cast<std::int32_t>(no), false, ostrel::battle::unit::ltrap_t::no_count));
  }
  EXPECT_TRUE(type("win"));
  EXPECT_EQ(result().result, 4);
  EXPECT_EQ(result().value, static_cast<std::int32_t>(0x80000005u)) << "the second exit ends the walk";
  EXPECT_EQ(removed, 1);
}

TEST_F(DebugCommands, OnlyTheLast79TypedCharactersCountAndAResumedBattleLeavesWithEscape) {
  // With ESC added the buffer holds 83 characters; the last 79 are 76 x's and the word, so it
  // still matches.
  typed = std::string(80, 'x');
  EXPECT_TRUE(type("ESC"));
  EXPECT_EQ(result().result, 1);
  result() = {};
  const std::string long_word(80, 'q');
  // The buffer is 81 characters, of which 79 count, so the 80-letter word cannot fit but its
  // 79-letter tail matches exactly.
  std::string buffer = "a" + long_word;
  EXPECT_FALSE(take_typed_suffix(&buffer, long_word)) << "a word longer than the buffer never matches";
  EXPECT_TRUE(take_typed_suffix(&buffer, long_word.substr(1)));
  EXPECT_TRUE(buffer.empty());

  typed.clear();
  EXPECT_FALSE(type(""));
  world->resumed = true;
  typed.clear();
  // Built by hand because type() starts from a fresh input on each call and would drop
  // escape_pressed. No text is typed, so the key alone has to end the resumed battle, with the
  // same result code as the word ESC.
  input = debug_input_t{};
  input.typed = &typed;
  input.escape_pressed = true;
  input.play_se = [this](const char* name) { sounds.push_back(name); };
  input.remove_node = [this] { ++removed; };
  sounds.clear();
  EXPECT_TRUE(run_debug_commands(*world, input));
  EXPECT_EQ(result().result, 1);
  EXPECT_EQ(sounds, std::vector<std::string>{"se002"});
}

// Compares the whole facade journal for each word, so an extra, missing or reordered call fails
// the test.
TEST_F(DebugCommands, ResourceWordsShowTheNewValuesOnTheFacade) {
  using ostrel::Interface::describe;
  namespace status = ostrel::battle::unit::player_status;
  static const std::uint32_t table[4] = {1, 2, 3, 4};
  const auto player = std::make_shared<unit::player_unit_t>(unit::unit_args_new(
      world.get(), world->stratum_cell, ostrel::data::find_unit_row(1), {2, 2}, 3, 0x01, table));
  world->units[static_cast<std::int32_t>(player->serial)] = player;
  ostrel::data::set_ivalue(14, 8);
  // A companion that is not on the floor, still standing.
  constexpr std::int32_t stored_valet = 0x21000050;
  ostrel::data::status_section().get_for_update().valets[stored_valet].get_for_update().hit_points = 5.0;

  const std::uint32_t serial = player->serial;
  const auto footer = [&] {
    return describe("footer_hp", serial, player->hp(), player->max_hp(), player->in_danger() ? 1 : 0);
  };
  const auto mp = [] { return describe("change_mp", double(status::mp()), double(status::mp_max()), false); };
  struct case_t {
    const char* word;
    // A function rather than a ready list, because the expected lines must be built after the
    // command has run, from the hit points and limits it has just changed.
    std::function<std::vector<std::string>()> lines;
  };
  const case_t cases[] = {
      {"dying", [&] { return std::vector<std::string>{describe("change_hp", 1.0, player->max_hp(), 0), footer()}; }},
      {"flabby", [&] { return std::vector<std::string>{mp()}; }},
      {"denied", [&] { return std::vector<std::string>{describe("change_dp", 0.0, false)}; }},
      {"hungry", [&] { return std::vector<std::string>{describe("change_tp", serial, 0.0, double(status::tp_max()))}; }},
      {"spup", [&] { return std::vector<std::string>{mp()}; }},
      {"cure",
       [&] {
         // Health, mp and tp are reported at the player's own maximum, dp at 32767. The stored
         // companion, which has no unit on this floor, is reported by id with DBL_MAX for both
         // numbers.
         return std::vector<std::string>{describe("change_hp", player->max_hp(), player->max_hp(), 0), footer(), mp(),
                                         describe("change_tp", serial, double(status::tp_max()), double(status::tp_max())),
                                         describe("change_dp", 32767.0, false),
                                         describe("change_valet_hp_by_id", stored_valet, DBL_MAX, DBL_MAX)};
       }},
      {"itm", [] { return std::vector<std::string>{"update_markers()", "refresh_markers()"}; }},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.word);
    // Puts dp back to a value that is neither 0 nor 32767, so denied and cure each start from
    // something they have to change.
    status::set_dp(5.0f);
    facade->journal.clear();
    type(c.word);
    EXPECT_TRUE(typed.empty());
    EXPECT_EQ(facade->journal, c.lines());
  }

  // "full" shows the player's new level before the recovery.
  status::set_level(*player, 3);
  facade->journal.clear();
  type("full");
  ASSERT_FALSE(facade->journal.empty());
  EXPECT_EQ(facade->journal.front(), describe("make_pc_level_callback", player->level()));
  EXPECT_EQ(facade->journal[1].substr(0, 10), "change_hp(");
}

// Flag 0x40 in the difficulty is the lock. Under it lvu and uu are still consumed but neither
// change the level nor heal, while full and cure heal and leave the level at 10.
TEST_F(DebugCommands, TheLevelLockKeepsTheLevelAndOnlyTheRecoveryWordsStillHeal) {
  namespace status = ostrel::battle::unit::player_status;
  static const std::uint32_t table[4] = {1, 2, 3, 4};
  const auto player = std::make_shared<unit::player_unit_t>(unit::unit_args_new(
      world.get(), world->stratum_cell, ostrel::data::find_unit_row(1), {2, 2}, 3, 0x01, table));
  world->units[static_cast<std::int32_t>(player->serial)] = player;
  world->active_player_cache = player;
  ostrel::info::difficultyinf_t difficulty{};
  // The world holds a pointer, so changing difficulty.flags inside the loop takes effect for the
  // next command without setting it again.
  world->difficulty = &difficulty;
  const auto healed = [this] {
    // Matches only lines that begin with the text, so other calls that report hit points, such as
    // footer_hp, do not count as healing.
    return std::any_of(facade->journal.begin(), facade->journal.end(),
                       [](const std::string& line) { return line.rfind("change_hp(", 0) == 0; });
  };
  struct case_t {
    const char* word;
    bool apps;
    bool locked;
    std::int32_t level_step;
    bool heals;
  };
  // The order matters: the first lvu sets the debug flag, without which nn and uu, typed without
  // the Apps key, would stay in the buffer as plain text.
  const case_t cases[] = {
      {"lvu", true, false, 1, true},  {"nn", false, false, -1, true}, {"lvu", true, true, 0, false},
      {"uu", false, true, 0, false},  {"full", true, true, 0, true},  {"cure", true, true, 0, true},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(std::string(c.word) + (c.locked ? " locked" : ""));
    difficulty.flags = c.locked ? 0x40 : 0;
    status::set_level(*player, 10);
    // Read after set_level and before the command, since the stepping words are expected to count
    // from this stored level: one more for lvu, one less for nn.
    const std::int32_t saved_level = ostrel::data::pc_section().level;
    facade->journal.clear();
    type(c.word, c.apps);
    EXPECT_TRUE(typed.empty());
    EXPECT_EQ(player->level(), c.level_step == 0 ? 10 : saved_level + c.level_step);
    EXPECT_EQ(healed(), c.heals);
  }
  EXPECT_TRUE(world->state.debug_flag);
}

}  // namespace
