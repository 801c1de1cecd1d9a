// The data script function bodies: the battle world's native functions, the
// storage settings the scripts supply, the clearing of the whole game data,
// the status reset and the store-all walk.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>

#include <lua.hpp>

#include "core/core.h"
#include "core/process_wrapper.h"
#include "data/btText.h"
#include "data/game_document.h"
#include "data/game_sections.h"
#include "data/reset_service.h"
#include "data/script_bodies.h"
#include "data/shared_operations.h"
#include "data/storage_settings.h"
#include "data/backuped_resource.h"
#include "data/passives.h"
#include "data/valets.h"
#include "tests/data/items_fixture.h"
#include "tests/data/storage_script.h"

namespace {

using namespace ostrel::data;
using test_support::fld_record_t;

constexpr std::int32_t kBodiesValet = 0x01000201;
constexpr std::int32_t kBodySword = 0x07000001;
constexpr std::int32_t kBodyHerb = 0x06000001;
constexpr std::int32_t kKept = 0x06000002;  // stored by mode 1

// Adds a valet, a sword and two stackable items to the item fixture. kKept and the herb differ
// only in id and in bit 0x04 of byte 74, which is the mark that mode 1 of the store-all walk looks
// for.
class ScriptBodies : public items_test::ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    fld_record_t valet = items_test::unit_row(kBodiesValet, 1);
    valet.u8(33, 3);
    fld_record_t sword = items_test::unit_row(kBodySword, 7);
    fld_record_t herb = items_test::unit_row(kBodyHerb, 6);
    herb.i32(24, 99);
    fld_record_t kept = items_test::unit_row(kKept, 6);
    kept.i32(24, 99).u8(74, 0x04);
    put_units({valet, sword, herb, kept});
    // Configuration entry 7 sets the valet level limit to 20. The limit is reset right after, so
    // that a value remembered from an earlier test cannot stand in for it.
    items_test::put_config({{7, 20}});
    reset_valet_max_level();
  }
  void TearDown() override {
    ItemsTest::TearDown();
    // Reset once more after the base teardown, so the limit of 20 does not reach the tests that
    // follow.
    reset_valet_max_level();
  }
  // Both helpers return references into the live sections, so changes made through them are what
  // the tested functions see.
  static item_list_t& belongings() { return game_sections().items.get_for_update(); }
  static item_list_t& storage() { return game_sections().strage.get_for_update(); }
  static void add_stack(item_list_t& list, std::int32_t id, std::int32_t count) {
    item_t item = make(id);
    item.set_count(count);
    list.items.push_back(item);
  }
};

TEST_F(ScriptBodies, AddValetMakesARecordOnceAndEmptiesTheStack) {
  lua_State* L = luaL_newstate();
  // Each call starts from a clean stack with one argument too many. Finding exactly two values
  // afterwards shows that the arguments were removed and not left under the results.
  auto call = [&](double id) {
    lua_settop(L, 0);
    lua_pushnumber(L, id);
    lua_pushstring(L, "extra");
    EXPECT_EQ(BTL_AddValet(L), 2);
    EXPECT_EQ(lua_gettop(L), 2);
    return std::make_pair(lua_tonumber(L, 1), static_cast<bool>(lua_toboolean(L, 2)));
  };
  EXPECT_EQ(call(kBodiesValet), std::make_pair(static_cast<double>(kBodiesValet), true));
  // A recognisable value is planted so that the second call can be seen to keep the record: it
  // returns the same id but false, and the 777 survives.
  valet_record(kBodiesValet)->levels.experience = 777;
  EXPECT_EQ(call(kBodiesValet), std::make_pair(static_cast<double>(kBodiesValet), false));
  EXPECT_EQ(valet_record(kBodiesValet)->levels.experience, 777);
  // Both id 0 and an id without a unit row answer with 0 and false, so a script can tell them from
  // a valet that already exists.
  EXPECT_EQ(call(0), std::make_pair(0.0, false));
  EXPECT_EQ(call(0x01000999), std::make_pair(0.0, false));

  // The two results of the last call are still on the stack, so four values lie there when the
  // function runs, and it has to clear them all.
  lua_pushnumber(L, 1);
  lua_pushnumber(L, 2);
  EXPECT_EQ(BTL_ResetDisableZako(L), 0);
  EXPECT_EQ(lua_gettop(L), 0);
  lua_pushnumber(L, 1);
  EXPECT_EQ(BTL_GetCannotImportItems(L), 0);
  EXPECT_EQ(lua_gettop(L), 0);
  lua_close(L);
}

