#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "battle/logic/range/range_reach.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/player_unit.h"
#include "data/conditions.h"
#include "data/passives.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;
namespace unit = ostrel::battle::unit;
namespace info = ostrel::info;
namespace data = ostrel::data;

class PassiveReads : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("########\n"
          "#1epvq.#\n"
          "########\n");
  }

  const info::passiveinf_t& row(std::int32_t kind, std::int32_t owner) {
    info::passiveinf_t& r = rows_.emplace_back();
    r.kind = kind;
    r.owner_id = owner;
    r.args[0] = 1;
    r.value = 1.0f;
    return r;
  }

  // Every look-up of the unit, which answers at once for a unit that holds
  // nothing, answers as the general look-up over its tables.
  static void expect_as_the_tables(const unit::unit_t& u, const std::string& when) {
    SCOPED_TRACE(when);
    const data::passive_map_ptr held = u.passives();
    const data::passive_map_t none;
    const data::passive_map_t& map = held ? *held : none;
    for (const std::int32_t kind : {26, 27, 28, 52, 86, 94, 131}) {
      SCOPED_TRACE(kind);
      EXPECT_EQ(u.has_passive(kind),
                data::any_passive(kind, map, u.conditions(), [](const info::passiveinf_t&) { return true; }));
      EXPECT_EQ(u.passive_entries(kind), data::passives_of(kind, map, u.conditions()));
      int quick = 0, full = 0;
      const bool quick_found = u.for_each_passive(kind, [&quick](const info::passiveinf_t&) {
        ++quick;
        return false;
      });
      const bool full_found = data::any_passive(kind, map, u.conditions(), [&full](const info::passiveinf_t&) {
        ++full;
        return false;
      });
      EXPECT_EQ(quick_found, full_found);
      EXPECT_EQ(quick, full);
    }
  }

  std::deque<info::passiveinf_t> rows_;
};

// Nothing is kept between reads: each write to the unit's condition list or
// passive table, and the table dropped with the caches, shows at once.
TEST_F(PassiveReads, FollowEveryWriteOfTheUnitsTables) {
  auto e = enemy_unit('e');
  e->passives();
  EXPECT_TRUE(e->holds_no_passive());
  expect_as_the_tables(*e, "bare");

  const info::passiveinf_t& p27 = row(27, e->data_id());
  e->conditions_for_update().emplace(27, data::condition_entry_t{0x24000027, 0, &p27, nullptr, 3.0});
  EXPECT_FALSE(e->holds_no_passive());
  EXPECT_TRUE(e->has_passive(27));
  expect_as_the_tables(*e, "a condition written");

  e->conditions_for_update().clear();
  EXPECT_TRUE(e->holds_no_passive());
  expect_as_the_tables(*e, "the condition gone");

  const info::passiveinf_t& p94 = row(94, e->data_id());
  e->set_passives({{94, {data::passive_t{e->data_id(), 0, &p94}, 1u}}});
  EXPECT_FALSE(e->holds_no_passive());
  EXPECT_TRUE(e->has_passive(94));
  expect_as_the_tables(*e, "a table written");

  e->set_passives({});
  EXPECT_TRUE(e->holds_no_passive());
  expect_as_the_tables(*e, "an empty table written");

  e->free_caches();
  expect_as_the_tables(*e, "the caches dropped");
}

// A unit whose table is not kept, as the player, is asked in full.
TEST_F(PassiveReads, AUnitWithoutAKeptTableIsAskedInFull) {
  auto p = player_unit('p');
  EXPECT_FALSE(p->holds_no_passive());
  expect_as_the_tables(*p, "bare");
  player_passive(26);
  EXPECT_TRUE(p->has_passive(26));
  expect_as_the_tables(*p, "a passive of the player's");
}

// The relation read once for its target answers as the relation test, for
// every pair of sides and every mode.
TEST_F(PassiveReads, TheRelationToATargetAnswersAsTheRelationTest) {
  const std::vector<std::shared_ptr<unit::unit_t>> units{enemy_unit('e'), player_unit('p'),
                                                         unit('v', rule_test::valet), unit('q')};
  for (const auto& target : units) {
    const relation_to_t relation(*target);
    for (const auto& user : units)
      for (std::int32_t mode = 0; mode <= 9; ++mode)
        EXPECT_EQ(relation.allows(*user, mode), relation_test(*user, *target, mode))
            << "user " << user->serial << " target " << target->serial << " mode " << mode;
  }
}

}  // namespace
