/*
 * Checks the walks over world->acting_units, whose entries can outlast their units. Walks skip
 * units that are gone or fallen, and they may be nested, so erasing dead entries has to wait until
 * the outermost walk is done.
 */
#include "battle/logic/companion_walks.h"

#include <gtest/gtest.h>

#include <vector>

#include "battle/btSystem.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;

class CompanionWalks : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("#######\n#a1b1c#\n#######\n");
  }
  std::shared_ptr<battle_test::test_unit_t> companion(char letter, std::uint32_t number) {
    auto u = unit(letter, rule_test::valet);
    world->acting_units[{number, false}] = u;
    return u;
  }
};

TEST_F(CompanionWalks, ReadyAndAliveCompanions) {
  auto a = companion('a', 1);
  auto b = companion('b', 2);
  EXPECT_FALSE(any_companion_ready(*world)) << "neither counts as a party member";
  // Only b gets the passive, so one companion that counts is enough for a true result.
  passive(*b, 134);
  EXPECT_TRUE(any_companion_ready(*world));
  b->hp_value = 0.5;
  EXPECT_FALSE(any_companion_ready(*world)) << "a fallen companion is not ready";

  std::vector<std::int32_t> ids;
  for_each_companion_alive(*world, [&ids](std::int32_t id) { ids.push_back(id); });
  EXPECT_EQ(ids, std::vector<std::int32_t>{a->data_id()});
}

TEST_F(CompanionWalks, OnlyTheOutermostWalkErasesGoneEntries) {
  auto a = companion('a', 1);
  auto gone = companion('b', 2);
  // The unit must leave the world's list and lose the local pointer before its acting_units entry
  // counts as gone.
  world->units.erase(static_cast<std::int32_t>(gone->serial));
  gone.reset();
  std::size_t seen_inside = 0;
  for_each_companion_alive(*world, [&](std::int32_t) {
    any_companion_ready(*world);  // a nested walk passes the gone entry
    seen_inside = world->acting_units.size();
  });
  // Erasing inside the nested walk could pull an entry from under the outer one.
  EXPECT_EQ(seen_inside, 2u) << "the nested walk erased nothing";
  EXPECT_EQ(world->acting_units.size(), 1u) << "the outer walk did";
}

}  // namespace
