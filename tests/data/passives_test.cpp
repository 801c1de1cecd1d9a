/*
 * Checks how passive rows are gathered into a map keyed by kind, and how timed conditions are
 * counted with them, ticked, removed and moved between lists. The fixture writes unit, passive and
 * condition tables, and the tests then build entries from the rows found there. The player's map
 * is cached until invalidate_passives drops it and advances a change counter. Condition entries
 * keep pointers to table rows, so the tables have to be in place before an entry is made.
 */
#include "data/passives.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"
#include "tests/data/items_fixture.h"

namespace passives_test {
namespace {

using ostrel::data::condition_entry_t;
using ostrel::data::condition_list_t;
using ostrel::data::item_t;

constexpr std::int32_t kHero = 0x10;
constexpr std::int32_t kFriend = 0x11;
constexpr std::int32_t kSecond = 0x20;
constexpr std::int32_t kSword = 0x02000001;
constexpr std::int32_t kRing = 0x04000001;  // shares kind-61 passives with its holder's team
constexpr std::int32_t kPoison = 0x24000100;
constexpr std::int32_t kStun = 0x24000101;    // never decays
constexpr std::int32_t kCharm = 0x24000102;   // movable
constexpr std::int32_t kCurse = 0x24000103;   // movable, kept by a filtered move

class Passives : public items_test::ItemsTest {
 protected:
  void SetUp() override {
    ItemsTest::SetUp();
    // The friend's 0x04 in the word at offset 72 keeps the shared 0x24010003 row out of its map;
    // the hero has no such bit and can receive it. The last test depends on this difference.
    put_units({items_test::unit_row(kHero, 1).u32(72, 0), items_test::unit_row(kFriend, 1).u32(72, 0x04),
               items_test::unit_row(kSword, 7).i32(24, 1), items_test::unit_row(kRing, 9).u8(69, 0x04)});
    // The first two arguments are the owner and the variant, which together identify a row; the
    // third is the kind that becomes the map key. Most kinds belong to a single owner here, so a
    // kind in a result tells where it came from.
    put_passives({
        items_test::passive_row(0, 0, 40, 0),
        items_test::passive_row(kHero, 0, 1, 2, 3.0f),
        items_test::passive_row(kHero, 1, 41, 0),
        items_test::passive_row(kSecond, 0, 42, 0),
        items_test::passive_row(kSword, 0, 43, 0),
        items_test::passive_row(kRing, 0, 61, 0),
        items_test::passive_row(kRing, 1, 44, 0),
        items_test::passive_row(kPoison, 0, 50, 0),
        items_test::passive_row(kStun, 0, 51, 0),
        items_test::passive_row(kCharm, 0, 52, 0),
        items_test::passive_row(kCurse, 0, 52, 0),
        items_test::passive_row(0x24010003, 0, 45, 0),
        items_test::passive_row(0x30, 0, 46, 0),
        items_test::passive_row(0x30, 1, 47, 0),
    });
    // Byte 51 steers the behaviour: 0x20 stops the decay, 0x40 lets a condition move, and 0x04
    // holds it back when the move is filtered. The curse has 0x44, so it is movable in general but
    // stays behind in a filtered move.
    test_support::fld_record_t stun(54), charm(54), curse(54), poison(54);
    poison.i32(0, kPoison);
    stun.i32(0, kStun).u8(51, 0x20);
    charm.i32(0, kCharm).u8(51, 0x40);
    curse.i32(0, kCurse).u8(51, 0x44);
    ASSERT_TRUE(test_support::put_fld_table("btCondition", 54, {poison, stun, charm, curse}));
  }

