// The figure tables of the battle screen: "btActor", "btEffect", "btSingly".
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>

#include "data/fld.h"
#include "interface/actor_table.h"
#include "interface/effect_tables.h"
#include "tests/support/facade_double.h"
#include "tests/support/presentation_rig.h"
#include "tests/support/temp_roots.h"

namespace {

using ostrel::Interface::actorinf_t;
using ostrel::Interface::effectinf_t;
using ostrel::Interface::singlyinf_t;

// Everything not set here is zero, except the sizes: NaN there marks a size as not given and
// brings in the defaults.
actorinf_t actor(std::int32_t id, std::int32_t number, float effect_a = 0.0f) {
  actorinf_t row{};
  row.id = id;
  row.kind = 'M';
  row.number = number;
  row.effect_a = effect_a;
  row.width = NAN;
  row.height = NAN;
  return row;
}

effectinf_t effect(std::int32_t id, std::int32_t number) {
  effectinf_t row{};
  row.id = id;
  row.effect = number;
  return row;
}

singlyinf_t singly(std::int32_t id, std::int32_t number) {
  singlyinf_t row{};
  row.id = id;
  row.effect = number;
  return row;
}

// Loaded tables outlive a test, so they are dropped on both sides of it. Each test then reads the
// files it wrote itself and leaves no rows behind for the next.
class FigureTables : public ::testing::Test {
 protected:
  void SetUp() override { ostrel::fld_base_t::unload_all(); }
  void TearDown() override { ostrel::fld_base_t::unload_all(); }
  test_support::temp_roots_t roots_;
};

TEST(FigureTableLayout, RowsKeepTheirFileLayout) {
  EXPECT_EQ(96u, sizeof(actorinf_t));
  EXPECT_EQ(60u, offsetof(actorinf_t, shadow_size));
  EXPECT_EQ(92u, offsetof(actorinf_t, flags));
  EXPECT_EQ(92u, sizeof(effectinf_t));
  // The doubles start at 60, which is no multiple of 8, so the row has to be packed: 60 plus four
  // doubles of 8 bytes gives the 92 of the whole row. Natural alignment would move travel to 64
  // and break the reading of the file.
  EXPECT_EQ(60u, offsetof(effectinf_t, travel));
  EXPECT_EQ(68u, offsetof(effectinf_t, time1));
  EXPECT_EQ(76u, offsetof(effectinf_t, time2));
  EXPECT_EQ(84u, offsetof(effectinf_t, time3));
  EXPECT_EQ(32u, sizeof(singlyinf_t));
  EXPECT_EQ(28u, offsetof(singlyinf_t, sound));
}

TEST_F(FigureTables, ActorRowsAreFoundByIdFirstInFileOrder) {
  // The second value is the place in the file, which tells the two rows of id 30 apart. The rows
  // are not in id order, so a lookup must not rely on the file being sorted.
  ASSERT_TRUE(test_support::write_btActor({actor(30, 1), actor(10, 2), actor(30, 3), actor(-5, 4)}));
  ASSERT_NE(nullptr, actorinf_t::find(30));
  EXPECT_EQ(1, actorinf_t::find(30)->number) << "of two equal ids the first in the file";
  EXPECT_EQ(4, actorinf_t::find(-5)->number) << "ids compare signed";
  // The three misses differ: -6 lies below the smallest id, 20 falls in the gap between 10 and 30,
  // and the maximum lies past the last row.
  EXPECT_EQ(nullptr, actorinf_t::find(-6)) << "smaller than every row";
  EXPECT_EQ(nullptr, actorinf_t::find(20));
  EXPECT_EQ(nullptr, actorinf_t::find(std::numeric_limits<std::int32_t>::max()));
}

TEST_F(FigureTables, ActorRowDefaultsAndModelFolders) {
  // Only a negative value selects the object folder. Zero does not, and NaN goes with zero because
  // it is not less than anything.
  ASSERT_TRUE(test_support::write_btActor({actor(1, 0, -0.5f), actor(2, 0, 0.0f), actor(3, 0, NAN)}));
  EXPECT_STREQ("OBJ", actorinf_t::find(1)->model_folder());
  EXPECT_STREQ("ENEMY", actorinf_t::find(2)->model_folder());
  EXPECT_STREQ("ENEMY", actorinf_t::find(3)->model_folder());
  EXPECT_FLOAT_EQ(5.0f, actorinf_t::find(1)->world_width()) << "NaN width: one cell";
  EXPECT_FLOAT_EQ(1.0f, actorinf_t::find(1)->world_height());
}

TEST_F(FigureTables, AMissingOrEmptyTableFindsNothing) {
  EXPECT_EQ(nullptr, actorinf_t::find(1));
  EXPECT_EQ(nullptr, effectinf_t::find(1));
  ostrel::fld_base_t::unload_all();
  ASSERT_TRUE(test_support::write_btSingly({}));
  // Id 0 would match a zeroed row, so this also shows that an empty table yields no blank record.
  EXPECT_EQ(nullptr, singlyinf_t::find(0));
}

TEST_F(FigureTables, EffectRowsFromAnUnsortedFile) {
  effectinf_t timed = effect(5, 12);
  timed.travel = 0.125;
  timed.time3 = 2.5;
  // Id 5 occurs twice, and the timed row has to win because it comes first. The value 65537 needs
  // more than 16 bits; cut to 16 it would read as 1. The lowest 32-bit id would overflow a
  // comparison done by subtraction.
  ASSERT_TRUE(test_support::write_btEffect(
      {effect(9, 65537), timed, effect(std::numeric_limits<std::int32_t>::min(), 3), effect(5, 99)}));
  ASSERT_TRUE(test_support::write_btSingly({singly(2, 65537), singly(1, 40)}));
  const effectinf_t* row = effectinf_t::find(5);
  ASSERT_NE(nullptr, row);
  EXPECT_EQ(12, row->effect);
  EXPECT_EQ(0.125, row->travel) << "the packed doubles read whole";
  EXPECT_EQ(2.5, row->time3);
  EXPECT_EQ(65537, effectinf_t::find(9)->effect);
  EXPECT_EQ(3, effectinf_t::find(std::numeric_limits<std::int32_t>::min())->effect);
  EXPECT_EQ(nullptr, effectinf_t::find(std::numeric_limits<std::int32_t>::max()));
  EXPECT_EQ(40, singlyinf_t::find(1)->effect);
  EXPECT_EQ(65537, singlyinf_t::find(2)->effect);
}

TEST_F(FigureTables, EffectTimingGrowsWithTheDistance) {
  effectinf_t fixed = effect(1, 10);
  fixed.travel = 0.5;
  fixed.time1 = 1.0;
  fixed.time2 = 2.0;
  fixed.time3 = 3.0;
  effectinf_t per_cell = fixed;
  per_cell.id = 2;
  per_cell.travel = 0.1;
  // With this flag travel is a time per cell, and the product with the distance is also added to
  // the three times. Without it the record's values come back unchanged.
  per_cell.flags0 = effectinf_t::timed_by_distance;
  ASSERT_TRUE(test_support::write_btEffect({fixed, per_cell}));
  // The last two numbers are exclusive, so this covers one cell. The target (7, 4) is 3 cells
  // away: travel is 3 * 0.1 = 0.3 and time1 becomes 1.0 + 0.3 = 1.3.
  const ostrel::Interface::rect_t source{4, 4, 5, 5};  // the cell (4, 4)
  const auto a = ostrel::Interface::effect_timing(1, source, 7.0f, 4.0f);
  EXPECT_EQ(0.5, a.travel);
  EXPECT_EQ(3.0, a.time3);
  const auto b = ostrel::Interface::effect_timing(2, source, 7.0f, 4.0f);
  EXPECT_NEAR(0.3, b.travel, 1e-9) << "three cells at 0.1 s each";
  EXPECT_NEAR(1.3, b.time1, 1e-9);
  EXPECT_NEAR(2.3, b.time2, 1e-9);
  EXPECT_NEAR(3.3, b.time3, 1e-9);
  // Covers cells 2 and 3 on both axes, hence the centre 2.5. The target is 3 and 4 cells off, so
  // the straight distance is 5 and travel is 5 * 0.1 = 0.5.
  const ostrel::Interface::rect_t wide{2, 2, 4, 4};  // centre (2.5, 2.5)
  EXPECT_NEAR(0.5, ostrel::Interface::effect_timing(2, wide, 5.5f, 6.5f).travel, 1e-6);
  const auto none = ostrel::Interface::effect_timing(3, source, 7.0f, 4.0f);
  EXPECT_EQ(0.0, none.travel + none.time1 + none.time2 + none.time3) << "no record: zeros";
}

}  // namespace

namespace {

TEST(FacadeEffectTiming, TheNeutralAnswerIsZerosAndNoted) {
  ostrel::test::facade_double_t facade;
  const auto t = facade.effect_timing(7, {1, 1, 2, 2}, 4.0f, 5.0f);
  EXPECT_EQ(0.0, t.travel + t.time1 + t.time2 + t.time3);
  ASSERT_FALSE(facade.journal.empty());
  // The journal line keeps the id and the target but leaves out the source rectangle.
  EXPECT_EQ("effect_timing(7,4,5)", facade.journal.back());
}

}  // namespace
