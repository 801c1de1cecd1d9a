/*
 * Drives the placement of the player and the accompanying valets on small drawn floors, at three
 * levels: the script call that picks a character and a cell, the placing of the whole party with
 * its finishing step, and the making of a single player unit. The tests feed these through shared
 * game data (the owned ids, value 0, the stored status and valet lists), so each one sets what it
 * depends on before placing. Results are read back from the world's unit tables and from the
 * journal of the facade double, which fills when the facade is run.
 */
#include "battle/world/player_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "interface/describe.h"
#include "battle/stratum/grid.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/valet_unit.h"
#include "data/game_sections.h"
#include "tests/battle/stratum/ascii_floor.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/facade_double.h"
#include "tests/support/fld_tables.h"
#include "tests/support/log_capture.h"
#include "tests/support/rules_double.h"

namespace {

using ostrel::Interface::describe;
using ostrel::stratum::none;
using ostrel::stratum::point_t;

constexpr std::int32_t kHero = 0x01000001, kHeroine = 0x01000002, kV1 = 0x01000201, kV2 = 0x01000202,
                       kV3 = 0x01000203;

// Room 1 (4 x 3) at (1, 1) and room 2 (3 x 3) at (8, 1).
const std::string hero_floor =
    "############\n"
    "#1111...222#\n"
    "#1111###222#\n"
    "#1111###222#\n"
    "############\n";

class PlayerPlacement : public battle_test::FacadeFloorTest {
 protected:
  // The base set-up comes first, then the rules double, which is installed for worlds made
  // afterwards, and last the unit table that every placement looks its character up in.
  void SetUp() override {
    FacadeFloorTest::SetUp();
    ostrel::test::rules_double_t::install_for_new_worlds(std::make_shared<ostrel::test::rules_double_t>());
    std::vector<test_support::fld_record_t> rows;
    // One row per id used as a valid unit. The id 0x01000999 is left out on purpose, so the tests
    // can use it as a character with no row.
    for (std::int32_t id : {kHero, kHeroine, kV1, kV2, kV3})
      rows.push_back(test_support::fld_record_t(76).i32(0, id).i32(8, 0x21FFFFFF).i32(12, 1).i32(16, 1));
    ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, rows));
  }
};

TEST_F(PlayerPlacement, TheScriptPlacesTheOwnedCharacterInTheMiddleOfARoom) {
  build_picture(hero_floor);
  ostrel::data::player_id_set() = {kHeroine, kHero};
  // This id is not among the owned ones, so the call has to fall back to an owned character and
  // write its id back to value 0.
  ostrel::data::set_ivalue(0, 0x01000009);
  // A copy of the engine: drawing from it foretells the room without moving the world's own engine
  // on. A reference here would spoil the state comparison below.
  auto peek = world->locate_random;
  const std::uint32_t room = peek() % 2;
  // The middle is the room's corner plus half its size, rounded down: room 1 gives (1 + 4 / 2, 1 +
  // 3 / 2) = (3, 2), room 2 gives (8 + 3 / 2, 1 + 3 / 2) = (9, 2).
  const point_t middle = room == 0 ? point_t{3, 2} : point_t{9, 2};
  const auto engine = world->locate_random.state();

  // With no position and direction -1 the defaults apply: the middle of the drawn room, and
  // direction 4.
  ASSERT_TRUE(ostrel::battle::script_set_player(world.get(), none, none, -1));
  EXPECT_EQ(ostrel::data::ivalue(0), kHero) << "the smallest owned id";
  auto player = world->active_player();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->cell(), middle);
  EXPECT_EQ(player->dir, 4);
  EXPECT_EQ(world->general_value, ostrel::stratum::to_grid_no(middle));
  EXPECT_EQ(world->locate_random.state(), engine) << "the engine was only peeked";

  // Since the first call left the engine where it was, the same draw picks the same room, but a
  // new unit object stands there.
  ASSERT_TRUE(ostrel::battle::script_set_player(world.get(), none, none, 2));
  EXPECT_NE(world->active_player(), player);
  EXPECT_EQ(world->active_player()->cell(), middle) << "the same room again";
  EXPECT_EQ(world->active_player()->dir, 2);
  std::size_t players = 0;
  // Bit 0 of the type marks a player unit. Counting over all units shows a replaced player that is
  // still registered, which the active player alone would not reveal.
  for (const auto& [serial, object] : world->units) {
    const auto* u = dynamic_cast<const ostrel::battle::unit::unit_t*>(object.get());
    players += u && (u->type & 1) != 0 ? 1 : 0;
  }
  EXPECT_EQ(players, 1u) << "the previous player unit left the floor";

  ASSERT_TRUE(ostrel::battle::script_set_player(world.get(), 2, 0, 6));
  EXPECT_EQ(world->active_player()->cell(), (point_t{4, 2})) << "script positions are grid positions minus 2";
}

