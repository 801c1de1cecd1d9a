// The shell's network services as the script functions reach them: requests
// to the loopback server with the account in their body only, the consent
// and login rules, and failed services that answer no.
#include "app/online_services.h"

#include <gtest/gtest.h>

#include <string>

#include "app/online_install.h"
#include "app/online_ui.h"
#include "platform/net/url_encoding.h"
#include "script_api/NetworkHooks.h"
#include "tests/support/https_server.h"
#include "tests/support/online_settings.h"
#include "tests/support/temp_roots.h"

namespace {

using test_support::http_answer_t;
using test_support::http_request_t;
using test_support::https_server_t;

class OnlineServices : public ::testing::Test {
 protected:
  void TearDown() override {
    SetLoggedIn(false);
  }

  // The information service's answer, or "" when it sends nothing.
  static std::string Request(const char* path, const char* extra) {
    std::string answer;
    return NetworkHooks().info_page_url(path, extra, answer) ? answer : std::string();
  }

  test_support::temp_roots_t roots;
  test_support::online_settings_t settings;
};

TEST_F(OnlineServices, StartUpFillsEveryNetworkEntry) {
  InstallOnlineServices();
  EXPECT_EQ(report_empty(NetworkHooks()), 0);
}

TEST_F(OnlineServices, RequestsReachTheServiceWithTheAccountInTheirBody) {
  https_server_t server([](const http_request_t& r) {
    http_answer_t a;
    if (r.target.rfind("/update", 0) == 0) a.body = "101\nname=X\n";
    else a.body = "news for " + r.target;
    return a;
  });
  ASSERT_TRUE(server.ok());
  InstallOnlineServices();
  network_hooks_t& hooks = NetworkHooks();
  settings.set(true, server.url("/update"), server.url("/info/"), "player:secret");

  const std::string answer = Request("news.php", "page=2");
  EXPECT_EQ(answer.rfind("news for /info/solmarch_21/news.php?product=solmarch_21&type=", 0), 0u) << answer;
  EXPECT_NE(answer.find("&page=2"), std::string::npos);
  EXPECT_TRUE(hooks.CheckForUpdate());
  ASSERT_EQ(server.requests().size(), 2u);
  const http_request_t info = server.requests()[0];
  EXPECT_EQ(info.method, "POST");
  EXPECT_EQ(info.body, "account=" + UrlEncode(EncodeBase64("player:secret", 13, false)));
  for (const http_request_t& r : server.requests()) EXPECT_EQ(r.target.find("account"), std::string::npos);

  // Login comes from the account's login test; consent is needed as well.
  EXPECT_FALSE(hooks.IsLogin());
  SetLoggedIn(true);
  EXPECT_TRUE(hooks.IsLogin());
  settings.set(false, server.url("/update"), server.url("/info/"), "player:secret");
  EXPECT_FALSE(hooks.IsLogin());
  // Without consent, without an account or without an address nothing is sent.
  EXPECT_EQ(Request("news.php", ""), "");
  settings.set(true, server.url("/update"), server.url("/info/"), "");
  EXPECT_EQ(Request("news.php", ""), "");
  settings.set(true, "", "", "player:secret");
  EXPECT_EQ(Request("news.php", ""), "");
  EXPECT_FALSE(hooks.CheckForUpdate());
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(OnlineServices, AServiceThatFailsGivesTheEmptyText) {
  https_server_t server([](const http_request_t& r) {
    http_answer_t a;
    a.status = r.target.find("gone") != std::string::npos ? 404 : 200;
    a.body = std::string(r.target.find("big") != std::string::npos ? 5000 : 10, 'x');
    return a;
  });
  ASSERT_TRUE(server.ok());
  InstallOnlineServices();
  settings.set(true, server.url("/gone"), server.url("/info/"), "player");
  EXPECT_EQ(Request("gone.php", ""), "");
  EXPECT_EQ(Request("big.php", ""), "");
  EXPECT_EQ(Request("ok.php", ""), "xxxxxxxxxx");
  EXPECT_FALSE(NetworkHooks().CheckForUpdate());
}

}  // namespace
