/*
 * Checks the numbers worked out from unit rows: parameters grown by level, totals and previews of
 * worn equipment, passive bonuses, random picks, the value curve of levels and the prices built on
 * it. The fixture puts the unit and growth tables in place; a test then adds the passive rows or
 * numbered constants it needs and compares with results worked by hand. The level value curve is
 * kept between calls, so constants put after its first use count only once clear_game_data has
 * run.
 */
#include "data/unit_params.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "data/game_sections.h"
#include "data/info_records.h"
#include "tests/data/items_fixture.h"
#include "tests/support/log_capture.h"

namespace unit_params_test {
namespace {

using ostrel::data::item_t;
using ostrel::data::param_block_t;

constexpr std::int32_t kHero = 0x10;
constexpr std::int32_t kSword = 0x02000001;
constexpr std::int32_t kAxe = 0x02000002;
constexpr std::int32_t kShield = 0x03000001;
constexpr std::int32_t kRing = 0x04000001;
constexpr std::int32_t kHerb = 0x05000001;
constexpr std::int32_t kBag = 0x05000002;

class UnitParams : public items_test::ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    // The integer at 20 holds the price, which item_base_value multiplies by 10, so 50 gives 500.
    // The 21 set bits of 0x1FFFFF read as -1.
    put_units({
        items_test::unit_row(kHero, 1).i32(40, 3).f32(44, 10).f32(48, 20).f32(52, 30).f32(56, 40),
        items_test::unit_row(kSword, 7).i32(20, 50).i32(24, 1).f32(44, 5),
        items_test::unit_row(kAxe, 7).i32(20, 0x1FFFFF).i32(24, 1).f32(44, 7),  // price -1
        items_test::unit_row(kShield, 8).i32(20, 30).f32(44, 3),
        items_test::unit_row(kRing, 9).i32(20, 12),
        items_test::unit_row(kHerb, 6).i32(20, 2).i32(24, 5),
        items_test::unit_row(kBag, 10).i32(20, 99).i32(32, 7),
    });
    // Growth row 3 is the one named by the hero's integer at 40. The four doubles from 8 are the
    // multipliers of the four parameters, the four from 40 their increments.
    test_support::fld_record_t grow(72);
    grow.i32(0, 3).f64(8, 0.5).f64(16, 0.0).f64(24, 1.0).f64(32, 0.0).f64(40, 1.0).f64(48, 2.0).f64(56, 0).f64(64, 0);
    ASSERT_TRUE(test_support::put_fld_table("btGrow", 72, {grow}));
  }
};

TEST_F(UnitParams, GrowthAtLevels) {
  const ostrel::info::unitinf_t& hero = *ostrel::data::find_unit_row(kHero);
  EXPECT_EQ(ostrel::data::unit_params(0, false, false, false, hero), (param_block_t{10, 20, 30, 40}));
  EXPECT_EQ(ostrel::data::unit_params(1, false, false, false, hero), (param_block_t{10, 20, 30, 40}));
  // Level 2 adds base x multiplier + 2 x increment once.
  EXPECT_EQ(ostrel::data::unit_params(2, false, false, false, hero), (param_block_t{17, 24, 60, 40}));
  // The multiplier applies to the starting base, not to the grown value: the first entry goes from
  // 10 to 10 + 5 + 2 = 17, then to 17 + 5 + 3 = 25.
  EXPECT_EQ(ostrel::data::unit_params(3, false, false, false, hero), (param_block_t{25, 30, 90, 40}));
  // Flag B without C: the growth level is raised by the offset, the scaling
  // uses the level less the offset.
  items_test::put_config({{109, 5}, {111, 2.0}});
  const param_block_t base = {10, 0, 0, 0};
  ostrel::info::growinf_t grow{};
  grow.increments[0] = 1.0;
  const param_block_t b = ostrel::data::unit_params_at_level(10, false, true, false, base, &grow);
  // Offset 5 lifts growth to level 15: 10 plus 2 through 15 is 129. The scaling sees level 10 - 5
  // = 5, so its factor is 1.1.
  double g15 = 10;
  for (int l = 2; l <= 15; ++l) g15 += l;
  EXPECT_DOUBLE_EQ(b[0], g15 * (2.0 * 5 / 100 + 1));
  // With flag C set as well the offset drops out of both parts: growth stops at level 10 with 64,
  // and the factor is 1.2.
  const param_block_t c = ostrel::data::unit_params_at_level(10, false, true, true, base, &grow);
  double g10 = 10;
  for (int l = 2; l <= 10; ++l) g10 += l;
  EXPECT_DOUBLE_EQ(c[0], g10 * (2.0 * 10 / 100 + 1));
  EXPECT_DOUBLE_EQ(ostrel::data::unit_params_at_level(10, true, false, false, base, nullptr)[0], 10 * 1.2);
}

