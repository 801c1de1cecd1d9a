/*
 * Checks how an item_t takes appends, how its names and descriptions are put together, which
 * passives and parameters it yields, and how it is rolled as fresh equipment. ItemNames writes
 * master rows and texts before a test starts, and a test that needs other rows writes its own
 * tables before it makes items. Slot picks draw from variable 23 and equipment rolls from the
 * shared item engine, so the tests that depend on draws start from a known state. EquipmentRoll
 * builds on the same rows and ends in a golden text that depends on the order of draws.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data/data_hooks.h"
#include "data/image_table.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"
#include "tests/data/items_fixture.h"
#include "tests/data/storage_script.h"
#include "tests/support/golden.h"
#include "tests/support/log_capture.h"

namespace item_names_test {
namespace {

using ostrel::data::item_t;

constexpr std::int32_t kSword = 0x02000001;   // one slot
constexpr std::int32_t kBlade = 0x02000002;   // two slots, alias 0x21000020
constexpr std::int32_t kCursed = 0x02000003;  // cursed, two slots
constexpr std::int32_t kShield = 0x03000001;  // two slots
constexpr std::int32_t kRing = 0x04000001;
constexpr std::int32_t kHerb = 0x05000001;
constexpr std::int32_t kBag = 0x05000002;     // storage expansion
constexpr std::int32_t kOdd = 0x02000004;     // its alias name format is unsafe
constexpr std::int32_t kLongarm = 0x21000020;
constexpr std::int32_t kBadAlias = 0x21000021;

// Text (group, id) variant v reads "<prefix>.<v>".
std::vector<std::string> variants(const std::string& prefix, int count) {
  // The number after the dot is the index, so an expected name shows which variant was read.
  // Twelve texts reach index 11, which the long shield name uses.
  std::vector<std::string> out;
  for (int v = 0; v < count; ++v) out.push_back(prefix + "." + std::to_string(v));
  return out;
}

class ItemNames : public items_test::ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    // Byte 68 holds flag bits: 0x08 gives a second slot and 0x04 a curse, so 0x0C is both. Byte 8
    // names the alias; the sword sets it to 0, which counts as none.
    put_units({
        items_test::unit_row(kSword, 7).i32(24, 0x01).i32(8, 0).f32(44, 1.5f),
        items_test::unit_row(kBlade, 7).i32(24, 0x10).i32(8, kLongarm).u8(68, 0x08),
        items_test::unit_row(kCursed, 7).i32(24, 0x01).u8(68, 0x0C),
        items_test::unit_row(kShield, 8).u8(68, 0x08),
        items_test::unit_row(kRing, 9),
        items_test::unit_row(kHerb, 6).i32(24, 5),
        items_test::unit_row(kBag, 10).i32(24, 5).i32(32, 7),
        items_test::unit_row(kOdd, 7).i32(8, kBadAlias),
    });
    // Text 147 names unidentified items: variant 0 when there is no alias, variant 4 as a format
    // that takes the alias name.
    std::vector<items_test::text_entry_t> texts = {
        {0, 147, {"Unknown", "", "", "", "Odd %s"}},
        {1, kLongarm, {"Longarm"}},
        {1, kBadAlias, {"Bad"}},
        {1, kSword, variants("Sword", 10)},
        {1, kBlade, variants("Blade", 10)},
        {1, kShield, variants("Shield", 12)},
        {1, kBag, {"Bag", "Adds %d slots"}},
    };
    // These are the append texts. In the expected names append 3 shows T332 and append 6 shows
    // T335, so the id is the value plus 329; the mark shows T331.
    for (int id = 330; id <= 338; ++id) texts.push_back({0, id, variants(std::string("T").append(std::to_string(id)), 12)});
    items_test::put_texts(texts);
  }
  void TearDown() override {
    // The picture table stays loaded once read; the next test reads its own.
    ostrel::image_table_t::instance().unload();
    ItemsTest::TearDown();
  }
};

// The number is padded to two digits but never cut: 0x7 gives {07} and 0x100 gives {100}. The
// leading x proves that the function appends and keeps what is there.
TEST(IconMarkup, PrintsAsTwoDigitHex) {
  for (const std::uint32_t number : {0u, 0x7u, 0xAu, 0x10u, 0xFFu, 0x100u, 0xABCDEFu, 0xFFFFFFFFu}) {
    char expected[16];
    std::snprintf(expected, sizeof expected, "{%02x}", number);
    std::string out = "x";
    ostrel::data::append_icon_markup(out, number);
    EXPECT_EQ(out, std::string("x") + expected) << number;
  }
}

// Each row asks would_add_append() before add_append(), so the forecast has to match the result
// and leave the first slot alone. Value 41 seals a single item and uses no slot, and value 19 sets
// the mark.
TEST_F(ItemNames, AppendsFollowTheirRules) {
  put_passives({items_test::passive_row(0x24810001, 0, 3, 0x24000014)});
  ostrel::data::set_ivalue(23, 0x2468ACE1);
  struct case_t {
    const char* name;
    std::int32_t id;
    std::int32_t slots[2];
    std::uint32_t extra_flags;
    std::int32_t value;
    bool changed;
    std::int32_t after[2];
    bool sealed_after;
  };
  // With one slot a new value replaces the old one. With two, a slot that already holds the value
  // is no target: {3, 5} and 3 can only change the second slot, and {5, 5} and 5 change nothing.
  // Value 1 is stricter and may not stand twice, so {1, 4} refuses it although the 4 could give
  // way.
  const case_t cases[] = {
      {"seal on a stack", kHerb, {0, 0}, 0, 41, false, {0, 0}, false},
      {"seal on a cursed item", kCursed, {0, 0}, 0, 41, false, {0, 0}, false},
      {"seal on a sealed item", kSword, {0, 0}, item_t::kSealed, 41, false, {0, 0}, true},
      {"seal leaves the slots", kSword, {4, 0}, 0, 41, true, {4, 0}, true},
      {"nothing below 1", kSword, {0, 0}, 0, 0, false, {0, 0}, false},
      {"not on a ring", kRing, {0, 0}, 0, 3, false, {0, 0}, false},
      {"one slot holds it", kSword, {4, 0}, 0, 4, false, {4, 0}, false},
      {"one slot replaced", kSword, {4, 0}, 0, 6, true, {6, 0}, false},
      {"the only differing slot", kShield, {3, 5}, 0, 3, true, {3, 3}, false},
      {"1 refused beside a 1", kShield, {1, 4}, 0, 1, false, {1, 4}, false},
      {"same value in both", kShield, {5, 5}, 0, 5, false, {5, 5}, false},
      {"an empty slot first", kShield, {0, 0}, 0, 7, true, {7, 0}, false},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    item_t item = make(c.id);
    item.flags |= c.extra_flags;
    if (item.single()) {
      item.appends[0] = c.slots[0];
      item.appends[1] = c.slots[1];
    }
    EXPECT_EQ(item.would_add_append(c.value), item.single() && c.changed);
    EXPECT_EQ(item.appends[0], c.slots[0]);
    EXPECT_EQ(item.add_append(c.value), c.changed);
    EXPECT_EQ(item.appends[0], c.after[0]);
    EXPECT_EQ(item.appends[1], c.after[1]);
    EXPECT_EQ(item.sealed(), c.sealed_after);
  }
  // The mark is set once: its own passive blocks a second one.
  item_t blade = make(kBlade);
  EXPECT_TRUE(blade.add_append(19));
  EXPECT_EQ(blade.append_count_with_mark(), 1);
  EXPECT_FALSE(blade.add_append(19));
}

// Neither slot is free and neither holds 1, so the slot to replace has to be drawn. The test
// replays both draws on its own generator. Variable 23 must end at the state after the first draw;
// storing the state after the second would shift later picks. The forecast must not draw at all.
TEST_F(ItemNames, AReplacingPickKeepsTheStateRightAfterThePick) {
  const std::uint32_t seed = 0x2468ACE1u;
  ostrel::data::set_ivalue(23, static_cast<std::int32_t>(seed));
  ostrel::Xorshift::xorshift_t<32> g{seed};
  const std::uint32_t pick = ostrel::Xorshift::uniform_index32(g, 2);
  const std::uint32_t after_pick = g.x;
  const std::uint32_t swap = ostrel::Xorshift::uniform_index32(g, 2);
  std::int32_t expected[2] = {3, 5};
  expected[pick] = 1;
  // The second draw settles the order of the slots: 1 swaps the last slot with itself, 0 exchanges
  // the two. With pick 0 and swap 0, {3, 5} becomes {1, 5} and then {5, 1}.
  std::swap(expected[1], expected[swap]);

  item_t shield = make(kShield);
  shield.appends[0] = 3;
  shield.appends[1] = 5;
  EXPECT_TRUE(shield.would_add_append(1));
  EXPECT_EQ(ostrel::data::ivalue(23), static_cast<std::int32_t>(seed));
  EXPECT_TRUE(shield.add_append(1));
  EXPECT_EQ(shield.appends[0], expected[0]);
  EXPECT_EQ(shield.appends[1], expected[1]);
  EXPECT_EQ(static_cast<std::uint32_t>(ostrel::data::ivalue(23)), after_pick);
}

// A name is joined from append text, item name and append text, and each form reads its own
// variants: the blade's first append uses variant 3 in the short name and 5 in the plain one. Icon
// and level come only on request, and level 0 adds nothing. The seal's colour tags stay off an
// unidentified item that nobody holds.
TEST_F(ItemNames, NamesInTheirForms) {
  // The sword's picture row carries icon 0x1f; no other item has a row.
  ostrel::image_table_t::instance().unload();
  ASSERT_TRUE(test_support::put_fld_table("btImage", 64, {std::move(test_support::fld_record_t(64).i32(0, kSword).i32(4, 0x1f))}));
  item_t blade = make(kBlade);
  blade.appends[0] = 3;
  blade.appends[1] = 4;
  item_t marked = make(kBlade);
  marked.appends[0] = 3;
  marked.flags |= item_t::kAppendMark;
  item_t low = make(kSword);
  low.level = -2;
  item_t high = make(kSword);
  high.level = 7;
  item_t sealed = make(kSword);
  sealed.flags |= item_t::kSealed;
  item_t sealed_unknown = make(kSword, 1);
  sealed_unknown.flags |= item_t::kSealed;
  item_t unknown_alias = make(kBlade, 1);
  item_t unknown_plain = make(kSword, 1);
  // Filled in by hand, because make() starts from a master row and this id has none.
  item_t no_row;
  no_row.id = 0x02000099;
  no_row.flags = item_t::kSingle | item_t::kUnidentified;
  item_t shield = make(kShield);
  shield.appends[0] = 5;
  shield.appends[1] = 6;

  struct case_t {
    const char* name;
    item_t* item;
    int form;  // 0 short, 1 short with icon and level, 2 plain, 3 long
    const char* expected;
  };
  const case_t cases[] = {
      {"first and other variant 3", &blade, 0, "T332.3-Blade.0-T333.3"},
      {"the mark in front of a free slot", &marked, 0, "T331.3-Blade.0-T332.3"},
      {"plain: no separator between 5 and 3", &blade, 2, "T332.5Blade.0-T333.3"},
      {"shield variants", &shield, 0, "T334.8-Shield.0-T335.8"},
      {"long, with an append description", &shield, 3, "T334.11Shield.3-T335.9"},
      {"negative level", &low, 1, "{1f}Sword.0 -2"},
      {"positive level", &high, 1, "{1f}Sword.0 +7"},
      {"sealed and identified", &sealed, 1, "{1f}[ff8080]Sword.0[]"},
      {"sealed, unknown, not held", &sealed_unknown, 1, "{1f}Unknown"},
      {"unidentified with an alias", &unknown_alias, 0, "Odd Longarm"},
      {"unidentified with alias none", &unknown_plain, 0, "Unknown"},
      {"true name", &unknown_plain, 2, "Sword.0"},
      {"unidentified without a master row", &no_row, 1, "{00}Unknown"},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    switch (c.form) {
      case 0: text = c.item->short_name(false); break;
      case 1: text = c.item->short_name(true); break;
      case 2: text = c.item->plain_name(); break;
      default: text = c.item->long_name(); break;
    }
    EXPECT_EQ(text, c.expected);
  }
  // Without an id even the icon is left out, unlike the item above that has an id but no row and
  // shows {00}.
  EXPECT_EQ(item_t().short_name(true), "");
}

// A format from the table is used only if its conversions fit the arguments of the call. The first
// one has a conversion too many, the second wants a string where a number is passed. Both give an
// empty text and a log line quoting the format.
TEST_F(ItemNames, FormatsFromTheTextTableAreChecked) {
  items_test::put_texts({{0, 147, {"Unknown", "", "", "", "Odd %s%n"}},
                         {1, kBadAlias, {"Bad"}},
                         {1, kBag, {"Bag", "Adds %s slots"}}});
  test_support::log_capture_t log;
  item_t odd = make(kOdd, 1);
  EXPECT_EQ(odd.short_name(false), "");
  item_t bag = make(kBag);
  EXPECT_EQ(bag.append_description(), "");
  EXPECT_NE(log.text().find("format_checked: refused \"Odd %s%n\""), std::string::npos);
  EXPECT_NE(log.text().find("format_checked: refused \"Adds %s slots\""), std::string::npos);
}

TEST_F(ItemNames, DescriptionsOfAppendsAndExpansions) {
  item_t bag = make(kBag);
  EXPECT_EQ(bag.append_description(), "Adds 1 slots");
  // The number in the text is the script's third result, 5. Before the script exists the same text
  // says 1.
  const game_data_test::storage_script_t script("return 0, 50, 5");
  EXPECT_EQ(bag.description(), "Adds 5 slots");
  item_t blade = make(kBlade);
  EXPECT_EQ(blade.description(), "Blade.1");
  blade.appends[1] = 2;  // empty first slot: the second one's text
  EXPECT_EQ(blade.append_description(), "Blade.5");
  blade.flags |= item_t::kAppendMark;
  EXPECT_EQ(blade.append_description(), "Blade.5");
  EXPECT_EQ(blade.long_name(), "T331.6Blade.3");
}

// While the sword is held, its holder gets both passives and another unit only the one whose row
// has flag 0x02. With nobody holding it there are none. The last argument forces the full set
// regardless of the holder. The herb needs no holder, and its count of 3 becomes the multiplicity.
TEST_F(ItemNames, ItemPassivesByHolderAndForce) {
  put_units({
      items_test::unit_row(kSword, 7).u8(68, 0x20),
      items_test::unit_row(kShield, 8).u8(68, 0x08),
      items_test::unit_row(kHerb, 6).u8(68, 0x40).i32(24, 5),
  });
  put_passives({
      items_test::passive_row(0x24400003, 0, 30, 0),  // shield append 5
      items_test::passive_row(0x24410001, 0, 31, 0),  // shield mark
      items_test::passive_row(kSword, 0, 10, 0, 0, 0, 0x02),
      items_test::passive_row(kSword, 1, 11, 0),
      items_test::passive_row(kHerb, 0, 12, 0),
  });
  item_t sword = make(kSword);
  sword.holder = 0x10;
  EXPECT_EQ(sword.collect_passives(0x10, false).size(), 2u);
  const auto other = sword.collect_passives(0x11, false);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other.begin()->first, 10);
  EXPECT_EQ(sword.collect_passives(0x11, true).size(), 2u);
  sword.holder = 0;
  EXPECT_TRUE(sword.collect_passives(0x11, false).empty());

  item_t herb = make(kHerb);
  herb.count = 3;
  const auto herbs = herb.collect_passives(0, false);
  ASSERT_EQ(herbs.size(), 1u);
  EXPECT_EQ(herbs.begin()->second.second, 3u);

  item_t shield = make(kShield);
  shield.appends[0] = 5;
  shield.appends[1] = 5;
  shield.flags |= item_t::kAppendMark;
  // The map is keyed by passive kind. Append 5 in both slots therefore makes one entry with
  // multiplicity 2, and the mark adds an entry of its own.
  const auto map = shield.collect_passives(0, true);
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.find(30)->second.first.owner_id, 0x24400003);
  EXPECT_EQ(map.find(30)->second.second, 2u);
  EXPECT_EQ(map.find(31)->second.second, 1u);
  const auto sums = shield.sum_collected_passives(30, 0, true);
  ASSERT_EQ(sums.size(), 1u);
  EXPECT_EQ(sums.begin()->second, 2u);
  EXPECT_TRUE(shield.master_passives().empty());
}

TEST_F(ItemNames, ParameterContributionOfAnItem) {
  // Bonus word at byte 60: group 0 present for parameter 2 scaled by its
  // factor, group 1 present for parameter 0, groups 2 and 3 absent.
  put_units({items_test::unit_row(kSword, 7)
                 .i32(24, 0x10)
                 .f32(44, 4.0f)
                 .f32(48, 2.0f)
                 .f32(52, 9.0f)
                 .f32(56, 9.0f)
                 .u32(60, 0x8E)});
  put_passives({items_test::passive_row(kSword, 0, 66, 0, 1.5f), items_test::passive_row(0x24800001, 0, 66, 0, 0.5f)});
  item_t sword = make(kSword);
  sword.level = 3;
  sword.appends[0] = 3;
  const double factors[4] = {1.0, 1.0, 10.0, 1.0};
  double block[4] = {0, 0, 0, 0};
  sword.add_params_by_kind(block, factors, nullptr);
  // The low digit of 0x8E belongs to group 0: 0xE is 8 for present, 4 for scaled and 2 for the
  // parameter, so the 4.0 at byte 44 times 10.0 gives 40.0. The next digit, 8, is group 1:
  // present, unscaled, parameter 0, so the 2.0 at byte 48 arrives as it is.
  EXPECT_DOUBLE_EQ(block[0], 2.0);
  EXPECT_DOUBLE_EQ(block[1], 0.0);
  EXPECT_DOUBLE_EQ(block[2], 40.0);
  EXPECT_DOUBLE_EQ(block[3], 4.0 + 2.0 + 3.0);  // weapon type 0x10: entry 3
  EXPECT_EQ(sword.param_summary(factors), (std::vector<double>{3.0, 2.0, 0.0, 4.0}));
  // This test's unit table has no row for the ring, and the summary is then all zeros.
  EXPECT_EQ(make(kRing).param_summary(factors), (std::vector<double>{0.0, 0.0, 0.0, 0.0}));
}

// ---- The equipment roll ----

class EquipmentRoll : public ItemNames {
 protected:
  // The key is the append value. Both percent columns get the same number, so these tests cannot
  // tell which of the two was read.
  static test_support::fld_record_t dropped_row(std::int32_t key, std::int16_t percent) {
    test_support::fld_record_t r(36);
    r.i32(0, key).i16(16, 1).i16(18, 50).i16(20, percent).i16(22, percent);
    return r;
  }
  static ostrel::info::floorinf_t floor(std::int32_t level, std::int16_t lo, std::int16_t hi) {
    ostrel::info::floorinf_t f{};
    f.level = level;
    f.serial = 0x25000002;
    f.weapon_level[0] = lo;
    f.weapon_level[1] = hi;
    f.armour_level[0] = 0;
    f.armour_level[1] = 3;
    return f;
  }
};

TEST_F(EquipmentRoll, ALevelRangeOfOneValueNeedsNoDrawAndRoundsTiesToEven) {
  // No dropped tables: no appends; the raw level is the low end, less the
  // row's offset 1.5: 2.5 rounds to 2, 3.5 to 4.
  const ostrel::Xorshift::xorshift_t<64> start = ostrel::data::item_draw_engine();
  for (const auto& [low, expected] : {std::pair{4, 2}, std::pair{5, 4}}) {
    // Identification 0 leaves the question open, so the roll has to settle it.
    item_t sword = make(kSword, 0);
    sword.roll_equipment(floor(1, low, low), ostrel::data::item_draw_engine(), 0);
    EXPECT_EQ(sword.level, expected);
    EXPECT_EQ(sword.appends[0], 0);
    EXPECT_TRUE(sword.identified());  // outside a dungeon run
  }
  // The shared engine steps once per roll.
  ostrel::Xorshift::xorshift_t<64> twice = start;
  twice.discard(2);
  EXPECT_EQ(ostrel::data::item_draw_engine().state(), twice.state());
  // Pins the state that the fixture's reset leaves. The golden rolls start from it too, so another
  // seed changes their text as well.
  EXPECT_EQ(start.lo, 0xCBBF7A44u);
  EXPECT_EQ(start.hi, 0x0139408Du);
}

// All 16 items draw from one engine, so an added, dropped or reordered draw shifts the lines after
// it. The ids repeat every four items while the floor level climbs from 10 to 25. The keys include
// 19 and 41, so marks and seals can turn up beside ordinary appends.
TEST_F(EquipmentRoll, GoldenSequenceFromTheFixedEngineSeeds) {
  ASSERT_TRUE(test_support::put_fld_table(
      "btDropped", 36,
      {dropped_row(1, 40), dropped_row(3, 30), dropped_row(4, 20), dropped_row(7, 50), dropped_row(19, 20),
       dropped_row(23, 30), dropped_row(25, 40), dropped_row(39, 10), dropped_row(41, 15)}));
  put_passives({items_test::passive_row(kBlade, 0, 2, 0), items_test::passive_row(kShield, 0, 3, 0)});
  items_test::put_config({{10, 99}, {38, 0.5}, {92, 1}, {93, 0}, {94, 99}, {95, 2}});
  // Identification goes by chance only while this hook answers true.
  ostrel::data::DataHooks().battle_system = [] { return true; };
  ostrel::data::set_ivalue(23, 0x13572468);

  std::string text;
  const std::int32_t ids[] = {kBlade, kSword, kShield, kCursed};
  for (int n = 0; n < 16; ++n) {
    item_t item = make(ids[n % 4], 0);
    item.roll_equipment(floor(10 + n, 1, 6), ostrel::data::item_draw_engine(), 0);
    char line[160];
    std::snprintf(line, sizeof line, "%2d %08x appends %d %d mark %d sealed %d level %3d identified %d\n", n,
                  static_cast<unsigned>(item.id), item.appends[0], item.appends[1],
                  (item.flags & item_t::kAppendMark) ? 1 : 0, item.sealed() ? 1 : 0, item.level,
                  item.identified() ? 1 : 0);
    text += line;
  }
  // The closing line records both generator states, so a changed number of draws shows even where
  // no item looks different. The casts give the conversions the exact types they require.
  char tail[80];
  std::snprintf(tail, sizeof tail, "engine %016llx variable 23 %08x\n",
                static_cast<unsigned long long>(ostrel::data::item_draw_engine().state()),
                static_cast<unsigned>(ostrel::data::ivalue(23)));
  text += tail;

  test_support::expect_golden("tests/data/golden/equipment_rolls.txt", text);
}

}  // namespace
}  // namespace item_names_test
