// The stored forms find their master rows: item rows, valets' no-youriki
// marks, conditions' passive and condition rows, the race numbers.
#include "data/master_rows.h"

#include <gtest/gtest.h>

#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/shared_operations.h"
#include "tests/data/game_data_fixture.h"
#include "tests/support/fld_tables.h"
#include "tests/support/temp_roots.h"

namespace {

using namespace game_data_test;
using test_support::fld_record_t;

// Lays down small master tables whose rows the decoded records are expected to find, on top of the
// save and load helpers of the base fixture.
class MasterRowsTest : public GameDataTest {
 protected:
  // Tables are unloaded before new files are put, so that rows cached by an earlier test are not
  // found in their place.
  void SetUp() override {
    ostrel::fld_base_t::unload_all();
    GameDataTest::SetUp();
    ASSERT_TRUE(test_support::put_fld_table(
        "btUnit", 76, {fld_record_t(76).i32(0, 0x01000005).u32(72, 0x400), fld_record_t(76).i32(0, 0x07000001).i32(12, 7)}));
    // Both rows share one id and differ in the variant at offset 4. The value at offset 12 is the
    // kind, 60 or 61, by which a loaded condition is keyed.
    ASSERT_TRUE(test_support::put_fld_table(
        "btPassive", 48, {fld_record_t(48).i32(0, 0x24000004).i32(4, 0).i32(12, 60),
                          fld_record_t(48).i32(0, 0x24000004).i32(4, 1).i32(12, 61)}));
    ASSERT_TRUE(test_support::put_fld_table("btCondition", 54, {fld_record_t(54).i32(0, 0x24000004)}));
    // The key word has 0x0105 in its upper half and 21 in its lower half, with the value 77 behind
    // it.
    ASSERT_TRUE(test_support::put_fld_table("btRaceNo", 8, {fld_record_t(8).u32(0, (0x0105u << 16) | 21).i32(4, 77)}));
  }
  void TearDown() override {
    GameDataTest::TearDown();
    ostrel::fld_base_t::unload_all();
  }
  test_support::temp_roots_t roots_;
};

// Records are filled with ids and no rows, then saved and loaded again, so the row pointers, the
// unit's flag and the condition keys checked below come from the load.
TEST_F(MasterRowsTest, DecodedRecordsFindTheirRows) {
  auto& items = ostrel::data::game_sections().items.get_for_update();
  ostrel::data::item_t item;
  item.id = 0x07000001;
  item.flags = 1;
  items.items = {item};
  ostrel::data::unit_entry_map()[0x01000005].id = 0x01000005;
  ostrel::data::game_sections().dvalet.bytes_valid = 0;
  auto& status = ostrel::data::status_section().get_for_update();
  ostrel::data::condition_entry_t entry;
  entry.id = 0x24000004;
  entry.variant = 1;
  entry.remaining = 3;
  // Both conditions go in under key 0. After the load the first has moved to key 61, while the
  // second, which has no rows, is found under 0 with a null row.
  status.conditions.emplace(0, entry);
  entry.id = 0x24000009;  // no rows
  status.conditions.emplace(0, entry);
  ASSERT_TRUE(load(save()));

  const auto& loaded = ostrel::data::game_sections().items.get().items;
  ASSERT_EQ(loaded.size(), 1u);
  ASSERT_NE(loaded[0].master, nullptr);
  EXPECT_EQ(loaded[0].master->kind, 7);
  // The flag was never set here: it follows from the word 0x400 at offset 72 of this unit's row.
  EXPECT_EQ(ostrel::data::unit_entry_map().at(0x01000005).flag, 1);

  const auto& conditions = ostrel::data::status_section().get().conditions;
  ASSERT_EQ(conditions.size(), 2u);
  const auto found = conditions.find(61);  // keyed by the kind of the (id, variant) row
  ASSERT_NE(found, conditions.end());
  EXPECT_EQ(found->second.row->variant, 1);
  EXPECT_NE(found->second.condition, nullptr);
  EXPECT_EQ(conditions.find(0)->second.id, 0x24000009);
  EXPECT_EQ(conditions.find(0)->second.row, nullptr);
}

// Lookup goes by 0x0105 alone, without the 21 below it. A number without a row gives 0.
TEST_F(MasterRowsTest, RaceNumbersAreKeyedByTheUpperHalf) {
  EXPECT_EQ(ostrel::info::race_number_value(0x0105), 77);
  EXPECT_EQ(ostrel::info::race_number_value(0x0106), 0);
}

}  // namespace
