/*
 * Checks who owns the text, links and items given to log and discard orders, and what is still
 * alive once the timeline has run them. Each test builds orders directly, runs them against a
 * facade double, then advances its clock and reads the journal or a weak pointer. The log serial
 * is a global that the tests set themselves, so the fixture puts it back to 1 after each one.
 */
#include "battle/act/show_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/act/run_context.h"
#include "battle/log_serial.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/facade_double.h"

namespace {

namespace act = ostrel::battle::act;
using lines_t = std::vector<std::string>;

class ActConstructors : public battle_test::BattleTest {
 protected:
  void TearDown() override {
    ostrel::battle::logic::show_log_serial = 1;
    BattleTest::TearDown();
  }
  ostrel::info::unitinf_t row = battle_test::unit_row(1);
  ostrel::test::facade_double_t facade;
};

TEST_F(ActConstructors, ShowLogTakesOrSharesItsTextAndKeepsTheSerialOfItsMaking) {
  ostrel::battle::logic::show_log_serial = 41;
  auto owner = std::make_shared<int>(0);
  ostrel::basic_string_t text("hit");
  std::weak_ptr<void> link = owner;
  act::show_log_t<3> taken(std::move(text), std::move(link), 3);
  // The constructor moves from both arguments, so the caller's copies are left empty while `owner`
  // still keeps the link alive.
  EXPECT_TRUE(text.empty());
  EXPECT_TRUE(link.expired());
  EXPECT_FALSE(taken.link.expired());
  EXPECT_FALSE(taken.suppress);

  ostrel::basic_string_t kept("miss");
  auto shared = act::show_log_t<8>::show_log_t_shared(kept, {}, 8);
  EXPECT_STREQ(kept.c_str(), "miss");
  EXPECT_EQ(shared->text.c_str(), kept.c_str());  // one buffer, shared
  ostrel::battle::logic::show_log_serial = 42;

  // Fired at their timing points, each with the serial of its making.
  act::timing_t timing;
  timing.point3 = 0.5;
  timing.point7 = 0.5;
  act::stage_t stage(&facade, nullptr, facade.container()->push(facade.wait(0.0)));
  shared->suppress = std::make_shared<bool>(false);
  taken.run(facade, stage, timing);
  shared->run(facade, stage, timing);
  *shared->suppress = true;  // decided when the line is written
  // Both logs are already queued, but only the first is written: the shared one's flag turned true
  // before the clock moved. The serial shown is 41, although the global is 42 by now.
  facade.run(0.25);
  EXPECT_EQ(facade.journal, (lines_t{"wait(0)", "wait(0.5)", "wait(0.5333333333333333)", "show_log(41,\"hit\",live)"}));
}

TEST_F(ActConstructors, DiscardsHoldTheirOneItemAndAWaitedOneTakesItOver) {
  auto unit = make_unit(&row, {2, 2});
  act::discard_t empty_item(*unit, nullptr);
  EXPECT_EQ(empty_item.unit, unit->serial);
  ASSERT_EQ(empty_item.objects.size(), 1u);
  EXPECT_TRUE(empty_item.is_needed());

  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> watched = token;
  std::shared_ptr<void> item = token;
  const double delay = 0.1;
  auto waited = std::make_shared<act::waited_discard_t>(*unit, delay, std::move(item));
  EXPECT_FALSE(item);
  // One count is `token`, the other is the discard's, since `item` was moved in and holds nothing.
  EXPECT_EQ(token.use_count(), 2);
  token.reset();
  act::run_orders_now(&facade, {waited});
  waited.reset();  // the order list is dropped; the discard node keeps the item
  EXPECT_FALSE(watched.expired());
  facade.run(0.05);
  EXPECT_TRUE(watched.expired());
  EXPECT_GE(facade.now(), 0.1);
}

}  // namespace
