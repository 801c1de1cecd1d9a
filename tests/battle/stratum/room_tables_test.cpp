#include "battle/stratum/room_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "battle/stratum/rogue_map.h"
#include "tests/battle/stratum/stratum_fixture.h"
#include "tests/support/fld_tables.h"
#include "tests/support/temp_roots.h"

namespace {

using namespace ostrel::stratum;
using test_support::fld_record_t;

// A room record whose columns field tells records apart.
fld_record_t room(std::uint32_t key, std::int32_t tag) {
  fld_record_t r(68);
  r.u32(0, key);
  const room_params_t defaults;
  std::int32_t values[16];
  std::memcpy(values, &defaults, sizeof values);
  values[0] = tag;
  for (int i = 0; i < 16; ++i) r.i32(4 + 4 * i, values[i]);
  return r;
}

fld_record_t field(std::uint32_t terrain, const std::string& name, double value, std::uint8_t flags = 0) {
  fld_record_t r(40);
  r.u32(0, terrain);
  for (std::size_t i = 0; i < name.size() && i < 16; ++i) r.u8(4 + i, static_cast<std::uint8_t>(name[i]));
  r.f64(20, value);
  r.u8(28, 0xAB);
  r.u8(36, flags);
  r.u8(39, 0xCD);
  return r;
}

class RoomTables : public stratum_test::floor_state_test {
 protected:
  test_support::temp_roots_t roots_;
};

TEST_F(RoomTables, RoomRecordsByFloorNumber) {
  ASSERT_TRUE(test_support::put_fld_table("btRoom", 68, {room(1200, 4), room(7, 3), room(3, 1), room(3, 2)}));
  const std::uint32_t seed[4] = {5, 6, 7, 8};
  struct row {
    std::uint32_t floor;
    std::int32_t tag;  // 0: no record
  };
  for (const row r : {row{5, 3}, row{9, 3}, row{7, 3}, row{0, 1}, row{1200, 4}, row{1300, 0}, row{1000, 0}}) {
    SCOPED_TRACE(r.floor);
    ostrel::xorshift128_t engine{5, 6, 7, 8};
    const roominf_t* found = find_roominf(r.floor, engine);
    if (r.tag == 0) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(+found->params.columns, r.tag);
    }
    EXPECT_EQ(engine.w, 8u) << "a single record draws nothing";
  }
  // Two records of floor 3: one bounded draw of 2 picks, in file order.
  ostrel::xorshift128_t engine{5, 6, 7, 8};
  stratum_test::reference_engine_t ref(seed);
  const std::int32_t pick = ref.range(0, 1);
  const roominf_t* found = find_roominf(3, engine);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(+found->params.columns, 1 + pick);
  EXPECT_TRUE(ref.same_state(engine));
}

TEST_F(RoomTables, NoOrdinaryRecordsOrNoTableGiveNull) {
  ostrel::xorshift128_t engine{1, 2, 3, 4};
  EXPECT_EQ(find_roominf(3, engine), nullptr);  // no table at all
  ostrel::fld_base_t::unload_all();
  ASSERT_TRUE(test_support::put_fld_table("btRoom", 68, {room(1000, 9), room(2000, 8)}));
  EXPECT_EQ(find_roominf(3, engine), nullptr);
  EXPECT_EQ(find_roominf(999, engine), nullptr);
  ASSERT_NE(find_roominf(2000, engine), nullptr);
}

TEST_F(RoomTables, TheGeneratorTakesItsProfileFromTheTable) {
  fld_record_t small = room(4, 3);
  small.i32(8, 2).i32(28, 2).i32(32, 4);  // 3 x 2 cells, 2 to 4 rooms
  ASSERT_TRUE(test_support::put_fld_table("btRoom", 68, {small}));
  const std::uint32_t seed[4] = {0x11, 0x22, 0x33, 0x44};
  stratum_test::reference_engine_t ref(seed);
  const std::int32_t rooms = ref.range(2, 4);
  ROGUE::CRogueMap map;
  ROGUE::CreateRogueMap(map, 4u, seed);
  EXPECT_EQ(map.width, 3);
  EXPECT_EQ(map.height, 2);
  EXPECT_EQ(static_cast<std::int32_t>(map.rooms.size()), rooms);
}