TEST_F(ScriptBodies, StorageSettingsNeedThreeNumbersFromTheScript) {
  {
    const game_data_test::storage_script_t script("return 10, 50");
    const storage_settings_t short_answer = storage_settings();
    // Two numbers instead of three make the whole answer invalid: the 10 is not kept as a base
    // capacity, and expansions are refused.
    EXPECT_FALSE(short_answer.valid);
    EXPECT_EQ(short_answer.base_capacity, 0);
    EXPECT_EQ(apply_storage_expansions(0x3000).ok, false);
  }
  {
    const game_data_test::storage_script_t script("return 10, 50, 5");
    const storage_settings_t s = storage_settings();
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.base_capacity, 10);
    EXPECT_EQ(s.maximum_capacity, 50);
    EXPECT_EQ(s.capacity_per_expansion, 5);
    // Asking the script has to leave its stack as it was, or values would pile up with each query.
    EXPECT_EQ(lua_gettop(g_ScriptManager->state), 0);
    storage().limit = 3;
    // Of the bits 31, 13, 12 and 0, only 13 and 12 count as expansions, giving the mask 0x3000.
    // Two expansions of 5 on the base of 10 make 20, which is below the maximum of 50 and replaces
    // the old limit of 3.
    const storage_expansion_t e = apply_storage_expansions(0x80003001u);
    EXPECT_TRUE(e.ok);
    EXPECT_EQ(e.mask, 0x3000u);
    EXPECT_EQ(storage().limit, 20u);
    // Asked once: a changed script is not asked again until the next clearing.
    ASSERT_EQ(luaL_dostring(g_ScriptManager->state, "function DAT_GetStorageSettings() return 1, 2, 3 end"), 0);
    EXPECT_EQ(storage_settings().base_capacity, 10);
    clear_game_data();
    EXPECT_EQ(storage_settings().base_capacity, 1);
  }
}

// A scene core whose end the journal records, with the game data as it
// was then.
struct journaled_core_t : ostrel::core::core_t {
  journaled_core_t(const std::shared_ptr<ostrel::core::core_t>& self, std::vector<std::string>& journal)
      : ostrel::core::core_t(self, nullptr, nullptr), journal(journal) {}
  ~journaled_core_t() override {
    journal.push_back("bodies");
    EXPECT_EQ(ivalue(3), 500);  // before the sections are touched
  }
  // Held by reference, so the journal has to outlive the core, whose destructor writes to it.
  std::vector<std::string>& journal;
};

