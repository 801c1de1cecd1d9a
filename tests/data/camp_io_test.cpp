// The game-state access interface on the saved game data: removals,
// refining, equipping and the answers of a fresh game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>

#include "core/nodes.h"
#include "data/btConfig.h"
#include "data/camp_io.h"
#include "tests/data/items_fixture.h"

namespace {

using namespace ostrel::data;

// Ids used as unit keys throughout. SetUp gives the sword a unit row of kind 7 and the herb one of
// kind 6.
constexpr std::int32_t kSword = 0x07000001;
constexpr std::int32_t kHerb = 0x06000001;

// Puts io_t on top of real saved sections: tests fill the item list directly, call io, then read
// the same list back. What io answers and what it leaves in the list are therefore checked
// separately.
class CampIo : public items_test::ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    fld_record_t herb = items_test::unit_row(kHerb, 6);
    herb.i32(24, 99);
    put_units({items_test::unit_row(kSword, 7), herb});
    // Config key 10 holds the item level cap, so 99 here is the limit the refining test runs into.
    // The cap test overwrites the same key with its own values.
    items_test::put_config({{10, 99}});
  }
  static item_list_section& bag() { return game_sections().items; }
  // Appends to the end, so an entry's index is the number of entries added before it. Tests that
  // name index 0 or 1 rely on this order.
  static void add_stack(std::int32_t count) {
    item_t item = make(kHerb);
    item.set_count(count);
    bag().get_for_update().items.push_back(item);
  }
  // A holder of 0 means nobody wears the sword; unequip leaves that same 0 behind. Any other
  // number is the id of the wearer.
  static void add_sword(std::int32_t level, std::int32_t holder) {
    item_t item = make(kSword);
    item.level = level;
    item.holder = holder;
    bag().get_for_update().items.push_back(item);
  }
  using fld_record_t = test_support::fld_record_t;
  io_t io;
  ostrel::inputter::state_t input;
};

TEST_F(CampIo, AFreshGameAnswersFullPoints) {
  // Variable 14 supplies both halves of the magic points pair, so 30 comes back as (30, 30). The
  // hit points have no such source here and answer DBL_MAX twice.
  set_ivalue(14, 30);
  EXPECT_EQ(io.player_hit_points(), std::make_pair(DBL_MAX, DBL_MAX));
  EXPECT_EQ(io.player_magic_points(), std::make_pair(30, 30));
  EXPECT_FALSE(io.in_dungeon());
}

TEST_F(CampIo, RemoveCountTakesFromAStackAndErasesTheLast) {
  add_stack(3);
  add_stack(10);
  // Asking for 5 from the stack of 3 takes only the 3 that are there and reports that number. The
  // emptied entry is erased, so the stack of 10 moves down to index 0, where the next call finds
  // it.
  const ostrel::camp::count_result_t all = io.remove_count(bag(), 0, 5);
  EXPECT_EQ(all.code, 2);
  EXPECT_EQ(all.count, 3);
  ASSERT_EQ(bag().get().items.size(), 1u);
  EXPECT_EQ(io.remove_count(bag(), 0, 5).count, 5);
  EXPECT_EQ(bag().get().items[0].count, 5);
  // Removing nothing still counts as done: code 2, not the -1 of a refusal.
  EXPECT_EQ(io.remove_count(bag(), 0, 0).code, 2);
}