TEST_F(RoomTables, FieldRecordsByStagePath) {
  const double nan = std::nan("");
  ASSERT_TRUE(test_support::put_fld_table(
      "btField", 40,
      {field(0x2D000003, "d01\\d01", nan, 4), field(0x2D000001, "", 2.5, 1), field(0x2D000002, "AREA\\D01", 7.0),
       field(fieldinf_t::special_terrain, "X", 1.0), field(0x2D000009, "Q0123456789ABCDE", 3.0)}));
  // The lower-case name was upper-cased on load, and its NaN value is the
  // default record's.
  const fieldinf_t d01 = find_fieldinf(stage_path("D01").view());
  EXPECT_EQ(+d01.terrain, 0x2D000003u);
  EXPECT_STREQ(d01.name, "D01\\D01");
  EXPECT_EQ(+d01.value, 2.5);
  EXPECT_EQ(d01.flags, 4);
  EXPECT_EQ(d01.data[0], 0xAB);
  EXPECT_EQ(d01.data2[2], 0xCD);
  EXPECT_EQ(+find_fieldinf("area\\d01").value, 7.0);
  // A name that fills its 16 characters has no terminating zero.
  EXPECT_EQ(+find_fieldinf("q0123456789abcde").terrain, 0x2D000009u);
  // Missing, empty and special names give the default record.
  for (const char* path : {"NOPE\\NOPE", "", "X", "AREA\\D0"}) {
    SCOPED_TRACE(path);
    const fieldinf_t r = find_fieldinf(path);
    EXPECT_EQ(+r.terrain, 0x2D000001u);
    EXPECT_EQ(+r.value, 2.5);
  }
  field_table_t& table = field_table_t::instance();
  ASSERT_EQ(table.size(), 5u);
  EXPECT_STREQ(table.begin()[1].name, ":");  // the special record, renamed and sorted
}

TEST_F(RoomTables, WithoutADefaultRecordTheDefaultIsAllZero) {
  ASSERT_TRUE(test_support::put_fld_table("btField", 40, {field(0x2D000002, "AREA\\D01", std::nan(""))}));
  const fieldinf_t missing = find_fieldinf("NONE\\NONE");
  const fieldinf_t zero{};
  EXPECT_EQ(std::memcmp(&missing, &zero, sizeof zero), 0);
  EXPECT_EQ(+find_fieldinf("AREA\\D01").value, 0.0);
}

TEST_F(RoomTables, NamesCompareAsCp932Characters) {
  // A double-byte character sorts after every single byte, half-width kana
  // (0xB1) included, though its lead byte (0x83) is the smaller byte; its
  // trail byte is never upper-cased.
  ASSERT_TRUE(test_support::put_fld_table(
      "btField", 40, {field(1, "\x83\x61", 1.0), field(2, "\xB1", 2.0), field(3, "\x82\x81", 3.0)}));
  field_table_t& table = field_table_t::instance();
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(+table.begin()[0].terrain, 2u);
  EXPECT_STREQ(table.begin()[1].name, "\x82\x60");  // full-width a became A
  EXPECT_STREQ(table.begin()[2].name, "\x83\x61");
  EXPECT_EQ(+find_fieldinf("\x83\x61").terrain, 1u);
  EXPECT_EQ(+find_fieldinf("\x82\x81").terrain, 3u);
}

TEST_F(RoomTables, NamesFoldAsFileNamesDo) {
  // Greek and Cyrillic letters fold like the archive's file names: small
  // alpha (83 BF) and small a (84 70) find the records written in capitals.
  ASSERT_TRUE(test_support::put_fld_table("btField", 40,
                                          {field(1, "", 1.0), field(2, "\x83\x9F", 2.0), field(3, "\x84\x70", 3.0)}));
  EXPECT_EQ(+find_fieldinf("\x83\xBF").terrain, 2u);
  EXPECT_EQ(+find_fieldinf("\x84\x40").terrain, 3u);
  EXPECT_EQ(+find_fieldinf("\x84\x70").terrain, 3u);
}

TEST_F(RoomTables, StagePaths) {
  struct row {
    const char* name;
    const char* path;
  };
  for (const row& r :
       {row{"D01", "D01\\D01"}, row{"area\\D01", "area\\D01"}, row{"area\\\\D01", "area\\D01"},
        row{"a\\b\\c", "a\\b\\c"}, row{"\x95\x5C", "\x95\x5C\\\x95\x5C"}, row{"\x95\x5C\\x", "\x95\x5C\\x"}}) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(stage_path(r.name).view(), r.path);
  }
  EXPECT_TRUE(stage_path("").empty());
}

}  // namespace