TEST_F(ScriptBodies, ClearingResetsSectionsTablesTextsAndRunsTheHooksInOrder) {
  // The journal outlives the test body: the fixture's own clearing runs the
  // entries again.
  static std::vector<std::string> journal;
  journal.clear();
  // Gives the clearing a running core to end, which is how "bodies" gets into the journal.
  ASSERT_EQ(ostrel::process::immediate::wrapper().launch(
                [] { return ostrel::pre_shared::make_pre_shared<journaled_core_t>(journal); }),
            1);
  // A local class may use static variables of the enclosing function but not its ordinary locals,
  // so the journal has to be static for these methods to reach it.
  struct journaled_reset_t final : reset_service_t {
    void clear_operation_guide() override { journal.push_back("guide"); }
    void free_hit_table() override { journal.push_back("hit table"); }
    void free_battle_documents() override { journal.push_back("documents"); }
    void clear_rule_cache() override { journal.push_back("rule cache"); }
  };
  reset_service_slot().install(std::make_shared<journaled_reset_t>());
  // The core's destructor looks for this 500. It would read 0 if the variables were cleared before
  // the cores had ended.
  set_ivalue(3, 500);
  create_valet(kBodiesValet, 99);
  ASSERT_NE(find_unit_row(kBodySword), nullptr);
  items_test::put_texts({{1, 5, {"Old"}}});
  ASSERT_EQ(text_t::instance().find(1, 5).view(), "Old");
  // A new file is read only after the store is emptied.
  const auto empty = odlWriter::BeginRootMap().Finish();
  ASSERT_TRUE(test_support::put_data_file("btText.dat", std::string_view(reinterpret_cast<const char*>(empty.data()), empty.size())));
  ASSERT_EQ(text_t::instance().find(1, 5).view(), "Old");
  // The unit table is replaced by an empty one, so the sword must not be found after the clearing.
  put_units({});

  clear_game_data();
  // The running core ends first, while the data is still intact, and the four hooks follow in this
  // fixed order.
  EXPECT_EQ(journal, (std::vector<std::string>{"bodies", "guide", "hit table", "documents", "rule cache"}));
  EXPECT_EQ(ivalue(3), 0);
  EXPECT_EQ(valet_record(kBodiesValet), nullptr);
  EXPECT_EQ(find_unit_row(kBodySword), nullptr);
  // The result starts at -1 and not at 0, so a plain zero fill of the section would not do.
  EXPECT_EQ(result_section().result, -1);
  EXPECT_TRUE(text_t::instance().find(1, 5).empty());
}

TEST_F(ScriptBodies, StatusResetKeepsTheBestExperienceAndDropsMarkedValets) {
  std::vector<fld_record_t> rows;
  // Level n starts at 10 * n experience, so 120 points correspond to level 12.
  for (int n = 0; n <= 20; ++n) rows.push_back(std::move(fld_record_t(12).i32(8, 10 * n)));
  ASSERT_TRUE(test_support::put_fld_table("btLevel", 12, rows));
  fld_record_t marked = items_test::unit_row(0x01000202, 1);
  // Bit 0x04 of byte 73 marks a valet that the status reset removes; the other valet has no such
  // bit.
  marked.u8(73, 0x04);
  put_units({items_test::unit_row(kBodiesValet, 1), marked});
  // The reference is used after both resets, so it relies on the record being changed in place and
  // not made anew.
  valet_record_t& v = *create_valet(kBodiesValet, 99).record;
  create_valet(0x01000202, 99);
  ostrel::info::apply_experience(v.levels, 75, 20);
  // The best experience, 120, is set above the current 75, so the two can be told apart after the
  // reset.
  game_sections().bexp.get_for_update()[kBodiesValet] = 120;
  set_valet_active(kBodiesValet, true);

  // With false, the valet gets its best experience back: 75 becomes 120, and the level follows to
  // 12. The list of active valets is emptied.
  EXPECT_TRUE(reset_status(false));
  EXPECT_EQ(valet_record(0x01000202), nullptr);
  EXPECT_EQ(v.levels.experience, 120);
  EXPECT_EQ(v.levels.level, 12);
  EXPECT_TRUE(game_sections().avalet.get().empty());

  // With true, the valet starts over at level 1 with no experience, but the stored best of 120
  // remains and can still be restored later.
  EXPECT_TRUE(reset_status(true));
  EXPECT_EQ(v.levels.level, 1);
  EXPECT_EQ(v.levels.experience, 0);
  EXPECT_EQ(game_sections().bexp.get().at(kBodiesValet), 120);
}

TEST_F(ScriptBodies, StoreAllBringsTheEquippedWeaponBackAndEquipsItAgain) {
  item_list_t& bag = belongings();
  bag.limit = 20;
  storage().limit = 20;
  item_t sword = make(kBodySword);
  sword.level = 3;
  bag.items.push_back(sword);
  // The holder is set on the copy inside the list; the local sword stays unequipped.
  bag.items.back().holder = 1;
  // Ten entries of one item each, alternating between kKept and the herb. Mode 2 stores both
  // kinds, whether marked or not.
  for (int i = 0; i < 10; ++i) add_stack(bag, i % 2 ? kBodyHerb : kKept, 1);

  // 0 means that nothing stands in the way. The check must not alter the lists, as the real walk
  // comes after it.
  EXPECT_EQ(can_store_all(2), 0);
  EXPECT_EQ(bag.items.size(), 11u);  // the check changes nothing
  EXPECT_TRUE(store_all(2));
  ASSERT_EQ(belongings().items.size(), 1u);
  EXPECT_EQ(belongings().items[0].id, kBodySword);
  EXPECT_EQ(belongings().items[0].holder, 1);
  std::int32_t stored = 0;
  // Adds up the counts and not the entries, so the result holds however the stacks were merged in
  // storage.
  for (const item_t& e : storage().items) stored += e.count;
  EXPECT_EQ(stored, 10);
}

