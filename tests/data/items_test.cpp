/*
 * Checks the rules for making and identifying items and for keeping them in an item_list_t:
 * adding, equipping, moving, erasing, merging and searching. The fixture writes two units and a
 * handful of item rows, and the tests build lists from them directly, often past the list's own
 * checks. The can_ methods only answer with a code, while add, equip, move and erase change the
 * list. Entries are passed as references into the list's vector, so a removal shifts which item an
 * index means. Holder, seal and count decide most outcomes.
 */
#include "data/item.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/data_hooks.h"
#include "data/game_sections.h"
#include "tests/data/items_fixture.h"
#include "tests/support/log_capture.h"

namespace items_test {
namespace {

using ostrel::data::item_list_t;
using ostrel::data::item_t;

constexpr std::int32_t kSword = 0x02000001;   // weapon type 1, one slot
constexpr std::int32_t kAxe = 0x02000002;     // weapon type 1, one slot
constexpr std::int32_t kCursed = 0x02000003;  // weapon type 1, cursed
constexpr std::int32_t kShield = 0x03000001;
constexpr std::int32_t kRing = 0x04000001;
constexpr std::int32_t kHerb = 0x05000001;    // stack of 5
constexpr std::int32_t kScroll = 0x05000002;  // stack of 5, always identified
constexpr std::int32_t kHero = 0x00000010;    // equips weapon type 1
constexpr std::int32_t kMage = 0x00000011;    // equips weapon type 2

// A unit's number at byte 20 is a mask of the weapon types it can equip, compared with the type at
// byte 24 of a weapon row. For the herb and the scroll byte 24 is the stack limit instead. Flag
// 0x01 at byte 68 makes the scroll always identified, and 0x04 makes an item cursed.
class Items : public items_test::ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    put_units({
        items_test::unit_row(kHero, 1).i32(20, 0x01),
        items_test::unit_row(kMage, 1).i32(20, 0x02),
        items_test::unit_row(kSword, 7).i32(24, 0x01),
        items_test::unit_row(kAxe, 7).i32(24, 0x01),
        items_test::unit_row(kCursed, 7).i32(24, 0x01).u8(68, 0x04),
        items_test::unit_row(kShield, 8),
        items_test::unit_row(kRing, 9),
        items_test::unit_row(kHerb, 6).i32(24, 5),
        items_test::unit_row(kScroll, 10).i32(24, 5).u8(68, 0x01).i32(32, 1).i32(36, 77),
    });
  }

  // The count is set without a check, so a test can also build an empty stack.
  static item_t stack(std::int32_t id, std::int32_t count) {
    item_t item = make(id);
    item.count = count;
    return item;
  }
};

// Identification 2 means known, 1 unknown and 0 undecided. The first call of identified() settles
// an undecided item and stores the answer in its flags, which is why those items are not const
// here. An item without an id takes no identification flag at all.
TEST_F(Items, NewItemsTakeTheirKindAndIdentification) {
  const item_t sword = make(kSword, 2);
  EXPECT_TRUE(sword.single());
  EXPECT_EQ(sword.flags, item_t::kSingle | item_t::kIdentified);
  EXPECT_EQ(sword.holder, 0);
  const item_t herb = make(kHerb, 1);
  EXPECT_FALSE(herb.single());
  EXPECT_EQ(herb.count, 1);
  EXPECT_EQ(herb.flags, item_t::kUnidentified);
  item_t undecided = make(kHerb, 0);
  EXPECT_FALSE(undecided.identified());  // decided now: not always identified
  EXPECT_EQ(undecided.flags, item_t::kUnidentified);
  item_t scroll = make(kScroll, 0);
  EXPECT_TRUE(scroll.identified());
  EXPECT_EQ(scroll.use_effect_id(), 77);
  // The herb's row sets no effect, and the answer is then 0x80000000, not 0.
  EXPECT_EQ(herb.use_effect_id(), static_cast<std::int32_t>(0x80000000u));
  item_t none;
  EXPECT_FALSE(none.identified());
  none.set_identified(true);
  EXPECT_EQ(none.flags, 0u);
}