TEST_F(CampIo, RefineStopsAtTheCapBothWays) {
  struct case_t {
    std::int32_t level, delta, code, change, after;
  };
  // Levels stay within -99 to 99, and the reported change is what was really applied, not what was
  // asked: 97 with +5 ends at 99 and reports 2, -98 with -5 ends at -99 and reports -1. At the cap
  // the call still answers code 2 with a change of 0; only a delta of 0 is refused with -1.
  const case_t cases[] = {
      {97, 5, 2, 2, 99}, {99, 1, 2, 0, 99}, {2, -3, 2, -3, -1}, {-98, -5, 2, -1, -99}, {-99, -1, 2, 0, -99},
      {5, 0, -1, 0, 5},
  };
  for (const case_t& c : cases) {
    bag().get_for_update().items.clear();
    add_sword(c.level, 0);
    const ostrel::camp::count_result_t r = io.refine(bag(), 0, c.delta);
    EXPECT_EQ(r.code, c.code) << c.level << " " << c.delta;
    EXPECT_EQ(r.count, c.change) << c.level << " " << c.delta;
    EXPECT_EQ(bag().get().items[0].level, c.after) << c.level << " " << c.delta;
  }
  // The bag still holds the sword of the last case at level 5, which has room to rise. At -99
  // there is no room downwards, and index 1 names no entry.
  EXPECT_TRUE(io.can_refine(bag(), 0, 1));
  bag().get_for_update().items[0].level = -99;
  EXPECT_FALSE(io.can_refine(bag(), 0, -1));
  EXPECT_FALSE(io.can_refine(bag(), 1, 1));
}

TEST_F(CampIo, ANegativeLevelCapIsClampedWhenRead) {
  const struct {
    double stored;
    // Stored values below 0 read as 0, while the largest 32-bit value passes through unchanged.
    std::int32_t cap;
  } cases[] = {{-2147483648.0, 0}, {-5, 0}, {0, 0}, {2147483647.0, 2147483647}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    items_test::put_config({{10, c.stored}});
    EXPECT_EQ(ostrel::data::config_t::instance().item_level_cap(), c.cap);
    bag().get_for_update().items.clear();
    add_sword(0, 0);
    // A cap of 0 leaves a sword at level 0 no room in either direction, so both questions answer
    // no. With the huge cap both answer yes, and refining by -3 reaches -3, which is what
    // -min(cap, 3) works out to; for cap 0 the same expression gives 0.
    EXPECT_EQ(io.can_refine(bag(), 0, 1), c.cap > 0);
    EXPECT_EQ(io.can_refine(bag(), 0, -1), c.cap > 0);
    io.refine(bag(), 0, -3);
    EXPECT_EQ(bag().get().items[0].level, -std::min(c.cap, 3));
  }
}

TEST_F(CampIo, AnIndexOutsideTheListIsRefusedAndChangesNothing) {
  add_sword(0, 1);
  add_stack(2);
  // The list has two entries, so 2 is the first index past the end, and -1 catches a check that
  // forgets negative numbers.
  for (std::int32_t index : {-1, 2, 1000}) {
    EXPECT_EQ(io.equip(index, input), -1);
    EXPECT_EQ(io.unequip(index), -1);
    EXPECT_EQ(io.remove_count(bag(), index, 1).code, -1);
    EXPECT_EQ(io.refine(bag(), index, 1).count, 0);
    EXPECT_FALSE(io.can_remove(bag(), index));
  }
  ASSERT_EQ(bag().get().items.size(), 2u);
  EXPECT_EQ(bag().get().items[0].holder, 1);
  EXPECT_EQ(bag().get().items[1].count, 2);
  // The same call with a valid index succeeds and clears the holder, so the refusals above came
  // from the index and not from the item.
  EXPECT_EQ(io.unequip(0), 2);
  EXPECT_EQ(bag().get().items[0].holder, 0);
}

constexpr std::int32_t kHero = 0x10;
constexpr std::int32_t kAxe = 0x07000002;
constexpr std::int32_t kShield = 0x08000001;

// Adds a hero wearing a sword and a shield, so that the sheet has base values and worn items to
// add up.
class CampIoSheet : public CampIo {
 protected:
  void SetUp() override {
    CampIo::SetUp();
    // The hero's four floats at bytes 44 to 56 are the base of the sheet's four numbers. Each item
    // has one value at byte 44: 5, 7 and 3.
    put_units({items_test::unit_row(kHero, 1).f32(44, 10).f32(48, 20).f32(52, 30).f32(56, 40),
               items_test::unit_row(kSword, 7).f32(44, 5), items_test::unit_row(kAxe, 7).f32(44, 7),
               items_test::unit_row(kShield, 8).f32(44, 3)});
    items_test::put_texts({{1, kSword, {"Sword", "a sword"}}, {1, kShield, {"Shield"}}, {1, kAxe, {"Axe"}}});
    // Variable 0 holds the hero's id, the same id both worn items carry as their holder. The two
    // must agree for the items to count on the sheet.
    set_ivalue(0, kHero);
    add_sword(3, kHero);
    item_t shield = make(kShield);
    shield.holder = kHero;
    bag().get_for_update().items.push_back(shield);
  }
};

