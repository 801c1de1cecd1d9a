// The network question of the first start: an answer is kept, a question
// that could not be shown is asked again.
#include "app/network_consent.h"

#include <gtest/gtest.h>

#include "base/registry_store.h"
#include "host/ui/answerer.h"
#include "tests/app/shell_fixture.h"

namespace shell_test {
namespace {

class NetworkConsent : public ShellTest {
 protected:
  test_support::temp_roots_t roots;
};

TEST_F(NetworkConsent, AnAnswerIsKeptAndNotAskedAgain) {
  host::ui::answerer().push_message_box(IDYES);
  ReadNetworkConsent();
  EXPECT_EQ(g_MainSettings.ConnectNetwork, 1);
  EXPECT_EQ(g_MainSettings.AutoUpdate, 1);
  EXPECT_EQ(RegReadDwordOr("main", "ConnectNetwork"), 1u);
  EXPECT_EQ(RegReadDwordOr("main", "AutoUpdate"), 1u);
  host::ui::answerer().clear();
  ReadNetworkConsent();
  EXPECT_TRUE(host::ui::answerer().asked().empty());
  EXPECT_EQ(g_MainSettings.ConnectNetwork, 1);
}

TEST_F(NetworkConsent, AQuestionThatCouldNotBeShownIsNoAnswer) {
  host::ui::answerer().push_message_box(0);
  ReadNetworkConsent();
  // Off for this run, and nothing stored: the next start asks again.
  EXPECT_EQ(g_MainSettings.ConnectNetwork, 0);
  EXPECT_EQ(g_MainSettings.AutoUpdate, 0);
  EXPECT_FALSE(RegValueExists("main", "ConnectNetwork"));
  EXPECT_FALSE(RegValueExists("main", "AutoUpdate"));
  host::ui::answerer().clear();
  host::ui::answerer().push_message_box(IDNO);
  ReadNetworkConsent();
  ASSERT_EQ(host::ui::answerer().asked().size(), 1u);
  EXPECT_EQ(RegReadDwordOr("main", "ConnectNetwork"), 0u);
  EXPECT_TRUE(RegValueExists("main", "ConnectNetwork"));
}

TEST_F(NetworkConsent, AnUnattendedRunDoesNotAskAndStoresNothing) {
  ReadNetworkConsent(true);
  EXPECT_TRUE(host::ui::answerer().asked().empty());
  EXPECT_EQ(g_MainSettings.ConnectNetwork, 0);
  EXPECT_FALSE(RegValueExists("main", "ConnectNetwork"));
}

}  // namespace
}  // namespace shell_test
