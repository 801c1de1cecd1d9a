/*
 * Checks how the battle rules read and write numbered unit values, together with the helpers
 * around them: the record of MP and TP changes, passive look-up, trap cells, held units and the
 * list of changed units. Units are placed on a small map by letter and wrapped in unit_status_t
 * where a rule works on a snapshot. The player's MP and TP live in player_status, outside the
 * units, so a test sets them before it relies on them.
 */
#include "battle/logic/unit_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "battle/act/participants.h"
#include "battle/btSystem.h"
#include "battle/logic/use_context.h"
#include "battle/unit/hug.h"
#include "battle/unit/player_unit.h"
#include "data/game_sections.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;
namespace player_status = ostrel::battle::unit::player_status;

class UnitValues : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    // Counting from (0, 0) at the top left, a is cell (1, 1), b is (3, 1) and c is (5, 1). The
    // open rows below leave room for units of size 2.
    floor("########\n"
          "#a1b1c1#\n"
          "#111111#\n"
          "#111111#\n"
          "########\n");
    ostrel::data::set_ivalue(14, 40);  // the MP maximum
  }
};

TEST_F(UnitValues, KindsReadTheUserOrTheTarget) {
  auto user = unit('a', rule_test::player);
  auto target = unit('b', rule_test::enemy);
  passive(*user, 1, 0, 5.0f);  // +5 to the first parameter
  user->level_value = 7;
  target->hp_value = 0.5;
  // This lies above the maximum of 40, so kind 11 has to give 40 and not 60.
  player_status::set_mp(60);
  // The snapshots come after the passive, the level and the HP are set. The first case adds 5 to
  // params[0], so the snapshot's parameter is without the bonus and value_of_kind has to bring it
  // in.
  const unit_status_t a(user), b(target);
  const struct {
    const char* name;
    std::int32_t kind;
    double value;
  } cases[] = {
      {"the first parameter with its bonus", 1, a.params[0] + 5.0},
      {"the snapshot maximum", 6, a.max_hp},
      {"the user's HP", 10, 10.0 < a.max_hp ? 10.0 : a.max_hp},
      {"the player's MP maximum", 7, 40},
      {"MP capped at the maximum", 11, 40},
      {"no active player: no DP", 13, 0},
      {"the target's snapshot maximum", 19, b.max_hp},
      {"the target's HP below 1 reads 0", 23, 0},
      {"the input", 27, 2.5},
      {"the user's level", 28, 7},
      {"a kind outside the table", 99, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(value_of_kind(a, b, c.kind, 2.5), c.value);
  }
}

TEST_F(UnitValues, WritingAKind) {
  auto player = unit('a', rule_test::player);
  auto valet = unit('b', rule_test::valet);
  auto enemy = unit('c', rule_test::enemy);
  unit_status_t p(player), v(valet), e(enemy);
  player_status::set_mp(3);
  player_status::set_tp(4);
  // The rows run in order on shared state, so mp and tp are the values standing after each row,
  // not its own effect: the 9 written by the second row stays until the NaN row turns it into 0.
  const struct {
    const char* name;
    unit_status_t& target;
    std::int32_t kind;
    double value;
    bool result;
    std::int32_t mp, tp;
  } cases[] = {
      {"an enemy has no MP", e, 24, 20, false, 3, 4},
      {"the player's MP, truncated", p, 24, 9.9, false, 9, 4},
      {"a companion writes the player's TP", v, 25, 6, false, 9, 6},
      {"a companion has no MP of its own", v, 24, 1, false, 9, 6},
      {"no number is no MP", p, 24, std::nan(""), false, 0, 6},
      {"a huge value saturates", p, 24, 1e300, false, 2147483647, 6},
      {"a kind that is not written", p, 10, 1, false, 2147483647, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(set_value(c.value, c.target, c.kind), c.result);
    EXPECT_EQ(player_status::mp(), c.mp);
    EXPECT_EQ(player_status::tp(), c.tp);
  }
  // Unlike the rows above, writing HP returns true, and the fraction is kept: 0.5 is stored as it
  // is, not truncated like MP.
  EXPECT_TRUE(set_value(0.5, e, 23));
  EXPECT_EQ(enemy->hp_value, 0.5);
}

TEST_F(UnitValues, TheFirstChangeOfAUseFixesTheOldValue) {
  ostrel::battle::act::gauges_t record;
  // After the kind come the new value, the change and the old value: 10 - 3 = 7, then 7 - 2 = 5.
  note_resource_change(record, 24, 7, -3, 10);
  note_resource_change(record, 24, 5, -2, 7);
  note_resource_change(record, 23, 1, 1, 1);  // HP is not a resource
  const auto& mp = record.mp;
  // The second call gives 7 as its old value, yet first stays 10; last follows the newest call and
  // total sums -3 and -2.
  EXPECT_EQ(mp.first, 10);
  EXPECT_EQ(mp.last, 5);
  EXPECT_EQ(mp.total, -5);
  EXPECT_EQ(mp.max, 40);
  EXPECT_FALSE(record.tp.present()) << "TP untouched";
}

TEST_F(UnitValues, PassiveSourcesAnswerFromTheItemOrTheUnit) {
  auto user = unit('a', rule_test::player);
  passive(*user, 86, 1);
  ostrel::data::passive_map_t item;
  ostrel::info::passiveinf_t row{};
  row.kind = 87;
  item.emplace(87, std::make_pair(ostrel::data::passive_t{0, 0, &row}, 2u));
  // With a null map the source answers from the unit; with a map it answers from the map alone.
  const passive_source_t own{nullptr, user.get()}, lent{&item, user.get()};
  EXPECT_TRUE(own.has(86));
  EXPECT_FALSE(own.has(87));
  EXPECT_TRUE(lent.has(87));
  EXPECT_FALSE(lent.has(86)) << "an item's passives stand in for the unit's";
  EXPECT_EQ(lent.entries(87).at(&row), 2);
  int asked = 0;
  // The comma expression counts the call and then answers false, so nothing matches and the second
  // copy is asked too.
  EXPECT_FALSE(lent.any_entry(87, [&asked](const ostrel::info::passiveinf_t&) { return ++asked, false; }));
  EXPECT_EQ(asked, 2) << "once per count";
}

TEST_F(UnitValues, OnlyAOneCellUnitStandsOnATrapCell) {
  auto& trap_row = unit_row(0x500);
  std::int32_t type = 5;
  std::memcpy(reinterpret_cast<unsigned char*>(&trap_row) + 20, &type, 4);
  ostrel::battle::unit::object_args_t args;
  args.system = world.get();
  args.serial = 0x20000500;
  args.data = &trap_row;
  world->cell_index.add(world->make_ltrap(args, cell_of('b'), 0, false, 1));

  auto small = unit('b', rule_test::enemy);
  // One snapshot serves both checks, so the answer must follow the unit's present cell and not the
  // one it had at construction.
  unit_status_t s(small);
  EXPECT_TRUE(on_trap_cell(s));
  small->move_to(cell_of('c'));
  EXPECT_FALSE(on_trap_cell(s)) << "computed again for the new cell";

  auto& big_row = unit_row(0x501);
  row_size(big_row, 2);
  auto big = unit('a', rule_test::enemy, &big_row);
  // The unit spans x 2 to 3 and y 1 to 2. The small unit has already left for c, so the trap's
  // cell is free.
  big->move_to({2, 1});  // covers the trap's cell (3, 1)
  unit_status_t b(big);
  EXPECT_FALSE(on_trap_cell(b));
}

TEST_F(UnitValues, AHeldUnitFollowsItsHolderOntoTheNearestCell) {
  auto& two = unit_row(0x502);
  row_size(two, 2);
  auto holder = unit('c', rule_test::enemy, &two);
  auto held = unit('a', rule_test::valet, &two);
  auto relation = std::make_shared<ostrel::battle::unit::hug_t>();
  relation->holder = {holder->serial, holder};
  relation->held = {held->serial, held};
  holder->hug.hug = relation;
  held->hug.hug_weak = relation;

  // The held unit's place (0, 1)-(2, 3) has its centre at (0.5, 1.5): the
  // holder's cells (1, 1) and (1, 2) are equally near; the first row wins.
  holder->move_to({1, 1});
  // Away from its place, so that the first call has a move to make and an old rectangle to report.
  held->move_to({4, 2});
  // The holder is still on its start cell, so the held unit's place is held_start unshifted.
  relation->holder_start = {1, 1};
  relation->held_start = {0, 1};
  std::vector<ostrel::stratum::rect_t> moves;
  const auto note = [&moves](ostrel::battle::unit::unit_t&, const ostrel::stratum::rect_t& old) {
    moves.push_back(old);
  };
  follow_holder(*holder, note);
  EXPECT_EQ(held->cell(), (ostrel::stratum::point_t{1, 1}));
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0], (ostrel::stratum::rect_t{4, 2, 6, 4}));
  EXPECT_EQ(relation->holder_cell, (ostrel::stratum::point_t{1, 1}));
  follow_holder(*holder, note);
  EXPECT_EQ(moves.size(), 1u) << "already there: no move reported";
}

TEST_F(UnitValues, ChangedUnitsAreListedInOrder) {
  auto a = unit('a');
  auto b = unit('b');
  push_changed_unit(b);
  push_changed_unit(a);
  // The order is that of the pushes, not that in which the units were made.
  EXPECT_EQ(changed_units(), (std::vector<std::shared_ptr<ostrel::battle::unit::unit_t>>{b, a}));
}

}  // namespace
