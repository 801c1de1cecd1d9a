/*
 * Checks how an action's records gather what happens to units. Several changes to one unit fold
 * into a single record that keeps the first old value, takes the last new one and adds up the
 * amounts. Records are looked up per unit, so a later change or move finds the one made earlier.
 * Moves also feed a map of old and new areas and the shared changed_units() list, which outlives a
 * test and so is cleared before its contents are compared.
 */
#include "battle/logic/change_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/participants.h"
#include "battle/btSystem.h"
#include "battle/logic/unit_values.h"
#include "battle/logic/use_context.h"
#include "battle/unit/player_unit.h"
#include "data/game_sections.h"
#include "tests/battle/support/callback_fixtures.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;

class ChangeRecords : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("######\n#a1b1#\n#1111#\n######\n");
    ostrel::data::set_ivalue(14, 40);  // the MP maximum
  }
};

TEST_F(ChangeRecords, HpChangesKeepTheFirstOldValueAndMarkTheFall) {
  auto target = unit('b');
  const unit_status_t status(target);
  act::subject_t record(*target);
  // The two changes chain: 10 - 4 = 6, then 6 - 5.5 = 0.5. The record must therefore read before
  // 10, after 0.5 and amount -9.5. Only the second call passes true, and that alone must set full.
  record_change(record, status, 23, 6.0, -4.0, false, 10.0);
  record_change(record, status, 23, 0.5, -5.5, true, 6.0);
  ASSERT_TRUE(record.hp);
  EXPECT_EQ(record.hp->before, 10.0);
  EXPECT_EQ(record.hp->after, 0.5);
  EXPECT_EQ(record.hp->amount, -9.5);
  EXPECT_EQ(record.hp->max, status.max_hp);
  EXPECT_TRUE(record.hp->full) << "kept alive";
  EXPECT_EQ(record.doa, 1) << "below 1 HP";
}

TEST_F(ChangeRecords, ResourcesAreRecordedOnTargetsOnly) {
  auto user = unit('a', rule_test::player);
  const unit_status_t status(user);
  act::subject_t target(*user);
  act::user_t own(*user);
  const struct {
    std::int32_t kind;
    double new_value, change, old_value;
  } changes[] = {{24, 7, -3, 10}, {24, 5, -2, 7}, {25, 9, 9, 0}, {99, 1, 1, 1}};
  // Both records get the same four changes, so their type alone makes the difference. Kind 24
  // lands in mp as 10 to 7 to 5, a total of -5; kind 25 lands in tp; 99 must leave no trace.
  for (const auto& c : changes) {
    record_change(target, status, c.kind, c.new_value, c.change, false, c.old_value);
    record_change(own, status, c.kind, c.new_value, c.change, false, c.old_value);
  }
  ASSERT_TRUE(target.gauges);
  EXPECT_EQ(target.gauges->mp.first, 10) << "the first change fixes the old value";
  EXPECT_EQ(target.gauges->mp.last, 5);
  EXPECT_EQ(target.gauges->mp.total, -5);
  // The 40 comes from the value set in SetUp, not from the recorded changes.
  EXPECT_EQ(target.gauges->mp.max, 40);
  EXPECT_EQ(target.gauges->tp.total, 9);
  EXPECT_FALSE(target.gauges->dp.present());
  EXPECT_FALSE(own.hp) << "the user's record keeps no resource changes";
}

TEST_F(ChangeRecords, ASubjectIsAddedOncePerUnit) {
  auto a = unit('a');
  auto b = unit('b');
  ostrel::info::skillinf_t skill{};
  act::action_t order(*world, *a, skill, nullptr, 0, false);
  const unit_status_t sb(b), sa(a);
  act::subject_t& first = find_or_add_subject(order, sb);
  // The 2 serves as a mark: reading it back through a second lookup shows that the same record was
  // returned and not a fresh one.
  first.hits = 2;
  // This pointer leads into order.targets itself, so the container must keep its elements in place
  // when it grows, which a std::vector does not promise.
  order.held_targets.push_back(&first);
  EXPECT_EQ(find_or_add_subject(order, sb).hits, 2);
  find_or_add_subject(order, sa);
  ASSERT_EQ(order.targets.size(), 2u);
  // A held target stays valid while later subjects are added.
  EXPECT_EQ(order.held_targets[0], &order.targets[0]);
  EXPECT_EQ(order.held_targets[0]->hits, 2);
  EXPECT_EQ(order.targets[0].serial, b->serial);
  EXPECT_EQ(order.targets[1].serial, a->serial);
}

TEST_F(ChangeRecords, AMovedUnitUpdatesItsRecordsAndTheMoveMap) {
  auto a = unit('a');
  auto b = unit('b');
  ostrel::info::skillinf_t skill{};
  act::action_t order(*world, *a, skill, nullptr, 0, false);
  find_or_add_subject(order, unit_status_t(a));
  find_or_add_subject(order, unit_status_t(b));
  changed_units().clear();

  const ostrel::stratum::rect_t old_area = a->area;
  // The unit gets its new area before the call, because on_unit_moved is handed only the old one.
  a->area = {1, 2, 2, 3};
  unit_moves_t moves;
  on_unit_moved(order, moves, a, old_area);
  // Unit a is both the user and the first target, so one move has to update two records.
  EXPECT_EQ(order.user.area_after, a->area);
  EXPECT_EQ(order.targets[0].area_after, a->area);
  EXPECT_EQ(order.targets[1].area_after, b->area) << "another unit's record stays";
  ASSERT_EQ(moves.count(a->serial), 1u);
  EXPECT_EQ(moves.at(a->serial), std::make_pair(old_area, a->area));
  EXPECT_EQ(changed_units(), (std::vector<std::shared_ptr<ostrel::battle::unit::unit_t>>{a}));
}

}  // namespace

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;

using rule_test::FloorCallbacks;

TEST_F(FloorCallbacks, HolderMoveShowsRecordedUnitsAndMapsTheOthers) {
  auto user = unit('a');
  auto held = unit('b');
  auto other = unit('c');
  act::action_t order(*world, *user, use_row, nullptr, 0, false);
  // Only held has a record. Its move must go there and leave the map empty, while a move of other
  // must go to the map.
  order.targets.emplace_back(*held);
  changed_units().clear();
  moved_areas_t moved;
  const holder_moved_t note{&order, &moved};
  const ostrel::stratum::rect_t first = other->area;
  held->area = {4, 4, 5, 5};
  note(*held, first);
  EXPECT_EQ(order.targets[0].area_after, held->area);
  EXPECT_TRUE(moved.empty());
  other->area = {5, 5, 6, 6};
  note(*other, first);
  other->area = {6, 5, 7, 6};
  // The second move starts where the first ended, yet the map entry must span both: the area
  // before the first move paired with {6, 5, 7, 6}.
  note(*other, {5, 5, 6, 6});
  ASSERT_EQ(moved.count(other->serial), 1u);
  EXPECT_EQ(moved[other->serial].first, first) << "the first old area stays";
  EXPECT_EQ(moved[other->serial].second, other->area);
  // There is one entry per note, so other, which moved twice, is listed twice.
  EXPECT_EQ(changed_units().size(), 3u);
  changed_units().clear();
}

}  // namespace
