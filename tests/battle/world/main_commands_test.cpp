// The main node's commands that open the camp menu, turn the player on the
// spot and use a skill by its id.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "battle/btSystem.h"
#include "battle/unit/player_unit.h"
#include "battle/world/game_io.h"
#include "battle/world/main_node.h"
#include "camp/camp_service.h"
#include "data/btText.h"
#include "data/dungeon_record.h"
#include "data/game_sections.h"
#include "tests/battle/support/main_node_fixture.h"
#include "tests/support/bt_texts.h"
#include "tests/support/facade_double.h"
#include "tests/support/fld_tables.h"

namespace {

using ostrel::battle::main_t;
using lines_t = std::vector<std::string>;

constexpr std::int32_t kPartySkill = 0x10000300;
constexpr std::int32_t kPartyValet1 = 0x02000001, kPartyValet2 = 0x02000002;

// The camp opens its command menu as a scene the test holds.
class camp_places_t : public ostrel::camp::camp_service_t {
 public:
  std::shared_ptr<ostrel::core::core_t> make_facilitator(std::int32_t kind, std::int32_t index) override {
    opened.push_back(std::to_string(kind) + ":" + std::to_string(index));
    return scene;
  }
  std::vector<std::string> opened;
  std::shared_ptr<ostrel::core::core_t> scene;
};

class MainCommands : public battle_test::MainNodeTest<> {};

// The camp command menu opens with the floor's name as its caption: the
// floor number is integer variable 7, and a vector of only 7 entries names
// floor 0.
TEST_F(MainCommands, TheCampMenuShowsTheFloorName) {
  // A floor's name is the text of its row's name id.
  auto zero = battle_test::floor_row(0, 1, 0);
  zero.i32(8, 0x25000100);
  auto nine = battle_test::floor_row(9, 2, 0);
  nine.i32(8, 0x25000109);
  ASSERT_TRUE(test_support::put_fld_table("btFloor", 168, {zero, nine}));
  test_support::put_texts({{1, 0x25000100, {"Floor Zero"}}, {1, 0x25000109, {"Floor Nine"}}});
  const auto places = std::make_shared<camp_places_t>();
  places->scene = world;
  ostrel::camp::camp_service_slot().install(places);
  const struct {
    const char* name;
    std::vector<std::int32_t> variables;
    const char* caption;
  } cases[] = {
      {"seven entries: floor 0", {0, 0, 0, 0, 0, 0, 0}, "Floor Zero"},
      {"eight entries: floor 9", {0, 0, 0, 0, 0, 0, 0, 9}, "Floor Nine"},
      {"eight entries: a floor without a row", {0, 0, 0, 0, 0, 0, 0, 5}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::data::ivalue_section() = c.variables;
    screen->journal.clear();
    node->open_windows.clear();
    node->command_accepted = false;
    state.input_ready = true;
    node->open_camp_place(state);
    screen->run();
    EXPECT_EQ(places->opened.back(), "1:0");
    ASSERT_EQ(lines_of("caption").size(), 1u);
    EXPECT_EQ(lines_of("caption")[0].rfind(std::string("caption(\"") + c.caption + "\"", 0), 0u)
        << lines_of("caption")[0];
    EXPECT_EQ(node->open_windows.size(), 1u);
    EXPECT_TRUE(node->command_accepted);
    EXPECT_FALSE(state.input_ready);
  }
  // A refused place opens nothing and shows no caption.
  places->scene.reset();
  screen->journal.clear();
  node->open_windows.clear();
  node->command_accepted = false;
  node->open_camp_place(state);
  EXPECT_TRUE(lines_of("caption").empty());
  EXPECT_TRUE(node->open_windows.empty());
  EXPECT_FALSE(node->command_accepted);
}

// The pointer's turn turns the figure once for each change; the same
// direction, no direction or one above 7 change nothing, and no turn passes.
TEST_F(MainCommands, FacingADirectionPassesNoTurn) {
  player->dir = 4;
  const std::uint32_t turns[] = {world->pc_turn, world->en_turn};
  const struct {
    const char* name;
    std::int32_t direction;
    std::int32_t facing;
    bool turned;
  } cases[] = {
      {"east", 2, 2, true},
      {"east again", 2, 2, false},
      {"north-west", 7, 7, true},
      {"no direction", -1, 7, false},
      {"a direction above 7", 8, 7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screen->journal.clear();
    node->input_side.pointing.screen = {10.0f, 20.0f};
    node->input_side.target.last_cell = {3, 3};
    node->face_direction(c.direction, true);
    screen->run();
    EXPECT_EQ(player->dir, c.facing);
    char line[64];
    std::snprintf(line, sizeof line, "turn(0x%08X,%d,false,false)", static_cast<unsigned>(player->serial),
                  c.direction);
    EXPECT_EQ(lines_of("turn"), c.turned ? lines_t{line} : lines_t{});
    EXPECT_EQ(node->input_side.last_facing_position.x, 10.0f) << "the pointer position is kept in every case";
    EXPECT_EQ(node->input_side.target.last_cell == ostrel::stratum::none_point, c.turned);
  }
  EXPECT_EQ(world->pc_turn, turns[0]);
  EXPECT_EQ(world->en_turn, turns[1]);
}

// A skill of effect type 55 with parameter 0x220000fb needs the whole party:
// a valet missing from the dungeon record, or one too many there, refuses.
TEST_F(MainCommands, ThePartySkillNeedsTheWholeParty) {
  test_support::fld_record_t skill(88);
  skill.i32(0, kPartySkill).i32(28, 55).i32(32, 0x220000fb);
  ASSERT_TRUE(test_support::put_fld_table("btSkill", 88, {skill}));
  ostrel::data::game_sections().avalet.get_for_update() = {kPartyValet1, kPartyValet2};
  auto& record = ostrel::data::dungeon_section().get_for_update();
  record.extra = std::make_unique<ostrel::data::dungeon_extra_t>();
  const struct {
    const char* name;
    std::set<std::int32_t> party;
  } refused[] = {{"a valet missing", {kPartyValet1}}, {"an extra valet", {kPartyValet1, kPartyValet2, 0x02000003}}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    record.extra->members = c.party;
    const std::uint32_t turn = world->pc_turn;
    EXPECT_FALSE(node->use_skill_command(state, kPartySkill));
    EXPECT_EQ(world->pc_turn, turn) << "nothing started";
    EXPECT_EQ(node->last_action, main_t::last_action_t{});
  }
  EXPECT_FALSE(node->use_skill_command(state, 0x10009999)) << "an unknown id";
  record.extra->members = {kPartyValet1, kPartyValet2};
  EXPECT_TRUE(node->use_skill_command(state, kPartySkill));
  EXPECT_TRUE(node->command_accepted);
}

// The battle's game-state interface exists only while a battle with its
// main node runs.
TEST_F(MainCommands, TheInterfaceNeedsTheRunningBattle) {
  EXPECT_EQ(ostrel::battle::make_io(), nullptr) << "the test's world is not the running one";
}

}  // namespace