TEST_F(PlayerPlacement, RefusalsPlaceNobody) {
  test_support::log_capture_t log;
  // A floor of open cells without any room digit, so a given position can work while a default one
  // has no room to choose.
  build_picture("#####\n#...#\n#####\n");
  ostrel::data::player_id_set().clear();
  ostrel::data::set_ivalue(0, kHero);
  EXPECT_FALSE(ostrel::battle::script_set_player(world.get(), 1, 1, 4)) << "no owned character";
  EXPECT_EQ(ostrel::data::ivalue(0), 0);

  // Here the chosen id is owned, so the refusal comes from the missing unit row and not from the
  // choice of character.
  ostrel::data::player_id_set() = {kHero, 0x01000999};
  ostrel::data::set_ivalue(0, 0x01000999);
  EXPECT_FALSE(ostrel::battle::script_set_player(nullptr, 1, 1, 4)) << "no battle world";
  EXPECT_FALSE(ostrel::battle::script_set_player(world.get(), 1, 1, 4)) << "no unit row";
  EXPECT_EQ(world->active_player(), nullptr);

  ostrel::data::set_ivalue(0, kHero);
  // One missing coordinate is enough to ask for the default position; the given 1 does not rescue
  // the call.
  EXPECT_FALSE(ostrel::battle::script_set_player(world.get(), none, 1, 4)) << "no room for a default position";
  EXPECT_NE(log.text().find("no room for a default position"), std::string::npos);
  // Script position (0, -1) is grid cell (2, 1), the middle of the open cells. The same character
  // and floor now succeed, so only the position caused the refusal before.
  EXPECT_TRUE(ostrel::battle::script_set_player(world.get(), 0, -1, 4));
}

