// The selected-item and item-list functions seen from Lua: reading and
// changing the target item, counting, selecting, erasing, equipping and
// storing, shortcuts, and the guard on a selection the list no longer has.
#include <string>
#include <vector>

#include "data/game_sections.h"
#include "data/item.h"
#include "data/shared_operations.h"
#include "tests/script_api/data_api_fixture.h"

namespace script_test {
namespace {

using ostrel::data::game_sections;
using ostrel::data::item_t;

constexpr std::int32_t kSword = 0x03000001;    // weapon, single
constexpr std::int32_t kRing = 0x05000001;     // accessory, single
constexpr std::int32_t kHerb = 0x06000001;     // stack of up to 20
constexpr std::int32_t kCharm = 0x06000002;    // dungeon item, can be lost
constexpr std::int32_t kHero = 0x01000001;     // a unit that takes weapons

// Selections are 1-based and carry a group number: 0 for no selection, 1 for the belongings, 2 for
// the storage and -1 for an item just made that is in no list. The DAT_Can... functions answer 0
// when the action is possible and otherwise a number for the reason.
class ItemFunctions : public DataApi {
 protected:
  // Gives the item rows the values the tests count on. Field 24 is the stack limit (sword 1, herb
  // 20, charm 9) and field 28 the herb's initial stack of 3. The ring keeps the plain row of its
  // type.
  void SetUp() override {
    DataApi::SetUp();
    fld_record_t hero = items_test::unit_row(kHero, 1);
    hero.i32(20, -1);
    fld_record_t sword = items_test::unit_row(kSword, 7);
    sword.i32(24, 1).u8(68, 0x08).u8(69, 0x01);
    fld_record_t herb = items_test::unit_row(kHerb, 6);
    herb.i32(24, 20).i32(28, 3);
    fld_record_t charm = items_test::unit_row(kCharm, 6);
    charm.i32(24, 9).u8(68, 0x02).u8(69, 0x01).u32(72, 0x00040000);
    PutUnits({hero, sword, items_test::unit_row(kRing, 9), herb, charm});
  }
  // Needs the rows from SetUp, because the item is built from its row. The count is applied just
  // to stackable items, so Make(kSword, 5) would still be one sword.
  static item_t Make(std::int32_t id, std::int32_t count = 1) {
    item_t item(ostrel::data::find_unit_row(id), 2);
    if (!item.single()) item.count = count;
    return item;
  }
  // Goes through get_for_update even when a test just reads, so a test that watches bytes_valid
  // has to set it after its last use of this list.
  static std::vector<item_t>& Belongings() { return game_sections().items.get_for_update().items; }
  // Gives the id in decimal, to be joined into Lua code or compared with a Lua result.
  static std::string Id(std::int32_t id) { return std::to_string(id); }
};

// With no selection the getters answer 0 or an empty text, the setters false and the checks 2. The
// limit functions also take an id, which works without a selection; QuietNaN in its place asks
// about the selected item, here none.
TEST_F(ItemFunctions, NothingSelectedReadsAsZero) {
  Expect({
      {"return DAT_HasSelectItem()", "false"},
      {"return DAT_GetSelectItemGroup()", "0"},
      {"return DAT_GetSelectItemIndex()", "0"},
      {"return DAT_GetSelectItemID()", "0"},
      {"return DAT_GetSelectItemType()", "0"},
      {"return DAT_GetSelectItemStack()", "0"},
      {"return DAT_GetSelectItemFlags()", "0"},
      {"return _DAT_GetSelectItemShortName() == ''", "true"},
      {"return _DAT_GetSelectItemStackLimit(QuietNaN)", "0"},
      {"return _DAT_GetSelectItemStackLimit(" + Id(kSword) + ")", "1"},
      {"return _DAT_GetSelectItemStackInit(" + Id(kHerb) + ")", "3"},
      {"return _DAT_GetSelectItemAppendsLimit(" + Id(kSword) + ")", "2"},
      {"return _DAT_GetSelectItemAppendsLimit(" + Id(kHerb) + ")", "0"},
      {"return DAT_SetSelectItemStack(2)", "false"},
      {"return DAT_SetSelectItemRot(1)", "false"},
      {"return DAT_SetSelectItemLevel(1)", "false"},
      {"return DAT_SetSelectEquopmentAutoLF(1)", "false"},
      {"return DAT_CanEraseItem()", "2"},
      {"return DAT_CanEquip(1)", "2"},
      {"return DAT_CanUnequip()", "2"},
      {"return DAT_CanAddItem()", "2"},
      {"return DAT_AddItem()", "false"},
      {"return DAT_EraseItem()", "false"},
      {"return DAT_Unequip()", "false"},
  });
}

// The setters depend on the kind of item. The herb takes a stack size, cut from 99 to its limit of
// 20, but no level; the sword takes a level, even a negative one, but no stack size. A negative
// rot is refused.
TEST_F(ItemFunctions, TheSelectedEntryIsReadAndChanged) {
  item_t herb = Make(kHerb, 5);
  // Sets bit 512 on the stack. The script tests it with % 1024 >= 512, which keeps the bits up to
  // 512 and asks for the highest; the getter does not report it for the herb.
  herb.flags |= 0x200;
  Belongings() = {Make(kSword), herb};
  // Has to follow the assignment above, which itself goes through get_for_update. The check at the
  // end then shows that the script's own changes cleared the mark.
  game_sections().items.bytes_valid = 1;
  Expect({
      {"return DAT_SelectItem(2)", "true"},
      {"return DAT_GetSelectItemGroup() .. ' ' .. DAT_GetSelectItemIndex()", "1 2"},
      {"return DAT_GetSelectItemType()", "6"},
      {"return DAT_GetSelectItemStack()", "5"},
      {"return DAT_GetSelectItemFlags() % 1024 >= 512", "false"},
      {"return DAT_SetSelectItemStack(99)", "true"},
      {"return DAT_GetSelectItemStack()", "20"},
      {"return DAT_SetSelectItemRot(-0.5)", "false"},
      {"return DAT_SetSelectItemRot(0)", "true"},
      {"return DAT_SetSelectItemLevel(3)", "false"},
      {"return DAT_SelectItem(1)", "true"},
      {"return DAT_SetSelectItemStack(2)", "false"},
      {"return DAT_SetSelectItemLevel(-4)", "true"},
      {"return DAT_GetSelectItemLevel()", "-4"},
      {"return DAT_GetSelectItemStack()", "1"},
  });
  EXPECT_EQ(game_sections().items.bytes_valid, 0);
}

TEST_F(ItemFunctions, EquipmentRollsNeedAWeaponOrArmourAndAKnownFloor) {
  Belongings() = {Make(kRing), Make(kSword)};
  // A level that a roll would be likely to replace. It still reads 7 after the refused call, so a
  // refusal leaves the item as it was.
  Belongings()[1].level = 7;
  Expect({
      {"DAT_SelectItem(1) return DAT_SetSelectEquopmentAutoLF(1000)", "false"},
      {"DAT_SelectItem(2) return DAT_SetSelectEquopmentAutoLF(1000)", "false"},
      {"return DAT_GetSelectItemLevel()", "7"},
  });
}

// The selection is kept as a position, so shortening the list leaves position 3 pointing past the
// two swords that remain. The functions have to notice this themselves and neither read nor erase
// by that position.
TEST_F(ItemFunctions, AStaleSelectionCountsAsNone) {
  Belongings() = {Make(kSword), Make(kSword), Make(kSword)};
  EXPECT_EQ(Eval("return DAT_SelectItem(3)"), "true");
  Belongings().pop_back();  // some other code shortened the list
  Expect({
      {"return DAT_HasSelectItem()", "false"},
      {"return DAT_GetSelectItemID()", "0"},
      {"return DAT_SetSelectItemLevel(2)", "false"},
      {"return DAT_CanEquip(" + Id(kHero) + ")", "4"},
      {"return DAT_Equip(" + Id(kHero) + ")", "false"},
      {"return DAT_CanEraseItem()", "2"},
      {"return DAT_EraseItem()", "false"},
      {"return DAT_Unequip()", "false"},
  });
  // Neither the refused erase nor the refused equip touched the two remaining swords.
  EXPECT_EQ(Belongings().size(), 2u);
}

// The argument of _DAT_GetItemCount works as a mask: 1 counts held entries, 2 entries without a
// holder and 3 both. Here that is 1 held sword plus 3 others, 4 together. Entries are counted, not
// pieces, so the stack of two charms adds one.
TEST_F(ItemFunctions, CountsLimitsAndLookUps) {
  item_t held = Make(kSword);
  held.holder = kHero;
  // An entry with id 0 is still counted by _DAT_GetItemCount, yet DAT_HasItem(0) answers false.
  // DAT_FindItem moves the selection from the second sword to the first entry with the same id,
  // position 1; a search that finds nothing clears the selection.
  item_t zero = Make(kRing);
  zero.id = 0;
  Belongings() = {held, Make(kSword), Make(kCharm, 2), zero};
  Expect({
      {"return _DAT_GetItemCount(0)", "0"},
      {"return _DAT_GetItemCount(1)", "1"},
      {"return _DAT_GetItemCount(2)", "3"},
      {"return _DAT_GetItemCount(3)", "4"},
      {"return DAT_GetStorageCount() .. DAT_GetDeliveryCount()", "00"},
      {"DAT_SetItemLimit(-1) return DAT_GetItemLimit()", "-1"},
      {"DAT_SetStorageLimit(30) return DAT_GetStorageLimit()", "30"},
      {"return DAT_HasItem(0)", "false"},
      {"return DAT_HasItem(" + Id(kCharm) + ")", "true"},
      {"return DAT_HasStorage(" + Id(kCharm) + ")", "false"},
      {"return DAT_SelectItem(-1)", "false"},
      {"return DAT_SelectItem(5)", "false"},
      {"return DAT_SelectStorage(1)", "false"},
      {"DAT_SelectItem(2) return DAT_FindItem()", "true"},
      {"return DAT_GetSelectItemIndex()", "1"},
      {"return DAT_FindStorage()", "false"},
      {"return DAT_HasSelectItem()", "false"},
  });
}

// A true answer from DAT_Equip or DAT_Unequip does not prove that the holder changed: on the herb
// both answer true and the owner stays 0. An item in the storage cannot be equipped, which
// DAT_CanEquip reports as 3.
TEST_F(ItemFunctions, EquipUnequipRoundTrip) {
  Belongings() = {Make(kHerb, 3), Make(kSword)};
  const std::string hero = Id(kHero);
  Expect({
      {"DAT_SelectItem(2) return DAT_CanEquip(" + hero + ")", "0"},
      {"return DAT_Equip(" + hero + ")", "true"},
      {"return DAT_GetSelectItemOwner()", hero},
      {"return DAT_CanUnequip()", "0"},
      {"return DAT_Unequip()", "true"},
      {"return DAT_GetSelectItemOwner()", "0"},
      {"DAT_SelectItem(1) return DAT_Unequip()", "true"},
      {"return DAT_Equip(" + hero + ")", "true"},
      {"return DAT_GetSelectItemOwner()", "0"},
      {"return DAT_AddStorage()", "true"},
      {"return DAT_GetSelectItemGroup() .. ' ' .. DAT_GetSelectItemStack()", "2 1"},
      {"return DAT_CanEquip(" + hero + ")", "3"},
      {"return DAT_Equip(" + hero + ")", "false"},
  });
  // DAT_AddStorage moved one herb out of the stack of 3 and took the selection along to the stored
  // one, group 2 with a stack of 1. Equipping the herb had used none up.
  EXPECT_EQ(Belongings()[0].count, 2);
}

// DAT_EraseItem takes one piece and answers whether the entry is still there: true while the herbs
// go from 3 to 2, false for the single sword, which is erased all the same and leaves no
// selection. DAT_EraseItem2 goes by id and accepts a count above what is there: 5 asked, 2 erased,
// true.
TEST_F(ItemFunctions, ErasingOneItemAtATime) {
  Belongings() = {Make(kHerb, 3), Make(kSword)};
  Expect({
      {"DAT_SelectItem(1) return DAT_EraseItem()", "true"},
      {"return DAT_GetSelectItemStack()", "2"},
      {"DAT_SelectItem(2) return DAT_EraseItem()", "false"},
      {"return DAT_HasSelectItem()", "false"},
      {"return DAT_EraseItem2(" + Id(kHerb) + ", 5)", "true"},
      {"return DAT_EraseItem2(0, 5)", "false"},
  });
  // Empty only because the sword went too, in the call that answered false.
  EXPECT_TRUE(Belongings().empty());
}

TEST_F(ItemFunctions, DungeonAndLostItems) {
  item_t held = Make(kSword);
  held.holder = kHero;
  // Both charms go with the dungeon items, whatever their stack size. That has to happen before
  // the loss is tested, since a charm can also be lost and would blur the counts.
  Belongings() = {Make(kHerb, 2), held, Make(kCharm, 1), Make(kCharm, 4)};
  Eval("DAT_EraseItemDungeon()");
  ASSERT_EQ(Belongings().size(), 2u);
  // Running it again finds nothing more to erase.
  Eval("DAT_EraseItemDungeon()");
  EXPECT_EQ(Belongings().size(), 2u);

  Eval("DAT_LostItem(false)");
  EXPECT_EQ(Belongings().size(), 2u);  // the equipped sword stays
  game_sections().result.get_for_update().flags = 0x200;
  Eval("DAT_LostItem(true)");
  EXPECT_EQ(Belongings().size(), 2u);  // a sacrifice loses nothing
  game_sections().result.get_for_update().flags = 0;
  // With true the loss reaches equipped items, so the held sword goes. The herb stays, as its row
  // lacks the value 1 in byte 69 that the sword and the charm have.
  Eval("DAT_LostItem(true)");
  ASSERT_EQ(Belongings().size(), 1u);
  EXPECT_EQ(Belongings()[0].id, kHerb);
}

// The argument is the same mask as in _DAT_GetItemCount. With 0 no entry is meant, so there is
// nothing that could fail to fit; with 3 both entries are, and a limit of -1 lifts the limit. The
// two herbs move as one entry, which makes the storage count 2.
TEST_F(ItemFunctions, StoringEverything) {
  Belongings() = {Make(kHerb, 2), Make(kSword)};
  Expect({
      {"return DAT_CanAllStorage(0)", "0"},
      {"return DAT_CanAllStorage(3)", "5"},  // a new game's storage has no room
      {"DAT_SetStorageLimit(-1) return DAT_CanAllStorage(3)", "0"},
      {"return DAT_AllStorage(3)", "true"},
      {"return DAT_GetStorageCount()", "2"},
      {"return _DAT_GetItemCount(3)", "0"},
  });
}

// _DAT_MakeItem selects the new item without putting it in a list, so it can be neither equipped
// nor erased (both answer 3) until DAT_AddItem moves it to the belongings and the selection with
// it. An unknown id makes nothing and selects nothing. The number of appends follows the flags: 1
// with 16 + 256 + 512, 0 once they are cleared.
TEST_F(ItemFunctions, MadeItemsAreAddedEquippedAndNamed) {
  items_test::put_texts({{1, kSword, {"Short sword"}}, {1, kHerb, {"Healing herb"}}});
  const std::string hero = Id(kHero);
  Expect({
      {"return _DAT_MakeItem(0x06000999, 1, 0, 16)", "false"},
      {"return DAT_HasSelectItem()", "false"},
      {"return _DAT_MakeItem(" + Id(kHerb) + ", 3, 0, 16)", "true"},
      {"return DAT_GetSelectItemGroup() .. ' ' .. DAT_GetSelectItemStack()", "-1 3"},
      {"return DAT_GetSelectItemFlags() % 32 >= 16", "true"},
      {"return DAT_CanEquip(" + hero + ")", "3"},
      {"return DAT_CanEraseItem()", "3"},
      {"return _DAT_MakeItem(" + Id(kSword) + ", 0, 2, 16 + 256 + 512)", "true"},
      {"return DAT_GetSelectItemLevel() .. ' ' .. DAT_GetSelectItemAppends()", "2 1"},
      {"return DAT_GetSelectItemFlags() % 1024 >= 768", "true"},
      {"return _DAT_GetSelectItemStaticFlags(QuietNaN) % 2", "1"},
      {"return _DAT_GetSelectItemShortName() ~= ''", "true"},
      {"return DAT_CanAddItem()", "0"},
      {"return DAT_AddItem()", "true"},
      {"return DAT_GetSelectItemGroup() .. ' ' .. DAT_GetSelectItemIndex()", "1 1"},
      {"return DAT_Equip(" + hero + ")", "true"},
      {"return DAT_GetSelectItemOwner()", hero},
      {"return _DAT_GetEquipName(" + hero + ", 7, false, false)", "Short sword"},
      {"return _DAT_GetEquipName(" + hero + ", 8, nil, nil) == ''", "true"},
      {"return DAT_Unequip()", "true"},
      {"return _DAT_GetEquipName(" + hero + ", 7, false, false) == ''", "true"},
      {"DAT_SetSelectItemFlags(0) return DAT_GetSelectItemAppends()", "0"},
  });
  // nil is accepted for the two booleans, as the rows above show, but leaving them out is an
  // error.
  EXPECT_NE(Eval("_DAT_GetEquipName(1, 7)").find("'boolean' expected"), std::string::npos);
}

// A shortcut is one 64-bit number with the id in the low half and the extra value in the high
// half. The unit id and the unknown item are refused.
TEST_F(ItemFunctions, Shortcuts) {
  Expect({
      {"return _BTL_SetShortcut(10, 5, 0)", "false"},
      {"return _BTL_SetShortcut(3, 0x10000007, 2)", "true"},
      {"return _BTL_SetShortcut(4, 0x01000001, 2)", "false"},
      {"return _BTL_SetShortcut(5, 0x06000999, 0)", "false"},
      {"return _BTL_SetShortcut(6, " + Id(kHerb) + ", 9)", "true"},
  });
  const auto& slots = ostrel::data::shortcut_block();
  // The id 0x10000007 keeps its 2 in the high half, giving 0x210000007.
  EXPECT_EQ(slots[3], 0x10000007u | (std::uint64_t{2} << 32));
  // A refused call leaves the slot at 0.
  EXPECT_EQ(slots[4], 0u);
  // For an item the third argument is dropped: 9 was passed and the high half is 0.
  EXPECT_EQ(slots[6], static_cast<std::uint64_t>(kHerb));
}

}  // namespace
}  // namespace script_test