TEST_F(ScriptBodies, StoreAllInModeOneParksEverythingWithoutTheMark) {
  item_list_t& bag = belongings();
  bag.limit = 20;
  item_t sword = make(kBodySword);
  bag.items.push_back(sword);
  bag.items.back().holder = 1;
  add_stack(bag, kBodyHerb, 4);
  EXPECT_TRUE(store_all(1));  // the walk emptied the belongings into the parking list
  // Neither item has the mark that mode 1 asks for, so nothing goes to storage and both entries
  // return to the belongings.
  EXPECT_TRUE(storage().items.empty());
  ASSERT_EQ(belongings().items.size(), 2u);
  std::int32_t holders = 0;
  // Only single items are asked for a holder. The sum of 1 shows that the sword came back still
  // equipped by unit 1.
  for (const item_t& e : belongings().items) holders += e.single() ? e.holder : 0;
  EXPECT_EQ(holders, 1);

  EXPECT_EQ(can_store_all(0), 0);
  EXPECT_TRUE(store_all(0));
  EXPECT_EQ(belongings().items.size(), 2u);
}

TEST_F(ScriptBodies, SelectionByPosition) {
  item_list_t& bag = belongings();
  for (int i = 0; i < 3; ++i) add_stack(bag, kBodyHerb, i + 1);
  // Positions count from 1. A position outside the list fails and also drops the earlier
  // selection, leaving group 0 and no selected item.
  EXPECT_FALSE(select_item(game_sections().items, -1));
  EXPECT_EQ(selected_item_group(), 0);
  EXPECT_TRUE(select_item(game_sections().items, 3));
  EXPECT_EQ(selected_item_group(), 1);
  // The stacks hold 1, 2 and 3 items, so a count of 3 proves that position 3 picked the third
  // entry.
  EXPECT_EQ(selected_item()->count, 3);
  EXPECT_FALSE(select_item(game_sections().items, 4));
  EXPECT_EQ(selected_item(), nullptr);
}

TEST_F(ScriptBodies, AddingTheSelectedEntryMovesOneItemAndSelectsTheReceiver) {
  storage().limit = 5;
  add_stack(belongings(), kBodyHerb, 3);
  EXPECT_EQ(can_add_item(game_sections().strage), 2);  // nothing selected
  ASSERT_TRUE(select_item(game_sections().items, 1));
  EXPECT_EQ(can_add_item(game_sections().strage), 0);
  EXPECT_EQ(can_add_item(game_sections().items), kItemSameList);
  // One item moves and not the whole stack: 3 becomes 2, and storage receives a stack of 1. The
  // selection follows to the receiving entry, so the group changes from 1, the belongings, to 2,
  // the storage.
  EXPECT_TRUE(add_item(game_sections().strage));
  EXPECT_EQ(belongings().items[0].count, 2);
  EXPECT_EQ(selected_item_group(), 2);
  EXPECT_EQ(selected_item()->count, 1);
  // The selected entry now lies in storage itself, so the add is refused, and the failure clears
  // the selection.
  EXPECT_FALSE(add_item(game_sections().strage));  // the same list receives nothing
  EXPECT_EQ(selected_item_group(), 0);
}

