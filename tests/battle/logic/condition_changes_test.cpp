#include "battle/logic/condition_changes.h"

#include <gtest/gtest.h>

#include <string>

#include "battle/act/action.h"
#include "battle/act/show_log.h"
#include "data/info_records.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

namespace logic = ostrel::battle::logic;
namespace act = ostrel::battle::act;

class ConditionChanges : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("#####\n#a11#\n#####\n");
    u = unit('a', rule_test::enemy);
  }
  std::shared_ptr<battle_test::test_unit_t> u;
};

// The end lines by condition id: every text id once, the hug's variant, the
// timing of 0x24000015, the flag of 0x24000004, and ids without a line.
TEST_F(ConditionChanges, TheEndMessageTable) {
  const std::int32_t text_ids[] = {40, 43, 46, 49, 52, 55, 58, 63, 66, 69, 72, 81, 84, 92, 95, 203, 222, 244, 247, 283};
  std::vector<test_support::text_entry_t> entries;
  for (std::int32_t id : text_ids) entries.push_back({2, id, {"T" + std::to_string(id)}});
  texts(entries);
  struct case_t {
    std::int32_t condition;
    std::string text;
    logic::CL_TIMING timing;
    bool flag;
  };
  const case_t cases[] = {
      {0x24000001, "T40", 0, false},  {0x24000002, "T43", 0, false},  {0x24000003, "T46", 0, false},
      {0x24000004, "T49", 0, true},   {0x24000005, "T52", 0, false},  {0x24000006, "T55", 0, false},
      {0x24000007, "T203", 0, false}, {0x24000008, "T58", 0, false},  {0x24000009, "T58", 0, false},
      {0x2400000a, "T66", 0, false},  {0x2400000b, "T66", 0, false},  {0x2400000c, "T69", 0, false},
      {0x2400000d, "T69", 0, false},  {0x2400000e, "T72", 0, false},  {0x2400000f, "T72", 0, false},
      {0x24000010, "T81", 0, false},  {0x24000011, "T92", 0, false},  {0x24000015, "T63", 2, false},
      {0x24000017, "T66", 0, false},  {0x2400001a, "T222", 0, false}, {0x2400001b, "T84", 0, false},
      {0x2400001f, "T244", 0, false}, {0x24000021, "T247", 0, false}, {0x24000022, "T95", 0, false},
      {0x24000023, "T283", 0, false}, {0x24000012, "", 0, false},     {0x24000028, "", 0, false},
      {0x24000024, "", 0, false},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.condition);
    const logic::end_message_t m = logic::condition_end_message(*u, c.condition, 0x103);
    EXPECT_EQ(m.text, c.text);
    EXPECT_EQ(m.timing, c.timing);
    EXPECT_EQ(m.flag, c.flag);
  }
}

// -4 keeps the show-log serial; -3 to 4 are the timing points 1 to 8; 0 is
// the default; 5 writes nothing.
TEST_F(ConditionChanges, TimedLinesGoToTheirPoints) {
  struct case_t {
    logic::CL_TIMING timing;
    logic::CL_TIMING fallback;
    std::int32_t point;  // -1: no line
  };
  const case_t cases[] = {{-4, 0, 0}, {-3, 0, 1}, {-1, 0, 3}, {0, 2, 6}, {0, 0, 4},
                          {2, 0, 6},  {4, 0, 8},  {5, 0, -1}, {0, 5, -1}};
  static const ostrel::info::skillinf_t row{};
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.timing);
    act::action_t order(*world, *u, row, nullptr, 0, false);
    logic::push_timed_log(order, c.fallback, "line", c.timing);
    if (c.point < 0) {
      EXPECT_TRUE(order.suborders.empty());
      continue;
    }
    ASSERT_EQ(order.suborders.size(), 1u);
    const auto* line = dynamic_cast<act::show_log_t<0>*>(order.suborders[0].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->timing_point, c.point);
  }
}

}  // namespace
