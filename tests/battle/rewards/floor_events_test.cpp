/*
 * Drives three floor events against a battle world and reads their effects from the facade's
 * journal, the item section and the data version. Each test writes its own master tables first,
 * since the events look up skills, passives and items there. The cached hit table and passives
 * have to be dropped or rebuilt around such changes, or an event would answer from older rows.
 */
#include "battle/rewards/floor_events.h"

#include <gtest/gtest.h>

#include "battle/log_serial.h"
#include "battle/rewards/hit_table.h"
#include "battle/unit/player_unit.h"
#include "data/game_sections.h"
#include "data/passives.h"
#include "data/valets.h"
#include "tests/battle/rewards/rewards_fixture.h"

namespace {

using lines_t = std::vector<std::string>;
using test_support::fld_record_t;

constexpr std::int32_t kEventsPlayer = 0x00000101;
constexpr std::int32_t kSeed = 0x06000010;    // grows into kFruit
constexpr std::int32_t kFruit = 0x06000011;
constexpr std::int32_t kBud = 0x06000012;     // names a successor that does not exist
constexpr std::int32_t kBlade = 0x07000001;   // a single item of the seed's id family

class FloorEvents : public rewards_test::RewardsTest {
 protected:
  // The hit table is kept outside the world, so it is freed before and after each test. The serial
  // 9 is what the log lines carry as their first argument.
  void SetUp() override {
    RewardsTest::SetUp();
    ostrel::battle::free_hit_table();
    ostrel::battle::logic::show_log_serial = 9;
  }
  void TearDown() override {
    ostrel::battle::free_hit_table();
    RewardsTest::TearDown();
  }
  // Makes a player and enters it in the world's units under its serial. Until that is done the
  // world has no active player, which the growth test uses for its first refusal.
  std::shared_ptr<ostrel::battle::unit::player_unit_t> player() {
    static const std::uint32_t table[4] = {1, 2, 3, 4};
    const auto* row = ostrel::fld_t<ostrel::info::unitinf_t>::instance().find(kEventsPlayer);
    auto p = world->make_player_unit(
        ostrel::battle::unit::unit_args_new(world.get(), world->stratum_cell, row, {2, 2}, 4, 0x01, table));
    world->units[static_cast<std::int32_t>(p->serial)] = p;
    return p;
  }
  // An item with the given growth; the row must already be in btUnit, as the item is built from
  // it.
  static ostrel::data::item_t stack(std::int32_t id, float growth) {
    ostrel::data::item_t item(ostrel::fld_t<ostrel::info::unitinf_t>::instance().find(id), 0);
    item.float_value = growth;
    return item;
  }
};

TEST_F(FloorEvents, NewlyUnlockedSummonsAreLoggedOnce) {
  ASSERT_TRUE(test_support::put_fld_table("btSkill", 88,
                                          {fld_record_t(88).i32(0, 0x10000001).i16(6, 1),
                                           fld_record_t(88).i32(0, 0x10000002).i16(6, 1)}));
  // The chained setters return a reference to the record, so the move lets the lambda hand it out
  // by value without a copy.
  auto row = [](std::int32_t skill, std::uint16_t min_count) {
    return std::move(fld_record_t(28).i32(0, skill).u16(6, min_count).i32(12, 1));
  };
  ASSERT_TRUE(test_support::put_fld_table("btDeviltry", 28, {row(0x10000001, 0), row(0x10000002, 1)}));
  ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, {items_test::unit_row(0x01000101, 1)}));
  items_test::put_texts({{1, 0x10000001, {"Imp"}}, {1, 0x10000002, {"Wyrm"}}, {2, 291, {"<skill> answers"}}});
  // Without a valet only the row with a minimum count of 0 is in the table. The valet made next
  // brings the count to 1, which unlocks the second row, so the log names Wyrm and not Imp.
  EXPECT_EQ(ostrel::battle::hit_table(*world).entries.size(), 1u);
  ASSERT_NE(ostrel::data::create_valet(0x01000101, 99).record, nullptr);
  const std::int32_t version = ostrel::battle::data_version;
  ostrel::battle::on_summons_added(*world);
  EXPECT_EQ(ostrel::battle::data_version, version + 1);
  // Nothing new was unlocked since the first call, so the journal must still hold a single line.
  ostrel::battle::on_summons_added(*world);
  const lines_t journal = Journal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0], "make_log_callback(9,\"[ff80ff]Wyrm[] answers\")");
}

