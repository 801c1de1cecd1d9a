/*
 * Checks the text forms of a battle floor: the single floor row, the word-wrapping dump stream,
 * the report line, the tile picture and the full dump of units and objects. The first two tests
 * pass plain values to the writers. The fixture tests build a room, put records straight into the
 * world, start a log capture and then compare what the logging call left in it.
 */
#include "battle/save/floor_report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "data/dropped.h"
#include "data/master_rows.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/fld_tables.h"
#include "tests/support/log_capture.h"

namespace {

using namespace ostrel::battle;

TEST(FloorRow, TheFloorPartNamesTypeAndFlags) {
  struct case_t {
    const char* prefix;
    std::uint32_t serial, level, word;
    const char* text;
  };
  // The low 16 bits of the word are the floor, the next byte the type, the top byte the flags. So
  // 0x1F030102 gives floor 0x0102 = 258, type 3 (boss) and five flags, while 0x01050001 sets only
  // the flag printed as last. A type without a name prints as its number in brackets, and a null
  // prefix drops the tab as well.
  const case_t cases[] = {
      {nullptr, 11, 3, 0x00000007u, "serial:11 floor:7 level:3 type:normal"},
      {"@X", 1005, 4, 0x1F030102u, "@X\tserial:1005 floor:258 level:4 type:boss:no_rest:pre_rest:pre_boss:last:all_last"},
      {"after", 2, 1, 0x01050001u, "after\tserial:2 floor:1 level:1 type:rescue:last"},
      {nullptr, 0, 0, 0x00090000u, "serial:0 floor:0 level:0 type:(9)"},
  };
  for (const case_t& c : cases) {
    std::ostringstream os;
    write_floor_row(os, c.prefix, c.serial, c.level, c.word);
    EXPECT_EQ(os.str(), c.text);
  }
}

TEST(DumpStream, WordsWrapPastTheWidthAndFlushGoesToTheLog) {
  test_support::log_capture_t log;
  {
    dump_stream_t out;
    out.stream() << "head";
    out.end_line();
    const std::string word(40, 'w');
    // With its leading space each word takes 41 characters: four make 164 and share a line, the
    // fifth would make 205 and wraps. The empty word after them must add neither a space nor a
    // break.
    for (int i = 0; i < 5; ++i) out.add_word(word);
    out.add_word("");
    EXPECT_TRUE(log.text().empty()) << "nothing before a flush";
    out.flush();
  }
  const std::string text = log.text();
  std::string first_line;
  for (int i = 0; i < 4; ++i) first_line += " " + std::string(40, 'w');
  // The stream is already destroyed here, so a second write from its destructor would show up too.
  EXPECT_EQ(text, "head\r\n" + first_line + "\r\n " + std::string(40, 'w'));
}

class FloorReport : public battle_test::FloorTest {
 protected:
  // The dungeon context is not part of the world, so without this reset it would carry over into
  // later tests.
  void TearDown() override {
    ostrel::info::reset_dungeon_context();
    FloorTest::TearDown();
  }
};

TEST_F(FloorReport, TheReportLineDescribesTheCurrentFloor) {
  build_room(3, 2);
  // The order is flag word, serial, level: 0x04000005 is floor 5 with the flag for no_rest.
  world->floor_record = {0x04000005u, 0x25000003u, 6, 3};
  world->pc_turn = 8;
  world->ex_turn = 9;
  world->en_turn = 7;
  world->tw_turn = 2;
  ostrel::info::set_dungeon_context(3, 2, -4, false);
  test_support::log_capture_t log;
  log_floor_report(*world, "@CURE");
  // Looking the name up by the same kind 3 keeps the expected line independent of its wording.
  const std::string style(ostrel::info::dungeon_kind_name(3).view());
  EXPECT_EQ(log.text(), "@CURE\tserial:" + std::to_string(0x25000003u) +
                            " floor:5 level:6 type:normal:no_rest style:" + style +
                            " item:0 trap:0 maze_like:2:-4 difficulty: turn:pc8:ex9:en7:tw2\r\n");
}

TEST_F(FloorReport, TheFloorPictureShowsWallsAndRooms) {
  build_room(3, 2);
  test_support::log_capture_t log;
  log_floor_picture(*world);
  const std::string text = log.text();
  const std::size_t grid = text.find("grid        ");
  ASSERT_NE(grid, std::string::npos);
  const std::string picture = text.substr(grid);
  const std::int32_t w = world->stratum.model->width();
  EXPECT_EQ(picture.substr(0, picture.find("\r\n")), "grid        (" + std::to_string(w) + "," +
                                                         std::to_string(world->stratum.model->height()) + ")");
  // Row 2 crosses the room: two walls, three tiles of room 0, walls.
  std::istringstream rows(picture);
  std::string row;
  // The size header is read first, so the fourth line is row 2.
  for (int i = 0; i < 4; ++i) std::getline(rows, row);
  EXPECT_EQ(row.substr(0, 8 + 6), "        ##000#");
}

TEST_F(FloorReport, TheDumpListsUnitsAndObjectsInTheirOrder) {
  ASSERT_TRUE(test_support::put_fld_table(
      "btUnit", 76,
      {test_support::fld_record_t(76).i32(0, 1).i32(12, 12).i32(16, 1).f32(44, 30.0f),
       test_support::fld_record_t(76).i32(0, 500).i32(12, 12).i32(16, 1).f32(44, 50.0f),
       test_support::fld_record_t(76).i32(0, 600).i32(12, 4)}));
  build_room(6, 6);
  static const std::uint32_t table[4] = {1, 2, 3, 4};
  // The enemy goes in before the player, so plain insertion order would fail the check that the
  // player comes first.
  place(ostrel::data::find_unit_row(500), {6, 6});
  auto player = std::make_shared<unit::player_unit_t>(
      unit::unit_args_new(world.get(), counter, ostrel::data::find_unit_row(1), {2, 3}, 5, 0x01, table));
  world->units[static_cast<std::int32_t>(player->serial)] = player;
  for (const std::int32_t no : {static_cast<std::int32_t>(0x80000003u), 0x44}) {
    unit::object_args_t a;
    a.system = world.get();
    a.data = ostrel::data::find_unit_row(600);
    // Serials are drawn in loop order and both traps share row 600, so only the serial can put the
    // exit trap first.
    a.serial = unit::make_serial(counter);
    world->cell_index.add(std::make_shared<unit::ltrap_t>(a, ostrel::stratum::point_t{4, 4}, no, false, 3));
  }
  test_support::log_capture_t log;
  log_battle_dump(*world);
  const std::string text = log.text();
  const std::size_t pc = text.find("R(1) Pos:(2,3),5 Lv:");
  const std::size_t enemy = text.find("R(500) Pos:(6,6),4 Lv:1");
  const std::size_t exit_trap = text.find("R(600) Pos:(4,4) exit remain:3");
  const std::size_t other_trap = text.find("R(600) Pos:(4,4) no:44 remain:3");
  ASSERT_NE(pc, std::string::npos) << text;
  ASSERT_NE(enemy, std::string::npos);
  EXPECT_LT(pc, enemy) << "the player is listed first";
  ASSERT_NE(exit_trap, std::string::npos);
  ASSERT_NE(other_trap, std::string::npos);
  EXPECT_LT(exit_trap, other_trap) << "equal data ids go by serial";
  EXPECT_NE(text.find(" MP:"), std::string::npos);
  EXPECT_NE(text.find("grid        "), std::string::npos);
  // The leading line break requires each label to open its own line.
  for (const char* label : {"\r\nitem", "\r\nextra", "\r\ntrap", "\r\nstopper"})
    EXPECT_NE(text.find(label), std::string::npos) << label;
}

}  // namespace
