/*
 * Checks the list of rows that make up a skill's effect. effect_rows_of takes a skill's row and
 * gathers the effect rows belonging to it from the same table, ordered by key, with the skill's
 * own row between the early ones and the rest. Each test writes a small table, looks the skill up
 * and compares the rows returned.
 */
#include "data/effect_rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "data/info_records.h"
#include "tests/data/game_data_fixture.h"
#include "tests/support/fld_tables.h"
#include "tests/support/temp_roots.h"

namespace {

using ostrel::battle::logic::effect_rows_of;
using test_support::fld_record_t;

class EffectRows : public game_data_test::GameDataTest {
 protected:
  test_support::temp_roots_t roots_;
};

// An effect row: its id, order key, a tag in parameter 4 and flag byte 5.
fld_record_t effect(std::int32_t id, std::int32_t key, std::int32_t tag, std::uint8_t flags85 = 0) {
  // Bit 0x20 in byte 85 marks a row as early, which puts it before the skill's own row.
  return fld_record_t(88).i32(0, id).i32(20, key).i32(48, tag).u8(85, flags85);
}

std::vector<std::int32_t> tags(const std::vector<const ostrel::info::skillinf_t*>& rows) {
  std::vector<std::int32_t> out;
  for (const auto* r : rows) {
    std::int32_t tag;
    // Copies the four bytes out of the row, so the tag is read by its offset alone, whatever the
    // field there is called or typed.
    std::memcpy(&tag, reinterpret_cast<const unsigned char*>(r) + 48, sizeof tag);
    out.push_back(tag);
  }
  return out;
}

TEST_F(EffectRows, ByOrderKeyWithTheEarlyRowsBeforeTheSkillItself) {
  // Effect rows belong to the skill with the same low digits: 0x10800005 goes with 0x10000005,
  // while 0x10800006 must stay out.
  ASSERT_TRUE(test_support::put_fld_table(
      "btSkill", 88,
      {effect(0x10800005, 3, 1), effect(0x10800005, 1, 2, 0x20), effect(0x10800005, 2, 3),
       effect(0x10800005, 1, 4), effect(0x10800005, 0, 5, 0x20), effect(0x10800006, 0, 6),
       fld_record_t(88).i32(0, 0x10000005).i32(48, 99)}));
  const auto* skill = ostrel::fld_t<ostrel::info::skillinf_t>::instance().find(0x10000005);
  ASSERT_NE(skill, nullptr);
  // Keys 0 (5, early), 1 (2 early, 4 in table order), 2 (3), 3 (1); early ones
  // first in key order, then the skill's own row.
  EXPECT_EQ(tags(effect_rows_of(*skill)), (std::vector<std::int32_t>{5, 2, 99, 4, 3, 1}));
}

TEST_F(EffectRows, ASkillWithoutEffectRowsIsItsOwnOnlyRow) {
  ASSERT_TRUE(test_support::put_fld_table("btSkill", 88, {fld_record_t(88).i32(0, 0x10000007).i32(48, 7)}));
  const auto* skill = ostrel::fld_t<ostrel::info::skillinf_t>::instance().find(0x10000007);
  ASSERT_NE(skill, nullptr);
  const auto rows = effect_rows_of(*skill);
  ASSERT_EQ(rows.size(), 1u);
  // Compares pointers: the result is the table's own row, not a copy.
  EXPECT_EQ(rows[0], skill);
}

}  // namespace