// The curse is tested before the missing battle world, since the cursed item stays unknown where
// the herb became known. Inside a battle, a kind already seen comes before the chance: the axe
// stays unknown although the chance is 1.0. That chance needs no draw, so the engine still has its
// first state.
TEST_F(Items, IdentificationByChanceFollowsItsOrder) {
  ostrel::Xorshift::xorshift_t<64> engine{0x12345678u, 0x9abcdef0u};
  // No battle world: identified without a draw.
  item_t herb = make(kHerb, 0);
  herb.roll_identified(engine);
  EXPECT_TRUE(herb.identified());
  EXPECT_EQ(engine.lo, 0x12345678u);
  // A cursed item is never identified by chance.
  item_t cursed = make(kCursed, 0);
  cursed.roll_identified(engine);
  EXPECT_FALSE(cursed.identified());

  ostrel::data::DataHooks().battle_system = [] { return true; };
  items_test::put_config({{38, 1.0}, {39, 0.5}});
  ostrel::data::dungeon_section().get().identification.get()[kAxe] = 1;
  item_t axe = make(kAxe, 0);
  axe.roll_identified(engine);
  EXPECT_FALSE(axe.identified());  // seen, not identified
  item_t sword = make(kSword, 0);
  sword.roll_identified(engine);
  EXPECT_TRUE(sword.identified());  // chance 1.0
  EXPECT_EQ(engine.lo, 0x12345678u);
  // Chance 0.5 draws once from the given engine.
  ostrel::Xorshift::xorshift_t<64> copy = engine;
  // The copy foretells the draw. The comparison is strict, so a draw of exactly 0.5 leaves the
  // item unknown.
  const bool expected = 0.5 > copy.canonical();
  item_t herb2 = make(kHerb, 0);
  herb2.roll_identified(engine);
  EXPECT_EQ(herb2.identified(), expected);
  EXPECT_EQ(engine.state(), copy.state());
}

// The run's entry for the kind becomes 2, where 1 would mean only seen, and each axe in the
// belongings is identified while the sword is not. Because entries change in place, bytes_valid
// has to be 0 afterwards.
TEST_F(Items, IdentifyKindMarksTheRunAndTheBelongings) {
  item_list_t& items = ostrel::data::game_sections().items.get();
  items.items = {make(kAxe, 1), make(kSword, 1), make(kAxe, 1)};
  ostrel::data::identify_kind(kAxe);
  EXPECT_TRUE(items.items[0].identified());
  EXPECT_FALSE(items.items[1].identified());
  EXPECT_TRUE(items.items[2].identified());
  EXPECT_EQ(ostrel::data::dungeon_section().get().identification.get().at(kAxe), 2);
  EXPECT_EQ(ostrel::data::game_sections().items.bytes_valid, 0u);
}

// The limit counts entries, not pieces, so a full list still takes what fits on its stacks. Adding
// 3 herbs to a stack of 4 with a stack limit of 5 fills it with one and opens a new entry with 2.
// The returned iterator points at that last entry.
TEST_F(Items, StacksTopUpExistingEntriesThenAppend) {
  item_list_t list;
  list.limit = 1;
  list.add(stack(kHerb, 4));
  const item_t three = stack(kHerb, 3);
  EXPECT_EQ(list.can_add(three), ostrel::data::kItemNoRoom);  // room for 1 of 3
  EXPECT_EQ(list.can_add(stack(kHerb, 1)), ostrel::data::kItemAllowed);
  list.limit = ostrel::data::kNoLimit;
  const auto last = list.add(three);
  ASSERT_EQ(list.items.size(), 2u);
  EXPECT_EQ(list.items[0].count, 5);
  EXPECT_EQ(list.items[1].count, 2);
  EXPECT_EQ(last - list.begin(), 1);
  // A stack whose id has no master row stacks with the limit 1.
  item_list_t orphans;
  item_t orphan;
  orphan.id = 0x05000099;
  orphan.count = 1;
  orphan.flags = item_t::kIdentified;
  orphans.add(orphan);
  orphans.add(orphan);
  EXPECT_EQ(orphans.items.size(), 2u);
  EXPECT_EQ(orphans.items[0].count, 1);
}

