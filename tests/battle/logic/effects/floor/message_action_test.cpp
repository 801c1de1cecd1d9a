/*
 * Tests the effect that writes a message line and fills its tags from arguments registered
 * beforehand for a unit and an item. Arguments wait in a global list until a matching use takes
 * them, they grow too old, or the cap pushes them out. run() performs one use and returns the text
 * found among the order's suborders. Time comes from a clock that the tests move by hand, so
 * ageing needs no waiting.
 */
#include "battle/logic/effects/floor/message_action.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/clock.h"
#include "battle/act/action.h"
#include "battle/act/show_log.h"
#include "battle/logic/use_context.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;

// Kept outside the fixture because the clock source is a plain function and has no object to read
// the time from.
std::int64_t clock_ns = 0;
bool hand_clock(std::int64_t& ns) {
  ns = clock_ns;
  return true;
}

class MessageAction : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    clock_ns = 0;
    SetClockSource(&hand_clock);
    floor("#####\n#1a1#\n#####\n");
    texts({{2, 500, {"<unit> sends <item>"}}});
    user = unit('a', rule_test::player);
    context.used_id = kItem;
  }
  void TearDown() override {
    // Takes the hand clock out again, so that later tests do not run on a clock that stands still.
    SetClockSource(nullptr);
    RuleTest::TearDown();
  }
  // Converts seconds to the nanoseconds of the clock source, 29 s being 29,000,000,000, and reads
  // the time once so that the program clock takes the new value at once.
  void at(double seconds) {
    clock_ns = static_cast<std::int64_t>(seconds * 1e9);
    (void)GetTime();
  }
  // The line the use writes, or "" for none.
  std::string run(std::int32_t id) {
    const auto& r = skill(0x10800010).code(69).param(0, id).row;
    order = std::make_unique<act::action_t>(*world, *user, r, nullptr, 0, false);
    status = std::make_unique<unit_status_t>(user);
    message_t effect(order.get(), *status, context, r);
    status_list_t none;
    // The effect answers true even when it writes no line, as with id 0.
    EXPECT_TRUE(effect.global_before_compute(none));
    for (const auto& s : order->suborders)
      if (auto* log = dynamic_cast<const act::show_log_t<0>*>(s.get())) return log->text.c_str();
    return "";
  }

  static constexpr std::int32_t kItem = 0x02000005;
  std::shared_ptr<battle_test::test_unit_t> user;
  std::unique_ptr<act::action_t> order;
  std::unique_ptr<unit_status_t> status;
  const ostrel::info::skillinf_t* no_row = nullptr;
  use_context_t context{no_row, 0, nullptr, 0};
};

TEST_F(MessageAction, IdZeroWritesNothingAndKeepsTheArguments) {
  // This argument would fit the use by unit and item, so finding it still listed shows that id 0
  // does not touch the list.
  register_pending_argument(user->data_id(), kItem, 3);
  EXPECT_EQ(run(0), "");
  EXPECT_EQ(pending_arguments().size(), 1u);
}

TEST_F(MessageAction, AnArgumentLivesThirtySeconds) {
  const struct {
    const char* name;
    double age;
    bool used;
  } cases[] = {{"29 s old", 29.0, true}, {"31 s old", 31.0, false}};
  double start = 100.0;  // the program clock never goes back
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear_pending_arguments();
    at(start);
    register_pending_argument(0x00000777, kItem, 1);  // another unit's, to age
    register_pending_argument(user->data_id(), kItem, 42);
    at(start + c.age);
    // The step is longer than the greatest age tried, so the clock only moves forward: 100, 129,
    // 200, 231.
    start += 100.0;
    // A young argument is used, and the other unit's one stays for a later
    // use; an old one is dropped unused, with the other unit's.
    EXPECT_EQ(run(500).find("42") != std::string::npos, c.used);
    EXPECT_EQ(pending_arguments().size(), c.used ? 1u : 0u);
  }
}

TEST_F(MessageAction, TwoArgumentsForOneTagLeaveTheLaterOne) {
  // Both arguments are still young when the use comes at 11 s, so the first one loses to the later
  // one and not to its age. The use clears both from the list.
  at(10.0);
  register_pending_argument(user->data_id(), kItem, 1);
  at(11.0);
  register_pending_argument(user->data_id(), kItem, 2);
  const std::string line = run(500);
  EXPECT_NE(line.find('2'), std::string::npos) << line;
  EXPECT_EQ(line.find('1'), std::string::npos) << line;
  EXPECT_TRUE(pending_arguments().empty());
}

TEST_F(MessageAction, ThePendingListIsCapped) {
  // Registers the values 0 to cap + 4. The five surplus ones push out 0 to 4, which leaves 5 at
  // the front.
  for (std::size_t i = 0; i < pending_argument_cap + 5; ++i)
    register_pending_argument(0x00000777, kItem, static_cast<std::int32_t>(i));
  ASSERT_EQ(pending_arguments().size(), pending_argument_cap);
  EXPECT_EQ(pending_arguments().front().text, "5") << "the oldest went first";
}

}  // namespace
