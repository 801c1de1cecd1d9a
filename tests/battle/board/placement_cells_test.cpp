/*
 * Checks which cells are offered for placing things on a floor, and how objects and items are then
 * put on a cell. placement_cells gathers room, corridor or all walkable tiles, drops those beside
 * exits, in an excluded rectangle or near the player, and returns the rest in an order drawn from
 * locate_random, or nothing when fewer than ten are left. put_lower and put_item build objects
 * that enter the world's cell index. Floors come from text pictures, and the player is the unit in
 * the world's active-player cache.
 */
#include "battle/board/placement_cells.h"
#include "battle/logic/roster/spawn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "battle/stratum/grid.h"
#include "battle/unit/object.h"
#include "data/dungeon_record.h"
#include "data/game_sections.h"
#include "tests/battle/stratum/ascii_floor.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/fld_tables.h"

namespace {

using ostrel::battle::placement_cells;
using ostrel::stratum::grid_no;
using ostrel::stratum::point_t;

// Room 1 (4 x 3) and room 2 (2 x 3) joined by a corridor of 14 tiles; the
// exits are the corridor's end tiles (5, 1) and (18, 1).
const std::string two_rooms =
    "######################\n"
    "#1111..............22#\n"
    "#1111##############22#\n"
    "#1111##############22#\n"
    "######################\n";

class PlacementCells : public battle_test::FacadeFloorTest {
 protected:
  void put_player(point_t cell) {
    player_row_ = battle_test::unit_row(0x01000001);
    player_ = make_unit(&player_row_, cell, 0x0001, world.get());
    world->active_player_cache = player_;
  }
  // The cells come back in random order, so sets of cells are compared sorted; binary_search and
  // adjacent_find need the sorting too.
  static std::vector<grid_no> sorted(std::vector<grid_no> cells) {
    std::sort(cells.begin(), cells.end());
    return cells;
  }
  static grid_no at(std::int32_t x, std::int32_t y) { return ostrel::stratum::to_grid_no({x, y}); }