TEST_F(ScriptBodies, EraseItemsTakesUnequippedEntriesFirst) {
  add_stack(belongings(), kBodyHerb, 5);
  // The result tells whether an entry disappeared, not whether items were taken: 5 becomes 3 and
  // the answer is still false.
  EXPECT_FALSE(erase_items(kBodyHerb, 2));  // only the stack got smaller
  EXPECT_EQ(belongings().items[0].count, 3);

  item_t loose = make(kBodySword);
  item_t worn = make(kBodySword);
  worn.holder = 1;
  belongings().items.clear();
  add_stack(belongings(), kBodySword, 3);
  // Without the single bit the sword entry counts as a stack of 3. With the loose and the worn
  // sword that makes 5, exactly the number erased below.
  belongings().items.back().flags &= ~item_t::kSingle;
  belongings().items.push_back(loose);
  belongings().items.push_back(worn);
  EXPECT_TRUE(erase_items(kBodySword, 5));
  EXPECT_TRUE(belongings().items.empty());
  // Nothing is left to erase, and id 0 is turned down as well; both give false.
  EXPECT_FALSE(erase_items(kBodySword, 1));
  EXPECT_FALSE(erase_items(0, 1));
}

TEST_F(ScriptBodies, FindingTheTargetSelectsTheFirstInterchangeableEntry) {
  // There is neither a selected entry nor a made item to serve as the target, so the search fails.
  EXPECT_FALSE(find_item(game_sections().strage));
  add_stack(storage(), kKept, 2);
  add_stack(storage(), kBodyHerb, 4);
  add_stack(storage(), kBodyHerb, 1);
  // With nothing selected, the made item is the target. It matches the second and third storage
  // entries, and the earlier one is chosen.
  item_selection().made_item = std::make_unique<item_t>(make(kBodyHerb));
  EXPECT_TRUE(find_item(game_sections().strage));
  EXPECT_EQ(selected_item_group(), 2);
  // Compares addresses, so the storage list must not grow between the search and this check.
  EXPECT_EQ(selected_item(), &storage().items[1]);
  // From a selected entry to another list, where nothing matches.
  EXPECT_FALSE(find_item(game_sections().items));
  EXPECT_EQ(selected_item(), nullptr);
  EXPECT_EQ(selected_item_group(), 0);
}

TEST_F(ScriptBodies, StaticFlagsOfAMasterRow) {
  fld_record_t sword = items_test::unit_row(kBodySword, 7);
  // The sword combines several sources, while the other two isolate one each: the ring has just a
  // kind 21 row and yields 0x01, and the herb has just bit 0x01 in byte 68 and yields 0x10.
  sword.u8(68, 0x05);
  fld_record_t ring = items_test::unit_row(0x09000001, 9);
  fld_record_t herb = items_test::unit_row(kBodyHerb, 6);
  herb.u8(68, 0x01);
  put_units({sword, ring, herb});
  put_passives({items_test::passive_row(kBodySword, 0, 21, 0), items_test::passive_row(kBodySword, 1, 2, 0x24000014),
                items_test::passive_row(kBodySword, 2, 2, 0x24000006),
                items_test::passive_row(kBodySword, 3, 3, 0x24000001),
                items_test::passive_row(0x09000001, 0, 21, 0)});
  EXPECT_EQ(selected_item_static_flags(find_unit_row(kBodySword)), 0x01 | 0x10 | 0x20 | 0x100 | 0x200 | 0x4000);
  EXPECT_EQ(selected_item_static_flags(find_unit_row(0x09000001)), 0x01);
  EXPECT_EQ(selected_item_static_flags(find_unit_row(kBodyHerb)), 0x10);
  EXPECT_EQ(selected_item_static_flags(nullptr), 0);
}

