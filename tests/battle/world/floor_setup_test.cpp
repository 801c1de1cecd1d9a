/*
 * Checks how a floor is built from the floor variables and the btFloor, btRoom and btConfig data,
 * and how it is rebuilt from its saved source. Most tests go through load, which sets the
 * variables, makes a new world and calls load_stratum; they then read the source record, the
 * current floor and the model from that world. The rest covers floor rows looked up by offset, the
 * facing direction and the calls made to the field.
 */
#include "battle/world/floor_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "battle/board/floor_rows.h"
#include "battle/stratum/grid.h"
#include "data/btConfig.h"
#include "data/floor_progress.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/data/items_fixture.h"
#include "tests/support/field_double.h"
#include "tests/support/log_capture.h"

namespace {

using battle_test::floor_row;
using battle_test::set_floor_vars;
using ostrel::battle::system_t;

class FloorSetup : public battle_test::BattleTest {
 protected:
  // The last argument of floor_row is read in two ways. With a size flag it packs width and
  // height, so 6 | 5 << 16 is 6 by 5; row 1003 has no such flag, and its 7 names the room record
  // of 11 by 8. Serial 1004 is left out on purpose of the offset cases, which need a gap.
  void SetUp() override {
    BattleTest::SetUp();
    ostrel::data::config_t::instance().reset();
    // Serials 1001 to 1003 and 1005, and 999 and 2001 in other thousands.
    ASSERT_TRUE(test_support::put_fld_table(
        "btFloor", 168,
        {floor_row(1001, 1, 0), floor_row(1002, 2, 0, 0x20, 6 | 5 << 16), floor_row(1003, 3, 3, 0, 7),
         floor_row(1005, 5, 3, 0x04, 9 | 8 << 16), floor_row(2001, 1, 0), floor_row(999, 9, 0)}));
    ASSERT_TRUE(test_support::put_fld_table("btRoom", 68, {battle_test::room_record(1), battle_test::room_record(7, 11, 8)}));
  }
  // The world is released first, while the grid size it was built with still stands; then the
  // shared grid size and configuration are cleared for the next test.
  void TearDown() override {
    world.reset();
    ostrel::stratum::set_grid_size(0, 0);
    ostrel::data::config_t::instance().reset();
    BattleTest::TearDown();
  }
  // A new world on the floor of the word and serial, its floor loaded.
  bool load(std::uint32_t word, std::int32_t serial) {
    set_floor_vars(word, serial);
    // A world takes only one floor, so every load starts with a new one.
    world = ostrel::battle::make_system(false, false);
    return ostrel::battle::load_stratum(*world, false);
  }
  std::shared_ptr<system_t> world;
};

// Packs the floor number into the low 16 bits, the type into the next 8 and the flags into the top
// 8: word(3, 2, 0x02) is 0x02020003. Nothing is masked, so a value too large for its field would
// spill into the next.
constexpr std::uint32_t word(std::uint32_t number, std::uint32_t type, std::uint32_t flags = 0) {
  return number | type << 16 | flags << 24;
}

TEST_F(FloorSetup, TheFloorTypeChoosesTheBuild) {
  items_test::put_config({{84, 6}, {85, 4}});
  // Source type 2 goes with a size given directly, by the row or the configuration; type 1 goes
  // with a generated floor or a room record. The third case shows that the size flag has to be in
  // the row: set only in the variable, it still gives a generated floor.
  struct {
    const char* what;
    std::uint32_t word;
    std::int32_t serial;
    std::int32_t source_type, w, h;  // w, h: the single room; 0 for a generated floor
  } cases[] = {
      {"normal", word(1, 0), 1001, 1, 0, 0},
      {"normal, sized row", word(2, 0, 0x20), 1002, 2, 6, 5},
      {"sized flag only in the variable", word(1, 0, 0x20), 1001, 1, 0, 0},
      {"rest (btConfig 84, 85)", word(3, 2, 0x02), 1003, 2, 6, 4},
      {"boss without a size: the room record's", word(3, 3), 1003, 1, 11, 8},
      {"boss with the row's size", word(5, 3, 0x04), 1005, 2, 9, 8},
      {"rescue (defaults 9, 9)", word(1, 5), 1001, 2, 9, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(load(c.word, c.serial));
    EXPECT_EQ(world->stratum_source.type, c.source_type);
    EXPECT_EQ(world->stratum_source.version, 2);
    EXPECT_EQ(world->stratum_source.name.view(), "cave");
    EXPECT_EQ(world->current_floor.width, c.w);
    EXPECT_EQ(world->current_floor.height, c.h);
    EXPECT_EQ(world->current_floor.serial, static_cast<std::uint32_t>(c.serial));
    ASSERT_NE(world->stratum.model, nullptr);
    if (c.w != 0) {
      // The model is larger than the room by 4 cells across and 5 along, so a room of 6 by 5 gives
      // a model of 10 by 10.
      EXPECT_EQ(world->stratum.model->width(), c.w + 4);
      EXPECT_EQ(world->stratum.model->height(), c.h + 5);
      EXPECT_EQ(world->stratum.model->room_count(), 1u);
    } else {
      EXPECT_GT(world->stratum.model->room_count(), 1u);
    }
  }
}

TEST_F(FloorSetup, MonsterAndEventPhasesDrawTheRoomSizeFromTheSeed) {
  // Entries 80 and 81 are the smallest width and height, 82 and 83 the largest, both ends
  // included.
  items_test::put_config({{80, 8}, {81, 6}, {82, 12}, {83, 9}});
  for (std::uint32_t type : {1u, 4u}) {
    ASSERT_TRUE(load(word(1, type), 1001));
    EXPECT_EQ(world->stratum_source.type, 1);
    EXPECT_EQ(world->stratum_source.room_key, 1);
    const std::int32_t w = world->current_floor.width, h = world->current_floor.height;
    EXPECT_TRUE(w >= 8 && w <= 12 && h >= 6 && h <= 9) << w << " x " << h;
    ASSERT_TRUE(load(word(1, type), 1001));
    EXPECT_EQ(world->current_floor.width, w) << "the same seed gives the same room";
    EXPECT_EQ(world->current_floor.height, h);
  }
}

TEST_F(FloorSetup, FailuresReturnFalse) {
  test_support::log_capture_t log;
  EXPECT_FALSE(load(word(1, 0), 4242)) << "no row";
  EXPECT_EQ(world->stratum.model, nullptr);
  EXPECT_EQ(world->current_floor.row, nullptr);

  ASSERT_TRUE(load(word(1, 0), 1001));
  // Kept to show that the refused second build leaves the first model in place.
  const auto* first = world->stratum.model;
  EXPECT_FALSE(ostrel::battle::load_stratum(*world, true)) << "a second build into the same world";
  EXPECT_EQ(world->stratum.model, first);
  EXPECT_NE(log.text().find("already holds a floor"), std::string::npos);

  set_floor_vars(word(1, 0), 1001);
  world = ostrel::battle::make_system(false, false);
  // A width of zero cannot be built, but the source record is filled in before the build, so its
  // type is set even though no model exists.
  EXPECT_FALSE(ostrel::battle::load_stratum_by_size(*world, 0, 5, "cave", 2, false));
  EXPECT_EQ(world->stratum_source.type, 2) << "the record names the failed request";
  EXPECT_EQ(world->stratum.model, nullptr);
}

TEST_F(FloorSetup, TheStageSetsTheDrawingModeThroughTheHolder) {
  const auto field = ostrel::test::field_double_t::install();
  ASSERT_TRUE(load(word(1, 2), 1001));
  // What the stage loader asked of the field in between is its own business.
  std::vector<std::string> calls;
  // Keeps only the lines that start with one of three names, so that their order can be compared
  // whatever else the loader calls.
  for (const std::string& line : field->journal)
    if (line.rfind("begin_stage", 0) == 0 || line.rfind("drawing_mode", 0) == 0 ||
        line.rfind("refresh_view_record", 0) == 0)
      calls.push_back(line);
  EXPECT_EQ(calls, (std::vector<std::string>{"begin_stage()", "drawing_mode(1)", "refresh_view_record()"}));
}

// When the wanted serial has no row, the expected result lies back towards the starting floor:
// 1003 + 3 is 1006, which gives 1005, and 1005 - 1 is the missing 1004, which gives 1005 again.
// 1001 - 3 stays at 1001, although 999 exists, because that row belongs to another thousand.
TEST_F(FloorSetup, OffsetFloorRowsStayInTheirThousandAndAreCached) {
  set_floor_vars(word(1, 0), 1001);
  world = ostrel::battle::make_system(false, false);
  ostrel::battle::load_stratum(*world, false);
  struct {
    std::int32_t serial;
    std::int8_t offset;
    std::int32_t expected;
  } cases[] = {
      {1001, 2, 1003},  {1003, 2, 1005},  {1003, 3, 1005},
      {1002, 0, 1002},  {1001, -3, 1001}, {1005, -2, 1003}, {1005, -1, 1005},
      {2001, 5, 2001},  {1003, -1, 1002},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.serial) + " " + std::to_string(c.offset));
    world->current_floor.serial = static_cast<std::uint32_t>(c.serial);
    world->current_floor.row = ostrel::fld_t<ostrel::info::floorinf_t>::instance().find(c.serial);
    const std::int8_t offsets[4] = {c.offset, 0, 0, 0};
    // A new cache for each case; a valid one would answer with the row of the case before.
    system_t::floor_cache_t cache;
    const auto* row = ostrel::battle::offset_floor_record(*world, offsets, cache);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->id, c.expected);
    EXPECT_TRUE(cache.valid);
    // Without a current row the second call can only get its answer from the cache.
    world->current_floor.row = nullptr;
    EXPECT_EQ(ostrel::battle::offset_floor_record(*world, offsets, cache), row) << "cached";
  }
  world->item_floor.valid = true;
  world->trap_floor.valid = true;
  ostrel::battle::clear_floor_record_caches(*world);
  EXPECT_FALSE(world->item_floor.valid || world->trap_floor.valid);
}