TEST_F(UnitParams, EquipmentTotalsWithPreview) {
  put_passives({items_test::passive_row(kSword, 0, 60, kSword, 1.0f, 0.5f),
                items_test::passive_row(kShield, 0, 60, -kSword, 100.0f)});
  ostrel::data::item_list_t list;
  list.items = {item_t(ostrel::data::find_unit_row(kSword), 2), item_t(ostrel::data::find_unit_row(kShield), 2),
                item_t(ostrel::data::find_unit_row(kRing), 2)};
  for (item_t& item : list.items) item.holder = kHero;
  const param_block_t base = {1, 10, 1, 1};
  // Sword: 5 to entry 1 and its kind-60 row with the sword worn: 1 + 0.5 x 10.
  // Shield: 3 to entry 2; its row wants no sword, so it does not count.
  EXPECT_EQ(ostrel::data::equipment_params(base, kHero, list, nullptr, false), (param_block_t{0, 11, 3, 0}));
  EXPECT_EQ(ostrel::data::equipped_ids(list, kHero), (ostrel::data::equipment_filter_t{kSword, kShield, kRing}));
  // Previewing the axe in place of the sword: the shield's row now counts.
  const item_t axe(ostrel::data::find_unit_row(kAxe), 2);
  // The axe brings 7 and the shield's row 100, which makes 107; the sword's 5 and the 6 of its row
  // drop out.
  EXPECT_EQ(ostrel::data::equipment_params(base, kHero, list, &axe, true), (param_block_t{0, 107, 3, 0}));
  // Previewing the removal of the shield.
  EXPECT_EQ(ostrel::data::equipment_params(base, kHero, list, &list.items[1], false), (param_block_t{0, 11, 0, 0}));
  EXPECT_EQ(ostrel::data::equipment_params(base, 0, list, nullptr, false), (param_block_t{0, 0, 0, 0}));
}

TEST_F(UnitParams, SignsAgreeByCondition) {
  const ostrel::data::equipment_filter_t filter = {5, 0, 7};
  struct case_t {
    std::int32_t conditions[3];
    bool agree;
  };
  // A zero condition asks for nothing, a positive id must be in the filter and a negative one must
  // be missing from it. So {-6, -1, 0} holds, as neither 6 nor 1 is there.
  const case_t cases[] = {{{0, 0, 0}, true}, {{5, 0, 7}, true}, {{6, 0, 0}, false},
                          {{-5, 0, 0}, false}, {{-6, -1, 0}, true}, {{0, 3, 0}, false}};
  for (const case_t& c : cases) EXPECT_EQ(ostrel::data::signs_agree(filter, c.conditions), c.agree);
}

TEST_F(UnitParams, PassiveBonusSkipsRowsNamingNoParameter) {
  put_passives({items_test::passive_row(kHero, 0, 1, 2, 3.0f, 0.5f), items_test::passive_row(kHero, 1, 1, 5, 9.0f),
                items_test::passive_row(kHero, 2, 1, -1, 9.0f)});
  // The bonus takes no unit argument: variable 0 names the unit whose passive rows are read.
  ostrel::data::set_ivalue(0, kHero);
  test_support::log_capture_t log;
  // Only the row naming parameter 2 counts, 3 + 0.5 x 10 = 8. A block has entries 0 to 3, so 5 and
  // -1 would index outside it.
  EXPECT_EQ(ostrel::data::passive_param_bonus({0, 0, 10, 0}), (param_block_t{0, 0, 8, 0}));
  EXPECT_NE(log.text().find("names parameter 5; skipped"), std::string::npos);
  EXPECT_NE(log.text().find("names parameter -1; skipped"), std::string::npos);
}

