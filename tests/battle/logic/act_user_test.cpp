/*
 * Checks how make_act_user turns a live unit into the record of an act's user. One form fills a
 * record handed in and returns that same record, the other makes a new one and returns a handle to
 * it. Both tests build their units through one keyed helper, so the passive entries a result draws
 * on are known in advance.
 */
#include "battle/logic/act_user.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "battle/act/participants.h"
#include "battle/unit/unit_memory.h"
#include "tests/battle/support/battle_fixture.h"

namespace {

using battle_test::BattleTest;
using battle_test::test_npc_t;
using ostrel::battle::logic::make_act_user;

class ActUser : public BattleTest {
 protected:
  // A unit with keys 7 and 3 (7 twice) and one passive-86 entry.
  template <class unit_type>
  std::shared_ptr<unit_type> make_keyed(const ostrel::info::unitinf_t* row) {
    static const std::uint32_t table[4] = {1, 2, 3, 4};
    auto u = std::make_shared<unit_type>(ostrel::battle::unit::unit_args_new(nullptr, counter, row, {2, 3}, 6, 0x0100,
                                                                               table));
    keys1.kind = 32;
    keys1.args[0] = 7;
    keys1.args[1] = 3;
    keys2 = keys1;
    // The two kind-32 entries hold 7 and 3, then 7 and 0. The expected list {3, 7} therefore shows
    // that a repeated key is taken once and that a 0 argument is no key.
    keys2.args[1] = 0;
    variant.kind = 86;
    // The table entries point at the fixture's own records and do not copy them, so the records
    // must stay unchanged while a test uses the unit.
    for (const auto* r : {&keys1, &keys2, &variant})
      u->passive_table->emplace(r->kind, std::make_pair(ostrel::data::passive_t{0, 0, r}, 1u));
    return u;
  }
  ostrel::info::passiveinf_t keys1{}, keys2{}, variant{};
};

TEST_F(ActUser, ThePlayerHasNoAiValueAndAnNpcGetsItsMemoryMade) {
  auto row = battle_test::unit_row(0x21000010);
  auto player = make_keyed<battle_test::test_unit_t>(&row);
  auto npc = make_keyed<test_npc_t>(&row);
  ASSERT_FALSE(npc->ai);

  ostrel::battle::act::user_t from_player;
  EXPECT_EQ(&make_act_user(from_player, *player, 5, true), &from_player);
  EXPECT_EQ(from_player.serial, player->serial);
  EXPECT_EQ(from_player.direction, 6);
  EXPECT_EQ(from_player.ai_value, 0);
  EXPECT_EQ(from_player.flag, 5);

  auto from_npc = make_act_user(*npc, 1, false);
  // Making the record has a side effect on the NPC: it now has its memory, whose presentation
  // value reads 0 until something sets it.
  ASSERT_TRUE(npc->ai);
  EXPECT_EQ(from_npc->ai_value, 0);
  npc->get_ai().presentation_value = 42;
  EXPECT_EQ(make_act_user(*npc, 1, false)->ai_value, 42);
  // A snapshot: later changes of the unit do not reach it.
  EXPECT_EQ(from_npc->ai_value, 0);
}

TEST_F(ActUser, KeysAreTakenSortedOnlyWithKeysAndVariantPassivesAlways) {
  auto row = battle_test::unit_row(0x21000010);
  auto u = make_keyed<battle_test::test_unit_t>(&row);
  struct {
    bool with_keys;
    std::vector<std::int32_t> keys;
  } cases[] = {{true, {3, 7}}, {false, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.with_keys);
    const auto user = make_act_user(*u, 0, c.with_keys);
    EXPECT_EQ(user->with_keys, c.with_keys ? 1 : 0);
    EXPECT_EQ(user->keys, c.keys);
    EXPECT_TRUE(user->key_pairs.empty());
    EXPECT_EQ(user->extra_words[0], 0);
    EXPECT_EQ(user->extra_words[1], 0);
    ASSERT_EQ(user->variant_passives.size(), 1u);
    EXPECT_EQ(user->variant_passives[0], &variant);
  }
}

}  // namespace