// Each of these items contradicts itself and is refused as invalid although the list has room. The
// first part of the pair is only the trace name.
TEST_F(Items, RoomChecksRefuseInvalidItems) {
  item_list_t list;
  item_t wrong_id = make(kSword);
  wrong_id.id = kAxe;
  item_t empty_stack = stack(kHerb, 0);
  item_t single_of_stack_kind = make(kHerb);
  single_of_stack_kind.flags |= item_t::kSingle;
  const std::pair<const char*, item_t> bad[] = {
      {"no id", item_t()}, {"id and row disagree", wrong_id}, {"empty stack", empty_stack},
      {"single item of a stack kind", single_of_stack_kind}};
  for (const auto& [name, item] : bad) {
    SCOPED_TRACE(name);
    EXPECT_EQ(list.can_add(item), ostrel::data::kItemInvalid);
  }
  // The delivery box (no limit) always has room.
  list.items.assign(40, make(kSword));
  EXPECT_EQ(list.can_add(make(kSword)), ostrel::data::kItemAllowed);
  // With as many entries as the limit allows, the herb is refused too, because there is no herb
  // stack to top up.
  list.limit = 40;
  EXPECT_EQ(list.can_add(make(kSword)), ostrel::data::kItemNoRoom);
  EXPECT_EQ(list.can_add(stack(kHerb, 1)), ostrel::data::kItemNoRoom);
}

// can_equip() wants a unit with a master row and, for a weapon, a shared type bit: the mage's 0x02
// and the sword's 0x01 have none, while the shield is not bound by the mask. equip() does not ask
// these questions. It frees the unit's other item of the same kind unless that one is sealed, and
// returns 2 instead of 1 when the new item ends up sealed.
TEST_F(Items, EquippingReplacesUnsealedItemsOfTheKindOnly) {
  item_list_t list;
  list.items = {make(kSword), make(kAxe), make(kCursed), make(kShield)};
  EXPECT_EQ(list.can_equip(list.items[0], &list.items[0], kMage), ostrel::data::kItemCannotEquip);
  EXPECT_EQ(list.can_equip(list.items[0], &list.items[0], 0), ostrel::data::kItemNoUnit);
  EXPECT_EQ(list.can_equip(list.items[0], &list.items[0], 0x00000099), ostrel::data::kItemNoUnit);
  EXPECT_EQ(list.can_equip(list.items[3], &list.items[3], kMage), ostrel::data::kItemAllowed);
  // Only a change of the counter is required, not a step of one.
  const std::uint32_t before = ostrel::data::passive_change_count;
  EXPECT_EQ(list.equip(list.items[0], kHero, false, {}), 1);
  EXPECT_NE(ostrel::data::passive_change_count, before);
  EXPECT_EQ(list.find_equipped(kHero) - list.begin(), 0);
  EXPECT_EQ(list.equip(list.items[1], kHero, false, {}), 1);
  EXPECT_EQ(list.items[0].holder, 0);
  EXPECT_EQ(list.items[1].holder, kHero);
  // The cursed weapon seals when equipped with sealing and an empty callback.
  EXPECT_EQ(list.equip(list.items[2], kHero, true, {}), 2);
  EXPECT_TRUE(list.items[2].sealed());
  EXPECT_EQ(list.items[1].holder, 0);
  EXPECT_EQ(list.can_equip(list.items[0], &list.items[0], kHero), ostrel::data::kItemLocked);
  EXPECT_EQ(list.can_equip(list.items[2], &list.items[2], kHero), ostrel::data::kItemLocked);
  EXPECT_EQ(list.can_unequip(list.items[2]), ostrel::data::kItemLocked);
  EXPECT_EQ(list.can_erase(list.items[2]), ostrel::data::kItemLocked);
  // A sealed weapon stays when another one is equipped without checks.
  EXPECT_EQ(list.equip(list.items[0], kHero, false, {}), 1);
  EXPECT_EQ(list.items[2].holder, kHero);
  // The hero holds nothing but weapons now, so these slots find no entry.
  EXPECT_EQ(list.find_equipped_by_slot(kHero, 1), list.end());
  EXPECT_EQ(list.find_equipped_by_slot(kHero, 3), list.end());
}