TEST_F(FloorEvents, ItemsOfPassive110ChangeByTheirGrowthThenGrow) {
  fld_record_t seed = items_test::unit_row(kSeed, 6);
  seed.u8(68, 0x01);  // identified by itself
  ASSERT_TRUE(test_support::put_fld_table("btUnit", 76,
                                          {items_test::unit_row(kEventsPlayer, 1), seed, items_test::unit_row(kFruit, 6),
                                           items_test::unit_row(kBud, 6), items_test::unit_row(kBlade, 7)}));
  // All three rows name a successor at offset 20: the seed's exists, the bud's has no unit row,
  // and the blade's exists too. The blade therefore stays as it is for being a single item, not
  // for want of a successor.
  ASSERT_TRUE(test_support::put_fld_table(
      "btPassive", 48,
      {items_test::passive_row(kEventsPlayer, 0, 110, kSeed, 0.5f, 50.0f).i32(20, kFruit),
       items_test::passive_row(kEventsPlayer, 1, 110, kBud, 0.5f, 50.0f).i32(20, 0x06000099),
       items_test::passive_row(kEventsPlayer, 2, 110, kBlade, 0.5f, 50.0f).i32(20, kFruit)}));
  items_test::put_texts({{2, 265, {"<item> changed"}}});
  ostrel::data::set_ivalue(0, kEventsPlayer);
  // Passives worked out before the tables and the player id were set would hide the rows above.
  ostrel::data::invalidate_passives();
  auto& items = ostrel::data::game_sections().items.get_for_update().items;
  items = {stack(kSeed, 100.0f), stack(kSeed, 0.0f), stack(kBud, 0.0f), stack(kBud, 49.8f), stack(kSeed, 120.0f)};
  ostrel::data::item_t blade(ostrel::fld_t<ostrel::info::unitinf_t>::instance().find(kBlade), 2);
  blade.level = 3;
  items.push_back(blade);

  // Both refused calls must leave the items alone: had either one grown them, the second stack
  // would end above 1.
  EXPECT_FALSE(ostrel::battle::grow_items_on_floor(*world)) << "no active player";
  player();
  world->floor_condition = 0x400;
  EXPECT_FALSE(ostrel::battle::grow_items_on_floor(*world)) << "the floor stops growth";
  world->floor_condition = 0;
  EXPECT_TRUE(ostrel::battle::grow_items_on_floor(*world));

  const auto& after = ostrel::data::game_sections().items.get().items;
  ASSERT_EQ(after.size(), 6u);
  struct expected_t {
    std::int32_t id;
    // The seeds at 100 and 120 turn into fruit and start again at 0, without growing in the same
    // call. The stacks at 0 gain 1, while the bud at 49.8 ends at exactly 50 rather than 50.8.
    float growth;
  } expected[] = {{kFruit, 0.0f}, {kSeed, 1.0f}, {kBud, 1.0f}, {kBud, 50.0f}, {kFruit, 0.0f}};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after[i].id, expected[i].id);
    EXPECT_EQ(after[i].float_value, expected[i].growth);
  }
  EXPECT_EQ(after[5].id, kBlade) << "a single item never changes";
  EXPECT_EQ(after[5].level, 3) << "and keeps its level";
  const lines_t journal = Journal();
  // Two stacks changed, so there are two log lines, but the sound is played once, after the first
  // of them.
  ASSERT_EQ(journal.size(), 3u);
  EXPECT_NE(journal[0].find("changed"), std::string::npos);
  EXPECT_EQ(journal[1], "se(\"ef098\",1)");
  EXPECT_NE(journal[2].find("changed"), std::string::npos);
}

TEST_F(FloorEvents, TheRevealWordMarksWhatItNames) {
  ASSERT_TRUE(test_support::put_fld_table(
      "btUnit", 76, {items_test::unit_row(0x03000001, 3), items_test::unit_row(0x06000001, 6)}));
  auto& rows = ostrel::fld_t<ostrel::info::unitinf_t>::instance();
  // The serials are written by hand so that the expected marker lines can be spelled out.
  ostrel::battle::unit::object_args_t trap_args{world.get(), 0x20000101u, rows.find(0x03000001), nullptr};
  ostrel::battle::unit::object_args_t item_args{world.get(), 0x20000102u, rows.find(0x06000001), nullptr};
  ASSERT_TRUE(world->cell_index.add(world->make_lower(trap_args, {3, 3})));
  ASSERT_TRUE(world->cell_index.add(world->make_litem(item_args, {4, 3}, stack(0x06000001, 0.0f))));
  struct case_t {
    std::uint32_t word;
    // Bit 0x400 picks the trap and bit 0x800 the item. In 0x900 it is 0x800 that counts, as 0x100
    // alone marks nothing and 0xC00 marks the item without it.
    const char* marker;
  } cases[] = {{0x900, "marker({0x20000102})"}, {0x400, "marker({0x20000101})"},
               {0xC00, "marker({0x20000101,0x20000102})"}, {0x100, nullptr}, {0x200, nullptr}};
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.word);
    // The journal grows over the whole test, so it is emptied for each case.
    facade->journal.clear();
    ostrel::data::dungeon_section().get_for_update().floor_word = c.word;
    ostrel::battle::reveal_on_floor(*world);
    const lines_t journal = Journal();
    EXPECT_EQ(journal, c.marker ? lines_t{c.marker} : lines_t{});
  }
}

}  // namespace