  ostrel::info::unitinf_t player_row_{};
  std::shared_ptr<battle_test::test_unit_t> player_;
};

TEST_F(PlacementCells, TheModesAndExclusionsGiveTheirCells) {
  build_picture(two_rooms);
  const ostrel::stratum::rect_t left_half{1, 1, 3, 4};
  // The counts follow from the picture. The rooms have 12 + 6 cells and lose (4, 1), (4, 2), (19,
  // 1) and (19, 2), which touch an exit, diagonals included: 14. The corridor's 14 tiles lose two
  // at each end: 10. Together that is 24. The rectangle takes 6 of these, and the player's room
  // takes its remaining 10, as does radius 3. With rooms only, radii 3, 2 and 1 would leave 4, 4
  // and 5 cells, so the ring shrinks to the player's own cell: 13.
  struct {
    const char* what;
    bool player;
    std::int32_t radius;
    bool exclude_room, corridors, rooms;
    const ostrel::stratum::rect_t* rect;
    std::size_t count;
  } cases[] = {
      {"rooms without the cells beside the exits", false, 0, false, false, true, nullptr, 14},
      {"every walkable tile", false, 0, false, false, false, nullptr, 24},
      {"corridors: exactly 10 left", false, 0, false, true, false, nullptr, 10},
      {"an excluded rectangle", false, 0, false, false, false, &left_half, 18},
      {"the player's room", true, 0, true, false, false, nullptr, 14},
      {"radius 3 around the player", true, 3, false, false, false, nullptr, 14},
      {"radius 3, rooms only: only the player's own cell goes", true, 3, false, false, true, nullptr, 13},
      {"rooms only and the player's room: too few", true, 0, true, false, true, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cache and the fixture's own pointer are both cleared, so a case without a player does
    // not inherit the one before it.
    world->active_player_cache.reset();
    player_.reset();
    if (c.player) put_player({2, 2});
    const auto cells = sorted(placement_cells(*world, c.radius, c.exclude_room, c.corridors, c.rooms, c.rect));
    EXPECT_EQ(cells.size(), c.count);
    EXPECT_TRUE(std::adjacent_find(cells.begin(), cells.end()) == cells.end()) << "no duplicates";
    for (grid_no n : {at(4, 1), at(5, 1), at(6, 1), at(17, 1), at(19, 2)})
      EXPECT_FALSE(std::binary_search(cells.begin(), cells.end(), n)) << "beside an exit: " << n;
    if (c.player && c.count != 0) {
      EXPECT_FALSE(std::binary_search(cells.begin(), cells.end(), at(2, 2))) << "the player's cell";
    }
  }
}

TEST_F(PlacementCells, TheRingShrinksUntilTenCellsAreLeft) {
  build_room(10, 1);  // cells (2, 2) to (11, 2)
  put_player({2, 2});
  // Radius 0 means no ring at all: even the player's own cell (2, 2) stays among the ten.
  EXPECT_EQ(placement_cells(*world, 0, false, false, true, nullptr).size(), 10u);
  EXPECT_EQ(placement_cells(*world, -2, false, false, true, nullptr).size(), 10u) << "a negative radius is 0";
  // Radius 1 would remove (2, 2) and (3, 2) and leave 8. Shrunk to 0, the ring still removes the
  // player's cell and leaves 9, one short of the minimum.
  EXPECT_TRUE(placement_cells(*world, 1, false, false, true, nullptr).empty()) << "even k = 0 leaves 9";
  build_room(3, 3);
  EXPECT_TRUE(placement_cells(*world, 0, false, false, true, nullptr).empty()) << "9 cells";
}

TEST_F(PlacementCells, TheLastCellOfTheGridIsNeverATileCandidate) {
  // The picture has no walls, so all 12 cells are room cells. The tile scan leaves out the last
  // one, (3, 2), and finds 11; the room scan includes it.
  build_picture("1111\n1111\n1111\n");
  EXPECT_EQ(placement_cells(*world, 0, false, false, false, nullptr).size(), 11u);
  const auto rooms = sorted(placement_cells(*world, 0, false, false, true, nullptr));
  ASSERT_EQ(rooms.size(), 12u);
  EXPECT_EQ(rooms.back(), at(3, 2));
  ostrel::stratum::set_grid_size(0, 0);  // the last cell lies outside the grid: no tile is a candidate
  EXPECT_TRUE(placement_cells(*world, 0, false, false, false, nullptr).empty());
}

TEST_F(PlacementCells, EachCallStepsTheEngineOnceAndTheSeedFixesTheOrder) {
  // The variables are set before the first build so that the second build below starts from the
  // same seed.
  battle_test::set_floor_vars(1, 1001);
  build_picture(two_rooms);
  // This copy is the model: it is stepped by hand and compared with the world's engine after the
  // calls. `start` keeps the untouched state for the restore further down.
  auto engine = world->locate_random;
  const auto start = world->locate_random;
  const auto first = placement_cells(*world, 0, false, false, false, nullptr);
  engine.step();
  EXPECT_EQ(world->locate_random.state(), engine.state());
  const auto second = placement_cells(*world, 0, false, false, false, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(sorted(first), sorted(second));
  placement_cells(*world, 0, true, true, true, nullptr);  // too few cells: the engine moves all the same
  // Two steps, one for the second call and one for the call that found too few cells; the first
  // call was already matched above.
  engine.step();
  engine.step();
  EXPECT_EQ(world->locate_random.state(), engine.state());

  world->locate_random = start;
  EXPECT_EQ(placement_cells(*world, 0, false, false, false, nullptr), first) << "restored engine";
  // The first world stays alive while another is built, so the comparison is between two separate
  // worlds.
  auto other = world;
  build_picture(two_rooms);
  EXPECT_EQ(world->locate_random.state(), start.state());
  EXPECT_EQ(placement_cells(*world, 0, false, false, false, nullptr), first) << "same seed, same floor";
}

// A btUnit row of a floor object: kind, trap subtype, default number,
// remaining count and the exposure flag (byte 71, bit 0).
ostrel::info::unitinf_t object_row(std::int32_t id, std::int32_t kind, std::int32_t subtype = 0,
                                   bool exposable = false) {
  ostrel::info::unitinf_t row = battle_test::unit_row(id, kind);
  // The cases below expect 7 and 3 wherever the values come from the row, so a given number such
  // as 4 can be told apart from the default.
  const std::int32_t number = 7, remaining = 3;
  // The fields are written by byte offset: the subtype at 20, the default number at 32 and the
  // remaining count at 40.
  std::memcpy(reinterpret_cast<unsigned char*>(&row) + 20, &subtype, 4);
  std::memcpy(reinterpret_cast<unsigned char*>(&row) + 32, &number, 4);
  std::memcpy(reinterpret_cast<unsigned char*>(&row) + 40, &remaining, 4);
  reinterpret_cast<unsigned char*>(&row)[71] = exposable ? 1 : 0;
  return row;
}

TEST_F(PlacementCells, PutLowerMakesTrapsAndObjects) {
  build_room(6, 5);
  const auto plain = object_row(1015, 12);
  const auto trap = object_row(0x03000001, 3, 5, true);
  const auto quiet_trap = object_row(0x03000002, 4, 1, false);
  const auto item = object_row(0x07000001, 7);
  // An ext_mode of 0 follows the row's flag, -1 exposes the trap only if the row has the flag, and
  // 1 hides it in spite of the flag. A number of 0 takes the row's number and remaining count; a
  // given number replaces the first and raises the count to 0x7FFFFFFF.
  struct {
    const char* what;
    const ostrel::info::unitinf_t* row;
    std::int32_t number, ext_mode;
    bool made, is_trap, ext;
    std::int32_t no, rem;
  } cases[] = {
      {"item kinds make nothing", &item, 0, 0, false, false, false, 0, 0},
      {"no row", nullptr, 0, 0, false, false, false, 0, 0},
      {"trap, default number, row's ext", &trap, 0, 0, true, true, true, 7, 3},
      {"trap, given number, hidden by -1 without the flag", &quiet_trap, 4, -1, true, true, false, 4, 0x7FFFFFFF},
      {"trap, -1 with the flag: exposed", &trap, 0, -1, true, true, true, 7, 3},
      {"trap, +1: hidden", &trap, 0, 1, true, true, false, 7, 3},
      {"plain object", &plain, 0, -1, true, false, false, 0, 0},
  };
  // Of the seven cases five make an object, so the serials run from 5 to 9 and the counter ends at
  // 10. The two that make nothing use up no serial.
  world->stratum_cell = 5;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = world->cell_index.entries().size();
    const std::int32_t counter = world->cell_index.change_counter();
    world->marked_cells_cache = std::make_unique<std::vector<grid_no>>();
    const auto object = ostrel::battle::put_lower(*world, c.row, {3, 4}, c.number, c.ext_mode, nullptr);
    ASSERT_EQ(object != nullptr, c.made);
    if (!object) {
      EXPECT_EQ(world->cell_index.entries().size(), before);
      continue;
    }
    EXPECT_EQ(object->cell(), (point_t{3, 4}));
    EXPECT_EQ(world->cell_index.entries().size(), before + 1);
    EXPECT_NE(world->cell_index.change_counter(), counter);
    // Only the row with id 1015 drops the cached marked cells; the traps leave the cache in place.
    EXPECT_EQ(world->marked_cells_cache == nullptr, c.row->id == 1015);
    const auto* t = dynamic_cast<const ostrel::battle::unit::ltrap_t*>(object.get());
    ASSERT_EQ(t != nullptr, c.is_trap);
    if (t) {
      EXPECT_EQ(t->ext, c.ext);
      EXPECT_EQ(t->no, c.no);
      EXPECT_EQ(t->rem, c.rem);
    }
  }
  // Each made object's actor is added, none of them in front.
  EXPECT_TRUE(facade->container()->is_idle());
  facade->run();
  // The call's name and bracket take 16 characters, so the hexadecimal serial starts at index 16.
  // The mask keeps its low 24 bits, which hold the counter.
  std::vector<std::string> shown;
  for (const std::string& line : facade->journal)
    if (line.rfind("add_lower_actor(", 0) == 0)
      shown.push_back(std::to_string(std::stoul(line.substr(16), nullptr, 16) & 0xFFFFFF));
  EXPECT_EQ(shown, (std::vector<std::string>{"5", "6", "7", "8", "9"})) << "serials from the world's counter";
  EXPECT_EQ(world->stratum_cell, 10);
}

TEST_F(PlacementCells, PutItemDecidesTheIdentification) {
  build_room(6, 5);
  const auto lying = object_row(0x0A000099, 12);
  auto automatic = battle_test::unit_row(0x07000001, 7);
  automatic.flags68 = 1;
  const auto plain = battle_test::unit_row(0x07000002, 7);
  // Both item rows go into the table under their ids, with byte 68 set for the automatic one. The
  // `lying` row passed to put_item is that of the object on the floor, not of the item.
  ASSERT_TRUE(test_support::put_fld_table(
      "btUnit", 76,
      {test_support::fld_record_t(76).i32(0, automatic.id).i32(12, 7).u8(68, 1),
       test_support::fld_record_t(76).i32(0, plain.id).i32(12, 7)}));
  // This entry makes the plain item known. The cases show that it counts only for a stack, and
  // only when the caller passes knowledge.
  ostrel::data::dungeon_section().get_for_update().identification.get_for_update()[plain.id] = 2;
  // An item with neither flag is undecided, and put_item must settle it. One that already carries
  // a flag keeps it, even if its row identifies automatically.
  constexpr std::uint32_t kNo = ostrel::data::item_t::kUnidentified, kYes = ostrel::data::item_t::kIdentified;
  struct {
    const char* what;
    std::int32_t id;
    bool single;
    std::uint32_t flags;
    bool knowledge;
    std::uint32_t expected;
  } cases[] = {
      {"auto-identified row", automatic.id, true, 0, false, kYes},
      {"undecided: unidentified", plain.id, true, 0, true, kNo},
      {"a known stack with knowledge", plain.id, false, 0, true, kYes},
      {"a known stack without knowledge", plain.id, false, 0, false, kNo},
      {"decided stays", automatic.id, false, kNo, false, kNo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ostrel::data::item_t item = battle_test::test_item(c.id, c.single);
    item.flags |= c.flags;
    const auto [object, handle] = ostrel::battle::put_item(*world, &lying, {4, 3}, item, nullptr, c.knowledge);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->item.flags & (kNo | kYes), c.expected);
    EXPECT_EQ(object->item.id, c.id);
    EXPECT_EQ(object->cell(), (point_t{4, 3}));
  }
  // All five items lie on (4, 3): an occupied cell does not turn away the next item.
  EXPECT_EQ(world->cell_index.entries().size(), 5u);
}

TEST_F(PlacementCells, ACallersChainShowsTheNewObjectAndKeepsItsActorBusy) {
  build_room(6, 5);
  const auto plain = object_row(0x0A000001, 12);
  const auto caller = facade->wait(0.0);
  const auto object = ostrel::battle::put_lower(*world, &plain, {3, 3}, 0, 0, caller);
  ASSERT_NE(object, nullptr);
  // Commands are logged when they start, not when they are made. After this clearing the journal
  // therefore still begins with the caller's own wait, followed by the hide and attach steps that
  // put_lower chained behind it.
  facade->journal.clear();
  facade->push_after(nullptr, caller);
  facade->run();
  EXPECT_EQ(ops(), (std::vector<std::string>{"wait", "make_hide_callback", "attach_to_actor"}));
}

}  // namespace