TEST_F(ScriptBodies, ScriptFlagsSetTheAppendsAndOnlyTheChangeableBits) {
  // Without a selection there is nothing to change.
  EXPECT_FALSE(set_selected_item_flags(0x200));
  item_t sword = make(kBodySword);
  sword.flags |= 0x20 | 0x40 | 0x80 | 0x100;
  sword.appends[0] = 3;
  belongings().items.push_back(sword);
  add_stack(belongings(), kBodyHerb, 2);
  game_sections().items.bytes_valid = true;
  ASSERT_TRUE(select_item(game_sections().items, 1));
  const std::uint32_t changes = passive_change_count;
  // The mask leaves out 0x20, 0x80 and 0x200 as well as the bits from 17 up, which are the ones a
  // script may change. Bits 0x40 and 0x100 lie inside it and survive.
  const std::uint32_t kept_bits = belongings().items[0].flags & 0x1FD5F;
  // Set again right before the call, so that the later false can only come from changing the
  // flags.
  game_sections().items.bytes_valid = true;

  EXPECT_TRUE(set_selected_item_flags(0x200 | 0x100000));
  const item_t& single = belongings().items[0];
  // Changeable bits that are not asked for are cleared: 0x20 and 0x80 disappear, while 0x200 and
  // 0x100000 are set.
  EXPECT_EQ(single.flags, kept_bits | 0x200 | 0x100000);
  // Bit 8 is missing from the request, so the append of 3 is taken away, although bit 0x100 of the
  // flags themselves stays.
  EXPECT_EQ(single.appends[0], 0);
  EXPECT_FALSE(game_sections().items.bytes_valid);
  // Flags can change which passives apply, so the passive map has to be invalidated along with the
  // section's bytes.
  EXPECT_NE(passive_change_count, changes);
  // Bit 8 asks for append 1.
  EXPECT_TRUE(set_selected_item_flags(0x100));
  EXPECT_EQ(belongings().items[0].appends[0], 1);

  // A stack never takes the sealed bit; bit 7 it does.
  ASSERT_TRUE(select_item(game_sections().items, 2));
  const std::uint32_t stack_bits = belongings().items[1].flags;
  EXPECT_TRUE(set_selected_item_flags(0x20 | 0x80));
  EXPECT_EQ(belongings().items[1].flags, stack_bits | 0x80);
}

TEST_F(ScriptBodies, PassiveTextsAndTheNameOfAWornItem) {
  constexpr std::int32_t kHero = 0x10;
  // Kind 2 rows take the first string of their text and kind 3 rows the second, which is why the
  // row for 0x24000002 reads "unice". The two identical rows are both listed, giving "fire" twice.
  put_passives({items_test::passive_row(kBodySword, 0, 21, 0), items_test::passive_row(kBodySword, 1, 2, 0x24000014),
                items_test::passive_row(kBodySword, 2, 3, 0x24000002),
                items_test::passive_row(kBodySword, 3, 2, 0x24000001),
                items_test::passive_row(kBodySword, 4, 2, 0x24000001),
                items_test::passive_row(kBodySword, 5, 2, 0x24000008)});
  items_test::put_texts({{0, 290, {"x", "mark"}},
                         {0, 346, {"resist", "weak"}},
                         {0, 347, {"fire", "unfire"}},
                         {0, 348, {"ice", "unice"}},
                         {1, kBodySword, {"Sword"}}});
  item_t sword = make(kBodySword);
  sword.holder = kHero;
  sword.level = 2;
  belongings().items.push_back(sword);
  // Text 353 does not exist: its place stays empty.
  EXPECT_EQ(item_passive_texts(sword, kHero), "mark,resist,fire,fire,unice,");
  EXPECT_EQ(equip_name(kHero, 7, true, false), "Sword");
  // This form adds the level as "+2" and then the passive texts directly, with no separator
  // between them.
  EXPECT_EQ(equip_name(kHero, 7, false, true), "Sword+2mark,resist,fire,fire,unice,");
  // An empty name is the answer both for a category in which the unit wears nothing and for a unit
  // without items.
  EXPECT_EQ(equip_name(kHero, 8, true, true), "");
  EXPECT_EQ(equip_name(0x11, 7, true, true), "");
}