// Only a callback that answers true lifts the seal, from a cursed item as well as from one sealed
// before; an empty callback counts as a refusal. The items start unidentified, and equipping
// identifies them whatever the answer was.
TEST_F(Items, TheSealCallbackDecidesWhetherTheSealStays) {
  struct case_t {
    const char* name;
    std::int32_t id;
    bool pre_sealed;
    int answer;  // -1 empty callback, 0 false, 1 true
    int result;
    bool sealed;
  };
  const case_t cases[] = {
      {"cursed, empty", kCursed, false, -1, 2, true}, {"cursed, refused", kCursed, false, 0, 2, true},
      {"cursed, lifted", kCursed, false, 1, 1, false}, {"sealed, lifted", kSword, true, 1, 1, false},
      {"plain item", kSword, false, 0, 1, false},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    item_list_t list;
    list.items = {make(c.id, 1)};
    if (c.pre_sealed) list.items[0].flags |= item_t::kSealed;
    int calls = 0;
    item_list_t::seal_callback_t callback;
    if (c.answer >= 0) callback = [&] { return ++calls, c.answer == 1; };
    EXPECT_EQ(list.equip(list.items[0], kHero, true, callback), c.result);
    EXPECT_EQ(list.items[0].sealed(), c.sealed);
    EXPECT_TRUE(list.items[0].identified());
    EXPECT_EQ(list.items[0].holder, kHero);
  }
}

// The first result tells whether the source entry still exists. One herb goes from the 3 onto the
// 4, leaving 2 and 5. The whole remainder then finds that stack full and becomes a new entry of 2,
// and the emptied source entry is removed.
TEST_F(Items, MovingStacksOneItemAtATime) {
  item_list_t source;
  item_list_t dest;
  source.items = {stack(kHerb, 3)};
  dest.items = {stack(kHerb, 4)};
  auto [more, entry] = dest.move(source, source.items[0], false);
  EXPECT_TRUE(more);
  EXPECT_EQ(source.items[0].count, 2);
  EXPECT_EQ(dest.items[0].count, 5);
  EXPECT_EQ(entry - dest.begin(), 0);
  std::tie(more, entry) = dest.move(source, source.items[0], true);
  EXPECT_FALSE(more);
  EXPECT_TRUE(source.items.empty());
  ASSERT_EQ(dest.items.size(), 2u);
  EXPECT_EQ(dest.items[1].count, 2);
  EXPECT_EQ(dest.can_move(dest, dest.items[0]), ostrel::data::kItemSameList);
}

// The cursed item is equipped first so that its seal outlasts the sword's turn. The sealed entry
// is skipped, the sword and the herbs fill both places, and the shield stays behind. The counter
// is set rather than added to, starting here from -1, and counts entries: three herbs are one.
// can_move_all() gives the same answers without moving anything.
TEST_F(Items, MoveAllSkipsLockedEntriesAndCountsMovedOnes) {
  item_list_t source;
  source.items = {make(kSword), make(kCursed), stack(kHerb, 3), make(kShield)};
  source.equip(source.items[1], kHero, true, {});
  source.equip(source.items[0], kHero, false, {});  // the sealed one stays held
  item_list_t dest;
  dest.limit = 2;
  int counter = -1;
  EXPECT_FALSE(dest.can_move_all(source, counter));
  EXPECT_EQ(counter, 2);
  EXPECT_EQ(source.items.size(), 4u);
  EXPECT_TRUE(dest.items.empty());
  EXPECT_FALSE(dest.move_all(source, counter));
  EXPECT_EQ(counter, 2);
  ASSERT_EQ(source.items.size(), 2u);
  EXPECT_EQ(source.items[0].id, kCursed);
  EXPECT_EQ(source.items[1].id, kShield);  // no room left for it
  ASSERT_EQ(dest.items.size(), 2u);
  EXPECT_EQ(dest.items[0].holder, 0);  // moved items lose their holder
  EXPECT_EQ(dest.items[1].count, 3);
}

// Moving a whole entry into a nearly full list moves what fits and leaves
// the rest where it was; into a full list nothing moves and a line is logged.
TEST_F(Items, MovingAllNeverFillsAListPastItsLimit) {
  struct case_t {
    const char* name;
    std::vector<item_t> held;
    std::int32_t left;     // herbs still in the source
    std::int32_t topped;   // the destination's herbs after the move
  };
  // In the first row the stack takes one of the 3 herbs and 2 stay. In the second there is neither
  // a stack nor a free entry, so all 3 stay.
  const case_t cases[] = {
      {"one more herb fits on the stack", {make(kSword), stack(kHerb, 4)}, 2, 5},
      {"the list is full", {make(kSword), make(kAxe)}, 3, 0},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::log_capture_t log;
    item_list_t source;
    source.items = {stack(kHerb, 3)};
    item_list_t dest;
    dest.limit = 2;
    dest.items = c.held;
    const auto [more, entry] = dest.move(source, source.items[0], true);
    EXPECT_TRUE(more);
    ASSERT_EQ(source.items.size(), 1u);
    EXPECT_EQ(source.items[0].count, c.left);
    EXPECT_EQ(dest.items.size(), 2u);
    // A topped value of 0 means that no herbs arrived; the second entry is then the axe, whose
    // count is not compared.
    EXPECT_EQ(c.topped == 0 ? 0 : dest.items[1].count, c.topped);
    EXPECT_EQ(entry == dest.end(), c.topped == 0);
    EXPECT_EQ(log.text().find("no room") != std::string::npos, c.topped == 0) << log.text();
  }
}

