#include "battle/logic/effects/arrivals/call_actions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/show_log.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/logic/context_stack.h"
#include "battle/logic/use_context.h"
#include "battle/populate/enemies.h"
#include "battle/unit/unit_memory.h"
#include "data/fld.h"
#include "tests/battle/support/order_parts.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;

constexpr std::int32_t kCalled = 0x00000203;
constexpr std::int32_t kBomb = 0x00000204;

class CallActions : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    std::vector<test_support::fld_record_t> rows;
    for (const std::int32_t id : {kCalled, kBomb}) {
      test_support::fld_record_t r(76);
      r.i32(0, id).i32(8, 0x21FFFFFF).i32(12, 1).i32(16, 1);
      rows.push_back(r);
    }
    ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, rows));
    texts({{2, 114, {"more come"}}, {2, 205, {"<unit> throws <str>"}}});
  }
  template <class Effect>
  bool compute(const ostrel::info::skillinf_t& r, const std::shared_ptr<ostrel::battle::unit::unit_t>& on) {
    start(r);
    target_status = std::make_unique<unit_status_t>(on);
    Effect effect(order.get(), *status, context, r);
    act::subject_t& subject = order->targets.emplace_back(*on);
    subject.hits = hit_hit;
    return effect.compute(subject, *target_status);
  }
  bool bombs(const ostrel::info::skillinf_t& r) {
    start(r);
    take_bomb_t effect(order.get(), *status, context, r);
    status_list_t none;
    return effect.global_before_compute(none);
  }
  void start(const ostrel::info::skillinf_t& r) {
    order = std::make_unique<act::action_t>(*world, *user, r, nullptr, 0, false);
    status = std::make_unique<unit_status_t>(user);
    units_added().clear();
  }
  std::size_t arrivals() const { return rule_test::suborders_of<act::add_actor_t>(*order).size(); }
  std::size_t lines() const { return rule_test::suborders_of<act::show_log_t<0>>(*order).size(); }

  std::shared_ptr<ostrel::battle::unit::enemy_unit_t> user;
  std::unique_ptr<act::action_t> order;
  std::unique_ptr<unit_status_t> status, target_status;
  const ostrel::info::skillinf_t* no_row = nullptr;
  use_context_t context{no_row, 0, nullptr, 0};
};

TEST_F(CallActions, AFixedKindWithNoCopiesCallsNoOne) {
  floor("#######\n#1ab11#\n#######\n");
  user = enemy_unit('a');
  auto target = enemy_unit('b');
  EXPECT_FALSE(compute<e_summon_t>(skill(0x10800040).code(41).param(0, kCalled).param(2, 0).row, target));
  EXPECT_EQ(arrivals(), 0u);
  EXPECT_EQ(user->get_ai().summon_cursor, 1u) << "the call counter moves all the same";
}

TEST_F(CallActions, WithNoRoomAroundTheAnchorsTheUnitsComeOnTheUsersOwnCells) {
  floor("#########\n#1111111#\n#11ab111#\n#1111111#\n#########\n");
  user = enemy_unit('a');
  auto target = enemy_unit('b');
  // Anchors at distance 50 lie off the floor; level 5 × 0.5 = 2.5 rounds to 3.
  const auto& r = skill(0x10800041).code(41).param(0, kCalled).param(1, 5).param(2, 1).param(4, 50).real(0, 0.5f).row;
  ASSERT_TRUE(compute<e_summon_t>(r, target));
  ASSERT_EQ(arrivals(), 1u);
  EXPECT_EQ(lines(), 1u);
  ASSERT_EQ(units_added().size(), 1u);
  const auto made = units_added().front().lock();
  ASSERT_NE(made, nullptr);
  EXPECT_LE(std::max(std::abs(made->area.x0 - user->area.x0), std::abs(made->area.y0 - user->area.y0)), 1)
      << "beside the user, where its own cells are";
  EXPECT_EQ(made->level(), 3);
}