TEST_F(FloorSetup, TheFacingDirectionLooksAtThePlayer) {
  EXPECT_EQ(ostrel::battle::facing_dir_to_player(nullptr, 0, 0, 0), 4);
  ASSERT_TRUE(load(word(3, 2), 1003));
  EXPECT_EQ(ostrel::battle::facing_dir_to_player(world.get(), 0, 0, 0), 4) << "no player";
  const auto row = battle_test::unit_row(0x01000001);
  auto player = make_unit(&row, {4, 4}, 0x0001, world.get());
  world->active_player_cache = player;
  // The player's cell 4,4 acts as 2,2 in the coordinates passed here, so 2,2 is the player's own
  // place and gives -1. From 4,4 the player lies towards smaller x and z, which is 7, northwest.
  struct {
    std::int32_t x, z, dir;
  } cases[] = {{5, 2, 6}, {-1, 2, 2}, {2, 0, 4}, {2, 5, 0}, {4, 4, 7}, {2, 2, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.z));
    EXPECT_EQ(ostrel::battle::facing_dir_to_player(world.get(), c.x, c.z, 0), c.dir);
  }
}

TEST_F(FloorSetup, TheSavedSourceRebuildsTheSameFloor) {
  for (const std::uint32_t w : {word(1, 0), word(1, 1), word(3, 3), word(2, 0, 0x20)}) {
    SCOPED_TRACE(w);
    ASSERT_TRUE(load(w, w == word(3, 3) ? 1003 : w == word(2, 0, 0x20) ? 1002 : 1001));
    // The source, tiles and floor record are copied out because the world they come from is
    // replaced before the rebuild.
    const ostrel::battle::stratum_source_t source = world->stratum_source;
    const auto tiles = std::vector<ostrel::stratum::tile_t>(world->stratum.model->tiles().begin(),
                                                            world->stratum.model->tiles().end());
    const auto record = world->current_floor;
    world = ostrel::battle::make_system(false, false);
    // The new world has not been through load_stratum, so it gets the floor record by hand before
    // the rebuild.
    world->current_floor = record;
    ASSERT_TRUE(ostrel::battle::rebuild_stratum(*world, source));
    EXPECT_EQ(world->stratum_source.type, source.type);
    // Given both ends of both ranges, std::equal also fails when the tile counts differ.
    EXPECT_TRUE(std::equal(tiles.begin(), tiles.end(), world->stratum.model->tiles().begin(),
                           world->stratum.model->tiles().end()));
  }
}

}  // namespace