TEST_F(UnitParams, WeightedPickOfBalanceConstants) {
  ostrel::Xorshift::xorshift_t<64> g{1, 2};
  // With nothing to pick from, the result is 0 and the generator does not advance.
  EXPECT_EQ(ostrel::data::config_weighted_pick(g, false), 0);
  EXPECT_EQ(g.state(), (ostrel::Xorshift::xorshift_t<64>{1, 2}.state()));  // no draw
  // The constants pair up as weight, then value. Weight 0 rules out the 4, and the pair with value
  // 0 is passed over despite its weight of 5, which leaves 6. The true flag uses the pair at 136
  // instead.
  items_test::put_config({{118, 0.0}, {119, 4}, {120, 5.0}, {121, 0}, {122, 1.0}, {123, 6}, {136, 1.0}, {137, 9}});
  EXPECT_EQ(ostrel::data::config_weighted_pick(g, false), 6);  // the only weighted value
  EXPECT_EQ(ostrel::data::config_weighted_pick(g, true), 9);
}

TEST_F(UnitParams, TheLevelValueCurve) {
  const auto& table = ostrel::data::level_value_table();
  ASSERT_EQ(table.size(), 100u);
  EXPECT_EQ(table[0], 0);
  // The curve is filled from the top level down: each value is the one above times the ratio plus
  // the step, cut to a multiple of 10. So level 98 is worth more than level 99 here.
  EXPECT_EQ(table[99], 999999);
  EXPECT_EQ(table[98], 1000090);  // (999999 + 100) / 10, cut, x 10
  EXPECT_EQ(table[97], 1000190);
  EXPECT_EQ(ostrel::data::level_value(0), 0);
  EXPECT_EQ(ostrel::data::level_value(-3), 0);
  EXPECT_EQ(ostrel::data::level_value(99), 999999);
  EXPECT_EQ(ostrel::data::level_value(500), 999999);
  // Built again with the constants of the next game.
  items_test::put_config({{10, 3}, {11, 1000}, {12, 0.5}, {13, 10}});
  EXPECT_EQ(ostrel::data::level_value_table().size(), 100u);  // kept until the clearing
  ostrel::data::clear_game_data();
  items_test::put_config({{10, 3}, {11, 1000}, {12, 0.5}, {13, 10}});
  // Constants 10 to 13 are the top level, its value, the ratio and the step: 1000, then 500 + 10 =
  // 510, then 255 + 10 = 265 cut to 260.
  EXPECT_EQ(ostrel::data::level_value_table(), (std::vector<std::int32_t>{0, 260, 510, 1000}));
  ostrel::data::step_value_t record;
  EXPECT_EQ(ostrel::data::step_value(record, 1), 1);
  record.fixed_value = 40;
  EXPECT_EQ(ostrel::data::step_value(record, 1), 40);
  record.mode = 1;
  record.factor = 0.01f;
  EXPECT_EQ(ostrel::data::step_value(record, 2), 6);  // ceil(5.1)
  EXPECT_EQ(ostrel::data::step_value(record, 0), 1);
  record.mode = 2;
  EXPECT_EQ(ostrel::data::step_value(record, 2), 0);

  // Ratios that grow or flip the values and steps that push them below 0:
  // every value saturates and none is negative; a growing ratio keeps the
  // table in order (a lower level is never the cheaper).
  const struct {
    double ratio;
    double step;
    // At ratio -2 the values alternate: 999999 turns negative and is held at 0, which then gives 0
    // + 100 = 100, so the odd levels below 99 end at 100. With step -100000 the values reach 0 at
    // level 89 and stay there.
    std::int32_t level_one;
  } extremes[] = {{3.0, 100, INT32_MAX}, {1e9, 100, INT32_MAX}, {-2.0, 100, 100}, {1.0, -100000, 0}};
  for (const auto& c : extremes) {
    SCOPED_TRACE(testing::Message() << "ratio " << c.ratio << ", step " << c.step);
    ostrel::data::clear_game_data();
    items_test::put_config({{10, 99}, {11, 999999}, {12, c.ratio}, {13, c.step}});
    const auto& values = ostrel::data::level_value_table();
    ASSERT_EQ(values.size(), 100u);
    EXPECT_EQ(values[1], c.level_one);
    for (std::size_t level = 1; level < values.size(); ++level) {
      EXPECT_GE(values[level], 0) << level;
      if (c.ratio > 1.0 && c.step > 0 && level + 1 < values.size()) {
        EXPECT_GE(values[level], values[level + 1]) << level;
      }
    }
    // A refined weapon's price adds its level's value: it saturates too.
    const auto& sword_row = *ostrel::data::find_unit_row(kSword);
    item_t sword(&sword_row, 2);
    sword.level = 1;
    EXPECT_GE(ostrel::data::item_base_value(sword_row, &sword), c.level_one == INT32_MAX ? INT32_MAX : 500);
  }
}