TEST_F(ScriptBodies, TestStatusesSetLevelsAndPoints) {
  constexpr std::int32_t kHero = 10;
  std::vector<fld_record_t> units{items_test::unit_row(kHero, 1).f32(44, 50.0f)};
  for (std::int32_t n = 1; n <= 4; ++n) {
    fld_record_t valet = items_test::unit_row(kBodiesValet + n, 1);
    valet.u8(33, 3).f32(44, 30.0f);
    units.push_back(valet);
  }
  put_units(units);
  for (std::int32_t n = 1; n <= 4; ++n) ASSERT_NE(create_valet(kBodiesValet + n, 99).record, nullptr);

  // The ratios apply to the maximum at offset 44: half of 50 gives the hero 25, and half of 30
  // gives the valets 15. Level 40 is cut to the limit of 20.
  test_status(7, 0.5, 12, 1.5f, 34, 40, 0.5);
  EXPECT_EQ(pc_section().level, 7);
  const status_record_t& status = status_section().get();
  EXPECT_DOUBLE_EQ(status.hit_points, 25.0);
  EXPECT_EQ(status.magic_points, 12);
  EXPECT_EQ(status.second_value, 34);
  EXPECT_EQ(status.real_value, 1.5f);
  EXPECT_EQ(valet_level(kBodiesValet + 1), 20);  // the valet level limit
  EXPECT_DOUBLE_EQ(valet_status_value(kBodiesValet + 4), 15.0);
  test_status(7, 0.5, 12, 1.5f, 34, 2, 1.0);
  EXPECT_EQ(valet_level(kBodiesValet + 1), 2);
  // A full ratio is stored as DBL_MAX and not as 30, so code reading the value has to expect it.
  EXPECT_EQ(valet_status_value(kBodiesValet + 4), DBL_MAX);

  set_ivalue(0, kHero);
  // Only three ratios are passed below, so this 7 shows that the fourth valet is left alone.
  set_valet_status_value(kBodiesValet + 4, 7.0);
  const double ratios[3] = {0.5, 1.0, 0.01};
  test_status2(3, 0.5, 5, 6, 2.0f, ratios);
  EXPECT_EQ(pc_section().level, 3);
  EXPECT_DOUBLE_EQ(status_section().get().hit_points, 25.5);
  EXPECT_EQ(status_section().get().second_value, 6);
  EXPECT_DOUBLE_EQ(valet_status_value(kBodiesValet + 1), 15.0);
  EXPECT_EQ(valet_status_value(kBodiesValet + 2), DBL_MAX);
  // 0.01 of 30 would be 0.3; the value is raised to 1, so a small ratio does not leave the valet
  // below one point.
  EXPECT_DOUBLE_EQ(valet_status_value(kBodiesValet + 3), 1.0);
  EXPECT_DOUBLE_EQ(valet_status_value(kBodiesValet + 4), 7.0);
  // The second function takes no valet level, so the 2 from the earlier call remains.
  EXPECT_EQ(valet_level(kBodiesValet + 1), 2);
}

namespace {

// Counts living objects through the caller's variable, which has to outlive them. Copying one
// would lower the count later without having raised it, so the objects are handled through shared
// pointers.
struct resource_t {
  explicit resource_t(int& alive) : alive(alive) { ++alive; }
  ~resource_t() { --alive; }
  int& alive;
};

}  // namespace

TEST_F(ScriptBodies, TheBattleResourcesLiveAsLongAsTheirGlobal) {
  int alive = 0;
  lua_State* L = luaL_newstate();
  {
    auto resource = make_backuped_resource({std::make_shared<resource_t>(alive), std::make_shared<resource_t>(alive)});
    ASSERT_TRUE(keep_backuped_resource(L, resource));
    EXPECT_EQ(lua_gettop(L), 0);
  }
  // A full collection must not touch them, because the global still refers to them.
  lua_gc(L, LUA_GCCOLLECT, 0);
  EXPECT_EQ(alive, 2);
  lua_getglobal(L, kBackupedResourceGlobal);
  EXPECT_NE(ostrel::lua::full_userdata_t::from_stack(L, -1), nullptr);
  // Takes the userdata off the stack again, so that the global is once more the only reference.
  lua_settop(L, 0);
  // The resources are gone as soon as this returns, without the test asking for another
  // collection.
  release_backuped_resource(L);
  EXPECT_EQ(alive, 0);
  // A null resource is refused, and releasing with a null state does nothing harmful.
  EXPECT_FALSE(keep_backuped_resource(L, nullptr));
  release_backuped_resource(nullptr);
  lua_close(L);
}

}  // namespace