  // Builds an entry the way the game data would, with both row pointers looked up by id. A variant
  // that has no passive row leaves the entry without one, and some tests rely on that.
  static condition_entry_t condition(std::int32_t id, double remaining, std::int32_t variant = 0) {
    condition_entry_t e;
    e.id = id;
    e.variant = variant;
    e.row = ostrel::data::find_passive_row(id, variant);
    e.condition = ostrel::data::find_condition_row(id);
    e.remaining = remaining;
    return e;
  }
  static void add(condition_list_t& list, const condition_entry_t& e) {
    list.emplace(ostrel::data::passive_kind_of(e.row), e);
  }
};

TEST_F(Passives, ThePlayerMapComesFromTheUnitTheItemsAndTheTeam) {
  ostrel::data::set_ivalue(0, kHero);
  ostrel::data::set_ivalue(15, kSecond);
  // Variables 0 and 16 name the same unit, yet its kinds 1 and 41 are expected once each, so an
  // owner named twice here is not added twice.
  ostrel::data::set_ivalue(16, kHero);
  item_t sword(ostrel::data::find_unit_row(kSword), 2);
  sword.holder = kHero;
  item_t ring(ostrel::data::find_unit_row(kRing), 2);
  // The ring is worn by the friend, not the hero. Its kind 61 row still reaches the player's map,
  // while its kind 44 row stays with the wearer.
  ring.holder = kFriend;
  ostrel::data::game_sections().items.get_for_update().items = {sword, ring};

  const auto map = ostrel::data::passive_multimap();
  std::multiset<std::int32_t> kinds;
  for (const auto& [kind, entry] : *map) kinds.insert(kind);
  // A multiset is compared, so a kind added once too often fails as well as a missing one.
  EXPECT_EQ(kinds, (std::multiset<std::int32_t>{1, 41, 42, 43, 61}));
  EXPECT_EQ(ostrel::data::passive_multimap(), map);  // cached
  const std::uint32_t count = ostrel::data::passive_change_count;
  ostrel::data::invalidate_passives();
  EXPECT_EQ(ostrel::data::passive_change_count, count + 1);
  // Compares the map pointers, not the contents: nothing else changed, so the rebuilt map would
  // hold the same entries.
  EXPECT_NE(ostrel::data::passive_multimap(), map);
}

TEST_F(Passives, AnEmptyVariableListAddsOwnerZeroTwice) {
  // No variable has been set, so the owners read as 0, and the row of owner 0 is found through two
  // of them.
  const auto map = ostrel::data::passive_multimap();
  EXPECT_EQ(map->count(40), 2u);
}

TEST_F(Passives, InvalidationResetsTheStatusCachesOnce) {
  auto& status = ostrel::data::status_section();
  status.get().cached[1] = 7;
  status.bytes_valid = 1;
  ostrel::data::invalidate_passives();
  EXPECT_EQ(status.content.cached[1], -1);
  EXPECT_EQ(status.bytes_valid, 0u);
  // Marks the section's bytes valid again while the cached values are still -1. The second call
  // finds nothing to reset and therefore leaves the mark alone.
  status.bytes_valid = 1;
  ostrel::data::invalidate_passives();
  EXPECT_EQ(status.bytes_valid, 1u);
  // The counter skips 0 when it wraps: 0xFFFFFFFF is followed by 1.
  ostrel::data::passive_change_count = 0xFFFFFFFFu;
  ostrel::data::invalidate_passives();
  EXPECT_EQ(ostrel::data::passive_change_count, 1u);
}

TEST_F(Passives, CountsAndPredicatesSeeEveryUnitOfCount) {
  ostrel::data::passive_map_t map;
  ostrel::data::add_passive_rows(map, kSword, 3);
  ostrel::data::add_passive_rows(map, kSword, 2);
  // A count of 0 adds no entry, so the map holds two entries for the sword, with counts 3 and 2.
  ostrel::data::add_passive_rows(map, kSword, 0);
  EXPECT_EQ(map.size(), 2u);
  const auto counts = ostrel::data::passives_of(43, map, nullptr);
  ASSERT_EQ(counts.size(), 1u);
  // Entries that share a row are merged: 3 + 2 = 5.
  EXPECT_EQ(counts.begin()->second, 5);
  int calls = 0;
  // The predicate runs once per unit of count, not once per entry. Returning false each time
  // forces the full walk, so the total of 5 calls can be checked.
  EXPECT_FALSE(ostrel::data::any_passive(43, map, nullptr, [&](const ostrel::info::passiveinf_t&) {
    ++calls;
    return false;
  }));
  EXPECT_EQ(calls, 5);
  EXPECT_TRUE(ostrel::data::kind_present(43, {}, map));
  // A kind in the extra list counts as present even though the map has no entry for it.
  EXPECT_TRUE(ostrel::data::kind_present(99, {99}, map));
  EXPECT_FALSE(ostrel::data::kind_present(98, {99}, map));

  // The player's cached map brings the player's conditions along.
  add(ostrel::data::status_section().get().conditions, condition(kPoison, 3.0));
  const auto player = ostrel::data::passive_multimap();
  // With a null condition list, the function recognises the player's cached map and adds the
  // player's own conditions. Another map gets none, and an explicit list, even an empty one,
  // replaces them.
  EXPECT_EQ(ostrel::data::passives_of(50, *player, nullptr).size(), 1u);
  EXPECT_TRUE(ostrel::data::passives_of(50, map, nullptr).empty());
  const condition_list_t none;
  EXPECT_TRUE(ostrel::data::passives_of(50, *player, &none).empty());
}

TEST_F(Passives, ConditionsDecayOncePerTurn) {
  condition_list_t list;
  add(list, condition(kPoison, 0.05));
  add(list, condition(kPoison, 0.95));
  add(list, condition(kStun, 0.0));
  add(list, condition(kCharm, 4.0));
  add(list, condition(kPoison, 5.0, 9));  // no row with that variant: kind 0
  // One turn takes 1 off each decaying entry. 0.05 becomes -0.95 and is removed, while 0.95
  // becomes about -0.05 and stays, so the cutoff lies below zero. The entry without a row goes
  // too, although 5 turns were left.
  auto change = ostrel::data::tick_conditions(list, {}, false);
  EXPECT_TRUE(change.removed);
  EXPECT_EQ(change.ids_before, (std::vector<std::int32_t>{kPoison, kStun, kCharm}));
  std::vector<double> remaining;
  for (const auto& [kind, e] : list) remaining.push_back(e.remaining);
  // The first value is the exact double result of 0.95 - 1.0; the comparison allows no tolerance.
  EXPECT_EQ(remaining, (std::vector<double>{-0.050000000000000044, 0.0, 3.0}));

  // Speed rows add their value per count for the condition they name; half
  // speed halves the decrement.
  condition_list_t timed;
  condition_entry_t charm;
  charm.id = kCharm;
  charm.remaining = 10.0;
  ostrel::info::passiveinf_t speed_row{};
  speed_row.args[0] = kCharm;
  speed_row.value = 0.5f;
  ostrel::info::conditioninf_t charm_condition{};
  charm.condition = &charm_condition;
  // A blank row is enough to keep the entry, since entries without a row are dropped by the tick.
  ostrel::info::passiveinf_t own_row{};
  charm.row = &own_row;
  timed.emplace(52, charm);
  // The decrement is 1 plus 0.5 for each of the two counts, so 2, and 10 becomes 8. The half-speed
  // call after it takes 1 and leaves 7.
  ostrel::data::tick_conditions(timed, {{&speed_row, 2}}, false);
  EXPECT_DOUBLE_EQ(timed.begin()->second.remaining, 8.0);
  ostrel::data::tick_conditions(timed, {{&speed_row, 2}}, true);
  EXPECT_DOUBLE_EQ(timed.begin()->second.remaining, 7.0);
}

TEST_F(Passives, RemovingAndMovingConditions) {
  condition_list_t list;
  add(list, condition(kPoison, 1.0));
  add(list, condition(kCharm, 1.0));
  add(list, condition(kCurse, 1.0));
  add(list, condition(kStun, 1.0, 7));  // no row
  condition_list_t target;
  add(target, condition(kStun, 2.0));
  auto moved = ostrel::data::move_conditions(list, target, true);
  EXPECT_TRUE(moved.moved);
  EXPECT_EQ(moved.target_ids_before, (std::vector<std::int32_t>{kStun}));
  // Ids are listed in ascending order and not in the order of insertion: kStun was added last but
  // comes second.
  EXPECT_EQ(moved.source_ids_before, (std::vector<std::int32_t>{kPoison, kStun, kCharm, kCurse}));
  EXPECT_EQ(ostrel::data::passive_ids(target), (std::vector<std::int32_t>{kStun, kCharm}));
  // Only the curse could still move, and the filter holds it back, so a second move reports
  // nothing.
  EXPECT_FALSE(ostrel::data::move_conditions(list, target, true).moved);
  auto removed = ostrel::data::remove_conditions(list, kPoison);
  EXPECT_TRUE(removed.removed);
  // By now the kStun entry without a row has left the list as well.
  EXPECT_EQ(ostrel::data::passive_ids(list), (std::vector<std::int32_t>{kCurse}));
  EXPECT_FALSE(ostrel::data::remove_conditions(list, kPoison).removed);
}

TEST_F(Passives, AUnitBuildsItsMapOnceWithItsRequirements) {
  put_passives({
      items_test::passive_row(kHero, 0, 1, 0),
      items_test::passive_row(kHero, 1, 2, 0),
      items_test::passive_row(kHero, 2, 3, 0, 0, 0, 0x04),
      items_test::passive_row(0x24010003, 0, 45, 0),
  });
  // Rows 1 and 2 require kSword (row 2 as an exclusion).
  auto& table = ostrel::fld_t<ostrel::info::passiveinf_t>::instance();
  // The requirement is written straight into the loaded table, so this must come after
  // put_passives and before a map is built from these rows.
  const_cast<ostrel::info::passiveinf_t*>(table.begin() + 1)->requirement = kSword;
  const_cast<ostrel::info::passiveinf_t*>(table.begin() + 2)->requirement = kSword;
  const ostrel::info::unitinf_t& hero = *ostrel::data::find_unit_row(kHero);
  const ostrel::info::unitinf_t& other = *ostrel::data::find_unit_row(kFriend);
  struct case_t {
    const char* name;
    const ostrel::info::unitinf_t* row;
    std::set<std::int32_t> listed;
    bool flag;
    std::multiset<std::int32_t> kinds;
  };
  const case_t cases[] = {
      {"with the sword", &hero, {kSword}, true, {1, 2, 45}},
      {"without it", &hero, {}, false, {1, 3}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::data::passive_map_ptr holder;
    const auto map = ostrel::data::unit_passives(holder, *c.row, c.listed, c.flag);
    std::multiset<std::int32_t> kinds;
    for (const auto& [kind, e] : *map) kinds.insert(kind);
    EXPECT_EQ(kinds, c.kinds);
    // A filled holder wins over the arguments: other listed ids and another flag still return the
    // map built first.
    EXPECT_EQ(ostrel::data::unit_passives(holder, *c.row, {}, true), map);
  }
  ostrel::data::passive_map_ptr holder;
  EXPECT_EQ(ostrel::data::unit_passives(holder, other, {}, true)->count(45), 0u);  // flags word bit 2
}

}  // namespace
}  // namespace passives_test