TEST_F(UnitParams, ItemValues) {
  items_test::put_config({{10, 3}, {11, 1000}, {12, 0.5}, {13, 10}, {14, 0.5}, {15, 0.1}, {16, 1.5}});
  ASSERT_TRUE(test_support::put_fld_table("btExpansion", 4,
                                          {test_support::fld_record_t(4).i32(0, 300),
                                           test_support::fld_record_t(4).i32(0, 600),
                                           test_support::fld_record_t(4).i32(0, 900)}));
  const auto& sword_row = *ostrel::data::find_unit_row(kSword);
  item_t sword(&sword_row, 2);
  EXPECT_EQ(ostrel::data::item_base_value(sword_row, nullptr), 500);
  sword.level = 2;
  EXPECT_EQ(ostrel::data::item_base_value(sword_row, &sword), 1010);  // (500 + 510) / 10 x 10
  // A filled append multiplies the refined price by constant 16, 1010 x 1.5 = 1515. Selling takes
  // constant 14's half, 757.5 cut to 757.
  sword.appends[0] = 3;
  EXPECT_EQ(ostrel::data::item_base_value(sword_row, &sword), 1515);
  EXPECT_EQ(ostrel::data::item_sell_value(sword_row, &sword), 757);
  const auto& axe_row = *ostrel::data::find_unit_row(kAxe);
  EXPECT_EQ(ostrel::data::item_base_value(axe_row, nullptr), -10);
  EXPECT_EQ(ostrel::data::item_sell_value(axe_row, nullptr), 0);
  const auto& herb_row = *ostrel::data::find_unit_row(kHerb);
  EXPECT_EQ(ostrel::data::item_base_value(herb_row, nullptr), 20);
  EXPECT_EQ(ostrel::data::item_sell_value(herb_row, nullptr), 2);
  EXPECT_EQ(ostrel::data::item_base_value(*ostrel::data::find_unit_row(kHero), nullptr), 0);

  // The sell value of a small base never falls to 0.
  ostrel::info::unitinf_t cheap = herb_row;
  cheap.weapon_mask = 0;
  EXPECT_EQ(ostrel::data::item_sell_value(cheap, nullptr), 0);

  // Storage expansions cost by the index of variable 17's bits from bit 12.
  const auto& bag_row = *ostrel::data::find_unit_row(kBag);
  EXPECT_EQ(ostrel::data::expansion_index(), 0);
  EXPECT_EQ(ostrel::data::item_base_value(bag_row, nullptr), 300);
  // Bits 12 and 13 are set and 14 is clear, so the index is 2 although bit 15 is set too: the
  // first clear bit decides, not the number of set bits. The bag's own price of 99 is not used.
  ostrel::data::set_ivalue(17, (1 << 12) | (1 << 13) | (1 << 15));
  EXPECT_EQ(ostrel::data::expansion_index(), 2);
  EXPECT_EQ(ostrel::data::item_base_value(bag_row, nullptr), 900);
  // With bits 12 to 14 all set the three expansion rows are used up.
  ostrel::data::set_ivalue(17, 0x7000);
  EXPECT_EQ(ostrel::data::expansion_index(), -1);
  EXPECT_EQ(ostrel::data::item_base_value(bag_row, nullptr), 0);
}

TEST_F(UnitParams, ChancePairDrawsFromTheChosenStream) {
  ostrel::Xorshift::xorshift_t<32> pair[2] = {{11}, {22}};
  (void)ostrel::data::chance_pair(pair, 0.5, true);
  EXPECT_EQ(pair[0].x, 11u);
  EXPECT_NE(pair[1].x, 22u);
  // A chance of 1 succeeds without a draw: the first stream, chosen by false, still holds its seed
  // 11.
  EXPECT_TRUE(ostrel::data::chance_pair(pair, 1.0, false));
  EXPECT_EQ(pair[0].x, 11u);
}

}  // namespace
}  // namespace unit_params_test
