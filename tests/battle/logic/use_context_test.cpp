/*
 * Checks the record that describes one use and the snapshot taken of a unit it touches. The
 * context has several constructor forms, each filling its own fields and leaving the others at
 * their defaults. It links to units and objects weakly, copies the item record, and owns just what
 * is handed to it to keep alive. The snapshot holds a counted pointer to its unit and a stored
 * maximum, which its helpers use instead of asking the unit again.
 */
#include "battle/logic/use_context.h"

#include <gtest/gtest.h>

#include "battle/unit/object.h"
#include "data/info_records.h"
#include "data/item.h"
#include "tests/battle/support/battle_fixture.h"

namespace {

using ostrel::battle::logic::use_context_t;
using namespace ostrel::battle::unit;

class UseContext : public battle_test::BattleTest {
 protected:
  std::shared_ptr<litem_t> floor_item(std::int32_t item_id) {
    object_args_t args;
    // The item points to the fixture's row, so the row has to outlive it.
    args.data = &item_row;
    args.serial = make_serial(counter);
    return std::make_shared<litem_t>(args, ostrel::stratum::point_t{2, 2}, battle_test::test_item(item_id, true));
  }
  ostrel::info::unitinf_t item_row = battle_test::unit_row(0x300, 6);
  ostrel::info::skillinf_t row{}, replacement{};
};

TEST_F(UseContext, EachFormFillsItsFields) {
  row.id = 0x10000042;
  const use_context_t plain(&row, 7, nullptr, 1);
  EXPECT_EQ(plain.skill, &row);
  EXPECT_EQ(plain.value, 7);
  EXPECT_EQ(plain.mode, 1);
  EXPECT_EQ(plain.slot, use_context_t::no_slot);
  EXPECT_EQ(plain.used_id, 0);
  EXPECT_EQ(plain.enabled, 1);
  EXPECT_TRUE(plain.target.expired()) << "only a set pointer is linked";

  // The test keeps the item itself, because the context's weak link would expire without an owner.
  auto item = floor_item(0x21000010);
  const use_context_t named(&row, 0, item, 0);
  EXPECT_EQ(named.target.lock(), item);

  const use_context_t slot(3, &row, 5);
  EXPECT_EQ(slot.used_id, 0x10000042) << "the slot form names the row's own id";
  EXPECT_EQ(slot.slot, 3);

  const use_context_t object(item, &row, 2);
  EXPECT_EQ(object.used_id, 0x21000010);
  EXPECT_EQ(object.used_object.lock(), item);
  EXPECT_EQ(object.slot, use_context_t::no_slot);
  EXPECT_EQ(object.running_row(), &row);
}

TEST_F(UseContext, AnItemUseHoldsACopyAndTheMovedLink) {
  auto item = floor_item(0x21000010);
  std::shared_ptr<void> keep = std::make_shared<int>(4);
  // Observes the object without owning it, so its expiry after the block shows that the use was
  // the last owner.
  const std::weak_ptr<void> watch = keep;
  {
    use_context_t use(item, &row, &replacement, std::move(keep));
    EXPECT_FALSE(keep) << "the caller's pointer is left empty";
    EXPECT_EQ(use.keep_alive.get(), watch.lock().get());
    EXPECT_EQ(use.running_row(), &replacement) << "the replacement row runs";
    ASSERT_TRUE(use.item);
    // Changed after the use was built, so the old id still seen there proves the copy.
    item->item.id = 0x21000099;
    EXPECT_EQ(use.item->id, 0x21000010) << "a copy, not the object's record";
    EXPECT_EQ(use.used_id, 0x21000010);
  }
  EXPECT_TRUE(watch.expired()) << "the use releases what it kept alive";
}

}  // namespace

namespace {

using ostrel::battle::logic::unit_status_t;

TEST_F(UseContext, TheSnapshotKeepsTheSideAndTheMaximum) {
  ostrel::info::unitinf_t row = battle_test::unit_row(0x101);
  const struct {
    const char* name;
    std::uint32_t type;
    // Bit 0x0200 decides the state 2: the type 0x0700 contains it, while 0x0100 and 0x0400 by
    // themselves give 1.
    std::int32_t flagged, state;
  } cases[] = {
      {"party", 0x0001, 0, 0},
      {"hostile", 0x0100, 1, 1},
      {"hostile bit 1 whatever the others", 0x0700, 1, 2},
      {"hostile bit 2 alone", 0x0400, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto u = make_unit(&row, {1, 1}, c.type);
    const unit_status_t status(u);
    EXPECT_EQ(status.was_flagged, c.flagged);
    EXPECT_EQ(status.state, c.state);
    EXPECT_EQ(status.raw_unit, u.get());
    EXPECT_EQ(status.unit.use_count(), 2) << "a counted copy";
  }
}

TEST_F(UseContext, TheSnapshotHelpersReadTheUnitAgainstTheStoredMaximum) {
  ostrel::info::unitinf_t row = battle_test::unit_row(0x101);
  auto u = make_unit(&row, {1, 1});
  u->hp_value = 5.0;
  unit_status_t status(u);
  // Set by hand below the unit's 5 HP, so the cap of 4 can come only from the stored value.
  status.max_hp = 4.0;
  EXPECT_EQ(status.capped_hp(), 4.0);
  EXPECT_FALSE(status.has_fallen());
  // HP above the new maximum is cut down to it, from 5 to 3, even though the stored maximum stays
  // at 4.
  status.refresh_max_hp(3.0);
  EXPECT_EQ(u->hp_value, 3.0);
  EXPECT_EQ(status.max_hp, 4.0) << "the unit reported no change of its maximum";
  status.refresh_max_hp(9.0);  // the test unit reports a change when the value passes the cap
  EXPECT_EQ(status.max_hp, u->max_hp());
  // A remainder below 1 is a fall although it is above zero, so HP must not be compared with 0 to
  // find the fallen.
  u->hp_value = 0.5;
  EXPECT_TRUE(status.has_fallen());
  EXPECT_EQ(status.capped_hp(), 0.0) << "below 1 counts as 0";
}

}  // namespace