TEST_F(CallActions, TheSpecialKindAlreadyStandingCallsNoMore) {
  floor("########\n#1abc11#\n########\n");
  user = enemy_unit('a');
  auto target = enemy_unit('b');
  // The new units come near the party.
  unit('c', rule_test::player);
  // Both stand with hostile bit 0: two of the two wanted.
  EXPECT_FALSE(compute<z_summon_t>(skill(0x10800042).code(77).param(0, kCalled).param(1, 2).row, target));
  EXPECT_TRUE(compute<z_summon_t>(skill(0x10800043).code(77).param(0, kCalled).param(1, 3).row, target));
  EXPECT_EQ(arrivals(), 1u);
}

TEST_F(CallActions, BombsScatterAtLeastOneAndNoneWithoutRoom) {
  floor("#########\n#1111111#\n#111a111#\n#1111111#\n#########\n");
  user = enemy_unit('a');
  ASSERT_TRUE(bombs(skill(0x10800044).code(45).param(0, kBomb).param(1, 0).param(2, 0).row));
  ASSERT_NE(order->bombs, nullptr);
  EXPECT_EQ(order->bombs->entries.size(), 1u);
  EXPECT_EQ(arrivals(), 1u);
  EXPECT_EQ(lines(), 1u);

  floor("###\n#a#\n###\n");
  user = enemy_unit('a');
  EXPECT_TRUE(bombs(skill(0x10800045).code(45).param(0, kBomb).param(2, 3).row));
  EXPECT_EQ(order->bombs, nullptr);
  EXPECT_EQ(arrivals(), 0u);
  EXPECT_EQ(lines(), 0u) << "the line is built but nothing arrived to show it";
}

// The ring is ordered by the angle between the user's facing and the
// direction from the centre of its area to the centre of each ring cell, the
// left side first where two cells lie at the same angle.
TEST_F(CallActions, RingSummonsFillTheRingFromTheFrontOfTheUser) {
  struct case_t {
    const char* name;
    std::int32_t size, dir, count;
    std::vector<ostrel::stratum::point_t> cells;  // offsets from the user's corner, in arrival order
  };
  const case_t cases[] = {
      // Facing north: in front, then the two front corners (north-west,
      // whose angle is negative, first), the sides, the back corners, behind.
      {"one cell facing north", 1, 0, 8, {{0, -1}, {-1, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {1, 1}, {0, 1}}},
      {"one cell facing north-east", 1, 1, 3, {{1, -1}, {0, -1}, {1, 0}}},
      {"one cell facing west", 1, 6, 2, {{-1, 0}, {-1, 1}}},
      // A two-cell user facing south: its centre lies between the two cells
      // below it, half a cell from each; on each pair the east cell has the
      // negative angle and comes first, round to the two cells behind.
      {"two cells facing south",
       2,
       4,
       12,
       {{1, 2}, {0, 2}, {2, 2}, {-1, 2}, {2, 1}, {-1, 1}, {2, 0}, {-1, 0}, {2, -1}, {-1, -1}, {1, -1}, {0, -1}}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    floor("#########\n#1111111#\n#1111111#\n#111a111#\n#1111111#\n#1111111#\n#1111111#\n#########\n");
    user = enemy_unit('a');
    user->size = c.size;
    user->move_to(cell_of('a'));
    user->dir = c.dir;
    auto& kinds = ostrel::battle::race_distributer(*world);
    kinds.entries = {{1.0, kCalled}};
    kinds.recompute();
    ASSERT_TRUE(compute<y_summon_t>(skill(0x10800047).code(73).param(0, c.count).row, user));
    ASSERT_EQ(units_added().size(), c.cells.size());
    for (std::size_t i = 0; i < c.cells.size(); ++i) {
      const auto made = units_added()[i].lock();
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(made->cell(), (ostrel::stratum::point_t{cell_of('a').x + c.cells[i].x, cell_of('a').y + c.cells[i].y}))
          << "unit " << i;
    }
  }
}

TEST_F(CallActions, TheSpecialKindCheckWithNoneWantedAndNoneStandingDrawsNothing) {
  floor("#######\n#1ab11#\n#######\n");
  user = enemy_unit('a', rule_test::boss);
  auto target = unit('b', rule_test::player);
  const auto before = user->get_ai().spare_rng.state();
  EXPECT_EQ(z_summon_ai_check(*user, *target, skill(0x10800046).code(77).param(2, 0).real(0, 0.5f).row), ai_counted);
  EXPECT_EQ(user->get_ai().spare_rng.state(), before);
}

}  // namespace