TEST_F(PlayerPlacement, ANewPlayerTakesOverTheHitPoints) {
  build_room(6, 5);
  // Stored hit points below 1 are raised to 1 and higher ones are kept: 7 stays 7, while 0.5 and
  // -3 both become 1. The result is read from the status section, so the raised value is written
  // back there.
  struct {
    double stored, expected;
  } cases[] = {{7.0, 7.0}, {0.5, 1.0}, {-3.0, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    ostrel::data::status_section().get_for_update().hit_points = c.stored;
    const auto player = ostrel::battle::create_player_unit(*world, kHeroine, {3, 3}, 4, true);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(ostrel::data::status_section().get().hit_points, c.expected);
    EXPECT_EQ(world->active_player(), player);
    EXPECT_EQ(player->type, 0x00000001u);
  }
  EXPECT_EQ(ostrel::battle::create_player_unit(*world, 0x01000999, {3, 3}, 4, true), nullptr);
}

TEST_F(PlayerPlacement, StoredValetsComeFirstAndEachOnce) {
  build_room(8, 6);
  // The player's display set-up is the one queuing the scope.
  const auto set_ups = [this] {
    facade->run();
    return std::count_if(facade->journal.begin(), facade->journal.end(),
                         [](const std::string& line) { return line.rfind("scope(", 0) == 0; });
  };
  // The entry map names kV2 and the hero, while the valet list names all three valets. kV2 must
  // come first and must not be made again from the list, and the hero's entry must not yield a
  // valet.
  ostrel::data::unit_entry_map()[kV2] = {};
  ostrel::data::unit_entry_map()[kHero] = {};
  ostrel::data::game_sections().avalet.get_for_update() = {kV1, kV2, kV3};

  const auto first = ostrel::battle::set_player(*world, kHero, {3, 3}, 4);
  ASSERT_TRUE(first.ok);
  std::vector<std::int32_t> order;
  // The order is taken from the acting units, as the returned valets are looked up by id. Units
  // that are not valets, such as the player, fail the cast and are skipped.
  for (const auto& [key, weak] : world->acting_units) {
    const auto* valet = dynamic_cast<const ostrel::battle::unit::valet_unit_t*>(weak.lock().get());
    if (valet) order.push_back(valet->valet_id);
  }
  EXPECT_EQ(order, (std::vector<std::int32_t>{kV2, kV1, kV3}));
  EXPECT_EQ(first.valets.size(), 3u);
  ASSERT_EQ(first.valet_handles.size(), 3u) << "each new valet's presentation handle";
  for (const auto& [valet, handle] : first.valet_handles) EXPECT_NE(handle, nullptr);
  EXPECT_FALSE(world->setup_pending);

  // The condition is stored after the valet was made and before the finishing step, so its absence
  // afterwards shows that the finishing step cleared it.
  ostrel::data::status_section().get_for_update().valets[kV1].get_for_update().conditions.emplace(
      0x24000001, ostrel::data::condition_entry_t{});
  ostrel::battle::finish_player_placement(*world, nullptr, first);
  EXPECT_TRUE(ostrel::data::status_section().get().valets[kV1].get().conditions.empty());
  EXPECT_EQ(set_ups(), 1);
  // The journal line for an empty condition list on this valet's serial, built with the same
  // formatter so it can be compared whole.
  const std::string cleared =
      describe("actor_condition", first.valets.at(kV1)->serial, std::vector<std::int32_t>{});
  EXPECT_EQ(std::count(facade->journal.begin(), facade->journal.end(), cleared), 2)
      << "shown with the new actor, then again once the stored condition was cleared";

  // Placing the player again over the same world finds the three valets registered, so it returns
  // none, and without a finishing step the total of set-ups stays at 1.
  const auto again = ostrel::battle::set_player(*world, kHero, {3, 3}, 4);
  ASSERT_TRUE(again.ok);
  EXPECT_TRUE(again.valets.empty()) << "registered valets are not made twice";
  EXPECT_EQ(set_ups(), 1);
}

// With the place search, the active valets stand on the free
// cells nearest the player, each with its figure, footer and companion panel;
// where walls close in, the search goes on along the open cells.
TEST_F(PlayerPlacement, ActiveValetsStandBesideThePlayer) {
  // Script cell (1, 0) is grid (3, 2), the centre of a 5 x 3 room with eight free neighbours, so
  // any two of them will do. In the one-row passage (-1, -1) is grid (1, 1), whose single free
  // neighbour is (2, 1), so the second valet goes on to (3, 1).
  struct {
    const char* picture;
    point_t script_cell;  // the script's position (grid position minus 2)
    std::int32_t dir;
    std::vector<point_t> expected;  // the valets' cells, in id order; empty: any cell next to the player
  } cases[] = {
      {"#######\n#11111#\n#11111#\n#11111#\n#######\n", {1, 0}, 4, {}},
      {"#######\n#11111#\n#11111#\n#11111#\n#######\n", {1, 0}, -1, {}},
      {"########\n#......#\n########\n", {-1, -1}, 2, {{2, 1}, {3, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    build_picture(c.picture);
    ostrel::data::player_id_set() = {kHero};
    ostrel::data::set_ivalue(0, kHero);
    // The stored entries and the journal outlive a pass of the loop, so both are emptied to keep
    // one case from answering for the next.
    ostrel::data::unit_entry_map().clear();
    ostrel::data::game_sections().avalet.get_for_update() = {kV1, kV2};
    facade->journal.clear();

    ASSERT_TRUE(ostrel::battle::script_set_player(world.get(), c.script_cell.x, c.script_cell.y, c.dir));
    facade->run();
    const auto player = world->active_player();
    ASSERT_NE(player, nullptr);
    std::vector<point_t> cells;
    for (const std::int32_t id : {kV1, kV2}) {
      const auto found = world->valets_by_id.find(id);
      ASSERT_NE(found, world->valets_by_id.end()) << std::hex << id;
      const auto valet = found->second.lock();
      ASSERT_NE(valet, nullptr);
      cells.push_back(valet->cell());
      EXPECT_TRUE(world->units.contains(static_cast<std::int32_t>(valet->serial)));
      EXPECT_EQ(valet->dir, player->dir);
      // The serial is written as the journal writes it, so each line is matched by operation and
      // unit together and another valet's line cannot satisfy the check.
      char serial[16];
      std::snprintf(serial, sizeof serial, "0x%08X", valet->serial);
      for (const std::string op : {"add_actor({", "footer_hp(", "add_valet_cockpit("})
        EXPECT_NE(std::find_if(facade->journal.begin(), facade->journal.end(),
                               [&](const std::string& line) { return line.rfind(op + serial, 0) == 0; }),
                  facade->journal.end())
            << op << serial;
    }
    EXPECT_NE(cells[0], cells[1]);
    if (!c.expected.empty()) {
      EXPECT_EQ(cells, c.expected);
      continue;
    }
    // The larger of the two axis distances counts a diagonal step as 1, so all eight cells around
    // the player pass; the player's own cell, at distance 0, is ruled out separately.
    for (const point_t cell : cells) {
      EXPECT_NE(cell, player->cell());
      EXPECT_LE(std::max(std::abs(cell.x - player->cell().x), std::abs(cell.y - player->cell().y)), 1);
    }
  }
}

}  // namespace
