/*
 * Checks the popups for kotodama and youkon through the facade's journal. The popup is queued at
 * once and its log line only after a wait, so lines of several calls end up behind all their
 * popups.
 */
#include "battle/rewards/popups.h"

#include <gtest/gtest.h>

#include "battle/log_serial.h"
#include "battle/rewards/kotodama.h"
#include "tests/battle/rewards/rewards_fixture.h"

namespace {

using lines_t = std::vector<std::string>;

class Popups : public rewards_test::RewardsTest {
 protected:
  void SetUp() override {
    RewardsTest::SetUp();
    items_test::put_texts({{1, static_cast<std::int32_t>(ostrel::battle::make_kotodama_id(120, 2)), {"Kana"}},
                           {2, 262, {"got <item>"}},
                           {2, 263, {"one youkon"}},
                           {2, 264, {"<num> youkon"}}});
    ostrel::battle::logic::show_log_serial = 5;
  }
};

TEST_F(Popups, KotodamaPopsAtTheCellAndLogsItsNameAMomentLater) {
  // The base 123 rounds down to 120, so this is the id the fixture stored "Kana" under, 136315000
  // in decimal.
  const std::uint32_t id = ostrel::battle::make_kotodama_id(123, 2);
  ostrel::battle::popup_kotodama(*world, id, true, {3, 4});
  // An id of 0 still pops up but logs nothing, even with the log flag set; the next call has a
  // name but the flag off.
  ostrel::battle::popup_kotodama(*world, 0, true, {1, 1});
  ostrel::battle::popup_kotodama(*world, id, false, {2, 2});
  const lines_t journal = Journal();
  ASSERT_EQ(journal.size(), 5u);
  EXPECT_EQ(journal[0], "make_kotodama_popup_callback(136315000,(3,4))");
  EXPECT_EQ(journal[1], "wait(0.25)");
  EXPECT_EQ(journal[2], "make_kotodama_popup_callback(0,(1,1))");
  EXPECT_EQ(journal[3], "make_kotodama_popup_callback(136315000,(2,2))");
  EXPECT_NE(journal[4].find("make_log_callback(5,"), std::string::npos);
  EXPECT_NE(journal[4].find("Kana"), std::string::npos);
}

TEST_F(Popups, YoukonLogsOneOrTheAmount) {
  ostrel::battle::popup_youkon(*world, 1, true, {3, 4});
  ostrel::battle::popup_youkon(*world, 7, true, {3, 4});
  ostrel::battle::popup_youkon(*world, 7, false, {3, 4});
  const lines_t journal = Journal();
  // Three popups, a wait for each of the two logged calls, and their two lines; the last call logs
  // nothing.
  ASSERT_EQ(journal.size(), 7u);
  EXPECT_EQ(journal[0], "make_youkon_popup_callback(1,(3,4))");
  EXPECT_EQ(journal[5], "make_log_callback(5,\"one youkon\")");
  EXPECT_EQ(journal[6], "make_log_callback(5,\"7 youkon\")");
}

}  // namespace