// Without the last argument one piece is taken, and the result tells whether the entry is still
// there: 2 becomes 1, then the stack goes. The sword has moved to the front by then, and it can be
// erased although it is held, since it is not sealed.
TEST_F(Items, EraseLowersStacksOrRemovesEntries) {
  item_list_t list;
  list.items = {stack(kHerb, 2), make(kSword), make(kRing)};
  list.equip(list.items[1], kHero, false, {});
  EXPECT_TRUE(list.erase(list.items[0], false));
  EXPECT_EQ(list.items[0].count, 1);
  EXPECT_FALSE(list.erase(list.items[0], false));
  ASSERT_EQ(list.items.size(), 2u);
  EXPECT_FALSE(list.erase(list.items[0], true));
  ASSERT_EQ(list.items.size(), 1u);
  EXPECT_EQ(list.items[0].id, kRing);
  // Made the same way as the ring in the list, yet refused: an entry is known by its place in the
  // list, not by its contents.
  item_t outside = make(kRing);
  EXPECT_EQ(list.can_erase(outside), ostrel::data::kItemNotInList);
  EXPECT_EQ(list.can_unequip(outside), ostrel::data::kItemNotInList);
  // Entries of other lists are refused, not written through.
  test_support::log_capture_t log;
  EXPECT_FALSE(list.erase(outside, true));
  item_list_t other;
  EXPECT_FALSE(other.move(list, outside, true).first);
  EXPECT_FALSE(list.move(list, list.items[0], true).first);
  EXPECT_EQ(list.items.size(), 1u);
  EXPECT_TRUE(other.items.empty());
  EXPECT_NE(log.text().find("is not an entry of the list"), std::string::npos);
}

// The identified herbs add up to 2 + 4 + 3 = 9, which is one full stack of 5 and one of 4, so one
// entry disappears. The sword between them keeps its place.
TEST_F(Items, MergeStacksFillsEarlierStacksFromLaterOnes) {
  item_list_t list;
  list.items = {stack(kHerb, 2), make(kSword), stack(kHerb, 4), make(kHerb, 1), stack(kHerb, 3)};
  list.items[3].count = 2;
  list.merge_stacks();
  ASSERT_EQ(list.items.size(), 4u);
  EXPECT_EQ(list.items[0].count, 5);
  EXPECT_EQ(list.items[2].count, 4);
  EXPECT_FALSE(list.items[3].identified());  // unidentified entries stay
  EXPECT_EQ(list.items[3].count, 2);
}

// Who holds an entry outranks its appends: once the hero holds the one with an append, the plain
// one held by the mage wins. The unidentified sword is free all the time and still never chosen.
// Among free stacks the smaller is taken, here the 2 before the 3. An id of 0 finds nothing.
TEST_F(Items, BestEntryPrefersFreeThenOtherUnitsThenTheUnit) {
  item_list_t list;
  list.items = {make(kSword), make(kSword), make(kSword), make(kSword, 1), stack(kHerb, 3), stack(kHerb, 2)};
  list.items[1].appends[0] = 3;
  list.items[0].holder = kHero;
  EXPECT_EQ(list.find_best(kSword, 0, kHero) - list.begin(), 1);
  list.items[1].holder = kMage;
  list.items[2].holder = kMage;
  EXPECT_EQ(list.find_best(kSword, 0, kHero) - list.begin(), 1);
  list.items[1].holder = kHero;
  EXPECT_EQ(list.find_best(kSword, 0, kHero) - list.begin(), 2);
  EXPECT_EQ(list.find_best(kSword, 1, kHero), list.end());
  EXPECT_EQ(list.find_best(kHerb, 0, kHero) - list.begin(), 5);
  EXPECT_EQ(list.find_best(0, 0, kHero), list.end());
}

}  // namespace
}  // namespace items_test
