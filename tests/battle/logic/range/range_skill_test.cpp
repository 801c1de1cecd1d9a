/*
 * Checks the single number skill_range_info gives for how far a unit's skills reach. The fixture
 * writes the skill table and the range document, then makes the battle system; a test builds slots
 * over the fixture's storage and a unit bound to that system. The result is the largest reach
 * among the skills that count for the unit, starting from a near radius of 3. The last test reads
 * the same number through the unit's own skill list.
 */
#include "battle/logic/range/range_skill.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "data/info_records.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/battle/support/range_docs.h"
#include "tests/support/fld_tables.h"

namespace {

using battle_test::BattleTest;
using ostrel::battle::logic::skill_range_info;
using test_support::fld_record_t;

constexpr std::int32_t pattern_id = 0x22000100;
constexpr std::int32_t facing_id = 0x22000200;

class SkillRange : public BattleTest {
 protected:
  // The sixth row names only the facing pattern, so differences in its reach come from the unit.
  // Its 2x2 form reaches 9 with an offset of (0, -8): turned south on a 2x2 square, (x, y) becomes
  // (1 - x, 1 - y), here (1, 9).
  void SetUp() override {
    BattleTest::SetUp();
    // Skills 1 to 5: a pattern, the whole room, none, a straight pattern, a
    // pattern usable by enemies.
    ASSERT_TRUE(test_support::put_fld_table(
        "btSkill", 88,
        {fld_record_t(88).i32(0, 0x10000001).i32(12, pattern_id),
         fld_record_t(88).i32(0, 0x10000002).i32(12, 0x220000F0),
         fld_record_t(88).i32(0, 0x10000003).i32(12, 0x22FFFFFF),
         fld_record_t(88).i32(0, 0x10000004).i32(12, pattern_id + 1).u8(80, 0x04),
         fld_record_t(88).i32(0, 0x10000005).i32(12, pattern_id).u8(84, 0x20),
         fld_record_t(88).i32(0, 0x10000006).i32(12, facing_id)}));
    // Both patterns without facings reach as far in every mode; the facing
    // pattern reaches 6 with every offset, 4 on the straight rays, and its
    // 2x2 form 9 (the turned patterns stay on the unit's square).
    battle_test::range_doc_t()
        .pattern(pattern_id, 1, 0, {{0, -5, 2, 1}})
        .pattern(pattern_id + 1, 1, 0, {{-7, 0}})
        .pattern(facing_id, 1, 0, {{0, -4, 1, -6}, {}})
        .pattern(facing_id, 2, 0, {{0, -8}, {}})
        .put();
    world = ostrel::battle::make_system(false, false);
  }
  // The units are locals of the tests and already gone. Left to the member's destructor, the
  // system would outlive the base's TearDown.
  void TearDown() override {
    world.reset();
    BattleTest::TearDown();
  }
  // A unit of the test world.
  std::shared_ptr<battle_test::test_unit_t> unit(const ostrel::info::unitinf_t* row, std::uint32_t type) {
    return make_unit(row, {0, 0}, type, world.get());
  }
  // Adds one slot per id and hands out pointers to just those: with 3 slots present and 2 ids
  // added, the second loop covers indices 3 and 4.
  std::vector<ostrel::info::slot_ref_t> slots(std::initializer_list<std::int32_t> ids) {
    std::vector<ostrel::info::slot_ref_t> out;
    for (std::int32_t id : ids) {
      store.push_back({});
      store.back().skill_id = id;
    }
    for (std::size_t i = store.size() - ids.size(); i < store.size(); ++i) out.push_back({&store[i]});
    return out;
  }

  // A deque because the slot references point into it: push_back leaves earlier elements in place,
  // which a growing vector would not.
  std::deque<ostrel::info::skill_slot_t> store;
  std::shared_ptr<ostrel::battle::system_t> world;
};

// The bonus adds 2 to a pattern's reach, 5 becoming 7. In the enemy case without a result neither
// skill sets 0x20 in byte 84, so both are passed over and 3 remains.
TEST_F(SkillRange, TheLargestReachOfTheSkills) {
  struct case_t {
    const char* name;
    std::initializer_list<std::int32_t> skills;
    std::uint32_t type;
    std::uint8_t row_flags72;
    std::int32_t expected;
  };
  const case_t cases[] = {
      {"no skill: the near radius", {}, 0x02, 0, 3},
      {"a pattern", {0x10000001}, 0x02, 0, 5},
      {"the largest of two patterns", {0x10000001, 0x10000004}, 0x02, 0, 7},
      {"the reach bonus", {0x10000001}, 0x02, 0x08, 7},
      {"the whole room: the far radius", {0x10000001, 0x10000002}, 0x02, 0, 10},
      {"the far radius takes no bonus", {0x10000002}, 0x02, 0x08, 10},
      {"no range is skipped", {0x10000003}, 0x02, 0, 3},
      {"an unknown skill is skipped", {0x10000077}, 0x02, 0, 3},
      {"enemies only count skills marked for them", {0x10000002, 0x10000004}, 0x0100, 0, 3},
      {"an enemy's marked skill", {0x10000005}, 0x0100, 0, 5},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    auto row = battle_test::unit_row(1);
    row.flags72 = c.row_flags72;
    auto u = unit(&row, c.type);
    EXPECT_EQ(skill_range_info(slots(c.skills), *u), c.expected);
  }
}

// Of (0, -4) and (1, -6) only the first lies on a straight ray, hence 4 for a valet and 6 for the
// player.
TEST_F(SkillRange, PatternsAreTakenForTheUnitSizeInTheSkillsMode) {
  struct case_t {
    const char* name;
    std::int32_t size;
    std::uint32_t type;
    std::int32_t expected;
  };
  const case_t cases[] = {
      {"a valet strikes along the straight rays", 1, 0x02, 4},
      {"the player strikes with every offset", 1, 0x01, 6},
      {"a 2x2 valet takes the 2x2 pattern", 2, 0x02, 9},
      {"a 3x3 valet falls back to the 2x2 pattern", 3, 0x02, 9},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    auto row = battle_test::unit_row(1);
    std::memcpy(row.pad16, &c.size, 4);
    EXPECT_EQ(skill_range_info(slots({0x10000006}), *unit(&row, c.type)), c.expected);
  }
}

// The empty document replaces the fixture's: the skill still names a pattern, but no entry answers
// for it.
TEST_F(SkillRange, WithoutTheRangeTableOnlyTheNearRadiusIsKnown) {
  battle_test::range_doc_t().put();
  auto row = battle_test::unit_row(1);
  auto u = unit(&row, 0x02);
  EXPECT_EQ(skill_range_info(slots({0x10000001}), *u), 3);
}

TEST_F(SkillRange, TheSkillListCarriesItsReach) {
  ASSERT_TRUE(test_support::put_fld_table(
      "btMaster", 128, {fld_record_t(128).i32(0, 1).i32(8, 0x10000001).i16(12, 1).i16(14, 99)}));
  auto row = battle_test::unit_row(1);
  auto u = unit(&row, 0x02);
  u->best_level = 5;
  EXPECT_EQ(u->skill_list().range_info, 5);
}

}  // namespace