TEST_F(CampIoSheet, TheSheetShowsTheWornItemsAndThePreviewedChange) {
  const ostrel::camp::status_sheet_t now = io.status_sheet();
  // The second number is 20 + 5 for the sword + 3 for its level = 28, and the third is 30 + 3 for
  // the shield = 33. The first and last have no item behind them and keep 10 and 40.
  EXPECT_EQ(std::vector<std::int32_t>(now.now, now.now + 4), (std::vector<std::int32_t>{10, 28, 33, 40}));
  EXPECT_EQ(std::vector<std::int32_t>(now.change, now.change + 4), (std::vector<std::int32_t>{0, 0, 0, 0}));
  EXPECT_STREQ(now.names[0].c_str(), "{00}Sword +3");
  EXPECT_STREQ(now.names[1].c_str(), "{00}Shield");
  EXPECT_TRUE(now.names[2].empty());

  // The axe (7) in place of the sword (5, +3 for its level): -1; the worn
  // sword keeps its plain name.
  item_t axe = make(kAxe);
  const ostrel::camp::status_sheet_t with_axe = io.status_sheet(&axe, true, 0x40FF80);
  EXPECT_EQ(with_axe.change[1], -1);
  EXPECT_STREQ(with_axe.names[0].c_str(), "{00}Sword +3");
  // Another sword: its level is shown in the mark colour in the worn one's slot.
  item_t sword = make(kSword);
  sword.level = 5;
  EXPECT_STREQ(io.status_sheet(&sword, true, 0x40FF80).names[0].c_str(), "{00}Sword [40ff80]+5[]");
  // Taking the shield off: no colour without a replacement.
  const ostrel::camp::status_sheet_t without = io.status_sheet(&bag().get().items[1], false, 0x40FF80);
  EXPECT_EQ(without.change[2], -3);
  EXPECT_STREQ(without.names[0].c_str(), "{00}Sword +3");

  // The two shorter forms write the same sheets into the record given.
  ostrel::camp::status_sheet_t out;
  EXPECT_EQ(&io.player_status_with(out, &axe, true, 0x40FF80), &out);
  EXPECT_EQ(out.change[1], -1);
  EXPECT_EQ(&io.player_status_now(out), &out);
  // The record still held the axe's -1 from the call before, so the zeros prove that the second
  // form overwrites old contents.
  EXPECT_EQ(std::vector<std::int32_t>(out.change, out.change + 4), (std::vector<std::int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(out.now[1], 28);
}

TEST_F(CampIoSheet, NamesSkillsAndTheBattleOnlyAnswers) {
  EXPECT_STREQ(io.name_text(kSword, nullptr).c_str(), "a sword");
  // name_text returns the second string of the text row. The axe's row has only one, so its answer
  // is empty.
  EXPECT_TRUE(io.name_text(kAxe, nullptr).empty());

  fld_record_t master(128);
  // The row lists two skills with the number pairs 1 to 5 and 5 to 99. Level 5 touches both, yet
  // only the second skill is expected in the list.
  master.i32(0, kHero).i32(8, 0x10000001).i16(12, 1).i16(14, 5).i32(20, 0x10000002).i16(24, 5).i16(26, 99);
  ASSERT_TRUE(test_support::put_fld_table("btMaster", 128, {master}));
  game_sections().pc.get_for_update().best_level = 5;
  const ostrel::camp::skill_list_t skills = io.player_skill_list();
  ASSERT_EQ(skills.size(), 1u);
  EXPECT_EQ(skills[0].slot->skill_id, 0x10000002);

  ostrel::camp::io_t& camp = io;
  // The 7 is a marker: drop_item and place_item refuse with -1 and must leave the output byte as
  // it was.
  std::uint8_t out = 7;
  EXPECT_TRUE(camp.object_underfoot().items.empty());
  EXPECT_TRUE(camp.companion_list().empty());
  EXPECT_TRUE(camp.hit_table_entries().empty());
  EXPECT_FALSE(camp.player_cells());
  EXPECT_FALSE(camp.area_info(nullptr).handle);
  EXPECT_EQ(camp.run_use(nullptr, input), -1);
  EXPECT_EQ(camp.use_turn(nullptr, 1, input), -1);
  EXPECT_EQ(camp.drop_item(0, &out), -1);
  EXPECT_EQ(camp.place_item(nullptr, &out, 0), -1);
  EXPECT_EQ(out, 7);
  EXPECT_EQ(camp.facade_call(input, 0), -1);
  EXPECT_TRUE(camp.id_text(nullptr).empty());
  EXPECT_TRUE(camp.battle_flag_clear());
  EXPECT_TRUE(camp.player_has_kind_107());
  EXPECT_FALSE(camp.player_has_kind_37());
}

TEST_F(CampIo, OnlyStacksThatActOnTheGameDataCanBeUsed) {
  struct case_t {
    const char* name;
    std::int32_t category, effect;
    bool usable;
    std::int32_t use;
  };
  // Category 3 goes with effect 15 and category 4 with effect 14. Category 2 may be used according
  // to can_use_item, but use_item still answers -1 and takes nothing. A successful use answers 1
  // and lowers the stack from 2 to 1.
  const case_t cases[] = {
      {"category 2", 2, 0, true, -1},  {"category 3, effect 15", 3, 15, true, 1},
      {"category 3, effect 14", 3, 14, false, -1}, {"category 4, effect 14", 4, 14, true, 1},
      {"category 5", 5, 15, false, -1},
  };
  const item_t second = make(kSword);
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    put_units({items_test::unit_row(kHerb, 6).i32(24, 99).i32(32, c.category), items_test::unit_row(kSword, 7)});
    ASSERT_TRUE(test_support::put_fld_table("btSkill", 88, {fld_record_t(88).i32(0, kHerb).i32(28, c.effect)}));
    // Loaded tables stay in memory, so without this the next case would be answered from the rows
    // of the one before. It has to come before add_stack, which builds its item from the new rows.
    ostrel::info::unload_master_tables();
    bag().get_for_update().items.clear();
    add_stack(2);
    EXPECT_EQ(io.can_use_item(0), c.usable);
    EXPECT_EQ(io.item_use_state(0), c.usable ? 1 : 0);
    EXPECT_EQ(io.use_item(0, input, &second, &second), c.use);
    EXPECT_EQ(bag().get().items[0].count, c.use == 1 ? 1 : 2);
  }
  // The last piece takes the entry with it; a use needs both further items.
  put_units({items_test::unit_row(kHerb, 6).i32(24, 99).i32(32, 2), items_test::unit_row(kSword, 7)});
  ASSERT_TRUE(test_support::put_fld_table("btSkill", 88, {fld_record_t(88).i32(0, kHerb).i32(28, 15)}));
  ostrel::info::unload_master_tables();
  bag().get_for_update().items.clear();
  add_stack(1);
  EXPECT_EQ(io.use_item(0, input, &second, &second), -1);
  put_units({items_test::unit_row(kHerb, 6).i32(24, 99).i32(32, 3), items_test::unit_row(kSword, 7)});
  ostrel::info::unload_master_tables();
  // The entry was made before the tables were unloaded, so its master row is looked up again; that
  // is how it comes to have category 3.
  bag().get_for_update().items[0].master = ostrel::data::find_unit_row(kHerb);
  EXPECT_EQ(io.use_item(0, input, &second, nullptr), -1);
  // Using up the last piece answers 4 where a stack with pieces left answers 1. The refused call
  // just before, with one further item missing, must not have taken the piece, or this one would
  // find nothing.
  EXPECT_EQ(io.use_item(0, input, &second, &second), 4);
  EXPECT_TRUE(bag().get().items.empty());
  EXPECT_FALSE(io.can_use_item(0));
  EXPECT_EQ(io.use_item(0, input, &second, &second), -1);
}

}  // namespace
